// The folders that --integrate made, kept in a record of the user's, so that --unintegrate
// removes each once empty and never one the user had.
#ifndef HOST_MADE_FOLDERS_H
#define HOST_MADE_FOLDERS_H

#include <string>
#include <vector>

namespace host
{

// Adds made (absolute paths) to the record in the user's data folder; false, told, when it
// cannot be written.
bool recordMadeFolders(const std::string &dataFolder, const std::vector<std::string> &made);

// Removes each recorded folder that is empty, the deepest first, and the record; false, told,
// when one cannot be removed.
bool removeMadeFolders(const std::string &dataFolder);

} // namespace host

#endif
