// The add-ons folders searched by name, the user's first.
#include "AddOns.h"

#include "Paths.h"
#include "Report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace host
{

namespace
{

// A regular file, or a link that leads to one: what an add-on image can be.
bool isRegularFile(const std::string &path)
{
	struct stat info;
	return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The add-ons of one folder, by name.
std::vector<std::string> addOnsIn(const std::string &folder)
{
	std::vector<std::string> names;
	DIR *dir = ::opendir(folder.c_str());
	if (dir == nullptr) {
		if (errno != ENOENT)
			warn("cannot list %s: %s", folder.c_str(), std::strerror(errno));
		return names;
	}
	while (const dirent *entry = ::readdir(dir)) {
		const std::string name = entry->d_name;
		if (name != "." && name != ".." && isRegularFile(folder + "/" + name))
			names.push_back(name);
	}
	::closedir(dir);
	std::sort(names.begin(), names.end());
	return names;
}

} // namespace

// Each add-on that a bare name reaches, with where it lies: the user's hide the installed ones.
int listAddOns()
{
	std::set<std::string> seen;
	const std::string user = userAddOnsFolder();
	const std::string installed = installedAddOnsFolder();
	for (const std::string &folder : {user, installed})
		for (const std::string &name : addOnsIn(folder))
			if (seen.insert(name).second)
				std::printf("%s\t%s/%s\n", name.c_str(), folder.c_str(), name.c_str());
	if (seen.empty())
		warn("no add-on is installed in %s nor in %s", user.c_str(), installed.c_str());
	return 0;
}

// A bare name is an installed add-on, never an entry of the working folder; dlopen always gets
// a path with a slash, so it never searches the library path either.
std::string addOnPath(const std::string &addOn)
{
	if (addOn.find('/') != std::string::npos)
		return addOn;
	const std::string user = userAddOnsFolder();
	const std::string installed = installedAddOnsFolder();
	for (const std::string &folder : {user, installed})
		if (isRegularFile(folder + "/" + addOn))
			return folder + "/" + addOn;
	die(1, "no add-on %s is installed in %s nor in %s (give a path, such as ./%s, for another)",
	    addOn.c_str(), user.c_str(), installed.c_str(), addOn.c_str());
}

} // namespace host
