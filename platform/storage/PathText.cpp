// Lexical path handling shared by the storage classes, so they all agree on what a path names.
#include "PathText.h"

#include "ErrnoToStatus.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace
{

status_t working_folder(std::string *result)
{
	// Given NULL and 0, getcwd allocates a buffer of the size it needs, which has to be freed
	// here.
	char *cwd = getcwd(NULL, 0);
	if (cwd == NULL)
		return be_storage::status_from_errno(errno);
	*result = cwd;
	free(cwd);
	return B_OK;
}

} // namespace

status_t be_storage::absolute_path(const char *path, std::string *result)
{
	if (path == NULL || path[0] == '\0')
		return B_BAD_VALUE;

	std::string text;
	if (path[0] != '/') {
		status_t status = working_folder(&text);
		if (status != B_OK)
			return status;
		text += '/';
	}
	text += path;

	// One pass over the parts, each appended to the result or, for "..", taking the last one
	// off again: paths are made this way for every entry of a run.
	std::string resolved;
	// Each part adds one slash and its own length, so the result does not outgrow text.
	resolved.reserve(text.size());
	const char *part = text.c_str();
	for (;;) {
		while (*part == '/')
			part++;
		if (*part == '\0')
			break;
		const char *end = part;
		while (*end != '\0' && *end != '/')
			end++;
		const size_t length = static_cast<size_t>(end - part);
		if (length == 2 && part[0] == '.' && part[1] == '.') {
			// Cuts from the last slash on: "/a/b" becomes "/a", then "" and, at the root, stays
			// "".
			const size_t slash = resolved.rfind('/');
			resolved.resize(slash == std::string::npos ? 0 : slash);
		} else if (!(length == 1 && part[0] == '.')) {
			// Checked as each part is met, so an overlong name is refused even if a later ".."
			// would remove it.
			if (length > NAME_MAX)
				return B_NAME_TOO_LONG;
			resolved += '/';
			resolved.append(part, length);
		}
		part = end;
	}
	if (resolved.empty())
		resolved = "/";
	*result = resolved;
	return B_OK;
}

std::string be_storage::join_path(const std::string &folder, const char *leaf)
{
	std::string joined = folder;
	// An empty folder counts as the root here: "" and "a" give "/a".
	if (joined.empty() || joined.back() != '/')
		joined += '/';
	joined += leaf;
	return joined;
}

status_t be_storage::named_path(const char *folder, const char *name, std::string *result)
{
	if (name == NULL)
		return B_BAD_VALUE;
	// folder is read only for a relative name, and must not be NULL then. An empty name gives
	// folder itself.
	return absolute_path(name[0] == '/' ? name : join_path(folder, name).c_str(), result);
}

bool be_storage::split_path(const std::string &path, std::string *folder, std::string *leaf)
{
	if (path.size() <= 1)
		return false;
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return false;
	// Either output may be NULL. For "/a" the slash is at 0, so the folder is "/" rather than an
	// empty text.
	if (folder != NULL)
		*folder = slash == 0 ? std::string("/") : path.substr(0, slash);
	if (leaf != NULL)
		*leaf = path.substr(slash + 1);
	return true;
}

status_t be_storage::parent_folder(status_t status, const char *path, std::string *folder)
{
	// Tested before path is used, since an object that failed may hold NULL, which cannot become a
	// std::string.
	if (status != B_OK)
		return B_NO_INIT;
	if (!split_path(path, folder, NULL))
		return B_ENTRY_NOT_FOUND;
	return B_OK;
}

bool be_storage::path_is_below(const std::string &path, const std::string &folder)
{
	// The root already ends in the slash that the general test looks for after the folder's name.
	if (folder == "/")
		return path.size() > 1 && path[0] == '/';
	// The slash after the prefix keeps "/a/bcd" from counting as below "/a/b". The size test comes
	// first, so that index is within path.
	return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
	       path[folder.size()] == '/';
}

status_t be_storage::replace_text(char **owned, const char *text)
{
	char *copy = NULL;
	if (text != NULL) {
		copy = strdup(text);
		if (copy == NULL)
			return B_NO_MEMORY;
	}
	// *owned must be NULL or come from malloc or strdup.
	free(*owned);
	*owned = copy;
	return B_OK;
}
