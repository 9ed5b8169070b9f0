// BTextControl: a label and a text box; its height comes from the plain font, its text is a copy.
#include <TextControl.h>

#include "Accessible.h"
#include "Display.h"
#include "Journal.h"
#include "PlainFont.h"
#include "Surface.h"

#include <RunSettings.h>
#include <StandInState.h>
#include <Window.h>

#include <map>
#include <mutex>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

namespace
{

// What each label's field last showed, for the host's account of a stopped run.
struct ShownTexts {
	std::mutex lock;
	std::map<std::string, std::string> byLabel;
};

ShownTexts &shownTexts()
{
	static ShownTexts *instance = new ShownTexts;
	return *instance;
}

void recordShown(const char *label, const char *text)
{
	ShownTexts &shown = shownTexts();
	std::lock_guard<std::mutex> guard(shown.lock);
	shown.byLabel[label != NULL ? label : ""] = text;
}

BRect with_own_height(BRect frame)
{
	frame.bottom =
	    frame.top + be_standin::control_height("BTextControl", be_standin::font_line_height() +
	                                                               be_standin::kTextControlExtra);
	return frame;
}

} // namespace

BTextControl::BTextControl(BRect frame, const char *name, const char *label,
                           const char *initialText, BMessage *message, uint32 resizingMode,
                           uint32 flags)
    : BControl(with_own_height(frame), name, label, message, resizingMode, flags),
      fText(strdup(initialText != NULL ? initialText : "")),
      // Without a label the text box takes the whole width; with one it begins halfway.
      fDivider(label != NULL && label[0] != '\0' ? frame.Width() / 2 : 0)
{
}

BTextControl::~BTextControl()
{
	free(fText);
}

void BTextControl::SetText(const char *text)
{
	if (be_standin::planned_failure("BTextControl::SetText"))
		return;
	char *copy = strdup(text != NULL ? text : "");
	if (copy == NULL)
		return;
	free(fText);
	fText = copy;
	BWindow *window = Window();
	if (window == NULL)
		return;
	if (window->_Shown()) {
		be_standin::journal_text(Label(), fText);
		recordShown(Label(), fText);
	}
	window->_ContentChanged();
}

const char *BTextControl::Text() const
{
	return fText;
}

void BTextControl::SetDivider(float position)
{
	fDivider = position;
	if (Window() != NULL)
		Window()->_ContentChanged();
}

float BTextControl::Divider() const
{
	return fDivider;
}

const char *BTextControl::_ClassName() const
{
	return "BTextControl";
}

void BTextControl::_DrawOn(be_standin::Surface &surface, BRect frame)
{
	BView::_DrawOn(surface, frame);
	const float height = surface.lineHeight();
	const float boxLeft = frame.left + fDivider;
	if (fDivider > 0)
		surface.drawText(be_standin::centred_line(
		                     BRect(frame.left, frame.top, boxLeft - 1, frame.bottom), height),
		                 Label(), be_standin::kTextBlack, false);
	const BRect box(boxLeft, frame.top, frame.right, frame.bottom);
	surface.drawSunkenBox(box, be_standin::kBoxWhite);
	surface.drawText(be_standin::centred_line(
	                     BRect(box.left + 3, box.top + 1, box.right - 3, box.bottom - 1), height),
	                 fText, be_standin::kTextBlack, false);
}

void BTextControl::_Describe(be_standin::JsonObject &description) const
{
	BView::_Describe(description);
	description.string("label", Label()).string("text", fText).number("divider", fDivider);
}

void BTextControl::_Accessible(be_standin::AccessibleView &view) const
{
	view.role = be_standin::AccessibleView::kField;
	view.label = Label() != NULL ? Label() : "";
	view.text = fText;
}

void be_standin::last_text_shown(const char *label, char *text, size_t capacity)
{
	if (capacity == 0)
		return;
	ShownTexts &shown = shownTexts();
	std::lock_guard<std::mutex> guard(shown.lock);
	const auto found = shown.byLabel.find(label != NULL ? label : "");
	snprintf(text, capacity, "%s", found != shown.byLabel.end() ? found->second.c_str() : "");
}
