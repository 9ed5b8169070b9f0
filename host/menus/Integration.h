// The menus of the desktop's file managers that start the host on a selection.
#ifndef HOST_INTEGRATION_H
#define HOST_INTEGRATION_H

#include <string>

namespace host
{

// Writes every file manager's menus for the user, starting host; false when something was left
// undone (each told on the way). Every mode here tells its own failures and returns.
bool integrate(const std::string &host);

// Takes out the user's menus that integrate wrote, and nothing else.
bool unintegrate();

// Whether menus that integrate wrote for the user start host, into starts; false, told, when the
// user's folders cannot be found.
bool startsUserMenus(const std::string &host, bool *starts);

// Writes the menus that file managers read from the system's data folder (PREFIX/share) into
// dataFolder, starting host.
bool writeSystemMenus(const std::string &dataFolder, const std::string &host);

} // namespace host

#endif
