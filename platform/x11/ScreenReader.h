// Whether a screen reader may listen to this run, and the accessibility module once one may.
#ifndef _SCREEN_READER_H
#define _SCREEN_READER_H

#include "Accessibility.h"

#include <X11/Xlib.h>

namespace be_standin
{

// The application on the accessibility bus, or NULL where nobody can read it: the module and
// its libraries (ATK and its bridge) are loaded from beside this module only where the session
// says accessibility is on. display is a connection that the caller alone uses now.
AccessibleApplication *screen_reader(Display *display);

} // namespace be_standin

#endif
