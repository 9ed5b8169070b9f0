// The X11 backend's shared pieces: the connection, the font, window hints and Xft drawing.
#include "XSupport.h"

#include "PlainFont.h"
#include "Utf8.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>
#include <elf.h>
#include <link.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string.h>
#include <thread>
#include <unistd.h>

// Last, as it defines min and max: the connection's own flags, for closing it without waiting
// on the server.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace
{

const char kFontPattern[] = "DejaVu Sans:pixelsize=12";

// Hints in the form the window managers read from _MOTIF_WM_HINTS.
struct MotifHints {
	unsigned long flags;
	unsigned long functions;
	unsigned long decorations;
	long inputMode;
	unsigned long status;
};
const unsigned long kMotifFunctions = 1;
const unsigned long kMotifResize = 2;
const unsigned long kMotifMove = 4;
const unsigned long kMotifMinimize = 8;
const unsigned long kMotifMaximize = 16;
const unsigned long kMotifClose = 32;

// Xft keeps what it knows of every connection in one list for the whole process, which it
// reorders at each look-up (drawing a rectangle looks up too) and changes when a connection
// closes, and it shares each font file's FreeType face among all connections; none of that has a
// lock of its own. Every call into Xft, and every close of a connection, takes this one.
std::mutex gXft;

// The width of text as Xft draws it; the caller holds gXft.
float measured_width(Display *display, XftFont *font, const std::string &text)
{
	XGlyphInfo extents;
	XftTextExtentsUtf8(display, font, reinterpret_cast<const FcChar8 *>(text.data()),
	                   static_cast<int>(text.size()), &extents);
	return extents.xOff;
}

XftDraw *create_draw(Display *display, Drawable target)
{
	const int screen = DefaultScreen(display);
	std::lock_guard<std::mutex> guard(gXft);
	return XftDrawCreate(display, target, DefaultVisual(display, screen),
	                     DefaultColormap(display, screen));
}

// What the error handlers learnt, by connection: Xlib's own handlers would end the program.
struct Failures {
	std::mutex lock;
	std::set<Display *> broken;
	std::map<Display *, std::set<XID>> refused;
};

Failures &failures()
{
	static Failures *instance = new Failures;
	return *instance;
}

int on_error(Display *display, XErrorEvent *error)
{
	Failures &f = failures();
	std::lock_guard<std::mutex> guard(f.lock);
	f.refused[display].insert(error->resourceid);
	return 0;
}

int on_io_error(Display *display)
{
	(void)display;
	return 0;
}

// Returning from here leaves the connection dead instead of ending the program.
void on_io_error_exit(Display *display, void *data)
{
	(void)data;
	Failures &f = failures();
	std::lock_guard<std::mutex> guard(f.lock);
	f.broken.insert(display);
}

// A stopped server takes a connection and never answers, and Xlib would wait for its answer for
// ever: the connection is opened on a thread of its own, and given up after this long. Should
// the server answer later, that thread closes what it got.
const auto kAnswerWithin = std::chrono::milliseconds(1500);

struct Opening {
	std::mutex lock;
	std::condition_variable done;
	bool finished = false;
	bool abandoned = false;
	Display *display = NULL;
};

// Xlib holds its lock for the whole process while it waits for the server's greeting, and every
// window's drawing takes that lock too: one connection left waiting on a stopped server would
// stop them all. xcb, which keeps no such lock, waits for the greeting first (only a server that
// stops in the moment between the two greetings still holds Xlib's).
bool server_answers()
{
	xcb_connection_t *greeted = xcb_connect(NULL, NULL);
	const bool answered = xcb_connection_has_error(greeted) == 0;
	xcb_disconnect(greeted);
	return answered;
}

Display *open_in_time()
{
	std::shared_ptr<Opening> opening = std::make_shared<Opening>();
	std::thread([opening] {
		// Xlib's authorisation reader keeps its file name in one buffer for the process: one
		// connection opens at a time.
		static std::mutex one;
		std::unique_lock<std::mutex> alone(one);
		Display *display = server_answers() ? XOpenDisplay(NULL) : NULL;
		alone.unlock();
		std::unique_lock<std::mutex> guard(opening->lock);
		if (opening->abandoned) {
			guard.unlock();
			if (display != NULL)
				be_standin::close_display(display);
			return;
		}
		opening->display = display;
		opening->finished = true;
		opening->done.notify_all();
	}).detach();
	std::unique_lock<std::mutex> guard(opening->lock);
	if (!opening->done.wait_for(guard, kAnswerWithin, [&] { return opening->finished; })) {
		opening->abandoned = true;
		return NULL;
	}
	return opening->display;
}

// The soname that the add-on images carry.
const char kImageSoname[] = "_APP_";

int find_image(struct dl_phdr_info *info, size_t size, void *data)
{
	(void)size;
	if (info->dlpi_name == NULL || info->dlpi_name[0] == '\0')
		return 0;
	const ElfW(Dyn) *dynamic = NULL;
	for (int i = 0; i < info->dlpi_phnum; i++)
		if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
			dynamic =
			    reinterpret_cast<const ElfW(Dyn) *>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
	const char *strings = NULL;
	ElfW(Xword) soname = 0;
	bool named = false;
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
	std::string path = info->dlpi_name;
	*static_cast<std::string *>(data) = path.substr(path.rfind('/') + 1);
	return 1;
}

// The kit's icon, 32 by 32 as _NET_WM_ICON wants it (width, height, then ARGB rows): a parcel
// with a band across it, in the colours of the status window.
const std::vector<long> &icon_pixels()
{
	static const std::vector<long> pixels = [] {
		const int size = 32;
		std::vector<long> out = {size, size};
		for (int y = 0; y < size; y++) {
			for (int x = 0; x < size; x++) {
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

bool be_standin::connection_broken(Display *display)
{
	Failures &f = failures();
	std::lock_guard<std::mutex> guard(f.lock);
	return f.broken.count(display) > 0;
}

bool be_standin::resource_refused(Display *display, XID resource)
{
	Failures &f = failures();
	std::lock_guard<std::mutex> guard(f.lock);
	auto found = f.refused.find(display);
	return found != f.refused.end() && found->second.count(resource) > 0;
}

be_standin::Connection be_standin::connect_to_display()
{
	// Every window has a connection of its own on its own thread, and the question connection
	// is shared under a lock; Xlib's own state still needs its locks for that.
	static std::once_flag once;
	std::call_once(once, [] {
		XInitThreads();
		XSetErrorHandler(on_error);
		XSetIOErrorHandler(on_io_error);
	});
	Connection connection(open_in_time());
	if (connection)
		XSetIOErrorExitHandler(connection.get(), on_io_error_exit, NULL);
	// Closing a connection runs the hooks of its extensions, the latest first. Xft's frees the
	// glyphs of the fonts it still keeps through the render extension; had the render
	// extension's own hook run before, that would bring its entry for the closing connection
	// back for good, and a later connection made at the same address would send requests from
	// it. Made known to the render extension first, the connection closes Xft's part first.
	if (connection) {
		int event;
		int error;
		std::lock_guard<std::mutex> guard(gXft);
		XRenderQueryExtension(connection.get(), &event, &error);
	}
	return connection;
}

void be_standin::close_display(Display *display)
{
	{
		// Closing asks the server for a last answer, which a stopped server never gives: what
		// the connection had to say is sent by then (or cannot be), so it is closed as a failed
		// one is, without asking; the server frees what it held when the connection ends.
		display->flags |= XlibDisplayIOError;
		std::lock_guard<std::mutex> guard(gXft);
		XCloseDisplay(display);
	}
	// A later connection may be given the same address.
	Failures &f = failures();
	std::lock_guard<std::mutex> guard(f.lock);
	f.broken.erase(display);
	f.refused.erase(display);
}

XftFont *be_standin::open_view_font(Display *display)
{
	std::lock_guard<std::mutex> guard(gXft);
	XftFont *font = XftFontOpenName(display, DefaultScreen(display), kFontPattern);
	return font != NULL ? font : XftFontOpenName(display, DefaultScreen(display), "sans");
}

void be_standin::close_view_font(Display *display, XftFont *font)
{
	std::lock_guard<std::mutex> guard(gXft);
	if (font != NULL)
		XftFontClose(display, font);
}

float be_standin::text_width_in(Display *display, XftFont *font, const char *text, size_t length)
{
	if (font == NULL || text == NULL || length == 0)
		return 0;
	const std::string shown = printable_text(std::string(text, strnlen(text, length)).c_str());
	std::lock_guard<std::mutex> guard(gXft);
	return measured_width(display, font, shown);
}

float be_standin::line_height_of(XftFont *font)
{
	return font != NULL ? font->ascent + font->descent + 1 : kPlainLineHeight;
}

std::string be_standin::shown_title(const std::string &title)
{
	std::string shown = printable_text(title.c_str());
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
	XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
	                PropModeReplace, reinterpret_cast<const unsigned char *>(shown.data()),
	                static_cast<int>(shown.size()));
	const Atom type = XInternAtom(
	    display, dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL", False);
	XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
	                32, PropModeReplace, reinterpret_cast<const unsigned char *>(&type), 1);
	Atom close = XInternAtom(display, "WM_DELETE_WINDOW", False);
	XSetWMProtocols(display, window, &close, 1);
}

void be_standin::name_owner(Display *display, ::Window window)
{
	std::string program = program_invocation_short_name;
	std::string product = product_word();
	XClassHint hint;
	hint.res_name = &program[0];
	hint.res_class = &product[0];
	XSetClassHint(display, window, &hint);
	char host[256] = "";
	if (gethostname(host, sizeof host - 1) == 0) {
		char *names[1] = {host};
		XTextProperty machine;
		if (XStringListToTextProperty(names, 1, &machine)) {
			XSetWMClientMachine(display, window, &machine);
			XFree(machine.value);
		}
	}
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
	auto limit = [](float value) { return std::min(32767, std::max(1, pixels(value) + 1)); };
	hints->flags = PPosition | USPosition | PMinSize | PMaxSize;
	hints->x = pixels(frame.left);
	hints->y = pixels(frame.top);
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
	hints.functions = kMotifMove | kMotifMinimize;
	if (resizable)
		hints.functions |= kMotifResize;
	if (zoomable)
		hints.functions |= kMotifMaximize;
	if (closable)
		hints.functions |= kMotifClose;
	const Atom atom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
	XChangeProperty(display, window, atom, atom, 32, PropModeReplace,
	                reinterpret_cast<const unsigned char *>(&hints), 5);
}

bool be_standin::is_close_request(Display *display, const XEvent &event)
{
	return event.type == ClientMessage && event.xclient.format == 32 &&
	       static_cast<Atom>(event.xclient.data.l[0]) ==
	           XInternAtom(display, "WM_DELETE_WINDOW", False);
}

void be_standin::bring_to_front(Display *display, ::Window window)
{
	XRaiseWindow(display, window);
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = window;
	event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = 1; // from an application
	event.xclient.data.l[1] = CurrentTime;
	XSendEvent(display, DefaultRootWindow(display), False,
	           SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

be_standin::XSurface::XSurface(Display *display, Drawable target, XftFont *font)
    : fDisplay(display), fTarget(target), fFont(font), fDraw(create_draw(display, target)),
      fGC(XCreateGC(display, target, 0, NULL))
{
}

be_standin::XSurface::~XSurface()
{
	const int screen = DefaultScreen(fDisplay);
	std::lock_guard<std::mutex> guard(gXft);
	for (auto &entry : fColours)
		XftColorFree(fDisplay, DefaultVisual(fDisplay, screen), DefaultColormap(fDisplay, screen),
		             &entry.second);
	if (fDraw != NULL)
		XftDrawDestroy(fDraw);
	XFreeGC(fDisplay, fGC);
}

void be_standin::XSurface::retarget(Drawable target)
{
	fTarget = target;
	std::lock_guard<std::mutex> guard(gXft);
	if (fDraw != NULL)
		XftDrawChange(fDraw, target);
}

void be_standin::XSurface::show(::Window window, int width, int height)
{
	XCopyArea(fDisplay, fTarget, window, fGC, 0, 0, static_cast<unsigned>(width),
	          static_cast<unsigned>(height), 0, 0);
	XFlush(fDisplay);
}

void be_standin::XSurface::fillEllipse(BRect oval, rgb_color color)
{
	const int left = pixels(oval.left);
	const int top = pixels(oval.top);
	const int width = pixels(oval.right) - left + 1;
	const int height = pixels(oval.bottom) - top + 1;
	if (width <= 0 || height <= 0)
		return;
	std::lock_guard<std::mutex> guard(gXft);
	XftColor *c = colour(color);
	if (c == NULL)
		return;
	XSetForeground(fDisplay, fGC, c->pixel);
	XFillArc(fDisplay, fTarget, fGC, left, top, static_cast<unsigned>(width),
	         static_cast<unsigned>(height), 0, 360 * 64);
}

void be_standin::XSurface::fillPolygon(const BPoint *corners, int32 count, rgb_color color)
{
	std::vector<XPoint> points;
	for (int32 i = 0; i < count; i++)
		points.push_back(
		    {static_cast<short>(pixels(corners[i].x)), static_cast<short>(pixels(corners[i].y))});
	std::lock_guard<std::mutex> guard(gXft);
	XftColor *c = colour(color);
	if (c == NULL || points.empty())
		return;
	XSetForeground(fDisplay, fGC, c->pixel);
	XFillPolygon(fDisplay, fTarget, fGC, points.data(), static_cast<int>(points.size()), Convex,
	             CoordModeOrigin);
}

// The caller holds gXft.
XftColor *be_standin::XSurface::colour(rgb_color color)
{
	const uint32 key = (color.red << 16) | (color.green << 8) | color.blue;
	for (auto &entry : fColours)
		if (entry.first == key)
			return &entry.second;
	XRenderColor value;
	value.red = static_cast<unsigned short>(color.red * 257);
	value.green = static_cast<unsigned short>(color.green * 257);
	value.blue = static_cast<unsigned short>(color.blue * 257);
	value.alpha = 0xffff;
	XftColor allocated;
	const int screen = DefaultScreen(fDisplay);
	if (!XftColorAllocValue(fDisplay, DefaultVisual(fDisplay, screen),
	                        DefaultColormap(fDisplay, screen), &value, &allocated))
		return NULL;
	fColours.emplace_back(key, allocated);
	return &fColours.back().second;
}

void be_standin::XSurface::fillRect(BRect rect, rgb_color color)
{
	const int left = pixels(rect.left);
	const int top = pixels(rect.top);
	const int width = pixels(rect.right) - left + 1;
	const int height = pixels(rect.bottom) - top + 1;
	if (fDraw == NULL || width <= 0 || height <= 0)
		return;
	std::lock_guard<std::mutex> guard(gXft);
	XftColor *c = colour(color);
	if (c == NULL)
		return;
	XftDrawRect(fDraw, c, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void be_standin::XSurface::drawText(BRect line, const char *text, rgb_color color, bool alignRight)
{
	if (fDraw == NULL || fFont == NULL || text == NULL || text[0] == '\0')
		return;
	const std::string shown = printable_text(text);
	XRectangle clip;
	clip.x = static_cast<short>(pixels(line.left));
	clip.y = static_cast<short>(pixels(line.top));
	clip.width = static_cast<unsigned short>(std::max(0, pixels(line.right) - clip.x + 1));
	clip.height = static_cast<unsigned short>(std::max(0, pixels(line.bottom) - clip.y + 1));
	std::lock_guard<std::mutex> guard(gXft);
	XftColor *c = colour(color);
	if (c == NULL)
		return;
	const float x =
	    alignRight ? line.right + 1 - measured_width(fDisplay, fFont, shown) : line.left;
	XftDrawSetClipRectangles(fDraw, 0, 0, &clip, 1);
	XftDrawStringUtf8(fDraw, c, fFont, pixels(x), pixels(line.top) + fFont->ascent,
	                  reinterpret_cast<const FcChar8 *>(shown.data()),
	                  static_cast<int>(shown.size()));
	XftDrawSetClip(fDraw, 0);
}

void be_standin::XSurface::drawSunkenBox(BRect box, rgb_color fill)
{
	const rgb_color shadow = {152, 152, 152, 255};
	const rgb_color light = {255, 255, 255, 255};
	fillRect(box, light);
	fillRect(BRect(box.left, box.top, box.right - 1, box.top), shadow);
	fillRect(BRect(box.left, box.top, box.left, box.bottom - 1), shadow);
	fillRect(BRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1), fill);
}

void be_standin::XSurface::drawBar(BRect bar, float fraction, rgb_color fill)
{
	const rgb_color empty = {240, 240, 240, 255};
	drawSunkenBox(bar, empty);
	fraction = std::max(0.0f, std::min(1.0f, fraction));
	const float inner = bar.Width() - 2;
	if (fraction > 0 && inner > 0)
		fillRect(
		    BRect(bar.left + 1, bar.top + 1, bar.left + 1 + inner * fraction - 1, bar.bottom - 1),
		    fill);
}

float be_standin::XSurface::textWidth(const char *text)
{
	return text != NULL ? text_width_in(fDisplay, fFont, text, strlen(text)) : 0;
}

float be_standin::XSurface::lineHeight()
{
	return line_height_of(fFont);
}
