// The add-ons folders searched by name, the user's first.
#include "AddOns.h"

#include "AddOnFolders.h"
#include "Report.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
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

std::string lowered(const std::string &text)
{
	std::string low = text;
	for (char &c : low)
		c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
	return low;
}

// The edits that turn a into b: a character put in, left out, changed, or two neighbours
// swapped, as a slip of the keyboard makes them.
size_t editsBetween(const std::string &a, const std::string &b)
{
	std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
	for (size_t i = 0; i <= a.size(); i++)
		d[i][0] = i;
	for (size_t j = 0; j <= b.size(); j++)
		d[0][j] = j;
	for (size_t i = 1; i <= a.size(); i++)
		for (size_t j = 1; j <= b.size(); j++) {
			d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
			                    d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
			if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
				d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
		}
	return d[a.size()][b.size()];
}

// The installed names nearest to a mistyped one, case ignored: those fewest edits away, within
// a third of the longer name, or those it begins (a name cut short).
std::vector<std::string> nearestNames(const std::string &given,
                                      const std::vector<std::string> &names)
{
	const std::string low = lowered(given);
	std::vector<std::string> nearest;
	size_t best = SIZE_MAX;
	for (const std::string &name : names) {
		const std::string other = lowered(name);
		size_t edits = editsBetween(low, other);
		const size_t within = std::max<size_t>(1, std::max(low.size(), other.size()) / 3);
		if (low.size() >= 3 && other.compare(0, low.size(), low) == 0)
			edits = std::min(edits, within);
		if (edits > within || edits > best ||
		    std::find(nearest.begin(), nearest.end(), name) != nearest.end())
			continue;
		if (edits < best)
			nearest.clear();
		best = edits;
		nearest.push_back(name);
	}
	return nearest;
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
	std::vector<std::string> names = addOnsIn(user);
	for (const std::string &name : addOnsIn(installed))
		names.push_back(name);
	std::string guess;
	const std::vector<std::string> nearest = nearestNames(addOn, names);
	for (size_t i = 0; i < nearest.size(); i++)
		guess += (i == 0 ? "; did you mean " : i + 1 < nearest.size() ? ", " : " or ") + nearest[i];
	if (!guess.empty())
		guess += "?";
	die(1,
	    "no add-on %s is installed in %s nor in %s%s (%s --list lists the installed add-ons; give "
	    "a path, such as ./%s, for another)",
	    addOn.c_str(), user.c_str(), installed.c_str(), guess.c_str(), kProgram, addOn.c_str());
}

} // namespace host
