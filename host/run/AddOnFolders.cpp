// The folders the host looks in for add-ons: the user's, and those installed beside the host.
#include "AddOnFolders.h"

#include "InstallLayout.h"
#include "Paths.h"
#include "Report.h"

#include <FindDirectory.h>
#include <Path.h>

#include <cstdlib>

namespace host
{

bool findUserAddOnsFolder(std::string *folder)
{
	BPath addOns;
	const status_t status = find_directory(B_USER_ADDONS_DIRECTORY, &addOns, false);
	if (status != B_OK && status != B_FILE_EXISTS) {
		warn("cannot find the user add-ons folder (is HOME set?): status 0x%08x",
		     static_cast<unsigned>(status));
		return false;
	}
	*folder = std::string(addOns.Path()) + "/Tracker";
	return true;
}

std::string userAddOnsFolder()
{
	std::string folder;
	if (!findUserAddOnsFolder(&folder))
		std::exit(1);
	return folder;
}

std::string installedAddOnsFolder()
{
	const std::string beside = folderOf(ownPath()) + "/" + kAddOnsFromHost;
	std::string resolved;
	return realPath(beside, &resolved) ? resolved : beside;
}

} // namespace host
