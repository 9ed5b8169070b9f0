// The paths of --files-from: a list too long for a command line, read from a file or a pipe.
#ifndef HOST_PATH_LIST_H
#define HOST_PATH_LIST_H

#include <string>
#include <vector>

namespace host
{

// Appends to paths each path that source ("-" for the standard input) holds, one a line, or
// each ended by NUL when nulEnded; a last one without its end counts as well. A source that
// cannot be read ends the host with status 1, an empty path or a NUL inside a line with status 2.
void readPathList(const std::string &source, bool nulEnded, std::vector<std::string> *paths);

} // namespace host

#endif
