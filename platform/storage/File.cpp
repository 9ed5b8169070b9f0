// BFile: a node opened as a plain file, for reading, writing or both.
#include <File.h>

#include <Directory.h>
#include <Entry.h>

#include "ErrnoToStatus.h"
#include "FolderRegistry.h"
#include "PathText.h"

#include <PlatformTesting.h>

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

BFile::BFile() : BNode(), fMode(0) {}

BFile::BFile(const BFile &file) : BNode(), fMode(0)
{
	*this = file;
}

BFile::BFile(const entry_ref *ref, uint32 openMode) : BNode(), fMode(0)
{
	std::string path;
	status_t status = be_storage::ref_path(ref, &path);
	_Open(status, path.c_str(), openMode);
}

BFile::BFile(const BEntry *entry, uint32 openMode) : BNode(), fMode(0)
{
	status_t status = entry == NULL || entry->InitCheck() != B_OK ? B_BAD_VALUE : B_OK;
	_Open(status, status == B_OK ? entry->fPath : NULL, openMode);
}

BFile::BFile(const char *path, uint32 openMode) : BNode(), fMode(0)
{
	_Open(B_OK, path, openMode);
}

BFile::BFile(const BDirectory *dir, const char *path, uint32 openMode) : BNode(), fMode(0)
{
	std::string target;
	status_t status = B_BAD_VALUE;
	if (dir != NULL && dir->_Path() != NULL && path != NULL && path[0] != '/')
		status =
		    be_storage::absolute_path(be_storage::join_path(dir->_Path(), path).c_str(), &target);
	_Open(status, target.c_str(), openMode);
}

BFile::~BFile() {}

status_t BFile::_Open(status_t resolved, const char *path, uint32 openMode)
{
	status_t status = _SetToResolved(resolved, path, open_flags(openMode));
	if (status != B_OK)
		return status;
	struct stat st;
	if (fstat(fFd, &st) != 0) {
		status = be_storage::status_from_errno(errno);
	} else if (S_ISDIR(st.st_mode)) {
		status = B_IS_A_DIRECTORY;
	} else if (!S_ISREG(st.st_mode)) {
		status = B_BAD_VALUE;
	} else {
		int flags = fcntl(fFd, F_GETFL);
		if (flags >= 0)
			fcntl(fFd, F_SETFL, flags & ~O_NONBLOCK);
	}
	if (status != B_OK) {
		Unset();
		fStatus = status;
		return status;
	}
	fMode = openMode;
	return B_OK;
}

status_t BFile::SetTo(const entry_ref *ref, uint32 openMode)
{
	if (be_testing::enter("BFile::SetTo"))
		return _Open(B_ENTRY_NOT_FOUND, NULL, openMode);
	std::string path;
	status_t status = be_storage::ref_path(ref, &path);
	return _Open(status, path.c_str(), openMode);
}

status_t BFile::SetTo(const BEntry *entry, uint32 openMode)
{
	if (be_testing::enter("BFile::SetTo"))
		return _Open(B_ENTRY_NOT_FOUND, NULL, openMode);
	if (entry == NULL || entry->InitCheck() != B_OK)
		return _Open(B_BAD_VALUE, NULL, openMode);
	std::string path = entry->fPath;
	return _Open(B_OK, path.c_str(), openMode);
}

status_t BFile::SetTo(const char *path, uint32 openMode)
{
	if (be_testing::enter("BFile::SetTo"))
		return _Open(B_ENTRY_NOT_FOUND, NULL, openMode);
	return _Open(path == NULL ? B_BAD_VALUE : B_OK, path, openMode);
}

status_t BFile::SetTo(const BDirectory *dir, const char *path, uint32 openMode)
{
	if (be_testing::enter("BFile::SetTo"))
		return _Open(B_ENTRY_NOT_FOUND, NULL, openMode);
	std::string target;
	status_t status = B_BAD_VALUE;
	if (dir != NULL && dir->_Path() != NULL && path != NULL && path[0] != '/')
		status =
		    be_storage::absolute_path(be_storage::join_path(dir->_Path(), path).c_str(), &target);
	return _Open(status, target.c_str(), openMode);
}

bool BFile::IsReadable() const
{
	uint32 access = fMode & 0x3;
	return fStatus == B_OK && (access == B_READ_ONLY || access == B_READ_WRITE);
}

bool BFile::IsWritable() const
{
	uint32 access = fMode & 0x3;
	return fStatus == B_OK && (access == B_WRITE_ONLY || access == B_READ_WRITE);
}

ssize_t BFile::Read(void *buffer, size_t size)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	ssize_t done;
	do {
		done = read(fFd, buffer, size);
	} while (done < 0 && errno == EINTR);
	return done < 0 ? be_storage::status_from_errno(errno) : done;
}

ssize_t BFile::Write(const void *buffer, size_t size)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	ssize_t done;
	do {
		done = write(fFd, buffer, size);
	} while (done < 0 && errno == EINTR);
	return done < 0 ? be_storage::status_from_errno(errno) : done;
}

BFile &BFile::operator=(const BFile &file)
{
	if (this != &file) {
		BNode::operator=(file);
		fMode = fStatus == B_OK ? file.fMode : 0;
	}
	return *this;
}
