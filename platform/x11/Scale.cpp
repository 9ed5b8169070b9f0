// The desktop's scale, read as Xlib programs of the desktop read it (Xft.dpi, else GDK_SCALE),
// and limited so that the windows fit the screen.
#include "Scale.h"

#include <X11/Xatom.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <atomic>
#include <stdlib.h>

namespace
{

std::atomic<float> gScale{1};

// A scale of 8 is past any screen's; beyond it a mistyped value would make windows unusable.
const float kLargestScale = 8;

float from_resources(Display *display)
{
	const char *resources = XResourceManagerString(display);
	if (resources == NULL)
		return 0;
	XrmInitialize();
	XrmDatabase database = XrmGetStringDatabase(resources);
	char *type = NULL;
	XrmValue value = {};
	float scale = 0;
	if (database != NULL && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) &&
	    value.addr != NULL) {
		char *end = NULL;
		const double dpi = strtod(value.addr, &end);
		if (end != value.addr && dpi > 0)
			scale = static_cast<float>(dpi / 96);
	}
	if (database != NULL)
		XrmDestroyDatabase(database);
	return scale;
}

float from_environment()
{
	const char *given = getenv("GDK_SCALE");
	if (given == NULL || given[0] == '\0')
		return 0;
	char *end = NULL;
	const long scale = strtol(given, &end, 10);
	return *end == '\0' && scale > 0 ? static_cast<float>(scale) : 0;
}

// The smallest screen, in the kit's units, that the kit's windows are laid out for: an alert is
// 311 wide at the least and a few lines of text high, and a window placed a little above the middle
// of the screen, as the platform's programs place their status windows, reaches 136 below it;
// with room for the window manager's frame around each.
const float kFittingWidth = 360;
const float kFittingHeight = 320;

// The part of the screen that windows may take, in the server's pixels: the window manager's
// work area of the current desktop, else the whole screen.
void work_area(Display *display, float &width, float &height)
{
	const int screen = DefaultScreen(display);
	width = static_cast<float>(DisplayWidth(display, screen));
	height = static_cast<float>(DisplayHeight(display, screen));
	const Atom area = XInternAtom(display, "_NET_WORKAREA", True);
	if (area == None)
		return;
	Atom type = None;
	int format = 0;
	unsigned long count = 0;
	unsigned long after = 0;
	unsigned char *data = NULL;
	if (XGetWindowProperty(display, RootWindow(display, screen), area, 0, 4, False, XA_CARDINAL,
	                       &type, &format, &count, &after, &data) == Success &&
	    data != NULL && format == 32 && count == 4) {
		// Xlib hands 32-bit items over as longs.
		const long *values = reinterpret_cast<const long *>(data);
		if (values[2] > 0 && values[3] > 0) {
			width = std::min(width, static_cast<float>(values[2]));
			height = std::min(height, static_cast<float>(values[3]));
		}
	}
	if (data != NULL)
		XFree(data);
}

} // namespace

float be_standin::read_display_scale(Display *display)
{
	float scale = from_resources(display);
	if (scale <= 0)
		scale = from_environment();
	// However dense the desktop says the screen is, the windows fit on it.
	float width = 0;
	float height = 0;
	work_area(display, width, height);
	const float fitting = std::min(width / kFittingWidth, height / kFittingHeight);
	return std::max(1.0f, std::min({kLargestScale, fitting, scale}));
}

void be_standin::set_display_scale(float scale)
{
	gScale = scale;
}

float be_standin::display_scale()
{
	return gScale;
}
