// An alert's layout and drawing on any surface: its icon, its text in lines, its buttons laid
// out from the right with the default one last.
#ifndef _ALERT_LAYOUT_H
#define _ALERT_LAYOUT_H

#include "Backend.h"

#include <string>
#include <vector>

namespace be_standin
{

struct AlertLayout {
	float width = 0;
	float height = 0;
	float textLeft = 0;
	std::vector<std::string> lines;
	// Each button's frame, with its label.
	std::vector<BRect> buttons;
	std::vector<std::string> labels;
};

// Breaks text at its newlines, and at blanks where a line would pass width in font.
std::vector<std::string> wrap_text(TextMeasure &font, const std::string &text, float width);
// Measured in font, before there is a window to draw on. Given a screen's size, the alert fits it:
// text too tall for it is laid out wider, up to the screen's width, and the lines that still do
// not fit give way to one "…", so that the buttons are always on the screen.
AlertLayout lay_out_alert(TextMeasure &font, const AlertLook &alert, float screenWidth = 0,
                          float screenHeight = 0);
// focus is the button that the keyboard's focus is on, marked as the platform marks it; -1: none.
void draw_alert(Surface &surface, const AlertLook &alert, const AlertLayout &layout,
                int32 focus = -1);

} // namespace be_standin

#endif
