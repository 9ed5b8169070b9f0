# Each deliverable: the system compiled with its profile.
