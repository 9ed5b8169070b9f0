// The record of made folders: our mark, then one absolute path a line.
#include "MadeFolders.h"

#include "Ownership.h"
#include "Paths.h"
#include "Report.h"
#include "WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <unistd.h>

namespace host
{

namespace
{

std::string recordOf(const std::string &dataFolder)
{
	return dataFolder + "/tracker-host/made-folders";
}

// The recorded folders; none when there is no record of ours.
std::vector<std::string> readRecord(const std::string &path)
{
	std::vector<std::string> folders;
	std::string text;
	if (!isOurs(path) || !readFile(path, &text))
		return folders;
	std::istringstream lines(text);
	for (std::string line; std::getline(lines, line);)
		if (!line.empty() && line[0] == '/')
			folders.push_back(line);
	return folders;
}

size_t depth(const std::string &path)
{
	return static_cast<size_t>(std::count(path.begin(), path.end(), '/'));
}

} // namespace

bool recordMadeFolders(const std::string &dataFolder, const std::vector<std::string> &made)
{
	if (made.empty())
		return true;
	const std::string path = recordOf(dataFolder);
	std::vector<std::string> folders = readRecord(path);
	const std::string holder = folderOf(path);
	std::vector<std::string> more = made;
	if (!makeFolders(holder, 0755, &more)) {
		warn("cannot make the folder %s: %s", holder.c_str(), std::strerror(errno));
		return false;
	}
	// A path with a line break cannot be a line of the record: that folder stays.
	for (const std::string &folder : more)
		if (folder.find('\n') == std::string::npos &&
		    std::find(folders.begin(), folders.end(), folder) == folders.end())
			folders.push_back(folder);
	std::string text = std::string(kOurMark) + "\n# The folders it made for its menus, each "
	                                           "removed once empty.\n";
	for (const std::string &folder : folders)
		text += folder + "\n";
	return writeWhole(path, text, 0644);
}

bool removeMadeFolders(const std::string &dataFolder)
{
	const std::string path = recordOf(dataFolder);
	std::vector<std::string> folders = readRecord(path);
	if (folders.empty())
		return true;
	if (::unlink(path.c_str()) != 0) {
		warn("cannot remove %s: %s", path.c_str(), std::strerror(errno));
		return false;
	}
	std::printf("removed %s\n", path.c_str());
	std::stable_sort(
	    folders.begin(), folders.end(),
	    [](const std::string &a, const std::string &b) { return depth(a) > depth(b); });
	bool done = true;
	for (const std::string &folder : folders) {
		if (::rmdir(folder.c_str()) == 0)
			std::printf("removed %s\n", folder.c_str());
		else if (errno == ENOTEMPTY || errno == EEXIST)
			std::printf("keeps %s: it holds what --integrate did not write\n", folder.c_str());
		else if (errno != ENOENT && errno != ENOTDIR) {
			warn("cannot remove %s: %s", folder.c_str(), std::strerror(errno));
			done = false;
		}
	}
	return done;
}

} // namespace host
