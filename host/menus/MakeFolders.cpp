// Making a folder and the folders on the way to it, noting each one made.
#include "MakeFolders.h"

#include "Paths.h"

#include <cerrno>
#include <sys/stat.h>

namespace host
{

bool makeFolders(const std::string &path, unsigned mode, std::vector<std::string> *made)
{
	struct stat info;
	if (::stat(path.c_str(), &info) == 0) {
		if (S_ISDIR(info.st_mode))
			return true;
		errno = ENOTDIR;
		return false;
	}
	if (errno != ENOENT)
		return false;
	const std::string up = folderOf(path);
	if (up != path && !makeFolders(up, mode, made))
		return false;
	if (::mkdir(path.c_str(), mode) != 0)
		return errno == EEXIST;
	if (made != nullptr)
		made->push_back(path);
	return true;
}

} // namespace host
