// The table of displays: the X display as a module, the terminal and no display built in. A new
// display is a module and a row here.
#include "DisplayKinds.h"

const be_standin::DisplayKind be_standin::kDisplayKinds[] = {
    {"x11", NULL, "libbe_x11.so", "be_x11_open", "DISPLAY",
     "there is no X display without the module",
     "windows on X11 were asked for, but no X server answers at"},
    {"terminal", &terminal_display, NULL, NULL, NULL, NULL, NULL},
    {"none", &no_display, NULL, NULL, NULL, NULL, NULL},
};

const size_t be_standin::kDisplayKindCount = sizeof kDisplayKinds / sizeof kDisplayKinds[0];
