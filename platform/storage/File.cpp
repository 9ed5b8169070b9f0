// BFile: a node opened as a plain file.
#include <File.h>

#include <Entry.h>

#include "ErrnoToStatus.h"
#include "FolderRegistry.h"
#include "PathText.h"

#include <StandInState.h>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace
{

// POSIX open flags for an open mode. Non-blocking, so that a named pipe, which is then
// refused anyway, cannot hold up the open.
int open_flags(uint32 openMode)
{
	int flags;
	switch (openMode & 0x3) {
	case B_WRITE_ONLY:
		flags = O_WRONLY;
		break;
	case B_READ_WRITE:
		flags = O_RDWR;
		break;
	default:
		flags = O_RDONLY;
		break;
	}
	if (openMode & B_CREATE_FILE)
		flags |= O_CREAT;
	if ((openMode & B_FAIL_IF_EXISTS) && (openMode & B_CREATE_FILE))
		flags |= O_EXCL;
	if (openMode & B_ERASE_FILE)
		flags |= O_TRUNC;
	if (openMode & B_OPEN_AT_END)
		flags |= O_APPEND;
	return flags | O_NONBLOCK;
}

} // namespace

BFile::BFile() : BNode() {}

BFile::~BFile() {}

status_t BFile::_Open(status_t resolved, const char *path, uint32 openMode)
{
	status_t status = _SetToResolved(resolved, path, open_flags(openMode));
	if (status != B_OK)
		return status;
	struct stat st;
	st.st_mode = fMode;
	if (fMode == 0 && fstat(fFd, &st) != 0) {
		status = be_storage::status_from_errno(errno);
	} else if (S_ISDIR(st.st_mode)) {
		status = B_IS_A_DIRECTORY;
	} else if (!S_ISREG(st.st_mode)) {
		status = B_BAD_VALUE;
	} else {
		// F_SETFL changes only the status flags, of which the open asked for no other.
		fcntl(fFd, F_SETFL, open_flags(openMode) & ~O_NONBLOCK);
	}
	if (status != B_OK) {
		Unset();
		fStatus = status;
	}
	return status;
}

status_t BFile::SetTo(const entry_ref *ref, uint32 openMode)
{
	if (be_standin::planned_failure("BFile::SetTo"))
		return _Open(B_ENTRY_NOT_FOUND, NULL, openMode);
	std::string path;
	status_t status = be_storage::ref_path(ref, &path);
	return _Open(status, path.c_str(), openMode);
}
