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

// A path the host could not hand over, as the user gave it, and why.
struct LeftOut {
	std::string given;
	std::string why;
};

// What is left out of the launches: each path the host could not hand over, named as the user
// gave it on the standard error; the first few are kept for the alert that tells of them all.
struct Selection {
	static const size_t kNamed = 5;
	std::vector<Launch> launches;
	int skipped = 0;
	std::vector<LeftOut> named; // the first kNamed of those skipped
	void skip(const std::string &given, const std::string &why);
};

// The host's own alert, before the run goes on: how many paths are left out, the first few by
// name with each one's reason, and how many more; nothing when none is.
void tellLeftOut(const Selection &selection);

// --files: grouped by the folder that holds each path, the folders in the order they first
// appear; nothing given is a launch in the working folder.
Selection launchesOfFiles(const std::vector<std::string> &paths);

// ADDON FOLDER [ENTRY...]: the launch folder as it is, each entry relative to it unless absolute.
Selection launchOfFolder(const std::string &folderArg, const std::vector<std::string> &entries);

} // namespace host

#endif
