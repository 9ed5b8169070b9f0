// The date stamps a menu offers for each add-on, in the menus' order: none, the date first, the
// date last. The menus and the tests read this one table.
#ifndef HOST_MENU_STAMPS_H
#define HOST_MENU_STAMPS_H

namespace host
{

struct MenuStamp {
	const char *id;     // appended to the add-on's id in file names and action ids
	const char *option; // the modifier key the menu stands for, as the host's option
	const char *label;  // appended to the add-on's name in the menu entry
	const char *how;    // appended to what the add-on does
};

const MenuStamp kMenuStamps[] = {
    {"", "", "", ""},
    {"-date-first", "--shift", ", date first", ", the date before its name"},
    {"-date-last", "--control", ", date last", ", the date after its name"}};

} // namespace host

#endif
