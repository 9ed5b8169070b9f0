// The X11 module's backend: the connection that answers questions about the display (screen,
// keys, font) under one lock, and windows and alerts each on a connection of their own.
#include "DisplayAlert.h"
#include "DisplayWindow.h"
#include "PlainFont.h"
#include "XSupport.h"

#include <InterfaceDefs.h>

#include <mutex>

namespace
{

class X11Backend : public be_standin::DisplayBackend
{
public:
	X11Backend(be_standin::Connection questions)
	    : fQuestions(std::move(questions)), fFont(be_standin::open_view_font(fQuestions.get()))
	{
	}
	~X11Backend() override { be_standin::close_view_font(fQuestions.get(), fFont); }

	bool showsWindows() override { return true; }

	// Each change is on screen within a frame.
	int64 frameInterval() override { return 16000; }

	be_standin::WindowPort *openWindow(const be_standin::WindowLook &look) override
	{
		return be_standin::DisplayWindow::open(look);
	}

	void ask(const be_standin::AlertLook &alert, be_standin::AlertAnswer &answer) override
	{
		std::string why;
		answer.inPerson = be_standin::ask_on_display(alert, answer.index, why);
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
	// The connection while it has not broken; the caller holds the lock.
	Display *questions()
	{
		return be_standin::connection_broken(fQuestions.get()) ? NULL : fQuestions.get();
	}

	std::mutex fLock;
	be_standin::Connection fQuestions;
	XftFont *fFont;
};

} // namespace

extern "C" be_standin::DisplayBackend *be_x11_open()
{
	be_standin::Connection questions = be_standin::connect_to_display();
	if (!questions)
		return NULL;
	return new X11Backend(std::move(questions));
}
