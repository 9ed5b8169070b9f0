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
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// How often a name found taken at the moment the archive is made gives way to the next free one.
#define CREATION_ATTEMPTS 16

// How much of the archiver's last line of error output the "Last Error" field shows.
#define REASON_CAPACITY 256

// Both failures count among the run's errors and are told at once; the field says why.
static void showNoMemory(SState &state, const char *entryName)
{
	noteFailure(state, entryName, "not enough memory");
	error("Memory allocationg error in " PRODUCT_WORD ".");
}

static void showFailure(SState &state, const char *entryName, const char *reason)
{
	noteFailure(state, entryName, reason);
	BAlert *alert = new (std::nothrow)
	    BAlert(PRODUCT_WORD PRODUCT_VERSION,
	           PRODUCT_WORD PRODUCT_VERSION " : Error during creation of zip archive.", "OK", NULL,
	           NULL, B_WIDTH_AS_USUAL, B_STOP_ALERT);
	if (alert != NULL)
		alert->Go();
}

// Whether the run was asked to stop: the platform then gives up on every entry.
static bool isInterrupted(entry_ref &ref)
{
	BEntry entry(&ref, false);
	return entry.InitCheck() == B_INTERRUPTED;
}

// The entry's path and its folder's, with the folder made the working one: the names in the
// command are relative to it, and running anywhere else would archive the wrong entry or none.
// False, with the reason, when the entry vanished since it was selected or its folder cannot be
// entered.
static bool enterEntryFolder(SState &state, entry_ref &ref, BPath &path, BPath &folderPath,
                             const char **reason)
{
	BEntry entry(&ref, false);
	BEntry folderEntry;
	entry.GetParent(&folderEntry);
	entry.GetPath(&path);
	folderEntry.GetPath(&folderPath);
	*reason = "No such file or directory";
	if (path.Path() == NULL || path.Leaf() == NULL || folderPath.Path() == NULL)
		return false;
	setFileInfo(state, path.Leaf(), folderPath.Path());
	if (chdir(folderPath.Path()) == 0)
		return true;
	*reason = strerror(errno);
	return false;
}

// The command line around the entry's name, one literal shell word; a new text that the caller
// releases with delete[], or NULL without memory. The line is sized from the quoted name, so no
// name is ever cut short.
static char *newCommand(const char *entryName)
{
	size_t entryLength = shellWordLength(entryName, true);
	size_t commandCapacity = sizeof COMMAND_FORMAT + entryLength;
	char *word = new (std::nothrow) char[entryLength + 1];
	char *command = word != NULL ? new (std::nothrow) char[commandCapacity] : NULL;
	if (command != NULL) {
		writeShellWord(word, entryName, true);
		snprintf(command, commandCapacity, COMMAND_FORMAT, word);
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

// The archive's descriptor closed and its name released. Unless it is kept, the archive goes,
// and so does one that the archiver left empty: it holds nothing worth a name. Only the file this
// run made goes, never what another put at its name since.
static void endArchive(int fd, char *name, const struct stat &made, bool keep)
{
	struct stat now;
	if (keep && fstat(fd, &now) == 0 && now.st_size == 0)
		keep = false;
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
	int failure = 0;
	for (int attempt = 0; attempt < CREATION_ATTEMPTS; attempt++) {
		char *name = uniqueName(state, path);
		if (name == NULL) {
			showNoMemory(state, path.Leaf());
			return -1;
		}
		// A new file's mode, narrowed by the umask, as the shell's redirection gave it.
		int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
		failure = errno;
		if (fd >= 0) {
			if (fstat(fd, made) == 0) {
				*archiveName = name;
				return fd;
			}
			failure = errno;
			close(fd);
			unlink(name);
			delete[] name;
			break;
		}
		delete[] name;
		if (failure != EEXIST)
			break;
	}
	showFailure(state, path.Leaf(), strerror(failure));
	return -1;
}

// The line, when it tells of a failure, as the reason so far.
static void keepErrorLine(char *line, size_t length, char *lastLine, size_t capacity)
{
	line[length] = '\0';
	if (length > 0 && IS_ERROR_LINE(line))
		snprintf(lastLine, capacity, "%s", line);
}

// What the archiver wrote on its standard error goes on to the caller's, and its last line that
// tells of a failure is kept, cut to the text's capacity, as the reason.
static void passOnErrors(int fd, int errors, char *lastLine, size_t capacity)
{
	char chunk[4096];
	char line[REASON_CAPACITY];
	size_t length = 0;
	lastLine[0] = '\0';
	off_t offset = 0;
	ssize_t got;
	while ((got = pread(fd, chunk, sizeof chunk, offset)) > 0) {
		offset += got;
		for (ssize_t written = 0; errors >= 0 && written < got;) {
			ssize_t now = write(errors, chunk + written, (size_t)(got - written));
			if (now <= 0)
				break;
			written += now;
		}
		for (ssize_t i = 0; i < got; i++) {
			if (chunk[i] == '\n') {
				keepErrorLine(line, length, lastLine, capacity);
				length = 0;
			} else if (length + 1 < sizeof line) {
				line[length++] = chunk[i];
			}
		}
	}
	keepErrorLine(line, length, lastLine, capacity);
}

// The descriptor moved to the place of a standard one for as long as the command runs: the
// command is started with it there, and what stood there before is put back afterwards.
struct SHandOver {
	int place;
	int saved; // what stood at the place, or -1 where nothing did
	bool done;
};

static bool handOver(SHandOver &handover, int place, int fd)
{
	handover.place = place;
	handover.done = false;
	handover.saved = fcntl(place, F_DUPFD_CLOEXEC, 3);
	if (handover.saved < 0 && errno != EBADF)
		return false;
	if (dup2(fd, place) < 0) {
		int failure = errno;
		if (handover.saved >= 0)
			close(handover.saved);
		errno = failure;
		return false;
	}
	handover.done = true;
	return true;
}

static void takeBack(SHandOver &handover)
{
	if (!handover.done)
		return;
	if (handover.saved >= 0) {
		dup2(handover.saved, handover.place);
		close(handover.saved);
	} else {
		close(handover.place);
	}
	handover.done = false;
}

// Runs the command with the archive as its standard output and a scratch file as its standard
// error, which is read once the command has ended. Gives system()'s result; -1 with errno when
// the archive cannot be handed over. The reason holds the archiver's last line of error output.
static int runCommand(const char *command, int archive, char *reason, size_t capacity)
{
	reason[0] = '\0';
	SHandOver output;
	if (!handOver(output, STDOUT_FILENO, archive))
		return -1;
	// Without a scratch file the archiver's errors go straight to the caller's standard error.
	FILE *scratch = tmpfile();
	SHandOver errors;
	errors.done = false;
	errors.saved = -1;
	if (scratch != NULL && !handOver(errors, STDERR_FILENO, fileno(scratch))) {
		fclose(scratch);
		scratch = NULL;
	}
	int result = system(command);
	int failure = errno;
	takeBack(errors);
	takeBack(output);
	if (scratch != NULL) {
		passOnErrors(fileno(scratch), STDERR_FILENO, reason, capacity);
		fclose(scratch);
	}
	errno = failure;
	return result;
}

// Why the command failed, when the archiver said nothing: how it ended.
static void describeEnd(int result, int failure, char *reason, size_t capacity)
{
	if (result == -1)
		snprintf(reason, capacity, "%s", strerror(failure));
	else if (WIFSIGNALED(result))
		snprintf(reason, capacity, "the archiver was ended by signal %d", WTERMSIG(result));
	else if (WIFEXITED(result))
		snprintf(reason, capacity, "the archiver ended with status %d", WEXITSTATUS(result));
	else
		snprintf(reason, capacity, "the archiver failed");
}

void packFileOrDir(SState &state, entry_ref &ref, bool isDirectory)
{
	BPath path;
	BPath folderPath;
	const char *reason = NULL;
	if (!enterEntryFolder(state, ref, path, folderPath, &reason)) {
		if (isInterrupted(ref))
			state.interrupted = true;
		else
			showFailure(state, ref.name, reason);
		return;
	}

	char *archiveName = NULL;
	struct stat made;
	int archive = createArchive(state, path, &archiveName, &made);
	if (archive < 0)
		return;
	char *command = newCommand(path.Leaf());
	if (command == NULL) {
		endArchive(archive, archiveName, made, false);
		showNoMemory(state, path.Leaf());
		return;
	}

	int result;
	int failure;
	char errorLine[REASON_CAPACITY];
	try {
		setMethod(state, isDirectory ? METHOD_DIRECTORY : METHOD_FILE);
		result = runCommand(command, archive, errorLine, sizeof errorLine);
		failure = errno;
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
	if (!failed)
		return;
	// A stop ended the command: the run ends, and nothing of it is a failure to tell.
	if (isInterrupted(ref)) {
		state.interrupted = true;
		return;
	}
	if (errorLine[0] == '\0') {
		if (result == 0)
			snprintf(errorLine, sizeof errorLine, "the archive was moved away while it was made");
		else
			describeEnd(result, failure, errorLine, sizeof errorLine);
	}
	showFailure(state, path.Leaf(), errorLine);
}
