// find_directory: the platform's well-known folders, all laid out below $HOME here.
#include <FindDirectory.h>

#include <Directory.h>
#include <Path.h>

#include <PlatformTesting.h>

#include <stdlib.h>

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

} // namespace

status_t find_directory(directory_which which, BPath *path, bool createIt, BVolume *)
{
	if (be_testing::enter("find_directory"))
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
		return create_directory(path->Path(), 0755);
	return B_OK;
}
