// Resolving paths as the kernel does.
#include "Paths.h"

#include "Report.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host
{

namespace
{

// Why the folder path cannot be used: the outermost part of it that is missing or no folder.
std::string whyNoFolder(const std::string &path, int error)
{
	std::string failing = path;
	std::string resolved;
	for (std::string up = folderOf(failing); failing != "/" && !realPath(up, &resolved);
	     up = folderOf(failing)) {
		error = errno;
		failing = up;
	}
	if (error == ENOENT)
		return "no folder " + failing;
	if (error == ENOTDIR)
		return folderOf(failing) + " is not a folder";
	return failing + ": " + std::strerror(error);
}

} // namespace

std::string folderOf(const std::string &path)
{
	const size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return ".";
	return slash == 0 ? "/" : path.substr(0, slash);
}

bool realPath(const std::string &path, std::string *resolved)
{
	std::unique_ptr<char, decltype(&std::free)> text(::realpath(path.c_str(), nullptr), &std::free);
	if (text == nullptr)
		return false;
	*resolved = text.get();
	return true;
}

std::string absolute(const std::string &path)
{
	if (!path.empty() && path[0] == '/')
		return path;
	std::vector<char> cwd(PATH_MAX);
	if (::getcwd(cwd.data(), cwd.size()) == nullptr)
		die(1, "cannot read the working folder: %s", std::strerror(errno));
	return std::string(cwd.data()) + "/" + path;
}

std::string Place::path() const
{
	if (leaf.empty())
		return folder;
	return folder == "/" ? "/" + leaf : folder + "/" + leaf;
}

bool placeOf(const std::string &given, Place *place, std::string *why, FolderMemo *memo)
{
	std::string path = absolute(given);
	// A trailing slash asks for a folder: a link to one is read as the folder it leads to.
	const bool folderAsked = path.size() > 1 && path.back() == '/';
	while (path.size() > 1 && path.back() == '/')
		path.pop_back();
	std::string leaf = path.substr(path.rfind('/') + 1);
	std::string folder = folderOf(path);

	// "." and ".." name a folder only the file system can tell, and so does a path that must be
	// one: resolve the whole path.
	if (leaf == "." || leaf == ".." || (folderAsked && path != "/")) {
		std::string resolved;
		if (!realPath(path + (folderAsked ? "/" : ""), &resolved)) {
			*why = whyNoFolder(folderAsked ? path + "/." : path, errno);
			return false;
		}
		if (resolved == "/") {
			*place = Place{"/", ""};
			return true;
		}
		leaf = resolved.substr(resolved.rfind('/') + 1);
		folder = folderOf(resolved);
	}
	if (path == "/") {
		*place = Place{"/", ""};
		return true;
	}

	if (memo != nullptr && !memo->resolved.empty() && memo->given == folder) {
		*place = Place{memo->resolved, leaf};
		return true;
	}
	std::string resolved;
	if (!realPath(folder, &resolved)) {
		*why = whyNoFolder(folder, errno);
		return false;
	}
	struct stat info;
	if (::stat(resolved.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
		*why = folder + " is not a folder";
		return false;
	}
	if (memo != nullptr)
		*memo = FolderMemo{folder, resolved};
	*place = Place{resolved, leaf};
	return true;
}

std::string ownPath()
{
	std::string path;
	if (!realPath("/proc/self/exe", &path))
		die(1, "cannot find the host's own executable: %s", std::strerror(errno));
	return path;
}

} // namespace host
