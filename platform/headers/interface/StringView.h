// BStringView: a line of text.
#ifndef _STRING_VIEW_H
#define _STRING_VIEW_H

#include <View.h>

// Puts one replaceable text into a view and overrides the hooks through which a view is drawn,
// described and made accessible.
class BStringView : public BView
{
	B_STANDIN_ALLOCATION(BStringView)

public:
	BStringView(BRect frame, const char *name, const char *text,
	            uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
	virtual ~BStringView() B_STANDIN_OVERRIDE;

	void SetText(const char *text);
	const char *Text() const;

	virtual const char *_ClassName() const B_STANDIN_OVERRIDE;
	virtual void _DrawOn(be_standin::Surface &surface, BRect frame) B_STANDIN_OVERRIDE;
	// This and _Accessible are const: they report into the object passed in and leave the view as
	// it was.
	virtual void _Describe(be_standin::JsonObject &description) const B_STANDIN_OVERRIDE;
	virtual void _Accessible(be_standin::AccessibleView &view) const B_STANDIN_OVERRIDE;

private:
	char *fText;
};

#endif
