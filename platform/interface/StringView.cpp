// BStringView: a view that shows one line of text, kept as its own copy.
#include <StringView.h>

#include "Accessible.h"
#include "Journal.h"
#include "Surface.h"

#include <Window.h>

#include <stdlib.h>
#include <string.h>

// Shows one line of text, of which the view owns a copy from construction to destruction. SetText
// swaps the copy and tells the window, if the view is in one, that its content changed; drawing,
// journal description and accessibility all read that same copy.
BStringView::BStringView(BRect frame, const char *name, const char *text, uint32 resizingMode,
                         uint32 flags)
    : BView(frame, name, resizingMode, flags), fText(strdup(text != NULL ? text : ""))
{
}

BStringView::~BStringView()
{
	free(fText);
}

void BStringView::SetText(const char *text)
{
	// Copied before the old text is freed, so SetText(Text()) works and a failed allocation
	// changes nothing.
	char *copy = strdup(text != NULL ? text : "");
	if (copy == NULL)
		return;
	free(fText);
	fText = copy;
	if (Window() != NULL)
		Window()->_ContentChanged();
}

const char *BStringView::Text() const
{
	return fText;
}

const char *BStringView::_ClassName() const
{
	return "BStringView";
}

void BStringView::_DrawOn(be_standin::Surface &surface, BRect frame)
{
	BView::_DrawOn(surface, frame);
	surface.drawText(be_standin::centred_line(frame, surface.lineHeight()), fText,
	                 be_standin::kTextBlack, false);
}

void BStringView::_Describe(be_standin::JsonObject &description) const
{
	BView::_Describe(description);
	description.string("text", fText);
}

void BStringView::_Accessible(be_standin::AccessibleView &view) const
{
	view.role = be_standin::AccessibleView::kLabel;
	view.text = fText;
}
