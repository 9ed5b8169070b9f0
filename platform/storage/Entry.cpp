// BEntry: one entry of a folder, held by its absolute path; a symbolic link is the link itself.
#include <Entry.h>

#include <Directory.h>
#include <Path.h>

#include "ErrnoToStatus.h"
#include "FolderRegistry.h"
#include "PathText.h"

#include <StandInState.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

using be_storage::status_from_errno;

// What a failure that a test planned gives, as if the entry had just gone away.
static const status_t kPlannedFailure = B_ENTRY_NOT_FOUND;

// fPath is heap text that the entry owns, and the other methods use it only while fStatus is B_OK.
// An entry that was never set, or whose last _SetTo failed, carries the reason in fStatus.
BEntry::BEntry() : fStatus(B_NO_INIT), fPath(NULL) {}

BEntry::BEntry(const entry_ref *ref, bool traverse) : fStatus(B_NO_INIT), fPath(NULL)
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const char *path, bool traverse) : fStatus(B_NO_INIT), fPath(NULL)
{
	_SetTo(path, traverse);
}

// Both members need values first, because the assignment hands the old fPath to replace_text.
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
	// lstat does not follow a final link, so a dangling link still exists as an entry.
	struct stat st;
	return fStatus == B_OK && lstat(fPath, &st) == 0;
}

// Every way of setting an entry ends here. A resolved other than B_OK is a failure the caller
// already met: path is then ignored, and the entry ends up with that status.
status_t BEntry::_SetTo(const char *path, bool traverse, status_t resolved)
{
	std::string absolute;
	status_t status = resolved != B_OK ? resolved : be_storage::absolute_path(path, &absolute);
	if (status == B_OK && traverse) {
		struct stat st;
		// Only a link in the last place is followed here. A name that does not exist passes
		// unchanged, but a dangling link fails, as realpath finds no target.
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
	// The folder must exist though the entry need not: "/a/b/c" is accepted without c, but not
	// without "/a/b". The root has no folder to split off and skips this.
	if (status == B_OK && be_storage::split_path(absolute, &folder, NULL))
		status = be_storage::remember_folder_at(folder, NULL, NULL);

	status_t copied = be_storage::replace_text(&fPath, status == B_OK ? absolute.c_str() : NULL);
	fStatus = status != B_OK ? status : copied;
	return fStatus;
}

status_t BEntry::SetTo(const entry_ref *ref, bool traverse)
{
	if (be_standin::planned_failure("BEntry::SetTo"))
		return _SetTo(NULL, false, kPlannedFailure);
	std::string path;
	status_t status = be_storage::ref_path(ref, &path);
	return _SetTo(path.c_str(), traverse, status);
}

status_t BEntry::SetTo(const char *path, bool traverse)
{
	if (be_standin::planned_failure("BEntry::SetTo"))
		return _SetTo(NULL, false, kPlannedFailure);
	return _SetTo(path, traverse);
}

void BEntry::Unset()
{
	free(fPath);
	fPath = NULL;
	fStatus = B_NO_INIT;
}

status_t BEntry::GetPath(BPath *path) const
{
	// The hook is asked before the argument check, but its result waits until path is known to be
	// non-NULL, since a failure also unsets path.
	bool planned = be_standin::planned_failure("BEntry::GetPath");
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

// A failure before the final _SetTo leaves entry as it was.
status_t BEntry::GetParent(BEntry *entry) const
{
	if (be_standin::planned_failure("BEntry::GetParent"))
		return kPlannedFailure;
	if (entry == NULL)
		return B_BAD_VALUE;
	std::string folder;
	status_t status = be_storage::parent_folder(fStatus, fPath, &folder);
	if (status != B_OK)
		return status;
	return entry->_SetTo(folder.c_str(), false);
}

status_t BEntry::MoveTo(BDirectory *dir, const char *path, bool clobber)
{
	if (be_standin::planned_failure("BEntry::MoveTo"))
		return B_PERMISSION_DENIED;
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (dir == NULL || dir->_Path() == NULL)
		return B_BAD_VALUE;
	std::string leaf;
	// The root has no leaf, so it cannot be moved.
	if (!be_storage::split_path(fPath, NULL, &leaf))
		return B_NOT_ALLOWED;
	if (path == NULL)
		path = leaf.c_str();
	if (path[0] == '\0')
		return B_BAD_VALUE;

	std::string target;
	status_t status = be_storage::named_path(dir->_Path(), path, &target);
	if (status != B_OK)
		return status;
	// Moving an entry onto itself succeeds if it still exists; without clobber, renameat2 would
	// refuse with EEXIST because the name is taken.
	if (target == fPath) {
		struct stat st;
		return lstat(fPath, &st) == 0 ? B_OK : status_from_errno(errno);
	}
	// Without clobber the name is claimed in the same step as the move, so nothing that is
	// there, or comes meanwhile, is ever replaced.
	int moved = clobber ? rename(fPath, target.c_str())
	                    : renameat2(AT_FDCWD, fPath, AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
	if (moved != 0)
		return status_from_errno(errno);
	struct stat st;
	// The registry finds folders by device and inode, which a rename keeps, so a moved folder
	// needs its new path recorded there.
	if (lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
		be_storage::remember_folder(st.st_dev, st.st_ino, target);
	return _SetTo(target.c_str(), false);
}

BEntry &BEntry::operator=(const BEntry &item)
{
	if (this == &item)
		return *this;
	// A failed copy sets fStatus to its own error; otherwise the status of item is taken over,
	// failures included.
	status_t copied = be_storage::replace_text(&fPath, item.fPath);
	fStatus = copied != B_OK ? copied : item.fStatus;
	return *this;
}
