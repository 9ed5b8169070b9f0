// The desktop's scale, read as Xlib programs of the desktop read it: Xft.dpi, else GDK_SCALE.
#include "Scale.h"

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

} // namespace

float be_standin::read_display_scale(Display *display)
{
	float scale = from_resources(display);
	if (scale <= 0)
		scale = from_environment();
	return std::min(kLargestScale, std::max(1.0f, scale));
}

void be_standin::set_display_scale(float scale)
{
	gScale = scale;
}

float be_standin::display_scale()
{
	return gScale;
}
