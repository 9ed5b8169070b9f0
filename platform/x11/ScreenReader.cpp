// Whether a screen reader may listen to this run, and the accessibility module loaded only then.
//
// GTK's bridge finds the accessibility bus through AT_SPI_BUS_ADDRESS, the root window's AT_SPI_BUS
// property and the session's org.a11y.Bus, and connects whether anybody reads or not; here ATK
// and the bridge are loaded only where one may: the session's org.a11y.Status says IsEnabled or
// ScreenReaderEnabled (what the desktop's accessibility switch and a screen reader set), or,
// with no session bus to ask, the X display names an accessibility bus of its own, or
// AT_SPI_BUS_ADDRESS names one. NO_AT_BRIDGE=1 keeps it off, as for GTK's programs. The session's
// bus is asked by platform/a11ystatus.
#include "ScreenReader.h"

#include "A11yStatus.h"
#include "Display.h"
#include "Terminal.h"
#include "WindowManager.h"
#include "XConnection.h"

#include <dlfcn.h>
#include <mutex>
#include <stdlib.h>
#include <string.h>
#include <string>

namespace
{

// The X display names an accessibility bus in its root window's AT_SPI_BUS.
bool display_names_bus(Display *display)
{
	const Atom name = XInternAtom(display, "AT_SPI_BUS", True);
	if (name == None)
		return false;
	Atom type = None;
	int format = 0;
	unsigned long count = 0;
	unsigned long after = 0;
	unsigned char *data = NULL;
	const int got = XGetWindowProperty(display, DefaultRootWindow(display), name, 0, 1024, False,
	                                   AnyPropertyType, &type, &format, &count, &after, &data);
	if (data != NULL)
		XFree(data);
	return got == Success && type != None && count > 0;
}

bool wanted(Display *display)
{
	const char *off = getenv("NO_AT_BRIDGE");
	if (off != NULL && strcmp(off, "1") == 0)
		return false;
	const char *address = getenv("AT_SPI_BUS_ADDRESS");
	if (address != NULL && address[0] != '\0')
		return true;
	const int says = be_standin::session_says_accessibility();
	if (says >= 0)
		return says == 1;
	return display_names_bus(display);
}

// The accessibility module lies beside the kit, as this one does.
be_standin::AccessibleApplication *load()
{
	const std::string path = be_standin::module_path("libbe_atk.so");
	void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	decltype(&be_atk_open) entry = NULL;
	if (module != NULL)
		entry = reinterpret_cast<decltype(&be_atk_open)>(dlsym(module, "be_atk_open"));
	if (entry == NULL) {
		const char *why = dlerror();
		be_standin::tell(std::string("screen readers cannot read the windows: ") +
		                 (why != NULL ? why : path.c_str()));
		return NULL;
	}
	return entry(be_standin::product_word().c_str(), [](void (*connect)()) {
		be_standin::ConnectingTurn turn;
		connect();
	});
}

} // namespace

be_standin::AccessibleApplication *be_standin::screen_reader(Display *display)
{
	// Asked once for the process: the bridge, once started, stays.
	static AccessibleApplication *application = NULL;
	static std::once_flag once;
	std::call_once(once, [display] {
		if (wanted(display))
			application = load();
	});
	return application;
}
