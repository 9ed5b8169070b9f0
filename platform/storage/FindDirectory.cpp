// find_directory: the platform's well-known folders, all laid out below $HOME here.
#include <FindDirectory.h>

#include <Directory.h>
#include <Path.h>

#include <PlatformTesting.h>

#include <stdlib.h>

#include <string>

namespace
{

// Where each folder lies below $HOME; NULL for a value that names no folder.
const char *relative_path(directory_which which)
{
	switch (which) {
	case B_DESKTOP_DIRECTORY:
		return "Desktop";
	case B_TRASH_DIRECTORY:
		return "Desktop/Trash";

	case B_BEOS_DIRECTORY:
		return "config/system";
	case B_BEOS_SYSTEM_DIRECTORY:
		return "config/system/system";
	case B_BEOS_ADDONS_DIRECTORY:
		return "config/system/system/add-ons";
	case B_BEOS_BOOT_DIRECTORY:
		return "config/system/system/boot";
	case B_BEOS_FONTS_DIRECTORY:
		return "config/system/etc/fonts";
	case B_BEOS_LIB_DIRECTORY:
		return "config/system/system/lib";
	case B_BEOS_SERVERS_DIRECTORY:
		return "config/system/system/servers";
	case B_BEOS_APPS_DIRECTORY:
		return "config/system/apps";
	case B_BEOS_BIN_DIRECTORY:
		return "config/system/bin";
	case B_BEOS_ETC_DIRECTORY:
		return "config/system/etc";
	case B_BEOS_DOCUMENTATION_DIRECTORY:
		return "config/system/documentation";
	case B_BEOS_PREFERENCES_DIRECTORY:
		return "config/system/preferences";

	case B_COMMON_DIRECTORY:
		return "config/common";
	case B_COMMON_SYSTEM_DIRECTORY:
		return "config/common";
	case B_COMMON_ADDONS_DIRECTORY:
		return "config/common/add-ons";
	case B_COMMON_BOOT_DIRECTORY:
		return "config/common/boot";
	case B_COMMON_FONTS_DIRECTORY:
		return "config/common/fonts";
	case B_COMMON_LIB_DIRECTORY:
		return "config/common/lib";
	case B_COMMON_SERVERS_DIRECTORY:
		return "config/common/servers";
	case B_COMMON_BIN_DIRECTORY:
		return "config/common/bin";
	case B_COMMON_ETC_DIRECTORY:
		return "config/common/etc";
	case B_COMMON_DOCUMENTATION_DIRECTORY:
		return "config/common/documentation";
	case B_COMMON_SETTINGS_DIRECTORY:
		return "config/common/settings";

	case B_USER_DIRECTORY:
		return "";
	case B_USER_CONFIG_DIRECTORY:
		return "config";
	case B_USER_ADDONS_DIRECTORY:
		return "config/add-ons";
	case B_USER_BOOT_DIRECTORY:
		return "config/boot";
	case B_USER_FONTS_DIRECTORY:
		return "config/fonts";
	case B_USER_LIB_DIRECTORY:
		return "config/lib";
	case B_USER_SETTINGS_DIRECTORY:
		return "config/settings";
	case B_USER_DESKBAR_DIRECTORY:
		return "config/be";

	case B_APPS_DIRECTORY:
		return "config/apps";
	case B_PREFERENCES_DIRECTORY:
		return "config/preferences";
	case B_UTILITIES_DIRECTORY:
		return "config/apps/utilities";
	}
	return NULL;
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
