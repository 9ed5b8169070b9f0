// The X11 module's backend: the connection that answers questions about the display (screen,
// keys, font) under one lock, and windows and alerts each on a connection of their own.
#include "AlertLayout.h"
#include "DisplayWindow.h"
#include "PlainFont.h"
#include "ScreenReader.h"
#include "WindowManager.h"
#include "XConnection.h"
#include "XSurface.h"

#include <Alert.h>
#include <InterfaceDefs.h>
#include <StopRequest.h>

#include <algorithm>
#include <errno.h>
#include <memory>
#include <poll.h>

#include <mutex>

namespace
{

// How long, in milliseconds, an alert that waits for a person stays idle before it checks that
// its server still reads; only alerts wake so, an idle window sleeps until something happens.
const int kProbeEvery = 1000;

class X11Backend : public be_standin::DisplayBackend
{
public:
	X11Backend(be_standin::Connection questions)
	    : fQuestions(std::move(questions)), fFont(be_standin::open_view_font(fQuestions.get()))
	{
		// Asked now, while the server answers, so that bringing a window to the front needs no
		// answer.
		XInternAtom(fQuestions.get(), "_NET_ACTIVE_WINDOW", False);
		fReader = be_standin::screen_reader(fQuestions.get());
	}
	~X11Backend() override { be_standin::close_view_font(fQuestions.get(), fFont); }

	bool showsWindows() override { return true; }

	// Each change is on screen within a frame.
	int64 frameInterval() override { return 16000; }

	be_standin::WindowPort *openWindow(const be_standin::WindowLook &look) override
	{
		return be_standin::DisplayWindow::open(
		    look, NULL, fReader != NULL ? fReader->openWindow(look.title, look.frame) : NULL);
	}

	// Through the question connection, at once: the request is on its way to the window manager
	// before anything the caller does next (such as an alert, which must get the focus after it).
	bool activate(be_standin::WindowPort &port) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		Display *display = questions();
		be_standin::DisplayWindow &window = static_cast<be_standin::DisplayWindow &>(port);
		if (display == NULL || window.gone())
			return false;
		// Never waiting on a server that stopped reading: then the window's thread does it.
		struct pollfd waiter = {ConnectionNumber(display), POLLOUT, 0};
		if (poll(&waiter, 1, 0) != 1 || (waiter.revents & POLLOUT) == 0)
			return false;
		be_standin::bring_to_front(display, window.handle());
		XFlush(display);
		return true;
	}

	void ask(const be_standin::AlertLook &alert, be_standin::AlertAnswer &answer) override
	{
		std::string why;
		bool byReader = false;
		answer.inPerson = askInPerson(alert, answer.index, byReader, why);
		if (answer.inPerson)
			answer.source = byReader ? "a screen reader" : "the X display";
		if (!answer.inPerson) {
			// A display that fails the alert answers as no display does.
			answer.index = 0;
			answer.note = why;
		}
	}

	bool screenSize(int32 &width, int32 &height) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		Display *display = questions();
		if (display == NULL)
			return false;
		width = DisplayWidth(display, DefaultScreen(display));
		height = DisplayHeight(display, DefaultScreen(display));
		return true;
	}

	uint32 modifiers() override
	{
		std::lock_guard<std::mutex> guard(fLock);
		Display *display = questions();
		::Window root, child;
		int rootX, rootY, x, y;
		unsigned int mask = 0;
		if (display == NULL || !XQueryPointer(display, DefaultRootWindow(display), &root, &child,
		                                      &rootX, &rootY, &x, &y, &mask))
			return 0;
		uint32 keys = 0;
		if (mask & ShiftMask)
			keys |= B_SHIFT_KEY;
		if (mask & ControlMask)
			keys |= B_CONTROL_KEY;
		if (mask & LockMask)
			keys |= B_CAPS_LOCK;
		// Alt is the command key, as the platform maps a PC keyboard.
		if (mask & Mod1Mask)
			keys |= B_COMMAND_KEY;
		if (mask & Mod2Mask)
			keys |= B_NUM_LOCK;
		return keys;
	}

	float textWidth(const char *text, int32 length) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		Display *display = questions();
		if (display == NULL || fFont == NULL)
			return be_standin::plain_string_width(text, length);
		return length > 0
		           ? be_standin::text_width_in(display, fFont, text, static_cast<size_t>(length))
		           : 0;
	}

	float lineHeight() override
	{
		std::lock_guard<std::mutex> guard(fLock);
		return questions() != NULL ? be_standin::line_height_of(fFont)
		                           : be_standin::kPlainLineHeight;
	}

	float ascent() override
	{
		std::lock_guard<std::mutex> guard(fLock);
		return questions() != NULL && fFont != NULL ? fFont->ascent : be_standin::kPlainAscent;
	}

private:
	// An alert is a window of the display like any other, with buttons that take clicks; this
	// thread sleeps on its connection until a person answers, the window is gone (its server
	// stopped answering too) or a stop is asked for.
	bool askInPerson(const be_standin::AlertLook &alert, int32 &answer, bool &byReader,
	                 std::string &why)
	{
		be_standin::MeasuringSurface measure(*this);
		const be_standin::AlertLayout layout = be_standin::lay_out_alert(measure, alert);
		int32 screenWidth = 0;
		int32 screenHeight = 0;
		screenSize(screenWidth, screenHeight);
		const float width = static_cast<float>(static_cast<int>(layout.width));
		const float height = static_cast<float>(static_cast<int>(layout.height));
		// Centred across, in the upper third, as the platform puts its alerts.
		const float x =
		    static_cast<float>(std::max(0, (screenWidth - static_cast<int>(width)) / 2));
		const float y =
		    static_cast<float>(std::max(0, (screenHeight - static_cast<int>(height)) / 3));
		be_standin::WindowLook look;
		look.title = alert.title;
		look.frame = BRect(x, y, x + width - 1, y + height - 1);
		look.minWidth = look.maxWidth = width - 1;
		look.minHeight = look.maxHeight = height - 1;
		look.flags = B_NOT_CLOSABLE | B_NOT_RESIZABLE | B_NOT_ZOOMABLE;
		look.dialog = true;
		look.activations = 0;
		std::unique_ptr<be_standin::DisplayWindow> window(be_standin::DisplayWindow::open(
		    look, &layout,
		    fReader != NULL ? fReader->openAlert(alert, look.frame, layout.buttons) : NULL));
		if (!window) {
			why = "the X display cannot be reached";
			return false;
		}
		// Drawn once; each exposure shows it again.
		window->paint(
		    [&](be_standin::Surface &surface) { be_standin::draw_alert(surface, alert, layout); });
		for (;;) {
			bool resized = false;
			float w = 0;
			float h = 0;
			bool closeAsked = false;
			if (window->takeEvents(resized, w, h, closeAsked))
				window->show();
			if (window->answered(answer, byReader))
				return true;
			if (window->gone()) {
				why = window->frozen() ? "the X display stopped answering before an answer"
				      : be_standin::connection_broken(window->connection())
				          ? "the X display went away before an answer"
				          : "the alert's window was destroyed before an answer";
				return false;
			}
			if (window->pending())
				continue;
			// A descriptor of -1 is left out of the wait.
			struct pollfd waits[3] = {{window->descriptor(), POLLIN, 0},
			                          {be_standin::stop_descriptor(), POLLIN, 0},
			                          {window->readerDescriptor(), POLLIN, 0}};
			const int woken = poll(waits, 3, kProbeEvery);
			if (woken < 0 && errno != EINTR) {
				why = "the X display cannot be waited on";
				return false;
			}
			// A server that stopped says nothing, and the alert, idle, sends nothing to learn it.
			if (woken == 0)
				window->probe();
			if (waits[1].revents & POLLIN) {
				why = "a stop was asked for";
				return false;
			}
		}
	}

	// The connection while it has not broken; the caller holds the lock.
	Display *questions()
	{
		return be_standin::connection_broken(fQuestions.get()) ? NULL : fQuestions.get();
	}

	std::mutex fLock;
	be_standin::Connection fQuestions;
	XftFont *fFont;
	// NULL where no screen reader can listen.
	be_standin::AccessibleApplication *fReader = NULL;
};

} // namespace

// The module's one entry, as the table of displays names it: the backend when a server at DISPLAY
// answers, else NULL.
extern "C" be_standin::DisplayBackend *be_x11_open()
{
	be_standin::Connection questions = be_standin::connect_to_display();
	if (!questions)
		return NULL;
	return new X11Backend(std::move(questions));
}
