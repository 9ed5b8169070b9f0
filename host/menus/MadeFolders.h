// The folders that --integrate made, kept in a record of the user's, so that --unintegrate
// removes each once empty and never one the user had.
#ifndef HOST_MADE_FOLDERS_H
#define HOST_MADE_FOLDERS_H

#include "UserFolders.h"

#include <string>
#include <vector>

namespace host
{

// Adds to the record in the user's data folder each folder of made (absolute paths) that lies
// where the menus go, with its device and inode; false, told, when it cannot be written.
bool recordMadeFolders(const UserFolders &folders, const std::vector<std::string> &made);

// Removes each recorded folder that is still the one made, lies where the menus go, is reached
// through no link and is empty, the deepest first, and the record; what else the record says
// is ignored, and said once. False, told, when one cannot be removed.
bool removeMadeFolders(const UserFolders &folders);

} // namespace host

#endif
