// Making a folder and the folders on the way to it, noting each one made.
#ifndef HOST_MAKE_FOLDERS_H
#define HOST_MAKE_FOLDERS_H

#include <string>
#include <vector>

namespace host
{

// Makes path and the folders on the way with mode, adding each one made to made when given;
// false with errno set when it cannot.
bool makeFolders(const std::string &path, unsigned mode = 0755,
                 std::vector<std::string> *made = nullptr);

} // namespace host

#endif
