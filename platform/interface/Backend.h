// The one seam between the interface kit and a display that draws its windows and asks its
// alerts; a display of a module of its own is loaded only when windows go there.
#ifndef _BACKEND_H
#define _BACKEND_H

#include "Accessible.h"
#include "Surface.h"

#include <functional>
#include <string>
#include <vector>

namespace be_standin
{

struct AlertLayout;

// What the window manager is told of a window.
struct WindowLook {
	std::string title;
	BRect frame;
	float minWidth;
	float maxWidth;
	float minHeight;
	float maxHeight;
	uint32 flags;
	bool dialog;
	// Counts the times it was brought to the front.
	uint32 activations;
};

// How an alert was answered: the button's index, and who or what chose it.
struct AlertAnswer {
	int32 index = 0;
	bool inPerson = false;
	std::string source = "nobody to ask, the first button";
	// Why nobody answered where a person could have.
	std::string note;
};

// What an alert shows.
struct AlertLook {
	std::string title;
	std::string text;
	std::vector<std::string> buttons;
	int32 width; // a button_width
	int32 type;  // an alert_type
};

// What the events that waited for a window amount to.
struct WindowEvents {
	// The window must be drawn again.
	bool exposed = false;
	// The person gave the window a size, which comes as a frame's width and height.
	bool resized = false;
	float width = 0;
	float height = 0;
	// A click on its close box.
	bool closeAsked = false;
};

// A shown window on the display, made and used only on its BWindow's own thread.
class WindowPort
{
public:
	virtual ~WindowPort() {}

	// Takes the events that are waiting.
	virtual WindowEvents takeEvents() = 0;
	// Tells the display and the window manager what changed since the last time.
	virtual void apply(const WindowLook &look) = 0;
	// Draws the whole window through drawing and shows it at once; false when the display cannot
	// take it now (a server that does not read), so that it is tried again later.
	virtual bool paint(const std::function<void(Surface &)> &drawing) = 0;
	// The connection broke or someone else destroyed the window: it is shown no more.
	virtual bool gone() const = 0;
	// Where the window was shown, for the word that tells it is gone ("the X display").
	virtual const char *place() const { return "the display"; }
	// A descriptor that is readable when the display has something to say (-1: none); and
	// whether events were already read from it.
	virtual int descriptor() const = 0;
	virtual bool pending() const = 0;

	// An alert's window, which the kit waits on until it is answered, gone, or a stop is asked
	// for. The button that a person chose, once chosen.
	virtual bool answered(int32 &index) const
	{
		(void)index;
		return false;
	}
	// The button that the keyboard's focus is on, which Space presses; -1 where the display
	// keeps no focus of its own.
	virtual int32 focusedButton() const { return -1; }
	// A display that stops reading says nothing: every this many microseconds (0: never) an
	// alert that waits sends the display something that tells (probe), and gone() says so later.
	virtual int64 probeInterval() const { return 0; }
	virtual void probe() {}
	// Tells in answer where its first button came from and why, when the alert ends without an
	// answer: gone, or a stop was asked for.
	virtual void unanswered(AlertAnswer &answer, bool stopped) const
	{
		answer.note = stopped ? "a stop was asked for" : "the alert's window is gone";
	}

	// Tells a screen reader, where one listens, what the views show now: views fills in the list,
	// and is called only then.
	virtual void describe(const std::function<void(AccessibleViews &)> &views) { (void)views; }
	// Readable when a screen reader pressed a button of the alert (-1: none listens); answered()
	// then tells which.
	virtual int readerDescriptor() const { return -1; }
	// Who gave the answer that answered() tells.
	virtual std::string answerSource() const { return "a person at the display"; }
};

// The display that windows are shown on, with what it says of its screen, keys and font (the one
// place that measures text for the display: the views' font).
class DisplayBackend : public TextMeasure
{
public:
	virtual ~DisplayBackend() {}

	// Whether windows are drawn at all now; changes to a window that is not drawn cost nothing.
	virtual bool showsWindows() = 0;
	// The shortest time between two drawings of a window, in microseconds: changes that come
	// faster are drawn together.
	virtual int64 frameInterval() = 0;
	// NULL when the window is not shown (with a word on standard error when it should be).
	virtual WindowPort *openWindow(const WindowLook &look) = 0;
	// Brings port's window to the front at once, from any thread, the window being locked; false
	// when that must wait for the window's own thread.
	virtual bool activate(WindowPort &port) = 0;
	// Shows the alert, laid out in the display's font at look's frame, for a person to answer;
	// NULL when nobody can answer it there, with a note in answer when the display failed it.
	virtual WindowPort *openAlert(const WindowLook &look, const AlertLook &alert,
	                              const AlertLayout &layout, AlertAnswer &answer) = 0;

	virtual bool screenSize(int32 &width, int32 &height) = 0;
	// The modifier keys held, as the platform's B_*_KEY bits.
	virtual uint32 modifiers() = 0;
};

// A display module's one entry, which it exports with C linkage: its backend when its server
// answers, else NULL.
typedef DisplayBackend *(*BackendEntry)();

// Windows shown nowhere; alerts take their first button; the plain font's measures.
DisplayBackend &no_display();
// Windows as boxes at the bottom of the terminal on standard error, alerts asked there.
DisplayBackend &terminal_display();

} // namespace be_standin

#endif
