// BTextControl: a label and a text box; its height comes from the plain font, its text is a copy.
#include <TextControl.h>

#include "Accessible.h"
#include "Display.h"
#include "Journal.h"
#include "PlainFont.h"
#include "Surface.h"

#include "InterfaceState.h"

#include <StandInState.h>
#include <Window.h>

#include <stdlib.h>
#include <string.h>

namespace
{

// Keeps a label and one owned string, and shows them side by side with the divider as the distance
// from the left edge to the text box. Each frame passes through with_own_height before the base
// class gets it, so the bottom edge the caller gave is replaced. SetText and SetDivider store the
// new value and tell the window that its content changed; the window's later drawing reads both
// values through _DrawOn.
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
	// The copy is made before the old text is freed, so text may point into fText itself, as in
	// SetText(Text()), and a failed allocation leaves the old text in place.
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
		be_standin::note_text_shown(Label(), fText);
	}
	window->_ContentChanged();
}

// The pointer belongs to the control and holds only until the next successful SetText or the
// control's end.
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
	// A divider of 0 leaves no room for a label, so none is drawn. With a frame from 0 to 200 and
	// a label, the divider starts at 100: the label's area ends at 99 and the box begins at 100.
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
