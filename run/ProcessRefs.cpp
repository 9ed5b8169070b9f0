// The add-on entry: checks the launch, walks the selection in order and closes the status window.
#include "Run.h"

#include "Profile.h"

#include "ErrorAlert.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <InterfaceDefs.h>
#include <OS.h>

#include <stdio.h>

// Every index advances the bar, whether its entry is archived, skipped or cannot be fetched.
static void walkSelection(SState &state, BMessage *message, int32 count)
{
	for (int32 index = 0; index < count; index++) {
		setNumber(state, index);
		entry_ref ref;
		if (message->FindRef("refs", index, &ref) < 0)
			continue;
		// The entry stays open as a folder, or as a file, while its archive is made.
		BDirectory directory;
		if (directory.SetTo(&ref) >= 0) {
			packFileOrDir(state, ref, true);
			continue;
		}
		BFile file;
		if (file.SetTo(&ref, B_READ_ONLY) >= 0)
			packFileOrDir(state, ref, false);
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
	if (state.errorCount <= 0)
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
