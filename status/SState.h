// The status record of one archiving run and the operations that show it in the status window.
#ifndef SSTATE_H
#define SSTATE_H

#include <StatusBar.h>
#include <SupportDefs.h>
#include <TextControl.h>
#include <Window.h>

// A plain record: the run sets the counters and flags, createWindow the window and its views.
// The pointers own nothing; quitting the window destroys it with all its views.
struct SState {
	BWindow *window; // NULL: the run has no status window and every update does nothing
	BTextControl *fileNameControl;
	BTextControl *directoryControl;
	BTextControl *errorControl;
	BTextControl *methodControl;
	BStatusBar *countBar;
	int32 errorCount;
	int32 fileTotal;
	int32 numberOffset;
	bool dateSuffix;  // Control held at launch: the date goes after the name
	bool datePrefix;  // Shift held at launch: the date goes before the name
	bool interrupted; // the run was asked to stop: the walk ends, and nothing more is told
};

// Builds and shows the status window, or leaves window NULL when any part of it cannot be made.
void createWindow(SState &state);

// The updates lock the window once each and skip a NULL text or a missing view.
// setFileTotal gives the number of entries in the run, which is also the bar's maximum.
void setFileTotal(SState &state, int32 total);
void setNumber(SState &state, int32 index);
void setMethod(SState &state, const char *text);
void setError(SState &state, const char *text);
void setFileInfo(SState &state, const char *name, const char *folder);

// A failure of one entry: it counts among the run's errors, and the "Last Error" field shows the
// entry's name and the reason until the run ends.
void noteFailure(SState &state, const char *entryName, const char *reason);

// Brings the window to the front, so that what it shows stays readable behind an alert.
void activateWindow(SState &state);

// Quits the window and waits until its thread has ended.
void closeWindow(SState &state);

#endif
