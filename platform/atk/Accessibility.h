// The accessibility module's face to the X display's module: the application on the
// accessibility bus and the accessible side of each window, told from the windows' own threads.
#ifndef _ACCESSIBILITY_H
#define _ACCESSIBILITY_H

#include "Accessible.h"
#include "Backend.h"

#include <string>
#include <vector>

namespace be_standin
{

// A key pressed or released in a window, as the accessibility bus's key listeners are told it.
struct AccessibleKey {
	bool press = true;
	// The modifier keys and pointer buttons held, as X gives them (ATK's are the same bits).
	uint32 state = 0;
	// The key's symbol, an X keysym (ATK's keyval is one), and its hardware code.
	uint32 symbol = 0;
	uint16 code = 0;
	// What it types, else its symbol's name.
	std::string text;
	// The X server's time of the key, in milliseconds.
	uint32 time = 0;
};

// The accessible side of one shown window. Every call returns at once, from the window's own
// thread: what it says is handed to the bridge's thread, which alone makes and changes the
// objects a reader sees; a change that comes before the last was taken replaces it.
class AccessibleWindow
{
public:
	// The window is gone: a reader sees it defunct and no longer among the application's.
	virtual ~AccessibleWindow() {}

	virtual void views(const AccessibleViews &views) = 0;
	// Where the window lies on the screen now.
	virtual void moved(BRect frame) = 0;
	// The window was brought to the front (an alert is, once, when it shows).
	virtual void activated() = 0;
	// The keyboard's focus moved to an alert's button.
	virtual void focused(int32 button) = 0;
	// A reader clicked a button of an alert: true once, with its index.
	virtual bool clicked(int32 &index) = 0;
	// Hands a key to the bus's key listeners; returns the key's number. An alert's key waits for
	// their verdict: a listener that takes the key (a reader's own command) keeps it from the
	// alert.
	virtual uint64 key(const AccessibleKey &key) = 0;
	// The next verdict, in the keys' order: the key's number, and whether a listener took it.
	virtual bool keyTaken(uint64 &number, bool &taken) = 0;
	// Readable once a reader clicked a button or a verdict came; -1 for a window that is no alert.
	virtual int descriptor() const = 0;
};

class AccessibleApplication
{
public:
	virtual ~AccessibleApplication() {}

	// A frame with title, its views told later.
	virtual AccessibleWindow *openWindow(const std::string &title, BRect frame) = 0;
	// An alert: its title, its text and its buttons, the last the default and focused;
	// buttons holds their frames in the alert's coordinates.
	virtual AccessibleWindow *openAlert(const AlertLook &alert, BRect frame,
	                                    const std::vector<BRect> &buttons) = 0;
};

} // namespace be_standin

// The module's one entry: the application named name on the accessibility bus, its bridge
// started on a thread of its own; never NULL. Called once for the process. The bridge opens a
// connection to the X server of its own, to find the accessibility bus: inTurn runs connect in the
// X module's turn for opening connections, one at a time with the windows'.
extern "C" be_standin::AccessibleApplication *be_atk_open(const char *name,
                                                          void (*inTurn)(void (*connect)()));

#endif
