// BPath: an absolute path, resolved by its text unless asked to resolve links too.
#include <Path.h>

#include <Directory.h>
#include <Entry.h>

#include "ErrnoToStatus.h"
#include "FolderRegistry.h"
#include "PathText.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace
{

// The path with its links resolved. The leaf need not exist, but the folder above it must.
status_t resolve_links(const std::string &path, std::string *result)
{
	char *resolved = realpath(path.c_str(), NULL);
	if (resolved == NULL && errno == ENOENT) {
		std::string folder, leaf;
		if (be_storage::split_path(path, &folder, &leaf)) {
			char *above = realpath(folder.c_str(), NULL);
			if (above == NULL)
				return be_storage::status_from_errno(errno);
			*result = be_storage::join_path(above, leaf.c_str());
			free(above);
			return B_OK;
		}
	}
	if (resolved == NULL)
		return be_storage::status_from_errno(errno);
	*result = resolved;
	free(resolved);
	return B_OK;
}

} // namespace

BPath::BPath() : fStatus(B_NO_INIT), fName(NULL) {}

BPath::BPath(const BPath &path) : fStatus(B_NO_INIT), fName(NULL)
{
	*this = path;
}

BPath::BPath(const entry_ref *ref) : fStatus(B_NO_INIT), fName(NULL)
{
	SetTo(ref);
}

BPath::BPath(const BEntry *entry) : fStatus(B_NO_INIT), fName(NULL)
{
	SetTo(entry);
}

BPath::BPath(const char *dir, const char *leaf, bool normalize) : fStatus(B_NO_INIT), fName(NULL)
{
	SetTo(dir, leaf, normalize);
}

BPath::BPath(const BDirectory *dir, const char *leaf, bool normalize)
    : fStatus(B_NO_INIT), fName(NULL)
{
	SetTo(dir, leaf, normalize);
}

BPath::~BPath()
{
	free(fName);
}

status_t BPath::InitCheck() const
{
	return fStatus;
}

status_t BPath::SetTo(const entry_ref *ref)
{
	std::string path;
	status_t status = be_storage::ref_path(ref, &path);
	if (status != B_OK) {
		Unset();
		fStatus = status;
		return status;
	}
	return SetTo(path.c_str());
}

status_t BPath::SetTo(const BEntry *entry)
{
	if (entry == NULL || entry->InitCheck() != B_OK) {
		Unset();
		fStatus = B_BAD_VALUE;
		return fStatus;
	}
	std::string path = entry->fPath;
	return SetTo(path.c_str());
}

status_t BPath::SetTo(const char *path, const char *leaf, bool normalize)
{
	std::string text;
	status_t status = B_OK;
	if (path == NULL || path[0] == '\0' || (leaf != NULL && leaf[0] == '/'))
		status = B_BAD_VALUE;
	else
		status = be_storage::absolute_path(
		    leaf != NULL && leaf[0] != '\0' ? be_storage::join_path(path, leaf).c_str() : path,
		    &text);
	if (status == B_OK && normalize)
		status = resolve_links(text, &text);

	// path or leaf may point into fName itself, so the old text goes only now.
	char *copy = NULL;
	if (status == B_OK) {
		copy = strdup(text.c_str());
		if (copy == NULL)
			status = B_NO_MEMORY;
	}
	free(fName);
	fName = copy;
	fStatus = status;
	return status;
}

status_t BPath::SetTo(const BDirectory *dir, const char *leaf, bool normalize)
{
	if (dir == NULL || dir->_Path() == NULL) {
		Unset();
		fStatus = B_BAD_VALUE;
		return fStatus;
	}
	std::string folder = dir->_Path();
	return SetTo(folder.c_str(), leaf, normalize);
}

void BPath::Unset()
{
	free(fName);
	fName = NULL;
	fStatus = B_NO_INIT;
}

status_t BPath::Append(const char *path, bool normalize)
{
	if (fStatus != B_OK)
		return B_BAD_VALUE;
	if (path == NULL || path[0] == '/')
		return B_BAD_VALUE;
	BPath appended;
	status_t status = appended.SetTo(fName, path, normalize);
	if (status == B_OK)
		*this = appended;
	return status;
}

const char *BPath::Path() const
{
	return fName;
}

const char *BPath::Leaf() const
{
	if (fName == NULL)
		return NULL;
	return strrchr(fName, '/') + 1;
}

status_t BPath::GetParent(BPath *path) const
{
	if (path == NULL)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return B_NO_INIT;
	std::string folder;
	if (!be_storage::split_path(fName, &folder, NULL))
		return B_ENTRY_NOT_FOUND;
	return path->SetTo(folder.c_str());
}

bool BPath::operator==(const BPath &item) const
{
	return *this == item.fName;
}

bool BPath::operator==(const char *path) const
{
	if (fName == NULL || path == NULL)
		return fName == path;
	return strcmp(fName, path) == 0;
}

bool BPath::operator!=(const BPath &item) const
{
	return !(*this == item);
}

bool BPath::operator!=(const char *path) const
{
	return !(*this == path);
}

BPath &BPath::operator=(const BPath &item)
{
	if (this == &item)
		return *this;
	if (item.fName == NULL) {
		Unset();
		fStatus = item.fStatus;
		return *this;
	}
	char *copy = strdup(item.fName);
	free(fName);
	fName = copy;
	fStatus = copy != NULL ? item.fStatus : B_NO_MEMORY;
	return *this;
}

BPath &BPath::operator=(const char *path)
{
	if (path == NULL)
		Unset();
	else
		SetTo(path);
	return *this;
}
