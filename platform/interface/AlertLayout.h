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

// Draws nothing and measures in the display's font: for laying out before there is a window.
class MeasuringSurface : public Surface
{
public:
	explicit MeasuringSurface(DisplayBackend &display) : fDisplay(display) {}

	void fillRect(BRect, rgb_color) override {}
	void drawText(BRect, const char *, rgb_color, bool) override {}
	void drawSunkenBox(BRect, rgb_color) override {}
	void drawBar(BRect, float, rgb_color) override {}
	void fillEllipse(BRect, rgb_color) override {}
	void fillPolygon(const BPoint *, int32, rgb_color) override {}
	float textWidth(const char *text) override;
	float lineHeight() override { return fDisplay.lineHeight(); }

private:
	DisplayBackend &fDisplay;
};

// Breaks text at its newlines, and at blanks where a line would pass width in surface's font.
std::vector<std::string> wrap_text(Surface &surface, const std::string &text, float width);
// Measures through surface; nothing is drawn.
AlertLayout lay_out_alert(Surface &surface, const AlertLook &alert);
void draw_alert(Surface &surface, const AlertLook &alert, const AlertLayout &layout);

} // namespace be_standin

#endif
