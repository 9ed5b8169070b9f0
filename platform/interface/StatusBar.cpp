// BStatusBar: a value between 0 and a maximum under a label line, as high as the plain font says.
#include <StatusBar.h>

#include "Accessible.h"
#include "Display.h"
#include "Journal.h"
#include "PlainFont.h"
#include "Surface.h"

#include <StandInState.h>
#include <Window.h>

#include <stdlib.h>
#include <string.h>

namespace
{

// Keeps a value between 0 and a maximum and draws it as a bar under a line of texts. The
// constructor ignores the height of the frame it is given and works out its own. Update and
// SetMaxValue limit the value and end in _Changed, which journals it and tells the window; Reset
// tells the window but writes no journal line. The bar owns copies of its four texts and frees
// them in the destructor.
BRect with_own_height(BRect frame)
{
	frame.bottom =
	    frame.top + be_standin::control_height("BStatusBar", be_standin::font_line_height() +
	                                                             be_standin::kStatusBarGap +
	                                                             be_standin::kStatusBarBarHeight);
	return frame;
}

// A NULL text becomes an empty string, because drawing looks at the first character of a text
// without asking for NULL.
char *copy_of(const char *text)
{
	return strdup(text != NULL ? text : "");
}

// Replaces *field with a copy of text; a NULL text leaves it as it was.
void replace(char **field, const char *text)
{
	if (text == NULL)
		return;
	// The copy is made before the old text is freed, so a failed allocation keeps the old text,
	// and text may point into the field being replaced.
	char *copy = strdup(text);
	if (copy == NULL)
		return;
	free(*field);
	*field = copy;
}

} // namespace

BStatusBar::BStatusBar(BRect frame, const char *name, const char *label, const char *trailingLabel)
    : BView(with_own_height(frame), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fValue(0),
      fMax(100), fLabel(copy_of(label)), fTrailingLabel(copy_of(trailingLabel)), fText(copy_of("")),
      fTrailingText(copy_of(""))
{
}

BStatusBar::~BStatusBar()
{
	free(fLabel);
	free(fTrailingLabel);
	free(fText);
	free(fTrailingText);
}

void BStatusBar::Update(float delta, const char *text, const char *trailingText)
{
	if (be_standin::planned_failure("BStatusBar::Update"))
		return;
	float value = fValue + delta;
	// With a maximum of 100, a value of 95 and a delta of 10 end at 100. The maximum is never
	// negative, so the second check cannot push the value above it.
	if (value > fMax)
		value = fMax;
	if (value < 0)
		value = 0;
	fValue = value;
	replace(&fText, text);
	replace(&fTrailingText, trailingText);
	_Changed();
}

// The maximum stays as it was; only the value and the texts start over. A NULL label clears the
// label here, while a NULL text in Update keeps the text.
void BStatusBar::Reset(const char *label, const char *trailingLabel)
{
	fValue = 0;
	free(fLabel);
	fLabel = copy_of(label);
	free(fTrailingLabel);
	fTrailingLabel = copy_of(trailingLabel);
	replace(&fText, "");
	replace(&fTrailingText, "");
	if (Window() != NULL)
		Window()->_ContentChanged();
}

void BStatusBar::SetMaxValue(float max)
{
	if (be_standin::planned_failure("BStatusBar::SetMaxValue"))
		return;
	// A maximum of 0 or less becomes 0, which also brings the value down to 0.
	fMax = max > 0 ? max : 0;
	if (fValue > fMax)
		fValue = fMax;
	_Changed();
}

// Every change of value or maximum on a shown window goes into the journal.
void BStatusBar::_Changed()
{
	BWindow *window = Window();
	if (window == NULL)
		return;
	if (window->_Shown())
		be_standin::journal_bar(fLabel, fValue, fMax, fTrailingText);
	// Told even when the window is not shown yet, unlike the journal.
	window->_ContentChanged();
}

float BStatusBar::CurrentValue() const
{
	return fValue;
}

float BStatusBar::MaxValue() const
{
	return fMax;
}

const char *BStatusBar::Label() const
{
	return fLabel;
}

const char *BStatusBar::TrailingLabel() const
{
	return fTrailingLabel;
}

const char *BStatusBar::Text() const
{
	return fText;
}

const char *BStatusBar::TrailingText() const
{
	return fTrailingText;
}

const char *BStatusBar::_ClassName() const
{
	return "BStatusBar";
}

void BStatusBar::_DrawOn(be_standin::Surface &surface, BRect frame)
{
	BView::_DrawOn(surface, frame);
	const float height = surface.lineHeight();
	// Edges are inclusive, hence the minus 1: with a line height of 14 and a frame from 0 to 34,
	// the line covers 0 to 13 and the bar 18 to 34.
	const BRect line(frame.left, frame.top, frame.right, frame.top + height - 1);
	surface.drawText(line, fLabel, be_standin::kTextBlack, false);
	if (fText[0] != '\0') {
		// The text follows the label after 5 units, or starts at the left edge when the label is
		// empty.
		const float after = fLabel[0] != '\0' ? surface.stringWidth(fLabel) + 5 : 0;
		surface.drawText(BRect(line.left + after, line.top, line.right, line.bottom), fText,
		                 be_standin::kTextBlack, false);
	}
	surface.drawText(line, fTrailingText, be_standin::kTextBlack, true);
	const BRect bar(frame.left, line.bottom + 1 + be_standin::kStatusBarGap, frame.right,
	                frame.bottom);
	// A maximum of 0 draws an empty bar instead of dividing by zero.
	surface.drawBar(bar, fMax > 0 ? fValue / fMax : 0, be_standin::kBarBlue);
}

void BStatusBar::_Describe(be_standin::JsonObject &description) const
{
	BView::_Describe(description);
	description.string("label", fLabel)
	    .number("max", fMax)
	    .number("value", fValue)
	    .string("trailing", fTrailingText);
}

void BStatusBar::_Accessible(be_standin::AccessibleView &view) const
{
	view.role = be_standin::AccessibleView::kBar;
	view.label = fLabel;
	view.text = fText;
	view.value = fValue;
	view.max = fMax;
	view.valueText = fTrailingText;
}
