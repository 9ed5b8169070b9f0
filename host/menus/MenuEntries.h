// The entries every file manager's menu shows: each shipped add-on, plain and with the date
// first or last, in that order.
#ifndef HOST_MENU_ENTRIES_H
#define HOST_MENU_ENTRIES_H

#include <string>
#include <vector>

namespace host
{

struct MenuEntry {
	std::string addOn;
	std::string id;     // file names and action ids
	std::string option; // the modifier key that the menu cannot pass
	std::string label;  // the menu entry
	std::string description;
};

const std::vector<MenuEntry> &menuEntries();

// What follows the host's path on the entry's command line; the selection comes after
// "--files --", so a selected name that begins with "-" stays a path.
std::string arguments(const MenuEntry &entry);

} // namespace host

#endif
