// The selection's paths resolved as the file system reads them, each checked to open.
#include "Selection.h"

#include "Paths.h"
#include "Report.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace host
{

namespace
{

// Whether the add-on's walk can open path as a folder or a file for reading; the walk leaves
// out what it cannot open without a word, so the host tells the user instead. A named pipe, a
// socket or a device (or a link to one) is none of these and is never opened: a pipe would hold
// the run, a device may act on being opened. O_NONBLOCK keeps a pipe that replaced the file
// after the look from holding the check.
bool opens(const std::string &path, std::string *why)
{
	const auto fileOrFolder = [](const struct stat &info) {
		return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode);
	};
	struct stat info;
	if (::stat(path.c_str(), &info) != 0) {
		*why = std::strerror(errno);
		return false;
	}
	if (!fileOrFolder(info)) {
		*why = "not a file or folder";
		return false;
	}
	const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (fd < 0) {
		*why = std::strerror(errno);
		return false;
	}
	const bool still = ::fstat(fd, &info) == 0 && fileOrFolder(info);
	::close(fd);
	if (!still)
		*why = "not a file or folder";
	return still;
}

} // namespace

void Selection::skip(const std::string &given, const std::string &why)
{
	warn("%s: %s", given.c_str(), why.c_str());
	if (named.size() < kNamed)
		named.push_back(LeftOut{given, why});
	skipped++;
}

// The selection as a file manager gives it: grouped by the folder that holds each path, the
// folders in the order they first appear.
Selection launchesOfFiles(const std::vector<std::string> &paths)
{
	Selection selection;
	std::vector<Launch> &launches = selection.launches;
	// Each folder's launch by the folder's path, so that many folders group in linear time.
	std::unordered_map<std::string, size_t> launchOf;
	FolderMemo memo;
	for (const std::string &given : paths) {
		if (given.empty())
			usageError("a path after --files is empty");
		Place place;
		std::string why;
		if (!placeOf(given, &place, &why, &memo)) {
			selection.skip(given, why);
			continue;
		}
		if (place.leaf.empty())
			usageError("cannot select %s: the root folder lies in no folder", given.c_str());
		if (!opens(place.path(), &why)) {
			selection.skip(given, why);
			continue;
		}
		const auto found = launchOf.emplace(place.folder, launches.size());
		if (found.second)
			launches.push_back(Launch{place.folder, {}});
		launches[found.first->second].entries.push_back(place.path());
	}
	// Nothing given: the add-on says so itself, in the working folder. Nothing left of what was
	// given: the host has said why, and there is nothing to run on.
	if (paths.empty())
		launches.push_back(Launch{absolute("."), {}});
	return selection;
}

// The launch folder goes to the add-on as it is, for the add-on to judge; each entry must open.
Selection launchOfFolder(const std::string &folderArg, const std::vector<std::string> &entries)
{
	Place folderPlace;
	std::string why;
	if (!placeOf(folderArg, &folderPlace, &why))
		die(1, "cannot use the launch folder %s: %s", folderArg.c_str(), why.c_str());
	Selection selection;
	Launch launch{folderPlace.path(), {}};
	struct stat info;
	const bool folderThere = ::stat(launch.folder.c_str(), &info) == 0;
	FolderMemo memo;
	for (const std::string &entry : entries) {
		if (entry.empty())
			usageError("an entry is empty");
		if (entry[0] != '/' && !folderThere)
			die(1, "cannot use the entry %s: no launch folder %s", entry.c_str(),
			    launch.folder.c_str());
		const std::string path = entry[0] == '/' ? entry : launch.folder + "/" + entry;
		Place place;
		if (!placeOf(path, &place, &why, &memo) || !opens(place.path(), &why))
			selection.skip(entry, why);
		else
			launch.entries.push_back(place.path());
	}
	if (entries.empty() || !launch.entries.empty())
		selection.launches.push_back(launch);
	return selection;
}

} // namespace host
