// BPath: an absolute path, resolved by its text unless asked to resolve links too.
#include <Path.h>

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
	// Only ENOENT gets a second try, with the folder resolved alone: if /l links to /real and new
	// does not exist, /l/new becomes /real/new. When the folder is missing too, its own error is
	// returned.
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

// fName has to be NULL before the assignment, because replace_text frees whatever it holds.
BPath::BPath(const BPath &path) : fStatus(B_NO_INIT), fName(NULL)
{
	*this = path;
}

BPath::BPath(const entry_ref *ref) : fStatus(B_NO_INIT), fName(NULL)
{
	SetTo(ref);
}

BPath::BPath(const char *dir, const char *leaf, bool normalize) : fStatus(B_NO_INIT), fName(NULL)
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
		// Unset sets fStatus to B_NO_INIT, so the failure code is stored after it.
		Unset();
		fStatus = status;
		return status;
	}
	return SetTo(path.c_str());
}

// leaf is joined on before the text is resolved, so "/a/b" with "../c" gives "/a/c". An empty leaf
// counts as none; one that starts with a slash is B_BAD_VALUE. When the path cannot be worked out,
// fName becomes NULL and fStatus keeps the code.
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
	status_t copied = be_storage::replace_text(&fName, status == B_OK ? text.c_str() : NULL);
	fStatus = status != B_OK ? status : copied;
	return fStatus;
}

void BPath::Unset()
{
	free(fName);
	fName = NULL;
	fStatus = B_NO_INIT;
}

const char *BPath::Path() const
{
	return fName;
}

const char *BPath::Leaf() const
{
	if (fName == NULL)
		return NULL;
	// The text that SetTo stores starts with a slash, so strrchr finds one. For "/" the leaf is
	// the empty string.
	return strrchr(fName, '/') + 1;
}

status_t BPath::GetParent(BPath *path) const
{
	if (path == NULL)
		return B_BAD_VALUE;
	std::string folder;
	status_t status = be_storage::parent_folder(fStatus, fName, &folder);
	if (status != B_OK)
		return status;
	// folder is a separate string, so path may be this very object. The failures above leave path
	// as it was.
	return path->SetTo(folder.c_str());
}

BPath &BPath::operator=(const BPath &item)
{
	if (this == &item)
		return *this;
	status_t copied = be_storage::replace_text(&fName, item.fName);
	fStatus = copied != B_OK ? copied : item.fStatus;
	return *this;
}
