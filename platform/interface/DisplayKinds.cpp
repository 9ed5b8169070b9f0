// The table of displays: the X display as a module, the terminal and no display built in. A new
// display is a module and a row here; the host's --display takes its names, help and errors
// from it.
#include "DisplayKinds.h"

#include <string.h>
#include <string>

const be_standin::DisplayKind be_standin::kDisplayKinds[] = {
    {"x11", NULL, "libbe_x11.so", "be_x11_open", "DISPLAY",
     "there is no X display without the module",
     "windows on X11 were asked for, but no X server answers at", "the X display if one answers"},
    {"terminal", &terminal_display, NULL, NULL, NULL, NULL, NULL,
     "the terminal if the standard error is one"},
    {"none", &no_display, NULL, NULL, NULL, NULL, NULL, "none"},
};

const size_t be_standin::kDisplayKindCount = sizeof kDisplayKinds / sizeof kDisplayKinds[0];

const be_standin::DisplayKind *be_standin::display_kind_named(const char *name)
{
	for (size_t i = 0; i < kDisplayKindCount; i++)
		if (strcmp(name, kDisplayKinds[i].name) == 0)
			return &kDisplayKinds[i];
	return NULL;
}

std::string be_standin::display_kind_list(const char *last)
{
	std::string names;
	for (size_t i = 0; i < kDisplayKindCount; i++)
		names += std::string(i == 0                      ? ""
		                     : i + 1 < kDisplayKindCount ? ", "
		                                                 : last) +
		         kDisplayKinds[i].name;
	return names;
}
