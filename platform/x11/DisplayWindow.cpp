// A BWindow on the X display: its hints, its exposure and size events, and drawing off screen.
#include "DisplayWindow.h"

#include "Scale.h"
#include "Terminal.h"
#include "Utf8.h"
#include "WindowManager.h"
#include "XConnection.h"
#include "XSurface.h"

#include <InterfaceDefs.h>
#include <OS.h>
#include <StopRequest.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <deque>
#include <linux/sockios.h>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>

namespace
{

// A frame's size in pixels: a width of right minus left covers one pixel more.
int span(float from, float to)
{
	const int size = be_standin::device_end(to) - be_standin::device_start(from);
	return size > 0 ? size : 1;
}

bool is_synthetic_input(const XEvent &event)
{
	switch (event.type) {
	case KeyPress:
	case KeyRelease:
	case ButtonPress:
	case ButtonRelease:
	case MotionNotify:
		return event.xany.send_event != False;
	default:
		return false;
	}
}

} // namespace

struct be_standin::DisplayWindow::Private {
	Connection connection;
	::Window window = 0;
	XftFont *font = NULL;
	Pixmap buffer = 0;
	int bufferWidth = 0;
	int bufferHeight = 0;
	// Made with the first buffer, kept for the window's life: a new size changes only the buffer.
	std::unique_ptr<XSurface> surface;
	// What the server has now, so that only changes go out.
	WindowLook applied;
	int width = 0;
	int height = 0;
	bool destroyed = false; // by someone else
	// The server stopped reading what the window sends: it is frozen, and nothing more is sent.
	bool frozen = false;
	bigtime_t unwritableSince = 0;
	// A probe went out and the server has not been seen reading it yet.
	bool probed = false;
	// An alert's: its buttons as input windows named by their labels, and the answer once given.
	bool alert = false;
	std::vector<::Window> buttons;
	::Window pressed = 0;
	int32 answer = -1;
	// The button that the keyboard's focus is on: the default one, the last, at first.
	int32 focus = -1;
	// An alert's keys handed to a reader's key listeners, in order, until their verdict comes.
	struct Waiting {
		uint64 number;
		XKeyEvent key;
		bigtime_t since;
	};
	std::deque<Waiting> waiting;
	// What a screen reader sees of the window, and what it was told last.
	std::unique_ptr<AccessibleWindow> reader;
	AccessibleViews told;
	bool toldOnce = false;
	// Where the window lies on the screen, in the server's pixels, as a reader is told it: the
	// window manager's word once it moved the window, else where the window was put.
	BRect onScreen;
	bool answeredByReader = false;
};

be_standin::DisplayWindow::DisplayWindow(Private *p) : fPrivate(p) {}

namespace
{

// A server that has not read what a window sent for this long is taken as frozen.
const bigtime_t kFrozenAfter = 2000000;
// How long an alert that waits for a person stays idle before it checks that its server still
// reads; only alerts wake so, an idle window sleeps until something happens.
const bigtime_t kProbeEvery = 1000000;

} // namespace

bool be_standin::DisplayWindow::writable()
{
	Private *p = fPrivate;
	const int descriptor = ConnectionNumber(p->connection.get());
	struct pollfd waiter = {descriptor, POLLOUT, 0};
	bool reads = poll(&waiter, 1, 0) == 1 && (waiter.revents & POLLOUT) != 0;
	// A probe's few bytes would take minutes to fill the buffer; that they are still there, unread
	// by the next look, tells at once.
	if (reads && p->probed) {
		int unread = 0;
		p->probed = ioctl(descriptor, SIOCOUTQ, &unread) == 0 && unread > 0;
		reads = !p->probed;
	}
	if (reads) {
		p->unwritableSince = 0;
		return true;
	}
	const bigtime_t now = system_time();
	if (p->unwritableSince == 0)
		p->unwritableSince = now;
	else if (now - p->unwritableSince > kFrozenAfter)
		p->frozen = true;
	return false;
}

be_standin::DisplayWindow *be_standin::DisplayWindow::open(const WindowLook &look,
                                                           const AlertLayout *alert,
                                                           AccessibleWindow *reader)
{
	std::unique_ptr<AccessibleWindow> accessible(reader);
	Connection connection = connect_to_display();
	if (!connection) {
		tell(std::string("cannot reach the X display for the ") + (alert ? "alert" : "window") +
		     " \"" + printable_text(look.title.c_str()) + "\"");
		return NULL;
	}
	Display *display = connection.get();
	Private *p = new Private;
	const int screen = DefaultScreen(display);
	p->alert = alert != NULL;
	p->reader = std::move(accessible);
	p->onScreen = device_rect(look.frame);
	p->width = span(look.frame.left, look.frame.right);
	p->height = span(look.frame.top, look.frame.bottom);
	XSetWindowAttributes attributes = {};
	attributes.background_pixmap = None; // the whole window is drawn each time: no flicker
	// An alert takes keys, and every window hands them to a reader's key listeners.
	attributes.event_mask = ExposureMask | StructureNotifyMask | (p->alert ? KeyPressMask : 0) |
	                        (p->reader ? KeyPressMask | KeyReleaseMask : 0);
	p->window = XCreateWindow(display, RootWindow(display, screen), device_start(look.frame.left),
	                          device_start(look.frame.top), static_cast<unsigned>(p->width),
	                          static_cast<unsigned>(p->height), 0, CopyFromParent, InputOutput,
	                          CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
	p->font = open_view_font(display);
	p->connection = std::move(connection);
	DisplayWindow *window = new DisplayWindow(p);
	p->applied = look;
	name_window(display, p->window, look.title, look.dialog);
	name_owner(display, p->window);
	hint_size(display, p->window, look.frame, look.minWidth, look.maxWidth, look.minHeight,
	          look.maxHeight);
	// Every window but an alert can be closed: a closable one quits, any other stops the run.
	hint_functions(display, p->window,
	               (look.flags & B_NOT_RESIZABLE) == 0 &&
	                   (look.flags & (B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE)) !=
	                       (B_NOT_H_RESIZABLE | B_NOT_V_RESIZABLE),
	               (look.flags & B_NOT_ZOOMABLE) == 0, alert == NULL);
	if (alert != NULL) {
		for (size_t i = 0; i < alert->buttons.size(); i++) {
			const BRect &r = alert->buttons[i];
			XSetWindowAttributes input = {};
			input.event_mask = ButtonPressMask | ButtonReleaseMask;
			::Window button =
			    XCreateWindow(display, p->window, device_start(r.left), device_start(r.top),
			                  static_cast<unsigned>(span(r.left, r.right)),
			                  static_cast<unsigned>(span(r.top, r.bottom)), 0, 0, InputOnly,
			                  CopyFromParent, CWEventMask, &input);
			XStoreName(display, button, alert->labels[i].c_str());
			p->buttons.push_back(button);
		}
		p->focus = static_cast<int32>(p->buttons.size()) - 1;
		XWMHints *hints = XAllocWMHints();
		if (hints != NULL) {
			hints->flags = InputHint;
			hints->input = True;
			XSetWMHints(display, p->window, hints);
			XFree(hints);
		}
		XMapSubwindows(display, p->window);
		XMapRaised(display, p->window);
	} else {
		XMapWindow(display, p->window);
	}
	// Asked now, while the server answers, so that bringing it to the front needs no answer.
	XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
	XFlush(display);
	// Shown, it is the window in front for a reader too.
	if (p->reader)
		p->reader->activated();
	return window;
}

be_standin::DisplayWindow::~DisplayWindow()
{
	Private *p = fPrivate;
	Display *display = p->connection.get();
	// A broken connection sends nothing: these only free what the program holds. Nor is anything
	// flushed to a server that does not read: the connection's end frees it all the same.
	p->surface.reset();
	if (p->buffer != 0)
		XFreePixmap(display, p->buffer);
	if (!p->destroyed && !connection_broken(display))
		XDestroyWindow(display, p->window);
	if (!p->frozen && writable())
		XFlush(display);
	close_view_font(display, p->font);
	delete p;
}

namespace be_standin
{
namespace
{

typedef DisplayWindow::Private WindowState;

// One handler per kind of event the window heeds, as the table below holds them.
typedef void (*EventHandler)(WindowState &p, Display *display, const XEvent &event,
                             WindowEvents &events);

void exposed(WindowState &, Display *, const XEvent &, WindowEvents &events)
{
	events.exposed = true;
}

void mapped(WindowState &p, Display *display, const XEvent &event, WindowEvents &)
{
	// An alert takes the focus, even from a window brought to the front just before.
	if (p.alert && event.xmap.window == p.window)
		XSetInputFocus(display, p.window, RevertToParent, CurrentTime);
}

void configured(WindowState &p, Display *, const XEvent &event, WindowEvents &events)
{
	// Only the window manager's own notice holds the place on the screen: the server's is
	// relative to the frame a window manager put the window in.
	if (event.xconfigure.window == p.window && event.xconfigure.send_event && p.reader) {
		const XConfigureEvent &c = event.xconfigure;
		const BRect placed(static_cast<float>(c.x), static_cast<float>(c.y),
		                   static_cast<float>(c.x + c.width - 1),
		                   static_cast<float>(c.y + c.height - 1));
		if (placed != p.onScreen) {
			p.onScreen = placed;
			p.reader->moved(placed);
		}
	}
	if (event.xconfigure.window == p.window &&
	    (event.xconfigure.width != p.width || event.xconfigure.height != p.height)) {
		p.width = event.xconfigure.width;
		p.height = event.xconfigure.height;
		events.resized = true;
		events.exposed = true;
	}
}

void messaged(WindowState &p, Display *display, const XEvent &event, WindowEvents &events)
{
	// A window that the kit may not close is closed from the desktop to end the run: the close
	// button, Alt+F4 and the like ask for the stop that Ctrl-C asks for. An alert offers no
	// close, and one asked for anyway changes nothing.
	if (!is_close_request(display, event))
		return;
	if ((p.applied.flags & B_NOT_CLOSABLE) == 0)
		events.closeAsked = true;
	else if (!p.alert && stop_signal() == 0) {
		tell("the window \"" + printable_text(p.applied.title.c_str()) +
		     "\" was closed: the run stops");
		request_stop(SIGINT);
	}
}

void destroyed(WindowState &p, Display *, const XEvent &event, WindowEvents &)
{
	if (event.xdestroywindow.window == p.window)
		p.destroyed = true;
}

void pressed(WindowState &p, Display *, const XEvent &event, WindowEvents &)
{
	p.pressed = event.xbutton.window;
}

void released(WindowState &p, Display *, const XEvent &event, WindowEvents &)
{
	// A click is a press and a release on the same button.
	for (size_t i = 0; i < p.buttons.size(); i++)
		if (p.buttons[i] == event.xbutton.window && p.buttons[i] == p.pressed)
			p.answer = static_cast<int32>(i);
	p.pressed = 0;
}

// A reader's key listeners that have not said within this long whether they take a key leave it
// to the alert: a reader that stops answering never takes the keyboard from the person.
const bigtime_t kVerdictWithin = 500000;

// An alert's key: an answer, or the focus moved (true: drawn again).
bool press_key(WindowState &p, const XKeyEvent &key)
{
	if (!p.alert)
		return false;
	const int32 count = static_cast<int32>(p.buttons.size());
	// With no button any key answers.
	if (count == 0) {
		p.answer = 0;
		return false;
	}
	// Return takes the default button, the last; Space the one the focus is on. Tab and Shift+Tab
	// move the focus round the buttons, Left and Right along them.
	XKeyEvent looked = key;
	const KeySym symbol = XLookupKeysym(&looked, 0);
	const bool shifted = (key.state & ShiftMask) != 0;
	int32 focus = p.focus;
	switch (symbol) {
	case XK_Return:
	case XK_KP_Enter:
		p.answer = count - 1;
		return false;
	case XK_space:
	case XK_KP_Space:
		p.answer = p.focus;
		return false;
	case XK_Tab:
	case XK_ISO_Left_Tab:
		focus = (focus + (shifted || symbol == XK_ISO_Left_Tab ? count - 1 : 1)) % count;
		break;
	case XK_Left:
	case XK_KP_Left:
		focus = std::max(0, focus - 1);
		break;
	case XK_Right:
	case XK_KP_Right:
		focus = std::min(count - 1, focus + 1);
		break;
	default:
		return false;
	}
	if (focus == p.focus)
		return false;
	p.focus = focus;
	if (p.reader)
		p.reader->focused(focus);
	return true;
}

// Hands a key to a reader's key listeners; an alert's waits for their verdict.
void hand_over(WindowState &p, XKeyEvent key)
{
	AccessibleKey told;
	told.press = key.type == KeyPress;
	told.state = key.state;
	told.code = static_cast<uint16>(key.keycode);
	told.time = static_cast<uint32>(key.time);
	char text[16] = {};
	KeySym symbol = NoSymbol;
	const int length = XLookupString(&key, text, sizeof text - 1, &symbol, NULL);
	told.symbol = static_cast<uint32>(symbol);
	// What it types when that shows, else the symbol's name, as a toolkit tells it.
	const unsigned char first = static_cast<unsigned char>(text[0]);
	if (length > 0 && (first > ' ' || first >= 0x80) && first != 0x7f) {
		told.text.assign(text, static_cast<size_t>(length));
	} else if (const char *name = XKeysymToString(symbol)) {
		told.text = name;
	}
	const uint64 number = p.reader->key(told);
	// Only an alert does anything with a key.
	if (p.alert)
		p.waiting.push_back(WindowState::Waiting{number, key, system_time()});
}

void keyed(WindowState &p, Display *, const XEvent &event, WindowEvents &events)
{
	if (p.reader)
		hand_over(p, event.xkey);
	else if (event.type == KeyPress && press_key(p, event.xkey))
		events.exposed = true;
}

// The alert's keys whose verdict came, or is late, in order (true: drawn again).
bool settle_keys(WindowState &p)
{
	bool drawn = false;
	if (!p.reader)
		return false;
	uint64 number = 0;
	bool taken = false;
	while (p.reader->keyTaken(number, taken)) {
		// A verdict for a key already left to the alert comes too late, and is dropped.
		if (p.waiting.empty() || p.waiting.front().number != number)
			continue;
		const XKeyEvent key = p.waiting.front().key;
		p.waiting.pop_front();
		if (!taken && key.type == KeyPress && press_key(p, key))
			drawn = true;
	}
	const bigtime_t now = system_time();
	while (!p.waiting.empty() && now - p.waiting.front().since > kVerdictWithin) {
		const XKeyEvent key = p.waiting.front().key;
		p.waiting.pop_front();
		if (key.type == KeyPress && press_key(p, key))
			drawn = true;
	}
	return drawn;
}

// The handler of each kind of event, by its type; the others are let go.
const std::array<EventHandler, LASTEvent> kHandlers = [] {
	std::array<EventHandler, LASTEvent> handlers{};
	handlers[Expose] = exposed;
	handlers[MapNotify] = mapped;
	handlers[ConfigureNotify] = configured;
	handlers[ClientMessage] = messaged;
	handlers[DestroyNotify] = destroyed;
	handlers[ButtonPress] = pressed;
	handlers[ButtonRelease] = released;
	handlers[KeyPress] = keyed;
	handlers[KeyRelease] = keyed;
	return handlers;
}();

} // namespace
} // namespace be_standin

be_standin::WindowEvents be_standin::DisplayWindow::takeEvents()
{
	Private *p = fPrivate;
	Display *display = p->connection.get();
	WindowEvents events;
	if (gone())
		return events;
	// Reading only: a flush could wait on a server that does not read.
	while (XEventsQueued(display, QueuedAfterReading) > 0) {
		XEvent event;
		XNextEvent(display, &event);
		// Any client may send a window a key or a click with XSendEvent; only the server's own,
		// which come from a person's keyboard and pointer (or from XTest), answer an alert.
		// The window manager's messages are sent so by nature, and stay heeded.
		if (is_synthetic_input(event))
			continue;
		if (event.type >= 0 && event.type < LASTEvent && kHandlers[event.type] != NULL)
			kHandlers[event.type](*p, display, event, events);
	}
	if (settle_keys(*p))
		events.exposed = true;
	events.width = kit_length(static_cast<float>(p->width)) - 1;
	events.height = kit_length(static_cast<float>(p->height)) - 1;
	return events;
}

void be_standin::DisplayWindow::apply(const WindowLook &look)
{
	Private *p = fPrivate;
	Display *display = p->connection.get();
	WindowLook &was = p->applied;
	if (gone() || !writable())
		return;
	if (look.minWidth != was.minWidth || look.maxWidth != was.maxWidth ||
	    look.minHeight != was.minHeight || look.maxHeight != was.maxHeight)
		hint_size(display, p->window, look.frame, look.minWidth, look.maxWidth, look.minHeight,
		          look.maxHeight);
	const int width = span(look.frame.left, look.frame.right);
	const int height = span(look.frame.top, look.frame.bottom);
	if (look.frame.left != was.frame.left || look.frame.top != was.frame.top)
		XMoveWindow(display, p->window, device_start(look.frame.left),
		            device_start(look.frame.top));
	if ((width != p->width || height != p->height) && look.frame != was.frame) {
		XResizeWindow(display, p->window, static_cast<unsigned>(width),
		              static_cast<unsigned>(height));
		p->width = width;
		p->height = height;
	}
	if (look.activations != was.activations)
		bring_to_front(display, p->window);
	if (p->reader && look.frame != was.frame) {
		const BRect placed = device_rect(look.frame);
		if (placed != p->onScreen) {
			p->onScreen = placed;
			p->reader->moved(placed);
		}
	}
	if (p->reader && look.activations != was.activations)
		p->reader->activated();
	was = look;
	XFlush(display);
}

bool be_standin::DisplayWindow::paint(const std::function<void(Surface &)> &drawing)
{
	Private *p = fPrivate;
	Display *display = p->connection.get();
	if (gone())
		return true;
	if (!writable())
		return false;
	if (p->buffer == 0 || p->bufferWidth != p->width || p->bufferHeight != p->height) {
		if (p->buffer != 0)
			XFreePixmap(display, p->buffer);
		p->buffer = XCreatePixmap(
		    display, p->window, static_cast<unsigned>(p->width), static_cast<unsigned>(p->height),
		    static_cast<unsigned>(DefaultDepth(display, DefaultScreen(display))));
		p->bufferWidth = p->width;
		p->bufferHeight = p->height;
		if (p->surface)
			p->surface->retarget(p->buffer);
		else
			p->surface.reset(new XSurface(display, p->buffer, p->font));
	}
	drawing(*p->surface);
	p->surface->show(p->window, p->width, p->height);
	return true;
}

bool be_standin::DisplayWindow::answered(int32 &index) const
{
	Private *p = fPrivate;
	if (p->answer < 0 && p->reader && p->reader->clicked(p->answer))
		p->answeredByReader = true;
	index = p->answer;
	return p->answer >= 0;
}

std::string be_standin::DisplayWindow::answerSource() const
{
	return fPrivate->answeredByReader ? "a screen reader" : "a person at the X display";
}

int be_standin::DisplayWindow::readerDescriptor() const
{
	return fPrivate->reader ? fPrivate->reader->descriptor() : -1;
}

void be_standin::DisplayWindow::describe(const std::function<void(AccessibleViews &)> &views)
{
	Private *p = fPrivate;
	if (!p->reader)
		return;
	AccessibleViews now;
	views(now);
	// Only a change goes to the reader's thread.
	if (p->toldOnce && now == p->told)
		return;
	p->told = now;
	p->toldOnce = true;
	// A reader is told where each view lies on screen, in the server's pixels.
	for (AccessibleView &view : now)
		view.frame = device_rect(view.frame);
	p->reader->views(now);
}

void be_standin::DisplayWindow::probe()
{
	Private *p = fPrivate;
	if (gone() || !writable())
		return;
	XNoOp(p->connection.get());
	XFlush(p->connection.get());
	p->probed = true;
}

int64 be_standin::DisplayWindow::probeInterval() const
{
	return fPrivate->alert ? kProbeEvery : 0;
}

void be_standin::DisplayWindow::unanswered(AlertAnswer &answer, bool stopped) const
{
	Private *p = fPrivate;
	answer.note = stopped     ? "a stop was asked for"
	              : p->frozen ? "the X display stopped answering before an answer"
	              : connection_broken(p->connection.get())
	                  ? "the X display went away before an answer"
	                  : "the alert's window was destroyed before an answer";
}

bool be_standin::DisplayWindow::gone() const
{
	Private *p = fPrivate;
	return p->destroyed || p->frozen || connection_broken(p->connection.get()) ||
	       resource_refused(p->connection.get(), p->window);
}

const char *be_standin::DisplayWindow::place() const
{
	return "the X display";
}

int be_standin::DisplayWindow::descriptor() const
{
	return ConnectionNumber(fPrivate->connection.get());
}

bool be_standin::DisplayWindow::pending() const
{
	Private *p = fPrivate;
	if (gone())
		return false;
	// A key whose verdict is late is left to the alert at the next look.
	if (!p->waiting.empty() && system_time() - p->waiting.front().since > kVerdictWithin)
		return true;
	return XEventsQueued(p->connection.get(), QueuedAlready) > 0;
}

int32 be_standin::DisplayWindow::focusedButton() const
{
	return fPrivate->focus;
}

::Window be_standin::DisplayWindow::handle() const
{
	return fPrivate->window;
}
