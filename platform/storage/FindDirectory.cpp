// find_directory: the platform's well-known folders, all laid out below $HOME here.
#include <FindDirectory.h>

#include <Path.h>

#include "ErrnoToStatus.h"
#include "PathText.h"

#include <StandInState.h>

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

namespace
{

// Where each folder lies below $HOME, in the order of directory_which from B_USER_DIRECTORY.
const char *const kUserFolders[] = {
    "",           "config",          "config/add-ons", "config/boot", "config/fonts",
    "config/lib", "config/settings", "config/be",
};

// NULL for a value that names no folder.
const char *relative_path(directory_which which)
{
	int index = which - B_USER_DIRECTORY;
	if (index < 0 || index >= (int)(sizeof kUserFolders / sizeof kUserFolders[0]))
		return NULL;
	return kUserFolders[index];
}

// Makes the folder at path and every folder on the way that is missing.
status_t make_folders(const char *path, mode_t mode)
{
	std::string target;
	status_t status = be_storage::absolute_path(path, &target);
	if (status != B_OK)
		return status;
	// Each folder on the way, from the top down; one that is there already is fine.
	size_t next = 0;
	while (next != std::string::npos) {
		next = target.find('/', next + 1);
		std::string step = target.substr(0, next);
		if (mkdir(step.c_str(), mode) == 0)
			continue;
		if (errno != EEXIST)
			return be_storage::status_from_errno(errno);
		struct stat st;
		if (stat(step.c_str(), &st) != 0)
			return be_storage::status_from_errno(errno);
		if (!S_ISDIR(st.st_mode))
			return B_NOT_A_DIRECTORY;
	}
	return B_OK;
}

} // namespace

status_t find_directory(directory_which which, BPath *path, bool createIt, BVolume *)
{
	if (be_standin::planned_failure("find_directory"))
		return B_ENTRY_NOT_FOUND;
	if (path == NULL)
		return B_BAD_VALUE;
	const char *below = relative_path(which);
	if (below == NULL)
		return B_BAD_VALUE;
	const char *home = getenv("HOME");
	if (home == NULL || home[0] == '\0')
		return B_ENTRY_NOT_FOUND;

	std::string homeFolder = home;
	status_t status = path->SetTo(homeFolder.c_str(), below[0] != '\0' ? below : NULL);
	if (status != B_OK)
		return status;
	if (createIt)
		return make_folders(path->Path(), 0755);
	return B_OK;
}
