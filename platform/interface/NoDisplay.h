// The backend of no display, which the terminal's builds on.
#ifndef _NO_DISPLAY_H
#define _NO_DISPLAY_H

#include "Backend.h"

namespace be_standin
{

// Answers a DisplayBackend's questions with nothing to draw on: windows and alerts get no port,
// the screen size stays unknown, and text is measured by the plain font, so that layout still has
// widths to work with.
class NoDisplay : public DisplayBackend
{
public:
	bool showsWindows() override;
	int64 frameInterval() override;
	WindowPort *openWindow(const WindowLook &look) override;
	bool activate(WindowPort &port) override;
	WindowPort *openAlert(const WindowLook &look, const AlertLook &alert, const AlertLayout &layout,
	                      AlertAnswer &answer) override;
	bool screenSize(int32 &width, int32 &height) override;
	uint32 modifiers() override;
	float textWidth(const char *text, int32 length) override;
	float lineHeight() override;
	float ascent() override;
};

} // namespace be_standin

#endif
