// BEntry: one entry of a folder, held by its absolute path; a symbolic link is the link itself.
#include <Entry.h>

#include <Directory.h>
#include <Path.h>

#include "ErrnoToStatus.h"
#include "FolderRegistry.h"
#include "PathText.h"

#include <PlatformTesting.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

using be_storage::status_from_errno;

// What a failure that a test planned gives, as if the entry had just gone away.
static const status_t kPlannedFailure = B_ENTRY_NOT_FOUND;

namespace
{

// Renames without ever replacing what is at the target. renameat2 does that in one step; a
// file system that lacks it gets the same guarantee from creating the target name first.
status_t rename_no_replace(const char *from, int folderFd, const char *to)
{
	if (renameat2(AT_FDCWD, from, folderFd, to, RENAME_NOREPLACE) == 0)
		return B_OK;
	if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
		return status_from_errno(errno);

	struct stat st;
	if (lstat(from, &st) != 0)
		return status_from_errno(errno);
	if (!S_ISDIR(st.st_mode)) {
		// A second hard link fails if the name is taken; only then is the old name dropped.
		if (linkat(AT_FDCWD, from, folderFd, to, 0) != 0)
			return status_from_errno(errno);
		if (unlink(from) != 0) {
			int err = errno;
			unlinkat(folderFd, to, 0);
			return status_from_errno(err);
		}
		return B_OK;
	}
	// A folder cannot be linked: claim the name with an empty folder, which is all that the
	// rename may then replace.
	if (mkdirat(folderFd, to, 0700) != 0)
		return status_from_errno(errno);
	if (renameat(AT_FDCWD, from, folderFd, to) != 0) {
		int err = errno;
		unlinkat(folderFd, to, AT_REMOVEDIR);
		return status_from_errno(err);
	}
	return B_OK;
}

} // namespace

BEntry::BEntry() : fStatus(B_NO_INIT), fPath(NULL) {}

BEntry::BEntry(const BDirectory *dir, const char *path, bool traverse)
    : fStatus(B_NO_INIT), fPath(NULL)
{
	if (dir == NULL || dir->_Path() == NULL || path == NULL || path[0] == '/') {
		fStatus = B_BAD_VALUE;
		return;
	}
	_SetTo(be_storage::join_path(dir->_Path(), path).c_str(), traverse);
}

BEntry::BEntry(const entry_ref *ref, bool traverse) : fStatus(B_NO_INIT), fPath(NULL)
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const char *path, bool traverse) : fStatus(B_NO_INIT), fPath(NULL)
{
	_SetTo(path, traverse);
}

BEntry::BEntry(const BEntry &entry) : fStatus(B_NO_INIT), fPath(NULL)
{
	*this = entry;
}

BEntry::~BEntry()
{
	free(fPath);
}

status_t BEntry::InitCheck() const
{
	return fStatus;
}

bool BEntry::Exists() const
{
	struct stat st;
	return fStatus == B_OK && lstat(fPath, &st) == 0;
}

status_t BEntry::_SetTo(const char *path, bool traverse, status_t resolved)
{
	std::string absolute;
	status_t status = resolved != B_OK ? resolved : be_storage::absolute_path(path, &absolute);
	if (status == B_OK && traverse) {
		struct stat st;
		if (lstat(absolute.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
			char *target = realpath(absolute.c_str(), NULL);
			if (target == NULL) {
				status = status_from_errno(errno);
			} else {
				absolute = target;
				free(target);
			}
		}
	}
	std::string folder;
	if (status == B_OK && be_storage::split_path(absolute, &folder, NULL))
		status = be_storage::remember_folder_at(folder, NULL, NULL);

	char *copy = NULL;
	if (status == B_OK) {
		copy = strdup(absolute.c_str());
		if (copy == NULL)
			status = B_NO_MEMORY;
	}
	free(fPath);
	fPath = copy;
	fStatus = status;
	return status;
}

status_t BEntry::SetTo(const BDirectory *dir, const char *path, bool traverse)
{
	if (be_testing::enter("BEntry::SetTo"))
		return _SetTo(NULL, false, kPlannedFailure);
	if (dir == NULL || dir->_Path() == NULL || path == NULL || path[0] == '/')
		return _SetTo(NULL, traverse, B_BAD_VALUE);
	return _SetTo(be_storage::join_path(dir->_Path(), path).c_str(), traverse);
}

status_t BEntry::SetTo(const entry_ref *ref, bool traverse)
{
	if (be_testing::enter("BEntry::SetTo"))
		return _SetTo(NULL, false, kPlannedFailure);
	std::string path;
	status_t status = be_storage::ref_path(ref, &path);
	return _SetTo(path.c_str(), traverse, status);
}

status_t BEntry::SetTo(const char *path, bool traverse)
{
	if (be_testing::enter("BEntry::SetTo"))
		return _SetTo(NULL, false, kPlannedFailure);
	return _SetTo(path, traverse);
}

void BEntry::Unset()
{
	free(fPath);
	fPath = NULL;
	fStatus = B_NO_INIT;
}

status_t BEntry::GetRef(entry_ref *ref) const
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (ref == NULL)
		return B_BAD_VALUE;
	return get_ref_for_path(fPath, ref);
}

status_t BEntry::GetPath(BPath *path) const
{
	bool planned = be_testing::enter("BEntry::GetPath");
	if (path == NULL)
		return B_BAD_VALUE;
	if (planned) {
		path->Unset();
		return kPlannedFailure;
	}
	if (fStatus != B_OK) {
		path->Unset();
		return B_NO_INIT;
	}
	return path->SetTo(fPath);
}

// The folder above an entry's path, for both forms of GetParent; the root has none.
static status_t parent_path(status_t entryStatus, const char *path, std::string *folder)
{
	if (entryStatus != B_OK)
		return B_NO_INIT;
	if (!be_storage::split_path(path, folder, NULL))
		return B_ENTRY_NOT_FOUND;
	return B_OK;
}

status_t BEntry::GetParent(BEntry *entry) const
{
	if (be_testing::enter("BEntry::GetParent"))
		return kPlannedFailure;
	if (entry == NULL)
		return B_BAD_VALUE;
	std::string folder;
	status_t status = parent_path(fStatus, fPath, &folder);
	if (status != B_OK)
		return status;
	return entry->_SetTo(folder.c_str(), false);
}

status_t BEntry::GetParent(BDirectory *dir) const
{
	if (be_testing::enter("BEntry::GetParent"))
		return kPlannedFailure;
	if (dir == NULL)
		return B_BAD_VALUE;
	std::string folder;
	status_t status = parent_path(fStatus, fPath, &folder);
	if (status != B_OK)
		return status;
	return dir->_SetToPath(folder.c_str(), O_RDONLY | O_DIRECTORY);
}

status_t BEntry::GetName(char *buffer) const
{
	if (buffer == NULL)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	std::string leaf = "/";
	be_storage::split_path(fPath, NULL, &leaf);
	if (leaf.size() >= B_FILE_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	memcpy(buffer, leaf.c_str(), leaf.size() + 1);
	return B_OK;
}

namespace
{

// Moves the entry at from to name below the open folder folderFd; the target's path is
// target. Success makes the moved folder known at its new place.
status_t move_entry(const std::string &from, int folderFd, const char *name,
                    const std::string &target, bool clobber)
{
	if (from == target) {
		struct stat st;
		return lstat(from.c_str(), &st) == 0 ? B_OK : status_from_errno(errno);
	}
	status_t status;
	if (clobber)
		status =
		    renameat(AT_FDCWD, from.c_str(), folderFd, name) == 0 ? B_OK : status_from_errno(errno);
	else
		status = rename_no_replace(from.c_str(), folderFd, name);
	if (status != B_OK)
		return status;
	struct stat st;
	if (lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
		be_storage::remember_folder(st.st_dev, st.st_ino, target);
	return B_OK;
}

} // namespace

status_t BEntry::Rename(const char *path, bool clobber)
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	std::string folder;
	if (!be_storage::split_path(fPath, &folder, NULL))
		return B_NOT_ALLOWED;
	std::string target;
	status_t status = be_storage::absolute_path(
	    path[0] == '/' ? path : be_storage::join_path(folder, path).c_str(), &target);
	if (status != B_OK)
		return status;
	status = move_entry(fPath, AT_FDCWD, target.c_str(), target, clobber);
	if (status == B_OK)
		status = _SetTo(target.c_str(), false);
	return status;
}

status_t BEntry::MoveTo(BDirectory *dir, const char *path, bool clobber)
{
	if (be_testing::enter("BEntry::MoveTo"))
		return B_PERMISSION_DENIED;
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (dir == NULL || dir->InitCheck() != B_OK)
		return B_BAD_VALUE;
	std::string leaf;
	if (!be_storage::split_path(fPath, NULL, &leaf))
		return B_NOT_ALLOWED;
	if (path == NULL)
		path = leaf.c_str();
	if (path[0] == '\0')
		return B_BAD_VALUE;

	std::string target;
	status_t status = be_storage::absolute_path(
	    path[0] == '/' ? path : be_storage::join_path(dir->fPath, path).c_str(), &target);
	if (status != B_OK)
		return status;
	// A relative name goes through the open folder, so the move lands in that very folder.
	status = path[0] == '/' ? move_entry(fPath, AT_FDCWD, target.c_str(), target, clobber)
	                        : move_entry(fPath, dir->fFd, path, target, clobber);
	if (status == B_OK)
		status = _SetTo(target.c_str(), false);
	return status;
}

status_t BEntry::Remove()
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	struct stat st;
	if (lstat(fPath, &st) != 0)
		return status_from_errno(errno);
	int result = S_ISDIR(st.st_mode) ? rmdir(fPath) : unlink(fPath);
	return result == 0 ? B_OK : status_from_errno(errno);
}

bool BEntry::IsFile() const
{
	struct stat st;
	return fStatus == B_OK && lstat(fPath, &st) == 0 && S_ISREG(st.st_mode);
}

bool BEntry::IsDirectory() const
{
	struct stat st;
	return fStatus == B_OK && lstat(fPath, &st) == 0 && S_ISDIR(st.st_mode);
}

bool BEntry::IsSymLink() const
{
	struct stat st;
	return fStatus == B_OK && lstat(fPath, &st) == 0 && S_ISLNK(st.st_mode);
}

BEntry &BEntry::operator=(const BEntry &item)
{
	if (this == &item)
		return *this;
	char *copy = NULL;
	status_t status = item.fStatus;
	if (item.fPath != NULL) {
		copy = strdup(item.fPath);
		if (copy == NULL)
			status = B_NO_MEMORY;
	}
	free(fPath);
	fPath = copy;
	fStatus = status;
	return *this;
}

bool BEntry::operator==(const BEntry &item) const
{
	if (fPath == NULL || item.fPath == NULL)
		return fPath == item.fPath && fStatus == item.fStatus;
	return strcmp(fPath, item.fPath) == 0;
}

bool BEntry::operator!=(const BEntry &item) const
{
	return !(*this == item);
}
