// Choosing the display, and the one connection that answers questions about it: the screen's
// size, the keys held, the font's metrics.
#include "Display.h"

#include "PlainFont.h"
#include "XSupport.h"

#include <InterfaceDefs.h>
#include <PlatformTesting.h>

#include <mutex>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

namespace
{

struct DisplayState {
	std::mutex lock;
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

// Opens the question connection; the caller holds the lock.
bool connect(DisplayState &s)
{
	if (s.questions)
		return true;
	s.questions = be_standin::connect_to_display();
	if (!s.questions)
		return false;
	s.font = be_standin::open_view_font(s.questions.get());
	return true;
}

void disconnect(DisplayState &s)
{
	be_standin::close_view_font(s.questions.get(), s.font);
	s.font = NULL;
	s.questions.reset();
}

// The caller holds the lock.
be_standin::DisplayKind choose(DisplayState &s)
{
	std::string requested = s.requested;
	if (requested.empty()) {
		const char *given = getenv("BE_DISPLAY");
		requested = given != NULL ? given : "";
	}
	if (requested == "none")
		return be_standin::kDisplayNone;
	if (requested == "terminal")
		return be_standin::kDisplayTerminal;
	const char *name = getenv("DISPLAY");
	if (requested == "x11") {
		if (connect(s))
			return be_standin::kDisplayX11;
		fprintf(stderr, "windows on X11 were asked for, but no X server answers at DISPLAY=%s\n",
		        name != NULL && name[0] != '\0' ? name : "(not set)");
		exit(1);
	}
	if (!requested.empty())
		fprintf(stderr, "BE_DISPLAY=%s is none of x11, terminal, none; choosing by itself\n",
		        requested.c_str());
	if (name != NULL && name[0] != '\0' && connect(s))
		return be_standin::kDisplayX11;
	return be_standin::kDisplayTerminal;
}

// The kind, with the lock held: the question connection is there when it is X11.
be_standin::DisplayKind kind_locked(DisplayState &s)
{
	if (!s.chosen) {
		s.kind = choose(s);
		s.chosen = true;
	}
	return s.kind;
}

} // namespace

be_standin::DisplayKind be_standin::display_kind()
{
	DisplayState &s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	return kind_locked(s);
}

void be_standin::reset_display()
{
	DisplayState &s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	s.chosen = false;
	s.requested.clear();
	disconnect(s);
}

bool be_standin::draws_on_terminal()
{
	return display_kind() == kDisplayTerminal && isatty(STDERR_FILENO) == 1;
}

bool be_standin::display_screen_size(int32 &width, int32 &height)
{
	DisplayState &s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	if (kind_locked(s) != kDisplayX11)
		return false;
	Display *display = s.questions.get();
	width = DisplayWidth(display, DefaultScreen(display));
	height = DisplayHeight(display, DefaultScreen(display));
	return true;
}

uint32 be_standin::display_modifiers()
{
	DisplayState &s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	if (kind_locked(s) != kDisplayX11)
		return 0;
	Display *display = s.questions.get();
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
	std::lock_guard<std::mutex> guard(s.lock);
	if (kind_locked(s) != kDisplayX11 || s.font == NULL)
		return plain_string_width(text, length);
	return length > 0 ? text_width_in(s.questions.get(), s.font, text, static_cast<size_t>(length))
	                  : 0;
}

float be_standin::font_line_height()
{
	DisplayState &s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	return kind_locked(s) == kDisplayX11 ? line_height_of(s.font) : kPlainLineHeight;
}

float be_standin::font_ascent()
{
	DisplayState &s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	if (kind_locked(s) != kDisplayX11 || s.font == NULL)
		return kPlainAscent;
	return s.font->ascent;
}

void be_testing::setDisplay(const char *kind)
{
	DisplayState &s = state();
	std::lock_guard<std::mutex> guard(s.lock);
	s.requested = kind != NULL ? kind : "";
	s.chosen = false;
	disconnect(s);
}
