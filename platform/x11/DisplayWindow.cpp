// A BWindow on the X display: its hints, its exposure and size events, and drawing off screen.
#include "DisplayWindow.h"

#include "Terminal.h"
#include "XSupport.h"

#include <InterfaceDefs.h>

namespace
{

// A frame's size in pixels: a width of right minus left covers one pixel more.
int span(float from, float to)
{
	const int size = be_standin::pixels(to) - be_standin::pixels(from) + 1;
	return size > 0 ? size : 1;
}

} // namespace

struct be_standin::DisplayWindow::Private {
	Connection connection;
	::Window window = 0;
	XftFont *font = NULL;
	Pixmap buffer = 0;
	int bufferWidth = 0;
	int bufferHeight = 0;
	// What the server has now, so that only changes go out.
	WindowLook applied;
	int width = 0;
	int height = 0;
	bool destroyed = false; // by someone else
};

be_standin::DisplayWindow::DisplayWindow(Private *p) : fPrivate(p) {}

be_standin::DisplayWindow *be_standin::DisplayWindow::open(const WindowLook &look)
{
	Connection connection = connect_to_display();
	if (!connection) {
		tell("cannot reach the X display for the window \"" + look.title + "\"");
		return NULL;
	}
	Display *display = connection.get();
	Private *p = new Private;
	const int screen = DefaultScreen(display);
	p->width = span(look.frame.left, look.frame.right);
	p->height = span(look.frame.top, look.frame.bottom);
	XSetWindowAttributes attributes = {};
	attributes.background_pixmap = None; // the whole window is drawn each time: no flicker
	attributes.event_mask = ExposureMask | StructureNotifyMask;
	p->window = XCreateWindow(display, RootWindow(display, screen), pixels(look.frame.left),
	                          pixels(look.frame.top), static_cast<unsigned>(p->width),
	                          static_cast<unsigned>(p->height), 0, CopyFromParent, InputOutput,
	                          CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
	p->font = open_view_font(display);
	p->connection = std::move(connection);
	DisplayWindow *window = new DisplayWindow(p);
	p->applied = look;
	name_window(display, p->window, look.title, look.dialog);
	hint_size(display, p->window, look.frame, look.minWidth, look.maxWidth, look.minHeight,
	          look.maxHeight);
	hint_functions(display, p->window,
	               (look.flags & B_NOT_RESIZABLE) == 0 &&
	                   (look.flags & (B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE)) !=
	                       (B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE),
	               (look.flags & B_NOT_ZOOMABLE) == 0, (look.flags & B_NOT_CLOSABLE) == 0);
	XMapWindow(display, p->window);
	XFlush(display);
	return window;
}

be_standin::DisplayWindow::~DisplayWindow()
{
	Private *p = fPrivate;
	Display *display = p->connection.get();
	if (!connection_broken(display)) {
		if (p->buffer != 0)
			XFreePixmap(display, p->buffer);
		if (!p->destroyed)
			XDestroyWindow(display, p->window);
		XFlush(display);
	}
	close_view_font(display, p->font);
	delete p;
}

bool be_standin::DisplayWindow::takeEvents(bool &resized, float &width, float &height,
                                           bool &closeAsked)
{
	Private *p = fPrivate;
	Display *display = p->connection.get();
	bool exposed = false;
	if (gone())
		return false;
	while (XPending(display) > 0) {
		XEvent event;
		XNextEvent(display, &event);
		switch (event.type) {
		case Expose:
			exposed = true;
			break;
		case ConfigureNotify:
			if (event.xconfigure.width != p->width || event.xconfigure.height != p->height) {
				p->width = event.xconfigure.width;
				p->height = event.xconfigure.height;
				resized = true;
				exposed = true;
			}
			break;
		case ClientMessage:
			if (is_close_request(display, event))
				closeAsked = true;
			break;
		case DestroyNotify:
			if (event.xdestroywindow.window == p->window)
				p->destroyed = true;
			break;
		default:
			break;
		}
	}
	width = static_cast<float>(p->width - 1);
	height = static_cast<float>(p->height - 1);
	return exposed;
}

void be_standin::DisplayWindow::apply(const WindowLook &look)
{
	Private *p = fPrivate;
	Display *display = p->connection.get();
	WindowLook &was = p->applied;
	if (gone())
		return;
	if (look.minWidth != was.minWidth || look.maxWidth != was.maxWidth ||
	    look.minHeight != was.minHeight || look.maxHeight != was.maxHeight)
		hint_size(display, p->window, look.frame, look.minWidth, look.maxWidth, look.minHeight,
		          look.maxHeight);
	const int width = span(look.frame.left, look.frame.right);
	const int height = span(look.frame.top, look.frame.bottom);
	if (look.frame.left != was.frame.left || look.frame.top != was.frame.top)
		XMoveWindow(display, p->window, pixels(look.frame.left), pixels(look.frame.top));
	if ((width != p->width || height != p->height) && look.frame != was.frame) {
		XResizeWindow(display, p->window, static_cast<unsigned>(width),
		              static_cast<unsigned>(height));
		p->width = width;
		p->height = height;
	}
	if (look.activations != was.activations)
		bring_to_front(display, p->window);
	was = look;
	XFlush(display);
}

void be_standin::DisplayWindow::paint(const std::function<void(Surface &)> &drawing)
{
	Private *p = fPrivate;
	Display *display = p->connection.get();
	if (gone())
		return;
	if (p->buffer == 0 || p->bufferWidth != p->width || p->bufferHeight != p->height) {
		if (p->buffer != 0)
			XFreePixmap(display, p->buffer);
		p->buffer = XCreatePixmap(
		    display, p->window, static_cast<unsigned>(p->width), static_cast<unsigned>(p->height),
		    static_cast<unsigned>(DefaultDepth(display, DefaultScreen(display))));
		p->bufferWidth = p->width;
		p->bufferHeight = p->height;
	}
	{
		XSurface surface(display, p->buffer, p->font);
		drawing(surface);
	}
	show_buffer(display, p->buffer, p->window, p->width, p->height);
}

bool be_standin::DisplayWindow::gone() const
{
	Private *p = fPrivate;
	return p->destroyed || connection_broken(p->connection.get()) ||
	       resource_refused(p->connection.get(), p->window);
}

int be_standin::DisplayWindow::descriptor() const
{
	return ConnectionNumber(fPrivate->connection.get());
}

bool be_standin::DisplayWindow::pending() const
{
	return !gone() && XEventsQueued(fPrivate->connection.get(), QueuedAlready) > 0;
}
