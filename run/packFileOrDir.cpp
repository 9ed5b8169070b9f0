// Archives one selected file or folder beside itself by running the archiver through the shell.
#include "Run.h"

#include "Profile.h"

#include "ErrorAlert.h"

#include <Alert.h>
#include <Entry.h>
#include <Path.h>

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

// Both failures count among the run's errors and are told at once.
static void showNoMemory(SState &state)
{
	state.errorCount++;
	error("Memory allocationg error in " PRODUCT_WORD ".");
}

static void showFailure(SState &state)
{
	state.errorCount++;
	BAlert *alert = new (std::nothrow)
	    BAlert(PRODUCT_WORD PRODUCT_VERSION,
	           PRODUCT_WORD PRODUCT_VERSION " : Error during creation of zip archive.", "OK", NULL,
	           NULL, B_WIDTH_AS_USUAL, B_STOP_ALERT);
	if (alert != NULL)
		alert->Go();
}

// The entry's path and its folder's, with the folder made the working one: the names in the
// command are relative to it, and running anywhere else would archive the wrong entry or none.
// False when the entry vanished since it was selected or its folder cannot be entered.
static bool enterEntryFolder(SState &state, entry_ref &ref, BPath &path, BPath &folderPath)
{
	BEntry entry(&ref, false);
	BEntry folderEntry;
	entry.GetParent(&folderEntry);
	entry.GetPath(&path);
	folderEntry.GetPath(&folderPath);
	if (path.Path() == NULL || path.Leaf() == NULL || folderPath.Path() == NULL)
		return false;
	setFileInfo(state, path.Leaf(), folderPath.Path());
	return chdir(folderPath.Path()) == 0;
}

// The command line around the two names, each one literal shell word; a new text that the
// caller releases with delete[], or NULL without memory. The line is sized from the quoted
// names, so no name is ever cut short.
static char *newCommand(const char *entryName, const char *archiveName)
{
	size_t entryLength = shellWordLength(entryName, true);
	// The archive's name is the target of a redirection, never a tool's argument.
	size_t archiveLength = shellWordLength(archiveName, false);
	size_t commandCapacity = sizeof COMMAND_FORMAT + entryLength + archiveLength;
	char *words = new (std::nothrow) char[entryLength + 1 + archiveLength + 1];
	char *command = words != NULL ? new (std::nothrow) char[commandCapacity] : NULL;
	if (command != NULL) {
		char *entryWord = words;
		char *archiveWord = words + entryLength + 1;
		writeShellWord(entryWord, entryName, true);
		writeShellWord(archiveWord, archiveName, false);
		snprintf(command, commandCapacity, COMMAND_FORMAT, entryWord, archiveWord);
	}
	delete[] words;
	return command;
}

void packFileOrDir(SState &state, entry_ref &ref, bool isDirectory)
{
	BPath path;
	BPath folderPath;
	if (!enterEntryFolder(state, ref, path, folderPath)) {
		showFailure(state);
		return;
	}

	char *archiveName = uniqueName(state, path);
	if (archiveName == NULL) {
		showNoMemory(state);
		return;
	}
	char *command = newCommand(path.Leaf(), archiveName);
	delete[] archiveName;
	if (command == NULL) {
		showNoMemory(state);
		return;
	}

	int result;
	try {
		setMethod(state, isDirectory ? METHOD_DIRECTORY : METHOD_FILE);
		result = system(command);
	} catch (...) {
		delete[] command;
		throw;
	}
	delete[] command;
	if (result != 0)
		showFailure(state);
}
