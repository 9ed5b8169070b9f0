// Archives one selected file or folder beside itself by running the archiver through the shell.
#include "Run.h"

#include "Profile.h"

#include "ErrorAlert.h"

#include <Alert.h>
#include <Entry.h>
#include <Path.h>

#include <errno.h>
#include <fcntl.h>
#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// How often a name found taken at the moment the archive is made gives way to the next free one.
#define CREATION_ATTEMPTS 16

// The archive's descriptor lies above those that a command names itself (0 to 9).
#define LOWEST_ARCHIVE_DESCRIPTOR 10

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

// The command line around the entry's name, one literal shell word, and the descriptor that the
// archive is written into; a new text that the caller releases with delete[], or NULL without
// memory. The line is sized from the quoted name, so no name is ever cut short.
static char *newCommand(const char *entryName, int archive)
{
	size_t entryLength = shellWordLength(entryName, true);
	size_t commandCapacity = sizeof COMMAND_FORMAT + entryLength + 16;
	char *word = new (std::nothrow) char[entryLength + 1];
	char *command = word != NULL ? new (std::nothrow) char[commandCapacity] : NULL;
	if (command != NULL) {
		writeShellWord(word, entryName, true);
		snprintf(command, commandCapacity, COMMAND_FORMAT, word, archive);
	}
	delete[] word;
	return command;
}

// Whether name, in the working folder, is still the very file that was made as made.
static bool isStillOurs(const char *name, const struct stat &made)
{
	struct stat now;
	return lstat(name, &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == made.st_dev &&
	       now.st_ino == made.st_ino;
}

// The descriptor fd moved above those that the command names itself, or -1; fd is closed either
// way. The shell opens the archive anew through the descriptor, which asks for leave to write
// as any open does: a umask that leaves the owner no writing gets it for the command's time.
static int archiveDescriptor(int fd, const struct stat &made)
{
	if ((made.st_mode & S_IWUSR) == 0)
		fchmod(fd, (made.st_mode & 07777) | S_IWUSR);
	int moved = fcntl(fd, F_DUPFD, LOWEST_ARCHIVE_DESCRIPTOR);
	close(fd);
	return moved;
}

// The archive's descriptor closed, the archive left with the mode that the umask gave it, and
// its name released. Unless it is kept, the archive goes, but only the file this run made, never
// what another put at its name since.
static void endArchive(int fd, char *name, const struct stat &made, bool keep)
{
	if ((made.st_mode & S_IWUSR) == 0)
		fchmod(fd, made.st_mode & 07777);
	close(fd);
	if (!keep && isStillOurs(name, made))
		unlink(name);
	delete[] name;
}

// The archive, made here and only where nothing stands at its name: nothing that is there is
// opened, followed or truncated, and a name found taken at this moment gives way to the next free
// one. Gives the descriptor that the command writes into, with the archive's name and the made
// file's identity; -1 once the failure has been told.
static int createArchive(SState &state, BPath &path, char **archiveName, struct stat *made)
{
	for (int attempt = 0; attempt < CREATION_ATTEMPTS; attempt++) {
		char *name = uniqueName(state, path);
		if (name == NULL) {
			showNoMemory(state);
			return -1;
		}
		// A new file's mode, narrowed by the umask, as the shell's redirection gave it.
		int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
		if (fd >= 0) {
			if (fstat(fd, made) == 0) {
				fd = archiveDescriptor(fd, *made);
				if (fd >= 0) {
					*archiveName = name;
					return fd;
				}
			} else {
				close(fd);
			}
			unlink(name);
			delete[] name;
			break;
		}
		int failure = errno;
		delete[] name;
		if (failure != EEXIST)
			break;
	}
	showFailure(state);
	return -1;
}

void packFileOrDir(SState &state, entry_ref &ref, bool isDirectory)
{
	BPath path;
	BPath folderPath;
	if (!enterEntryFolder(state, ref, path, folderPath)) {
		showFailure(state);
		return;
	}

	char *archiveName = NULL;
	struct stat made;
	int archive = createArchive(state, path, &archiveName, &made);
	if (archive < 0)
		return;
	char *command = newCommand(path.Leaf(), archive);
	if (command == NULL) {
		endArchive(archive, archiveName, made, false);
		showNoMemory(state);
		return;
	}

	int result;
	try {
		setMethod(state, isDirectory ? METHOD_DIRECTORY : METHOD_FILE);
		result = system(command);
	} catch (...) {
		// Nothing ran, so nothing of the archive is worth keeping.
		delete[] command;
		endArchive(archive, archiveName, made, false);
		throw;
	}
	delete[] command;
	// The archive counts only where the name still leads to it.
	bool failed = result != 0 || !isStillOurs(archiveName, made);
	endArchive(archive, archiveName, made, !(failed && REMOVE_FAILED_ARCHIVE));
	if (failed)
		showFailure(state);
}
