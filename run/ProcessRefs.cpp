// The add-on entry: checks the launch, walks the selection in order and closes the status window.
#include "Run.h"

#include "Profile.h"

#include "ErrorAlert.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <InterfaceDefs.h>
#include <OS.h>
#include <SupportDefs.h>

#include <stdio.h>

// Why an entry did not open, in the system's words for the failures a walk meets.
static const char *reasonOf(status_t status)
{
	switch (status) {
	case B_ENTRY_NOT_FOUND:
	case B_FILE_NOT_FOUND:
		return "No such file or directory";
	case B_PERMISSION_DENIED:
	case B_NOT_ALLOWED:
		return "Permission denied";
	case B_NO_MORE_FDS:
		return "Too many open files";
	case B_NO_MEMORY:
		return "Cannot allocate memory";
	case B_LINK_LIMIT:
		return "Too many levels of symbolic links";
	case B_NAME_TOO_LONG:
		return "File name too long";
	case B_IO_ERROR:
		return "Input/output error";
	case B_BAD_VALUE:
		return "neither a file nor a folder";
	default:
		return "cannot be opened";
	}
}

// Every index advances the bar, whether its entry is archived or cannot be had. An entry that
// cannot be had at its turn is a failure of the run: it was selected and is left out. A stop
// ends the walk, and what it left undone is no failure.
static void walkSelection(SState &state, BMessage *message, int32 count)
{
	for (int32 index = 0; index < count && !state.interrupted; index++) {
		setNumber(state, index);
		entry_ref ref;
		status_t fetched = message->FindRef("refs", index, &ref);
		if (fetched < 0) {
			char which[32];
			snprintf(which, sizeof which, "entry %d", (int)(index + 1));
			noteFailure(state, which, "cannot be read from the selection");
			continue;
		}
		// The entry stays open as a folder, or as a file, while its archive is made.
		BDirectory directory;
		status_t asFolder = directory.SetTo(&ref);
		if (asFolder >= 0) {
			packFileOrDir(state, ref, true);
			continue;
		}
		BFile file;
		status_t asFile = file.SetTo(&ref, B_READ_ONLY);
		if (asFile >= 0) {
			packFileOrDir(state, ref, false);
			continue;
		}
		if (asFolder == B_INTERRUPTED || asFile == B_INTERRUPTED) {
			state.interrupted = true;
			continue;
		}
		// A folder that cannot be opened says why as a folder.
		noteFailure(state, ref.name, reasonOf(asFile == B_IS_A_DIRECTORY ? asFolder : asFile));
	}
}

static void archiveSelection(SState &state, entry_ref &launchRef, BMessage *message)
{
	type_code type;
	int32 count = 0;
	if (message != NULL)
		message->GetInfo("refs", &type, &count);
	if (count <= 0) {
		error("Please select a file or a directory to compress !");
		return;
	}

	// The launch folder stays open for the whole walk.
	BDirectory launchDirectory;
	BEntry launchEntry;
	if (launchDirectory.SetTo(&launchRef) != B_OK) {
		error("You must launch " PRODUCT_WORD " from folders.");
		return;
	}
	if (launchDirectory.GetEntry(&launchEntry) != B_OK) {
		error("Sorry, I cannot access the folder while launching " PRODUCT_WORD);
		return;
	}

	setFileTotal(state, count);

	try {
		walkSelection(state, message, count);
	} catch (...) {
		state.errorCount++;
		setError(state, "Bad luck !\nException throw !\nProbably IO or File Exception.");
	}
}

// The summary waits with the window in front, so that the last error stays readable.
static void reportErrors(SState &state)
{
	if (state.errorCount <= 0 || state.interrupted)
		return;
	char summary[64];
	snprintf(summary, sizeof summary, PRODUCT_WORD " v." PRODUCT_VERSION " :\n%d error%s detected.",
	         (int)state.errorCount, state.errorCount == 1 ? "" : "s");
	activateWindow(state);
	error(summary);
}

extern "C" void process_refs(entry_ref directory, BMessage *message, void *)
{
	if (is_computer_on() == 0) {
		error("Please power-on your computer before running " PRODUCT_WORD);
		return;
	}

	SState state = {};
	state.datePrefix = (modifiers() & B_SHIFT_KEY) != 0;
	state.dateSuffix = (modifiers() & B_CONTROL_KEY) != 0;

	// Nothing may escape into the file manager: whatever is thrown outside the walk ends the
	// run, and the window, shown or half-built, is still closed.
	try {
		createWindow(state);
		archiveSelection(state, directory, message);
		reportErrors(state);
	} catch (...) {
	}
	try {
		closeWindow(state);
	} catch (...) {
	}
}
