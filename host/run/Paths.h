// Paths resolved as the file system resolves them, and the host's own place.
#ifndef HOST_PATHS_H
#define HOST_PATHS_H

#include <string>

namespace host
{

// path, made absolute against the working folder, as text.
std::string absolute(const std::string &path);

// The folder part of path, as text: "." when it has no slash, "/" for an entry of the root.
std::string folderOf(const std::string &path);

// path with every link, "." and ".." resolved, into resolved (left as it is on failure, with
// errno set).
bool realPath(const std::string &path, std::string *resolved);

// An entry as the file system finds it: the real folder that holds it, and its own name, kept
// as given, so an entry that is a symbolic link stays the link.
struct Place {
	std::string folder;
	std::string leaf; // empty for the root folder, which lies in no folder
	std::string path() const;
};

// Resolves path (relative to the working folder unless absolute). "LINK/.." is the folder that
// holds the link's target, and "LINK/" that target itself, as the kernel reads them. On failure,
// why names the folder that is missing or not a folder.
// A selection's entries mostly share their folders: memo, kept by the caller for one walk over
// a selection, holds the last folder resolved and what it resolved to.
struct FolderMemo {
	std::string given;
	std::string resolved;
};
bool placeOf(const std::string &path, Place *place, std::string *why, FolderMemo *memo = nullptr);

// The host's own executable, with every link resolved.
std::string ownPath();

} // namespace host

#endif
