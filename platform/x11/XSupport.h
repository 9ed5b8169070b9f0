// The pieces of the X11 backend that its windows, its alerts and its question connection share.
#ifndef _X_SUPPORT_H
#define _X_SUPPORT_H

#include "Surface.h"

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <math.h>
#include <memory>
#include <string>
#include <vector>

namespace be_standin
{

// Closes the connection under the lock of Xft's shared state (see XSupport.cpp).
void close_display(Display *display);

struct DisplayCloser {
	void operator()(Display *display) const { close_display(display); }
};
// One connection to the server, used on one thread only (or under one lock).
typedef std::unique_ptr<Display, DisplayCloser> Connection;

// Opens a connection to the server that DISPLAY names, after making Xlib safe for threads and
// keeping its error handlers from ending the program. Null when no server answers within a
// second and a half: a server that is stopped counts as none.
Connection connect_to_display();

// The connection broke (the server ended, or someone killed the connection): nothing is asked of
// it again, and only closing it is left.
bool connection_broken(Display *display);
// The server refused a request on resource (someone else destroyed the window).
bool resource_refused(Display *display, XID resource);

// The pixel that a coordinate falls in.
inline int pixels(float value)
{
	return static_cast<int>(floorf(value));
}

// The views' font, a plain sans face of 12 pixels, and its end.
XftFont *open_view_font(Display *display);
void close_view_font(Display *display, XftFont *font);

float text_width_in(Display *display, XftFont *font, const char *text, size_t length);
// Ascent, descent and a pixel of leading; the plain font's line without a font.
float line_height_of(XftFont *font);

// Names the window (UTF-8 too), says what kind of window it is, and asks the window manager for
// the close message instead of killing the program.
void name_window(Display *display, ::Window window, const std::string &title, bool dialog);
// Tells the window manager whose window it is: WM_CLASS (the program's name and the product
// word of the add-on that runs), the machine and _NET_WM_PID, and the kit's icon.
void name_owner(Display *display, ::Window window);
// The product word: the name of the add-on image that runs, else the program's own.
std::string product_word();
// What a title bar can show of title: no control characters, no blanks at the end.
std::string shown_title(const std::string &title);

// Size limits and the position as the window manager's hints; a value above 32767 is no limit.
void hint_size(Display *display, ::Window window, BRect frame, float minWidth, float maxWidth,
               float minHeight, float maxHeight);
// Tells the window manager which of moving, resizing, zooming and closing the window offers.
void hint_functions(Display *display, ::Window window, bool resizable, bool zoomable,
                    bool closable);
bool is_close_request(Display *display, const XEvent &event);
// Raises the window and asks the window manager to give it the focus.
void bring_to_front(Display *display, ::Window window);
// Draws on a pixmap of the display with Xft and a GC; the drawing objects and the colours are
// made once for the window's life and freed with it.
class XSurface : public Surface
{
public:
	XSurface(Display *display, Drawable target, XftFont *font);
	~XSurface() override;
	XSurface(const XSurface &) = delete;
	XSurface &operator=(const XSurface &) = delete;

	// Draws on target from now on (a new pixmap of a new size).
	void retarget(Drawable target);
	// Copies what was drawn onto window, all at once.
	void show(::Window window, int width, int height);

	void fillRect(BRect rect, rgb_color color) override;
	void drawText(BRect line, const char *text, rgb_color color, bool alignRight) override;
	void drawSunkenBox(BRect box, rgb_color fill) override;
	void drawBar(BRect bar, float fraction, rgb_color fill) override;
	void fillEllipse(BRect oval, rgb_color color) override;
	void fillPolygon(const BPoint *corners, int32 count, rgb_color color) override;
	float textWidth(const char *text) override;
	float lineHeight() override;

private:
	XftColor *colour(rgb_color color);

	Display *fDisplay;
	Drawable fTarget;
	XftFont *fFont;
	XftDraw *fDraw;
	GC fGC;
	std::vector<std::pair<uint32, XftColor>> fColours;
};

} // namespace be_standin

#endif
