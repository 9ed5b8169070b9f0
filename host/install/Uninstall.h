// Taking out the install that the host belongs to, from the manifest that the install keeps.
#ifndef HOST_UNINSTALL_H
#define HOST_UNINSTALL_H

#include <string>

namespace host
{

// Removes every file that the install of host laid out, then each folder it made that is left
// empty; refuses, saying why, for a host of a package or of a build folder. False when
// something was left undone (each told on the way).
bool uninstall(const std::string &host);

} // namespace host

#endif
