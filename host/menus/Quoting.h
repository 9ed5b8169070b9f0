// The ways a menu's file quotes what it holds: a word for the shell, an argument of a desktop
// entry's Exec line, a value of a desktop-entry style file, and XML character data.
#ifndef HOST_QUOTING_H
#define HOST_QUOTING_H

#include <string>

namespace host
{

// text as one word of a shell's command line, whatever it holds.
std::string shellWord(const std::string &text);

// text as one argument of an Exec line, as the Desktop Entry rules quote it (before the value's
// own escapes).
std::string execWord(const std::string &text);

// text as the value of a key in a desktop-entry style file, with that file's escapes.
std::string keyValue(const std::string &text);

// text as XML character data.
std::string xmlText(const std::string &text);

} // namespace host

#endif
