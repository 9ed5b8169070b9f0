// The record of made folders: our mark, then "folder DEVICE INODE PATH" a line. A record lies in
// the user's folders, where anything may have written it, so only what --integrate could have
// made is taken from it: a folder on the way to a file manager's menus, below the user's XDG
// folder that the file managers' table names for it, and still the very folder that was made.
#include "MadeFolders.h"

#include "FileManagers.h"
#include "MakeFolders.h"
#include "Ownership.h"
#include "Paths.h"
#include "Report.h"
#include "WholeFile.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace host
{

namespace
{

const char kRecordFolder[] = "tracker-host";

struct Made {
	dev_t device;
	ino_t inode;
	std::string path;
};

std::string recordOf(const UserFolders &folders)
{
	return folders.data + "/" + kRecordFolder + "/made-folders";
}

// The parts of a path relative to a base: none empty, "." or "..", so that it stays below it.
bool partsOf(const std::string &path, std::vector<std::string> *parts)
{
	std::istringstream in(path);
	for (std::string part; std::getline(in, part, '/');) {
		if (part.empty() || part == "." || part == "..")
			return false;
		parts->push_back(part);
	}
	return !parts->empty() && path.back() != '/';
}

// Where a folder that --integrate made may lie: its user XDG folder (base), and its parts below
// it, which must lead to a folder of the file managers' table or to the record's own folder.
bool placeOfMade(const std::string &path, const UserFolders &folders, std::string *base,
                 std::vector<std::string> *parts)
{
	for (const std::string *folder : {&folders.data, &folders.config}) {
		const std::string lead = *folder + "/";
		std::vector<std::string> below;
		if (path.compare(0, lead.size(), lead) != 0 || !partsOf(path.substr(lead.size()), &below))
			continue;
		std::vector<std::string> targets;
		for (const FileManager &manager : fileManagers())
			if ((manager.base == Base::data ? &folders.data : &folders.config) == folder)
				targets.push_back(manager.folder);
		if (folder == &folders.data)
			targets.push_back(kRecordFolder);
		for (const std::string &target : targets) {
			std::vector<std::string> way;
			partsOf(target, &way);
			if (below.size() <= way.size() && std::equal(below.begin(), below.end(), way.begin())) {
				*base = *folder;
				*parts = below;
				return true;
			}
		}
	}
	return false;
}

// The recorded folders, and how many lines name none that --integrate could have made.
std::vector<Made> readRecord(const std::string &path, const UserFolders &folders, int *others)
{
	std::vector<Made> made;
	*others = 0;
	std::string text;
	if (!isOurs(path) || !readFile(path, &text))
		return made;
	std::istringstream lines(text);
	for (std::string line; std::getline(lines, line);) {
		if (line.empty() || line[0] == '#')
			continue;
		uintmax_t device = 0, inode = 0;
		int pathAt = -1;
		std::string base;
		std::vector<std::string> parts;
		if (std::sscanf(line.c_str(), "folder %" SCNuMAX " %" SCNuMAX " %n", &device, &inode,
		                &pathAt) == 2 &&
		    pathAt > 0 && placeOfMade(line.substr(pathAt), folders, &base, &parts))
			made.push_back(
			    Made{static_cast<dev_t>(device), static_cast<ino_t>(inode), line.substr(pathAt)});
		else
			(*others)++;
	}
	return made;
}

size_t depth(const std::string &path)
{
	return static_cast<size_t>(std::count(path.begin(), path.end(), '/'));
}

// A descriptor, closed when the object goes.
struct Descriptor {
	int fd;
	explicit Descriptor(int given) : fd(given) {}
	~Descriptor()
	{
		if (fd >= 0)
			::close(fd);
	}
	Descriptor(const Descriptor &) = delete;
	Descriptor &operator=(const Descriptor &) = delete;
};

// Removes the made folder once empty, reached from its base through no link and still the
// folder made; false, told, when it cannot be.
bool removeMade(const Made &made, const UserFolders &folders)
{
	std::string base;
	std::vector<std::string> parts;
	placeOfMade(made.path, folders, &base, &parts);
	// The XDG folder itself is the user's setting, links and all.
	Descriptor folder(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
	if (folder.fd < 0)
		return errno == ENOENT || errno == ENOTDIR;
	for (size_t i = 0; i + 1 < parts.size(); i++) {
		const int next =
		    ::openat(folder.fd, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
		if (next < 0 && (errno == ELOOP || errno == ENOTDIR)) {
			std::printf("keeps %s: a link or a file lies on its way\n", made.path.c_str());
			return true;
		}
		if (next < 0)
			return errno == ENOENT;
		::close(std::exchange(folder.fd, next));
	}
	const char *leaf = parts.back().c_str();
	struct stat info;
	if (::fstatat(folder.fd, leaf, &info, AT_SYMLINK_NOFOLLOW) != 0)
		return errno == ENOENT;
	if (!S_ISDIR(info.st_mode) || info.st_dev != made.device || info.st_ino != made.inode) {
		std::printf("keeps %s: it is not the folder --integrate made\n", made.path.c_str());
		return true;
	}
	if (::unlinkat(folder.fd, leaf, AT_REMOVEDIR) == 0)
		std::printf("removed %s\n", made.path.c_str());
	else if (errno == ENOTEMPTY || errno == EEXIST)
		std::printf("keeps %s: it holds what --integrate did not write\n", made.path.c_str());
	else if (errno != ENOENT) {
		warn("cannot remove %s: %s", made.path.c_str(), std::strerror(errno));
		return false;
	}
	return true;
}

} // namespace

bool recordMadeFolders(const UserFolders &folders, const std::vector<std::string> &made)
{
	if (made.empty())
		return true;
	const std::string path = recordOf(folders);
	int others = 0;
	std::vector<Made> kept = readRecord(path, folders, &others);
	const std::string holder = folderOf(path);
	std::vector<std::string> more = made;
	if (!makeFolders(holder, 0755, &more)) {
		warn("cannot make the folder %s: %s", holder.c_str(), std::strerror(errno));
		return false;
	}
	// A path with a line break cannot be a line of the record, and one outside the menus'
	// folders would not be taken from it: those folders stay.
	for (const std::string &folder : more) {
		std::string base;
		std::vector<std::string> parts;
		struct stat info;
		if (folder.find('\n') != std::string::npos ||
		    !placeOfMade(folder, folders, &base, &parts) || ::lstat(folder.c_str(), &info) != 0 ||
		    !S_ISDIR(info.st_mode))
			continue;
		const auto same = [&folder](const Made &m) { return m.path == folder; };
		kept.erase(std::remove_if(kept.begin(), kept.end(), same), kept.end());
		kept.push_back(Made{info.st_dev, info.st_ino, folder});
	}
	std::string text = std::string(kOurMark) +
	                   "\n# The folders it made for its menus, each removed once empty: "
	                   "\"folder DEVICE INODE PATH\".\n";
	for (const Made &folder : kept)
		text += "folder " + std::to_string(static_cast<uintmax_t>(folder.device)) + " " +
		        std::to_string(static_cast<uintmax_t>(folder.inode)) + " " + folder.path + "\n";
	return writeWhole(path, text, 0644);
}

bool removeMadeFolders(const UserFolders &folders)
{
	const std::string path = recordOf(folders);
	int others = 0;
	std::vector<Made> made = readRecord(path, folders, &others);
	if (others > 0)
		warn("ignores %d line%s of %s that name%s no folder --integrate made for the menus", others,
		     others == 1 ? "" : "s", path.c_str(), others == 1 ? "s" : "");
	if (made.empty() && others == 0)
		return true;
	if (::unlink(path.c_str()) != 0) {
		warn("cannot remove %s: %s", path.c_str(), std::strerror(errno));
		return false;
	}
	std::printf("removed %s\n", path.c_str());
	std::stable_sort(made.begin(), made.end(),
	                 [](const Made &a, const Made &b) { return depth(a.path) > depth(b.path); });
	bool done = true;
	for (const Made &folder : made)
		done &= removeMade(folder, folders);
	return done;
}

} // namespace host
