// BDirectory: an open folder; which names it holds, the folders it makes, and its own entry.
#include <Directory.h>

#include <Entry.h>

#include "ErrnoToStatus.h"
#include "FolderRegistry.h"
#include "PathText.h"

#include <StandInState.h>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

using be_storage::status_from_errno;

namespace
{

// A symbolic link to a folder opens as that folder; anything else that is no folder fails
// with B_NOT_A_DIRECTORY.
const int kFolderFlags = O_RDONLY | O_DIRECTORY;

// What a failure that a test planned gives, as if the entry had just gone away.
const status_t kPlannedFailure = B_ENTRY_NOT_FOUND;

// The flavour of node_flavor that an lstat result stands for; nodes that are neither
// folders nor links (pipes, devices) count as files, so that nothing takes their name.
int32 flavour_of(mode_t mode)
{
	if (S_ISDIR(mode))
		return B_DIRECTORY_NODE;
	if (S_ISLNK(mode))
		return B_SYMLINK_NODE;
	return B_FILE_NODE;
}

// The path of name below the folder at folder: B_BAD_VALUE unless it is relative.
status_t path_below(const char *folder, const char *name, std::string *path)
{
	if (folder == NULL || name == NULL || name[0] == '/')
		return B_BAD_VALUE;
	return be_storage::absolute_path(be_storage::join_path(folder, name).c_str(), path);
}

// The entry at the lexical path entry, with the links on the way to its folder resolved as
// the kernel does, so that it compares with the paths that open folders keep.
bool canonical_entry_path(const std::string &entry, std::string *result)
{
	std::string folder, leaf;
	if (!be_storage::split_path(entry, &folder, &leaf)) {
		*result = entry;
		return true;
	}
	char *real = realpath(folder.c_str(), NULL);
	if (real == NULL)
		return false;
	*result = be_storage::join_path(real, leaf.c_str());
	free(real);
	return true;
}

} // namespace

BDirectory::BDirectory() : BNode() {}

BDirectory::BDirectory(const char *path) : BNode()
{
	_SetToPath(path, kFolderFlags);
}

BDirectory::~BDirectory() {}

status_t BDirectory::SetTo(const entry_ref *ref)
{
	if (be_standin::planned_failure("BDirectory::SetTo"))
		return _SetToResolved(kPlannedFailure, NULL, kFolderFlags);
	std::string path;
	status_t status = be_storage::ref_path(ref, &path);
	return _SetToResolved(status, path.c_str(), kFolderFlags);
}

status_t BDirectory::SetTo(const char *path)
{
	if (be_standin::planned_failure("BDirectory::SetTo"))
		return _SetToResolved(kPlannedFailure, NULL, kFolderFlags);
	if (path == NULL)
		return _SetToResolved(B_BAD_VALUE, NULL, kFolderFlags);
	return _SetToPath(path, kFolderFlags);
}

status_t BDirectory::SetTo(const BDirectory *dir, const char *path)
{
	if (be_standin::planned_failure("BDirectory::SetTo"))
		return _SetToResolved(kPlannedFailure, NULL, kFolderFlags);
	std::string target;
	status_t status = path_below(dir != NULL ? dir->_Path() : NULL, path, &target);
	return _SetToResolved(status, target.c_str(), kFolderFlags);
}

status_t BDirectory::GetEntry(BEntry *entry) const
{
	bool planned = be_standin::planned_failure("BDirectory::GetEntry");
	if (entry == NULL)
		return B_BAD_VALUE;
	if (planned)
		return entry->_SetTo(NULL, false, kPlannedFailure);
	if (fStatus != B_OK) {
		entry->Unset();
		return B_NO_INIT;
	}
	// The folder is open, but its path is only the one it was opened by: check that the
	// path still leads to it before handing it out.
	struct stat opened, named;
	if (fstat(fFd, &opened) != 0 || stat(fPath, &named) != 0 || opened.st_dev != named.st_dev ||
	    opened.st_ino != named.st_ino)
		return entry->_SetTo(NULL, false, B_ENTRY_NOT_FOUND);
	std::string path = fPath;
	return entry->_SetTo(path.c_str(), false);
}

bool BDirectory::Contains(const char *path, int32 nodeFlags) const
{
	if (be_standin::planned_failure("BDirectory::Contains"))
		return false;
	if (fStatus != B_OK || path == NULL || path[0] == '\0')
		return false;
	struct stat st;
	std::string text = path;
	bool plain = path[0] != '/' && text.find("..") == std::string::npos;
	if (plain) {
		// Asked through the open folder, so the answer holds even if it moved meanwhile.
		if (fstatat(fFd, path, &st, AT_SYMLINK_NOFOLLOW) != 0)
			return false;
	} else {
		std::string target;
		if (be_storage::named_path(fPath, path, &target) != B_OK ||
		    !canonical_entry_path(target, &target) || !be_storage::path_is_below(target, fPath) ||
		    lstat(target.c_str(), &st) != 0)
			return false;
	}
	return (flavour_of(st.st_mode) & nodeFlags) != 0;
}

status_t BDirectory::CreateDirectory(const char *path, BDirectory *dir)
{
	if (be_standin::planned_failure("BDirectory::CreateDirectory"))
		return B_PERMISSION_DENIED;
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;
	std::string target;
	status_t status = be_storage::named_path(fPath, path, &target);
	if (status != B_OK)
		return status;
	// mkdir refuses any name that is taken, a dangling link's too: B_FILE_EXISTS.
	if (mkdirat(fFd, path, 0777) != 0)
		return status_from_errno(errno);
	if (dir == NULL)
		return B_OK;
	return dir->_SetToPath(target.c_str(), kFolderFlags);
}

const char *BDirectory::_Path() const
{
	return fStatus == B_OK ? fPath : NULL;
}
