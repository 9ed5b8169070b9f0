// Kit-internal: paths as text, made absolute and resolved without touching the file system, and
// the texts that the kit's objects own.
#ifndef _PATH_TEXT_H
#define _PATH_TEXT_H

#include <SupportDefs.h>

#include <string>

namespace be_storage
{

// Makes path absolute against the working folder and resolves ".", ".." and repeated
// slashes by their text alone; a ".." at the root stays at the root. Symbolic links are
// not looked at. B_BAD_VALUE for NULL or an empty path, B_NAME_TOO_LONG for a component
// longer than the file system allows.
status_t absolute_path(const char *path, std::string *result);

// folder + "/" + leaf, without doubling the slash after the root.
std::string join_path(const std::string &folder, const char *leaf);

// Where a name given to a folder points, made absolute and resolved: an absolute path as it is,
// a relative one below folder.
status_t named_path(const char *folder, const char *name, std::string *result);

// Splits an absolute, resolved path into its folder and its leaf; false for the root,
// which has neither.
bool split_path(const std::string &path, std::string *folder, std::string *leaf);

// The folder above path, the path of an object whose state is status: B_NO_INIT unless status
// is B_OK, B_ENTRY_NOT_FOUND for the root, which has none.
status_t parent_folder(status_t status, const char *path, std::string *folder);

// True when path lies strictly below folder (both absolute and resolved).
bool path_is_below(const std::string &path, const std::string &folder);

// Sets *owned to a copy of text of its own (NULL for NULL), freeing what it held; text may
// point into *owned. When the copy cannot be made, *owned keeps its text: B_NO_MEMORY.
status_t replace_text(char **owned, const char *text);

} // namespace be_storage

#endif
