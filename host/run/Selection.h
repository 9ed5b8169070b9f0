// The selection of a run, as a file manager hands it over: one launch per folder, and the paths
// left out, each named on the standard error.
#ifndef HOST_SELECTION_H
#define HOST_SELECTION_H

#include <string>
#include <vector>

namespace host
{

// One launch: a folder and what is selected in it.
struct Launch {
	std::string folder;
	std::vector<std::string> entries;
};

// What is left out of the launches: each path the host could not hand over, named as the user
// gave it on the standard error.
struct Selection {
	std::vector<Launch> launches;
	int skipped = 0;
	void skip(const std::string &given, const std::string &why);
};

// --files: grouped by the folder that holds each path, the folders in the order they first
// appear; nothing given is a launch in the working folder.
Selection launchesOfFiles(const std::vector<std::string> &paths);

// ADDON FOLDER [ENTRY...]: the launch folder as it is, each entry relative to it unless absolute.
Selection launchOfFolder(const std::string &folderArg, const std::vector<std::string> &entries);

} // namespace host

#endif
