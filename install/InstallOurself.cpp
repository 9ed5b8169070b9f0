// Moves the running executable into the "Tracker" folder of the user's add-ons folder.
#include "Install.h"

#include "ErrorAlert.h"

#include <Application.h>
#include <Directory.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <Path.h>
#include <Roster.h>

void installOurself()
{
	app_info info;
	BEntry executable;
	BPath addOnsPath;
	BDirectory addOnsDirectory;
	BDirectory trackerDirectory;

	// Each step runs only when every step before it succeeded; nothing made on the way is undone.
	bool tossed = be_app != NULL;
	if (tossed) {
		be_app->GetAppInfo(&info);
		tossed = executable.SetTo(&info.ref, false) == B_OK;
	}
	if (tossed) {
		status_t found = find_directory(B_USER_ADDONS_DIRECTORY, &addOnsPath, true, NULL);
		tossed = found == B_OK || found == B_FILE_EXISTS;
	}
	if (tossed)
		tossed = addOnsDirectory.SetTo(addOnsPath.Path()) == B_OK;
	if (tossed) {
		status_t made = addOnsDirectory.CreateDirectory("Tracker", &trackerDirectory);
		if (made == B_FILE_EXISTS)
			made = trackerDirectory.SetTo(&addOnsDirectory, "Tracker");
		tossed = made == B_OK;
	}
	if (tossed)
		tossed = trackerDirectory.InitCheck() == B_OK;
	if (tossed) {
		status_t moved = executable.MoveTo(&trackerDirectory, NULL, true);
		tossed = moved == B_OK || moved == B_FILE_EXISTS;
	}
	if (!tossed)
		error("Couldn't toss the directories and the file as expected.");
}
