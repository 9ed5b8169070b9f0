// The XDG base folders where file managers look for menus: the user's and the system's.
#ifndef HOST_USER_FOLDERS_H
#define HOST_USER_FOLDERS_H

#include <string>
#include <vector>

namespace host
{

struct UserFolders {
	std::string data;   // XDG_DATA_HOME
	std::string config; // XDG_CONFIG_HOME
};

// Each variable when it holds an absolute path, else its default below HOME; false, told, when
// a default is needed and HOME is not set.
bool userFolders(UserFolders *folders);

// XDG_DATA_DIRS, else /usr/local/share and /usr/share: the absolute ones, in order.
std::vector<std::string> systemDataFolders();

// XDG_CONFIG_DIRS, else /etc/xdg: the absolute ones, in order.
std::vector<std::string> systemConfigFolders();

} // namespace host

#endif
