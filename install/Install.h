// The program started by itself: the install prompt, the self-install and the error alert.
#ifndef INSTALL_H
#define INSTALL_H

// Moves the running executable into the Tracker add-ons folder; a failure is told by alert.
void installOurself();

// The error alert: text under the product's error title, one "OK" button; returns once dismissed.
void error(const char *text);

#endif
