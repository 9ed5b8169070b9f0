// An alert's layout and drawing: an icon drawn by code, the text in lines, the buttons from the
// right with the default one last.
#include "AlertLayout.h"

#include <Alert.h>

#include <algorithm>
#include <math.h>
#include <string.h>

namespace
{

// BRect edges are inclusive, so a frame 310 wide covers 311 pixels. Layout sizes count pixels,
// hence the - 1 wherever one becomes a right or bottom edge.
const float kWidth = 311;     // the frame of an alert, 310 wide
const float kMargin = 10;     // around the text and the buttons
const float kTextLeft = 55;   // right of the icon
const float kStripWidth = 30; // the darker strip behind the icon
const float kButtonHeight = 24;
const float kButtonGap = 7;
const float kUsualButton = 75; // the narrowest button
const float kButtonPadding = 20;
const rgb_color kStrip = {184, 184, 184, 255};
const rgb_color kButtonFace = {232, 232, 232, 255};
const rgb_color kButtonEdge = {96, 96, 96, 255};
const rgb_color kNavigationBlue = {0, 0, 229, 255};

// A negative by grows the rectangle, which draw_alert uses for the default button's ring.
BRect inset(BRect r, float by)
{
	return BRect(r.left + by, r.top + by, r.right - by, r.bottom - by);
}

// The platform's icons, drawn by code: a blue disc with an i, a red octagon with a !.
void draw_icon(be_standin::Surface &surface, int32 type)
{
	const float x = 18;
	const float y = 8;
	const rgb_color white = {255, 255, 255, 255};
	if (type == B_INFO_ALERT) {
		const rgb_color blue = {40, 100, 200, 255};
		surface.fillEllipse(BRect(x, y, x + 31, y + 31), blue);
		surface.fillEllipse(BRect(x + 13, y + 5, x + 18, y + 10), white);
		surface.fillRect(BRect(x + 13, y + 13, x + 18, y + 26), white);
	} else if (type == B_STOP_ALERT) {
		const rgb_color red = {200, 30, 30, 255};
		BPoint points[8];
		const double step = M_PI / 4;
		for (int i = 0; i < 8; i++) {
			// The half step turns the octagon so that it rests on a flat side: the corners lie at
			// 22.5, 67.5 degrees and so on.
			const double angle = step / 2 + step * i;
			points[i] = BPoint(static_cast<float>(floor(x + 16 + 16 * cos(angle))),
			                   static_cast<float>(floor(y + 16 + 16 * sin(angle))));
		}
		surface.fillPolygon(points, 8, red);
		surface.fillRect(BRect(x + 13, y + 6, x + 18, y + 19), white);
		surface.fillRect(BRect(x + 13, y + 23, x + 18, y + 27), white);
	}
}

} // namespace

// Breaks text at its newlines, and at blanks where a line would pass width.
std::vector<std::string> be_standin::wrap_text(TextMeasure &font, const std::string &text,
                                               float width)
{
	std::vector<std::string> lines;
	size_t start = 0;
	for (;;) {
		const size_t end = text.find('\n', start);
		const std::string paragraph =
		    text.substr(start, end == std::string::npos ? std::string::npos : end - start);
		std::string line;
		size_t at = 0;
		// With <= a trailing blank still yields one last, empty word; after the final word, at is
		// size() + 1 and the loop ends.
		while (at <= paragraph.size()) {
			size_t blank = paragraph.find(' ', at);
			if (blank == std::string::npos)
				blank = paragraph.size();
			const std::string word = paragraph.substr(at, blank - at);
			const std::string longer = line.empty() ? word : line + " " + word;
			// At 10 per character and a width of 60, "one two" measures 70, so "one" is pushed and
			// "two" starts the next line. A single word wider than width is never split and runs
			// over.
			if (!line.empty() && font.stringWidth(longer.c_str()) > width) {
				lines.push_back(line);
				line = word;
			} else {
				line = longer;
			}
			at = blank + 1;
		}
		lines.push_back(line);
		if (end == std::string::npos)
			break;
		start = end + 1;
	}
	// Blank lines inside the text stay, those at its end go; a text of newlines alone gives no
	// lines at all.
	while (!lines.empty() && lines.back().empty())
		lines.pop_back();
	return lines;
}

namespace
{

be_standin::AlertLayout lay_out(be_standin::TextMeasure &font, const be_standin::AlertLook &alert,
                                float atLeast, size_t mostLines);

} // namespace

be_standin::AlertLayout be_standin::lay_out_alert(TextMeasure &font, const AlertLook &alert,
                                                  float screenWidth, float screenHeight)
{
	// The natural layout comes first, with no least width and no line limit. A screen height of 0
	// means unknown, and then nothing is fitted.
	AlertLayout layout = lay_out(font, alert, 0, 0);
	if (screenHeight <= 0 || layout.height <= screenHeight)
		return layout;
	// Widening to the screen comes before cutting, since longer lines may save enough height to
	// keep the whole text.
	if (screenWidth > layout.width)
		layout = lay_out(font, alert, screenWidth, 0);
	if (layout.height <= screenHeight)
		return layout;
	// The bracket is the height of everything but the text. With 40 lines of 15 the alert is 654
	// high, 54 of it fixed; a screen of 480 leaves 426, so 28 lines fit.
	const float room = screenHeight - (layout.height - font.lineHeight() * layout.lines.size());
	const size_t fitting = room > 0 ? static_cast<size_t>(room / font.lineHeight()) : 0;
	// At least 1, because 0 would mean no limit. Passing the width reached so far keeps the line
	// breaks that were just counted.
	return lay_out(font, alert, layout.width, std::max<size_t>(1, fitting));
}

namespace
{

// At least atLeast wide; with mostLines, the text's lines past them give way to "…".
be_standin::AlertLayout lay_out(be_standin::TextMeasure &font, const be_standin::AlertLook &alert,
                                float atLeast, size_t mostLines)
{
	using namespace be_standin;
	AlertLayout layout;
	layout.width = kWidth;
	layout.textLeft = kTextLeft;
	if (alert.type == B_EMPTY_ALERT)
		layout.textLeft = kMargin;
	std::vector<float> widths;
	float widest = 0;
	for (const std::string &label : alert.buttons) {
		const float label_width = font.stringWidth(label.c_str()) + kButtonPadding;
		widths.push_back(label_width);
		widest = std::max(widest, label_width);
	}
	float total = 0;
	for (float &width : widths) {
		// Labels of 50 and 90 with padding become 90 and 90 from the widest, stay 50 and 90 from
		// the label, and otherwise become 75 and 90.
		if (alert.width == B_WIDTH_FROM_WIDEST)
			width = std::max(widest, kUsualButton);
		else if (alert.width != B_WIDTH_FROM_LABEL)
			width = std::max(width, kUsualButton);
		total += width;
	}
	// The size is unsigned, so without the test no buttons would give a huge gap count.
	total += kButtonGap * (widths.size() > 1 ? widths.size() - 1 : 0);
	layout.width = std::max({kWidth, layout.textLeft + total + kMargin, atLeast});
	layout.lines = wrap_text(font, alert.text, layout.width - layout.textLeft - kMargin);
	if (mostLines > 0 && layout.lines.size() > mostLines) {
		layout.lines.resize(mostLines);
		// The mark replaces the last line kept, so a limit of 28 shows 27 lines of text.
		layout.lines.back() = "\u2026";
	}
	const float lineHeight = font.lineHeight();
	const float textBottom = kMargin + lineHeight * std::max<size_t>(1, layout.lines.size());
	// The floor of 44 keeps the buttons below the icon, which reaches down to 39, when the text is
	// short.
	const float buttonTop = std::max(textBottom + kMargin, 44.0f);
	layout.height = buttonTop + kButtonHeight + kMargin;
	float right = layout.width - kMargin;
	layout.buttons.resize(widths.size());
	layout.labels = alert.buttons;
	// Placed from the right: at a width of 311, two buttons of 75 span 226 to 300 and 144 to 218,
	// with 7 pixels between.
	for (size_t i = widths.size(); i-- > 0;) {
		layout.buttons[i] =
		    BRect(right - widths[i], buttonTop, right - 1, buttonTop + kButtonHeight - 1);
		right -= widths[i] + kButtonGap;
	}
	return layout;
}

} // namespace

// The layout must come from this same alert, since its button count indexes the alert's labels. A
// focus that matches no button draws no mark.
void be_standin::draw_alert(Surface &surface, const AlertLook &alert, const AlertLayout &layout,
                            int32 focus)
{
	surface.fillRect(BRect(0, 0, layout.width - 1, layout.height - 1), be_standin::kPanelGrey);
	if (alert.type != B_EMPTY_ALERT)
		surface.fillRect(BRect(0, 0, kStripWidth - 1, layout.height - 1), kStrip);
	const float lineHeight = surface.lineHeight();
	for (size_t i = 0; i < layout.lines.size(); i++) {
		const float top = kMargin + lineHeight * i;
		surface.drawText(BRect(layout.textLeft, top, layout.width - kMargin, top + lineHeight - 1),
		                 layout.lines[i].c_str(), be_standin::kTextBlack, false);
	}
	for (size_t i = 0; i < layout.buttons.size(); i++) {
		BRect r = layout.buttons[i];
		// The default button, the last, has a ring of its own around it.
		if (i + 1 == layout.buttons.size()) {
			// Painted from the outside in: the grey covers all but the outermost pixel of the edge
			// colour, leaving a thin ring two pixels clear of the button.
			surface.fillRect(inset(r, -3), kButtonEdge);
			surface.fillRect(inset(r, -2), be_standin::kPanelGrey);
		}
		surface.fillRect(r, kButtonEdge);
		surface.fillRect(inset(r, 1), kButtonFace);
		const float width = surface.stringWidth(alert.buttons[i].c_str());
		const float left = r.left + (r.Width() + 1 - width) / 2;
		const BRect line =
		    be_standin::centred_line(BRect(left, r.top, r.right - 1, r.bottom), lineHeight);
		surface.drawText(line, alert.buttons[i].c_str(), be_standin::kTextBlack, false);
		// The platform marks the button that the keyboard's focus is on with a line under its
		// label in the navigation colour.
		if (static_cast<int32>(i) == focus) {
			// The clamp keeps the line inside the button's face when the font is tall.
			const float under = std::min(line.top + surface.ascent() + 2, r.bottom - 2);
			surface.fillRect(BRect(left, under, left + width - 1, under), kNavigationBlue);
		}
	}
	draw_icon(surface, alert.type);
}
