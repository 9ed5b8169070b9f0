// What views draw on: the rows of a box on the terminal or a window on a display.
#ifndef _SURFACE_H
#define _SURFACE_H

#include "TextMeasure.h"

#include <GraphicsDefs.h>
#include <Rect.h>

namespace be_standin
{

// Colours the views draw with.
const rgb_color kPanelGrey = {216, 216, 216, 255};
const rgb_color kTextBlack = {0, 0, 0, 255};
const rgb_color kBoxWhite = {255, 255, 255, 255};
const rgb_color kBarBlue = {50, 150, 255, 255};

// Every coordinate is the window's own, as a view's frame converted from its parents'; text is
// measured in the font the surface draws with.
class Surface : public TextMeasure
{
public:
	virtual ~Surface() {}

	virtual void fillRect(BRect rect, rgb_color color) = 0;
	// One line of text in line: from its left edge (or ending at its right edge), its top the
	// top of the text's line, nothing drawn beyond line.
	virtual void drawText(BRect line, const char *text, rgb_color color, bool alignRight) = 0;
	// A box sunk into the surface, filled with fill.
	virtual void drawSunkenBox(BRect box, rgb_color fill) = 0;
	// A sunken bar with the part fraction (0 to 1) of it filled with fill from the left.
	virtual void drawBar(BRect bar, float fraction, rgb_color fill) = 0;

	// Shapes of the alerts' icons: the ellipse inside oval, the polygon of count corners.
	virtual void fillEllipse(BRect oval, rgb_color color) = 0;
	virtual void fillPolygon(const BPoint *corners, int32 count, rgb_color color) = 0;
};

// The line of text height high centred in area, from its left edge to its right.
inline BRect centred_line(BRect area, float height)
{
	float top = area.top + (area.Height() + 1 - height) / 2;
	if (top < area.top)
		top = area.top;
	return BRect(area.left, top, area.right, top + height - 1);
}

} // namespace be_standin

#endif
