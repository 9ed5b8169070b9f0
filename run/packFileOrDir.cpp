// Archives one selected file or folder beside itself by running the archiver through the shell.
#include "Run.h"

#include <Profile.h>

#include "Install.h"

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
	    BAlert(PRODUCT_WORD "0.7.5", PRODUCT_WORD "0.7.5 : Error during creation of zip archive.",
	           "OK", NULL, NULL, B_WIDTH_AS_USUAL, B_STOP_ALERT);
	if (alert != NULL)
		alert->Go();
}

// Builds the command line around the two names, each one literal shell word, and runs it.
// The line is sized from the quoted names, so no name is ever cut short.
static void runArchiver(SState &state, const char *entryName, const char *archiveName,
                        bool isDirectory)
{
	size_t entryLength = shellWordLength(entryName, true);
	// The archive's name is the target of a redirection, never a tool's argument.
	size_t archiveLength = shellWordLength(archiveName, false);
	size_t commandCapacity = sizeof COMMAND_FORMAT + entryLength + archiveLength;
	char *words = new (std::nothrow) char[entryLength + 1 + archiveLength + 1];
	char *command = words != NULL ? new (std::nothrow) char[commandCapacity] : NULL;
	if (command == NULL) {
		delete[] words;
		showNoMemory(state);
		return;
	}
	char *entryWord = words;
	char *archiveWord = words + entryLength + 1;
	writeShellWord(entryWord, entryName, true);
	writeShellWord(archiveWord, archiveName, false);
	snprintf(command, commandCapacity, COMMAND_FORMAT, entryWord, archiveWord);

	try {
		setMethod(state, isDirectory ? METHOD_DIRECTORY : METHOD_FILE);
		if (system(command) != 0)
			showFailure(state);
	} catch (...) {
		delete[] command;
		delete[] words;
		throw;
	}
	delete[] command;
	delete[] words;
}

void packFileOrDir(SState &state, entry_ref &ref, bool isDirectory)
{
	BEntry entry(&ref, false);
	BEntry folderEntry;
	BPath path;
	BPath folderPath;
	entry.GetParent(&folderEntry);
	entry.GetPath(&path);
	folderEntry.GetPath(&folderPath);

	// An entry that vanished since it was selected has no paths left to archive it by.
	if (path.Path() == NULL || path.Leaf() == NULL || folderPath.Path() == NULL) {
		showFailure(state);
		return;
	}
	setFileInfo(state, path.Leaf(), folderPath.Path());

	// The names in the command are relative to the entry's folder: running anywhere else would
	// archive the wrong entry or none.
	if (chdir(folderPath.Path()) != 0) {
		showFailure(state);
		return;
	}

	char *archiveName = uniqueName(state, path);
	if (archiveName == NULL) {
		showNoMemory(state);
		return;
	}
	try {
		runArchiver(state, path.Leaf(), archiveName, isDirectory);
	} catch (...) {
		delete[] archiveName;
		throw;
	}
	delete[] archiveName;
}
