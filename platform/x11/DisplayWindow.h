// A window of the X display, made and used only on its BWindow's own thread, through its own
// connection.
#ifndef _DISPLAY_WINDOW_H
#define _DISPLAY_WINDOW_H

#include "Accessibility.h"
#include "AlertLayout.h"

#include <X11/Xlib.h>

namespace be_standin
{

class DisplayWindow : public WindowPort
{
public:
	// NULL, with a word on standard error, when the server cannot be reached. With alert, the
	// window is an alert's: its buttons take clicks, Return takes the last, Space the focused one
	// (Tab, Shift+Tab, Left and Right move the focus), and it takes the keyboard's focus.
	// reader, when given, is the window's accessible side, which the window then owns.
	static DisplayWindow *open(const WindowLook &look, const AlertLayout *alert = NULL,
	                           AccessibleWindow *reader = NULL);
	~DisplayWindow() override;

	// What each call does is told in Backend.h.
	WindowEvents takeEvents() override;
	void apply(const WindowLook &look) override;
	bool paint(const std::function<void(Surface &)> &drawing) override;
	bool gone() const override;
	const char *place() const override;
	int descriptor() const override;
	bool pending() const override;
	void describe(const std::function<void(AccessibleViews &)> &views) override;

	// An alert's answer, once a button was clicked or Return pressed, or a screen reader pressed
	// one.
	bool answered(int32 &index) const override;
	int readerDescriptor() const override;
	int32 focusedButton() const override;
	std::string answerSource() const override;
	// An alert's: a request that does nothing, once a second, so that a window that sends nothing
	// else still learns when its server stops reading (as writable tells).
	int64 probeInterval() const override;
	void probe() override;
	void unanswered(AlertAnswer &answer, bool stopped) const override;
	// The window on the server, the same for every connection.
	::Window handle() const;

	// Its state, which DisplayWindow.cpp alone knows.
	struct Private;

private:
	// The server reads what is sent; long unread, the window is taken as frozen.
	bool writable();

	explicit DisplayWindow(Private *p);
	Private *fPrivate;
};

} // namespace be_standin

#endif
