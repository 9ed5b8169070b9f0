// Whether menus can start a host: its path must survive every menu, and it must reach the
// add-ons the menus name.
#ifndef HOST_HOST_CHECKS_H
#define HOST_HOST_CHECKS_H

#include <string>

namespace host
{

// Whether every menu can carry the host's path; false, told, when one cannot.
bool menusCanCarry(const std::string &host);

// Whether the host reaches each shipped add-on by its bare name; false, told, when it does not.
bool reachesTheAddOns(const std::string &host);

} // namespace host

#endif
