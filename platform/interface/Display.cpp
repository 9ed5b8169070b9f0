// Choosing the display, and the one connection that answers questions about it: the screen's
// size, the keys held, the font's metrics.
#include "Display.h"

#include "PlainFont.h"
#include "Terminal.h"
#include "XSupport.h"

#include <InterfaceDefs.h>
#include <PlatformTesting.h>

#include <condition_variable>
#include <mutex>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

namespace
{

struct DisplayState {
	std::mutex lock;
	// One thread chooses, without the lock: the others wait for its choice.
	std::condition_variable chosenNow;
	bool choosing = false;
	bool chosen = false;
	be_standin::DisplayKind kind = be_standin::kDisplayTerminal;
	std::string requested; // from a test; empty: BE_DISPLAY decides
	// The connection for questions and its font; every use holds the lock.
	be_standin::Connection questions;
	XftFont *font = NULL;
};

DisplayState &state()
{
	static DisplayState *instance = new DisplayState;
	return *instance;
}

void disconnect(DisplayState &s)
{
	be_standin::close_view_font(s.questions.get(), s.font);
	s.font = NULL;
	s.questions.reset();
}

struct Choice {
	be_standin::DisplayKind kind = be_standin::kDisplayTerminal;
	be_standin::Connection questions;
	XftFont *font = NULL;
};

bool connect(Choice &c)
{
	c.questions = be_standin::connect_to_display();
	if (!c.questions)
		return false;
	c.font = be_standin::open_view_font(c.questions.get());
	c.kind = be_standin::kDisplayX11;
	return true;
}

// Runs without the lock: connecting may take the server's time.
Choice choose(std::string requested)
{
	Choice c;
	if (requested.empty()) {
		const char *given = getenv("BE_DISPLAY");
		requested = given != NULL ? given : "";
	}
	if (requested == "none") {
		c.kind = be_standin::kDisplayNone;
		return c;
	}
	if (requested == "terminal")
		return c;
	const char *name = getenv("DISPLAY");
	if (requested == "x11") {
		if (connect(c))
			return c;
		be_standin::tell(
		    std::string("windows on X11 were asked for, but no X server answers at DISPLAY=") +
		    (name != NULL && name[0] != '\0' ? name : "(not set)"));
		exit(1);
	}
	if (!requested.empty())
		be_standin::tell("BE_DISPLAY=" + requested +
		                 " is none of x11, terminal, none; choosing by itself");
	if (name != NULL && name[0] != '\0')
		connect(c);
	return c;
}

// The kind; the guard holds the lock, and the question connection is there when it is X11.
be_standin::DisplayKind kind_locked(DisplayState &s, std::unique_lock<std::mutex> &guard)
{
	s.chosenNow.wait(guard, [&] { return !s.choosing; });
	if (!s.chosen) {
		s.choosing = true;
		const std::string requested = s.requested;
		guard.unlock();
		Choice c = choose(requested);
		guard.lock();
		s.choosing = false;
		s.chosen = true;
		s.kind = c.kind;
		s.questions = std::move(c.questions);
		s.font = c.font;
		s.chosenNow.notify_all();
	}
	return s.kind;
}

// The question connection, when the display is X11 and it has not broken.
Display *questions_locked(DisplayState &s, std::unique_lock<std::mutex> &guard)
{
	if (kind_locked(s, guard) != be_standin::kDisplayX11)
		return NULL;
	Display *display = s.questions.get();
	return be_standin::connection_broken(display) ? NULL : display;
}

} // namespace

be_standin::DisplayKind be_standin::display_kind()
{
	DisplayState &s = state();
	std::unique_lock<std::mutex> guard(s.lock);
	return kind_locked(s, guard);
}

void be_standin::reset_display()
{
	be_testing::setDisplay(NULL);
}

bool be_standin::draws_on_terminal()
{
	return display_kind() == kDisplayTerminal && isatty(STDERR_FILENO) == 1;
}

bool be_standin::display_screen_size(int32 &width, int32 &height)
{
	DisplayState &s = state();
	std::unique_lock<std::mutex> guard(s.lock);
	Display *display = questions_locked(s, guard);
	if (display == NULL)
		return false;
	width = DisplayWidth(display, DefaultScreen(display));
	height = DisplayHeight(display, DefaultScreen(display));
	return true;
}

uint32 be_standin::display_modifiers()
{
	DisplayState &s = state();
	std::unique_lock<std::mutex> guard(s.lock);
	Display *display = questions_locked(s, guard);
	if (display == NULL)
		return 0;
	::Window root, child;
	int rootX, rootY, x, y;
	unsigned int mask = 0;
	if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y,
	                   &mask))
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

float be_standin::font_string_width(const char *text, int32 length)
{
	DisplayState &s = state();
	std::unique_lock<std::mutex> guard(s.lock);
	Display *display = questions_locked(s, guard);
	if (display == NULL || s.font == NULL)
		return plain_string_width(text, length);
	return length > 0 ? text_width_in(display, s.font, text, static_cast<size_t>(length)) : 0;
}

float be_standin::font_line_height()
{
	DisplayState &s = state();
	std::unique_lock<std::mutex> guard(s.lock);
	return questions_locked(s, guard) != NULL ? line_height_of(s.font) : kPlainLineHeight;
}

float be_standin::font_ascent()
{
	DisplayState &s = state();
	std::unique_lock<std::mutex> guard(s.lock);
	if (questions_locked(s, guard) == NULL || s.font == NULL)
		return kPlainAscent;
	return s.font->ascent;
}

void be_testing::setDisplay(const char *kind)
{
	DisplayState &s = state();
	std::unique_lock<std::mutex> guard(s.lock);
	s.chosenNow.wait(guard, [&] { return !s.choosing; });
	s.requested = kind != NULL ? kind : "";
	s.chosen = false;
	disconnect(s);
}
