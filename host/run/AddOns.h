// The add-ons a bare name reaches: the user's, then those installed beside the host.
#ifndef HOST_ADD_ONS_H
#define HOST_ADD_ONS_H

#include <string>

namespace host
{

// --list: each add-on that a bare name reaches, with where it lies; the user's hide the
// installed ones.
int listAddOns();

// The image an add-on operand names: a path as it is, a bare name the installed add-on's path;
// an add-on that no folder holds ends the host.
std::string addOnPath(const std::string &addOn);

} // namespace host

#endif
