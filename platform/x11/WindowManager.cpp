// Window-manager facts of the X module's windows: names, class, owner, icon and hints.
#include "WindowManager.h"

#include "Scale.h"
#include "Utf8.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <errno.h>
#include <string.h>
#include <unistd.h>
#include <vector>

namespace
{

// Hints in the form the window managers read from _MOTIF_WM_HINTS.
struct MotifHints {
	// flags says which of the other fields count. hint_functions sets only the functions bit
	// there, so the zeros left in decorations and inputMode ask for nothing. The fields are longs
	// because Xlib reads format 32 data as an array of longs, even where a long has 64 bits.
	unsigned long flags;
	unsigned long functions;
	unsigned long decorations;
	long inputMode;
	unsigned long status;
};
// This bit goes into flags; the ones after it are bits of functions.
const unsigned long kMotifFunctions = 1;
const unsigned long kMotifResize = 2;
const unsigned long kMotifMove = 4;
const unsigned long kMotifMinimize = 8;
const unsigned long kMotifMaximize = 16;
const unsigned long kMotifClose = 32;

// The soname that the add-on images carry.
const char kImageSoname[] = "_APP_";

// dl_iterate_phdr calls this for the loaded objects in turn until it returns nonzero, so the first
// image with the soname wins. data points to a std::string, which stays untouched when none
// matches.
int find_image(struct dl_phdr_info *info, size_t size, void *data)
{
	(void)size;
	// The main program is listed with an empty name and is passed over here.
	if (info->dlpi_name == NULL || info->dlpi_name[0] == '\0')
		return 0;
	const ElfW(Dyn) *dynamic = NULL;
	for (int i = 0; i < info->dlpi_phnum; i++)
		if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
			dynamic =
			    reinterpret_cast<const ElfW(Dyn) *>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
	const char *strings = NULL;
	ElfW(Xword) soname = 0;
	// Zero is a possible offset, so a flag of its own tells whether a soname was found.
	bool named = false;
	// The string table and the soname may come in either order, so both are gathered before the
	// name is compared: the soname is only an offset into that table.
	for (const ElfW(Dyn) *d = dynamic; d != NULL && d->d_tag != DT_NULL; d++) {
		// The loader relocates the table's address in most objects, not in all (the vDSO).
		if (d->d_tag == DT_STRTAB)
			strings = reinterpret_cast<const char *>(
			    d->d_un.d_ptr < info->dlpi_addr ? info->dlpi_addr + d->d_un.d_ptr : d->d_un.d_ptr);
		if (d->d_tag == DT_SONAME) {
			soname = d->d_un.d_val;
			named = true;
		}
	}
	if (strings == NULL || !named || strcmp(strings + soname, kImageSoname) != 0)
		return 0;
	// Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole name.
	std::string path = info->dlpi_name;
	*static_cast<std::string *>(data) = path.substr(path.rfind('/') + 1);
	return 1;
}

// The kit's icon as _NET_WM_ICON wants it (width, height, then ARGB rows), drawn on a grid of 32
// by 32 and at size pixels: a parcel with a band across it, in the colours of the status window.
void add_icon(std::vector<long> &out, int size)
{
	out.push_back(size);
	out.push_back(size);
	for (int row = 0; row < size; row++) {
		for (int column = 0; column < size; column++) {
			// Each pixel takes the colour of its cell on the 32 grid: at size 48 column 5 falls in
			// cell 3 (160 / 48), at size 64 columns 6 and 7 do.
			const int x = column * 32 / size;
			const int y = row * 32 / size;
			unsigned long argb = 0; // clear
			const bool inside = x >= 3 && x <= 28 && y >= 6 && y <= 28;
			const bool edge = inside && (x == 3 || x == 28 || y == 6 || y == 28 || y == 12);
			if (edge)
				argb = 0xff603c14; // dark brown
			else if (inside && x >= 13 && x <= 18)
				argb = 0xff3296ff; // the bar's blue
			else if (inside)
				argb = y < 12 ? 0xffd2a050 : 0xffc08838; // the lid lighter than the box
			out.push_back(static_cast<long>(argb));
		}
	}
}

// 32 by 32, and as large again as the desktop's scale asks.
const std::vector<long> &icon_pixels()
{
	// Built once, at the first call, so the display scale must be set before it; a later change of
	// scale does not reach the icon.
	static const std::vector<long> pixels = [] {
		std::vector<long> out;
		add_icon(out, 32);
		const int scaled = static_cast<int>(lroundf(32 * be_standin::display_scale()));
		// A second image follows the first in the same list: a scale of 1.5 adds one of 48 by 48,
		// for 1026 + 2306 values in all. At a scale of 1 it would only repeat the first.
		if (scaled != 32)
			add_icon(out, scaled);
		return out;
	}();
	return pixels;
}

} // namespace

// The product word: the name of the add-on image that runs (an image the host loaded), else the
// program's own (an image that runs by itself).
std::string be_standin::product_word()
{
	std::string image;
	dl_iterate_phdr(find_image, &image);
	return image.empty() ? std::string(program_invocation_short_name) : image;
}

std::string be_standin::shown_title(const std::string &title)
{
	std::string shown = printable_text(title.c_str());
	// Trimmed after the clean-up, so that blanks it leaves at the end go too; a title of blanks
	// alone becomes empty.
	while (!shown.empty() && shown.back() == ' ')
		shown.pop_back();
	return shown;
}

void be_standin::name_window(Display *display, ::Window window, const std::string &title,
                             bool dialog)
{
	const std::string shown = shown_title(title);
	XStoreName(display, window, shown.c_str());
	const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
	// The length counts bytes, not characters.
	XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
	                PropModeReplace, reinterpret_cast<const unsigned char *>(shown.data()),
	                static_cast<int>(shown.size()));
	const Atom type = XInternAtom(
	    display, dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL", False);
	XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
	                32, PropModeReplace, reinterpret_cast<const unsigned char *>(&type), 1);
	Atom close = XInternAtom(display, "WM_DELETE_WINDOW", False);
	// This replaces the window's whole list of protocols, so a further one has to go into the same
	// call. The window manager's answer is the message that is_close_request looks for.
	XSetWMProtocols(display, window, &close, 1);
}

void be_standin::name_owner(Display *display, ::Window window)
{
	// XClassHint wants writable strings, so these copies must live until XSetClassHint has
	// returned.
	std::string program = program_invocation_short_name;
	std::string product = product_word();
	XClassHint hint;
	hint.res_name = &program[0];
	hint.res_class = &product[0];
	XSetClassHint(display, window, &hint);
	char host[256] = "";
	// A name that is cut short may come without its closing zero; the last byte, kept out of the
	// call, supplies it.
	if (gethostname(host, sizeof host - 1) == 0) {
		char *names[1] = {host};
		XTextProperty machine;
		if (XStringListToTextProperty(names, 1, &machine)) {
			XSetWMClientMachine(display, window, &machine);
			XFree(machine.value);
		}
	}
	// Widened to a long, since Xlib reads a whole long for the one item of format 32.
	const long pid = static_cast<long>(getpid());
	XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
	                PropModeReplace, reinterpret_cast<const unsigned char *>(&pid), 1);
	const std::vector<long> &icon = icon_pixels();
	XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
	                PropModeReplace, reinterpret_cast<const unsigned char *>(icon.data()),
	                static_cast<int>(icon.size()));
}

void be_standin::hint_size(Display *display, ::Window window, BRect frame, float minWidth,
                           float maxWidth, float minHeight, float maxHeight)
{
	XSizeHints *hints = XAllocSizeHints();
	if (hints == NULL)
		return;
	// Keeps each limit from 1 to 32767, the largest signed 16-bit value: a device_end of 0 becomes
	// 1, and 40000 becomes 32767.
	auto limit = [](float value) { return std::min(32767, std::max(1, device_end(value))); };
	// USPosition marks the position as the user's choice, which window managers tend to respect
	// more than a program's.
	hints->flags = PPosition | USPosition | PMinSize | PMaxSize;
	hints->x = device_start(frame.left);
	hints->y = device_start(frame.top);
	hints->min_width = limit(minWidth);
	hints->max_width = limit(maxWidth);
	hints->min_height = limit(minHeight);
	hints->max_height = limit(maxHeight);
	XSetWMNormalHints(display, window, hints);
	XFree(hints);
}

void be_standin::hint_functions(Display *display, ::Window window, bool resizable, bool zoomable,
                                bool closable)
{
	MotifHints hints = {};
	hints.flags = kMotifFunctions;
	// Moving and minimizing are offered to every window; with resizing and closing added the sum
	// is 4 + 8 + 2 + 32 = 46.
	hints.functions = kMotifMove | kMotifMinimize;
	if (resizable)
		hints.functions |= kMotifResize;
	if (zoomable)
		hints.functions |= kMotifMaximize;
	if (closable)
		hints.functions |= kMotifClose;
	const Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
	// The property's type is its own name, and the 5 is the number of longs in MotifHints: the two
	// must change together.
	XChangeProperty(display, window, atom, atom, 32, PropModeReplace,
	                reinterpret_cast<const unsigned char *>(&hints), 5);
}

bool be_standin::is_close_request(Display *display, const XEvent &event)
{
	// The format is checked before the data is read as longs. The atom is looked up only for a
	// client message, and Xlib has it at hand once name_window has used it on this connection.
	return event.type == ClientMessage && event.xclient.format == 32 &&
	       static_cast<Atom>(event.xclient.data.l[0]) ==
	           XInternAtom(display, "WM_DELETE_WINDOW", False);
}

void be_standin::bring_to_front(Display *display, ::Window window)
{
	XRaiseWindow(display, window);
	XEvent event = {};
	event.xclient.type = ClientMessage;
	// The window to activate is named in the message, while the event itself goes to the root
	// window, where the window manager listens.
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = 1; // from an application
	event.xclient.data.l[1] = CurrentTime;
	// This only queues the request: the caller has to flush the connection, as
	// X11Backend::activate does.
	XSendEvent(display, DefaultRootWindow(display), False,
	           SubstructureRedirectMask | SubstructureNotifyMask, &event);
}
