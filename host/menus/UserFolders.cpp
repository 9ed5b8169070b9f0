// The XDG Base Directory rules for the folders menus lie in.
#include "UserFolders.h"

#include "Report.h"

#include <cstdlib>
#include <sstream>

namespace host
{

namespace
{

bool baseFolder(const char *variable, const char *belowHome, std::string *folder)
{
	const char *value = std::getenv(variable);
	if (value != nullptr && value[0] == '/') {
		*folder = value;
		return true;
	}
	const char *home = std::getenv("HOME");
	if (home == nullptr || home[0] == '\0') {
		warn("cannot find the user's folders: HOME is not set");
		return false;
	}
	*folder = std::string(home) + "/" + belowHome;
	return true;
}

// An empty or unset list means its default; a relative entry counts for nothing.
std::vector<std::string> folderList(const char *variable, const char *otherwise)
{
	const char *value = std::getenv(variable);
	std::istringstream list(value != nullptr && value[0] != '\0' ? value : otherwise);
	std::vector<std::string> folders;
	for (std::string folder; std::getline(list, folder, ':');)
		if (!folder.empty() && folder[0] == '/')
			folders.push_back(folder);
	return folders;
}

} // namespace

bool userFolders(UserFolders *folders)
{
	return baseFolder("XDG_DATA_HOME", ".local/share", &folders->data) &&
	       baseFolder("XDG_CONFIG_HOME", ".config", &folders->config);
}

std::vector<std::string> systemDataFolders()
{
	return folderList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::vector<std::string> systemConfigFolders()
{
	return folderList("XDG_CONFIG_DIRS", "/etc/xdg");
}

} // namespace host
