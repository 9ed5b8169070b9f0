// A window of the X display, made and used only on its BWindow's own thread, through its own
// connection.
#ifndef _DISPLAY_WINDOW_H
#define _DISPLAY_WINDOW_H

#include "Backend.h"

namespace be_standin
{

class DisplayWindow : public WindowPort
{
public:
	// NULL, with a word on standard error, when the server cannot be reached.
	static DisplayWindow *open(const WindowLook &look);
	~DisplayWindow() override;

	// What each call does is told in Backend.h.
	bool takeEvents(bool &resized, float &width, float &height, bool &closeAsked) override;
	void apply(const WindowLook &look) override;
	void paint(const std::function<void(Surface &)> &drawing) override;
	bool gone() const override;
	int descriptor() const override;
	bool pending() const override;

private:
	struct Private;
	explicit DisplayWindow(Private *p);
	Private *fPrivate;
};

} // namespace be_standin

#endif
