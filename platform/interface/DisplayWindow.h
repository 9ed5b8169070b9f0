// A window of the X display, made and used only on its BWindow's own thread, through its own
// connection.
#ifndef _DISPLAY_WINDOW_H
#define _DISPLAY_WINDOW_H

#include "Surface.h"

#include <functional>
#include <string>

namespace be_standin
{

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

class DisplayWindow
{
public:
	// NULL, with a word on standard error, when the server cannot be reached.
	static DisplayWindow *open(const WindowLook &look);
	~DisplayWindow();

	// Takes the events that are waiting; true when the window must be drawn again. A size that
	// the person gave the window sets resized and comes back as a frame's width and height;
	// closeAsked tells of a click on its close box.
	bool takeEvents(bool &resized, float &width, float &height, bool &closeAsked);
	// Tells the server and the window manager what changed since the last time.
	void apply(const WindowLook &look);
	// Draws the whole window off screen through drawing, then shows it at once.
	void paint(const std::function<void(Surface &)> &drawing);
	// The connection broke or someone else destroyed the window: it is shown no more.
	bool gone() const;
	// The connection's descriptor, readable when the server has something to say; and whether
	// Xlib already holds events that it read.
	int descriptor() const;
	bool pending() const;

private:
	struct Private;
	explicit DisplayWindow(Private *p);
	Private *fPrivate;
};

} // namespace be_standin

#endif
