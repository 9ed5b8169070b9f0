// Where things lie: paths resolved as the file system resolves them, the host's own place and
// the add-ons folders.
#ifndef HOST_PATHS_H
#define HOST_PATHS_H

#include <string>
#include <vector>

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
bool placeOf(const std::string &path, Place *place, std::string *why);

// The host's own executable, with every link resolved.
std::string ownPath();

// The Tracker folder of the user add-ons folder, and that of the add-ons installed beside the
// host; neither is made.
std::string userAddOnsFolder();
// The same into folder; false, told, when it cannot be found, for a mode that returns its
// failures.
bool findUserAddOnsFolder(std::string *folder);
std::string installedAddOnsFolder();

// Makes path and the folders on the way with mode, adding each one made to made when given;
// false with errno set when it cannot.
bool makeFolders(const std::string &path, unsigned mode = 0755,
                 std::vector<std::string> *made = nullptr);

} // namespace host

#endif
