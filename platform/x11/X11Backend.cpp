// The X11 module's backend: the connection that answers questions about the display (screen,
// keys, font) under one lock, and windows and alerts each on a connection of their own.
#include "AlertLayout.h"
#include "DisplayWindow.h"
#include "PlainFont.h"
#include "Scale.h"
#include "ScreenReader.h"
#include "WindowManager.h"
#include "XConnection.h"
#include "XSurface.h"

#include <Alert.h>
#include <InterfaceDefs.h>

#include <algorithm>
#include <memory>
#include <poll.h>

#include <mutex>

namespace
{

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
		    look, NULL,
		    fReader != NULL ? fReader->openWindow(look.title, be_standin::device_rect(look.frame))
		                    : NULL);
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

	be_standin::WindowPort *openAlert(const be_standin::WindowLook &look,
	                                  const be_standin::AlertLook &alert,
	                                  const be_standin::AlertLayout &layout,
	                                  be_standin::AlertAnswer &answer) override
	{
		// A reader is told the frames on screen, in the server's pixels.
		std::vector<BRect> buttons;
		for (const BRect &button : layout.buttons)
			buttons.push_back(be_standin::device_rect(button));
		be_standin::WindowPort *port = be_standin::DisplayWindow::open(
		    look, &layout,
		    fReader != NULL
		        ? fReader->openAlert(alert, be_standin::device_rect(look.frame), buttons)
		        : NULL);
		if (port == NULL)
			answer.note = "the X display cannot be reached";
		return port;
	}

	bool screenSize(int32 &width, int32 &height) override
	{
		std::lock_guard<std::mutex> guard(fLock);
		Display *display = questions();
		if (display == NULL)
			return false;
		width = static_cast<int32>(be_standin::kit_length(
		    static_cast<float>(DisplayWidth(display, DefaultScreen(display)))));
		height = static_cast<int32>(be_standin::kit_length(
		    static_cast<float>(DisplayHeight(display, DefaultScreen(display)))));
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
		return questions() != NULL && fFont != NULL
		           ? be_standin::kit_length(static_cast<float>(fFont->ascent))
		           : be_standin::kPlainAscent;
	}

private:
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
	// Before the font opens: its size follows the scale.
	be_standin::set_display_scale(be_standin::read_display_scale(questions.get()));
	return new X11Backend(std::move(questions));
}
