// BStatusBar: a value between 0 and a maximum under a label line, as high as the plain font says.
#include <StatusBar.h>

#include "Journal.h"
#include "PlainFont.h"

#include <PlatformTesting.h>
#include <Window.h>

#include <stdlib.h>
#include <string.h>

namespace
{

BRect withOwnHeight(BRect frame)
{
	frame.bottom =
	    frame.top + be_standin::controlHeight("BStatusBar", be_standin::kStatusBarHeight);
	return frame;
}

char *copyOf(const char *text)
{
	return strdup(text != NULL ? text : "");
}

// Replaces *field with a copy of text; a NULL text leaves it as it was.
void replace(char **field, const char *text)
{
	if (text == NULL)
		return;
	char *copy = strdup(text);
	if (copy == NULL)
		return;
	free(*field);
	*field = copy;
}

} // namespace

BStatusBar::BStatusBar(BRect frame, const char *name, const char *label, const char *trailingLabel)
    : BView(withOwnHeight(frame), name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fValue(0),
      fMax(100), fLabel(copyOf(label)), fTrailingLabel(copyOf(trailingLabel)), fText(copyOf("")),
      fTrailingText(copyOf(""))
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
	if (be_testing::enter("BStatusBar::Update"))
		return;
	float value = fValue + delta;
	if (value > fMax)
		value = fMax;
	if (value < 0)
		value = 0;
	fValue = value;
	replace(&fText, text);
	replace(&fTrailingText, trailingText);
	_Changed();
}

void BStatusBar::Reset(const char *label, const char *trailingLabel)
{
	fValue = 0;
	free(fLabel);
	fLabel = copyOf(label);
	free(fTrailingLabel);
	fTrailingLabel = copyOf(trailingLabel);
	replace(&fText, "");
	replace(&fTrailingText, "");
	if (Window() != NULL)
		Window()->_ContentChanged();
}

void BStatusBar::SetMaxValue(float max)
{
	if (be_testing::enter("BStatusBar::SetMaxValue"))
		return;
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
	if (window->_Shown() && be_standin::journalActive())
		be_standin::journalWrite(be_standin::JsonLine("bar")
		                             .string("label", fLabel)
		                             .number("value", fValue)
		                             .number("max", fMax)
		                             .string("trailing", fTrailingText));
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
