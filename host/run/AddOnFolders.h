// The folders the host looks in for add-ons: the user's, and those installed beside the host.
#ifndef HOST_ADD_ON_FOLDERS_H
#define HOST_ADD_ON_FOLDERS_H

#include <string>

namespace host
{

// The Tracker folder of the user add-ons folder, and that of the add-ons installed beside the
// host; neither is made.
std::string userAddOnsFolder();
// The same into folder; false, told, when it cannot be found, for a mode that returns its
// failures.
bool findUserAddOnsFolder(std::string *folder);
std::string installedAddOnsFolder();

} // namespace host

#endif
