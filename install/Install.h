// The program started by itself: the install prompt and the self-install.
#ifndef INSTALL_H
#define INSTALL_H

// Moves the running executable into the Tracker add-ons folder; a failure is told by alert.
void installOurself();

#endif
