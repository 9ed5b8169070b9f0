// A file read whole, and replaced whole or not at all.
#ifndef HOST_WHOLE_FILE_H
#define HOST_WHOLE_FILE_H

#include <string>
#include <sys/types.h>
#include <vector>

namespace host
{

// The file at path into text; false, with errno set, when there is none or it cannot be read.
bool readFile(const std::string &path, std::string *text);

// Whether anything, a dangling link too, lies at path.
bool exists(const std::string &path);

bool isLink(const std::string &path);

// The permissions of the file at path; otherwise when there is none.
mode_t modeOf(const std::string &path, mode_t otherwise);

// Replaces the file at given by a whole new one with mode, never by a half-written one, making
// the folders on the way (each one made is added to made when given). A link, as to a file kept
// with the user's other settings, stays a link: the file it leads to is replaced. False, told,
// when it cannot.
bool writeWhole(const std::string &given, const std::string &text, mode_t mode,
                std::vector<std::string> *made = nullptr);

} // namespace host

#endif
