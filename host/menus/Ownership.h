// Whose a menu file is: ours (written by --integrate), the install's, or the user's, told by
// the mark in its first lines; only ours is ever replaced or removed.
#ifndef HOST_OWNERSHIP_H
#define HOST_OWNERSHIP_H

#include <string>
#include <sys/types.h>
#include <vector>

namespace host
{

// The first line of every file that --integrate writes.
extern const char kOurMark[];
// The first line of the menus an install lays out: they belong to the install, which removes
// them, and --integrate neither replaces them nor writes twins beside them.
extern const char kInstallMark[];

// Whether the file at path holds text.
bool holds(const std::string &path, const std::string &text);

bool isOurs(const std::string &path);
bool isInstalled(const std::string &path);

// Writes text to path for the file manager named, unless a file of the user's lies there; an
// installed one of that name shows the entry already, and gets mode. Each folder made is added to
// made when given. False, told, when something is left undone.
bool writeOurs(const char *manager, const std::string &path, const std::string &text, mode_t mode,
               std::vector<std::string> *made = nullptr);

// Removes the file at path when it is ours; false, told, when it cannot.
bool removeOurs(const std::string &path);

} // namespace host

#endif
