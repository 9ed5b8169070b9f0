// BTextControl: a label and a one-line text box that begins at the divider.
#ifndef _TEXT_CONTROL_H
#define _TEXT_CONTROL_H

#include <Control.h>

class BTextControl : public BControl
{
	B_STANDIN_ALLOCATION(BTextControl)

public:
	// The control takes its own height from its font; the frame's width is kept.
	BTextControl(BRect frame, const char *name, const char *label, const char *initialText,
	             BMessage *message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	             uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
	virtual ~BTextControl() B_STANDIN_OVERRIDE;

	// The control keeps a copy of text.
	virtual void SetText(const char *text);
	const char *Text() const;

	virtual void SetDivider(float position);
	float Divider() const;

	virtual const char *_ClassName() const B_STANDIN_OVERRIDE;
	virtual void _DrawOn(be_standin::Surface &surface, BRect frame) B_STANDIN_OVERRIDE;
	virtual void _Describe(be_standin::JsonObject &description) const B_STANDIN_OVERRIDE;
	virtual void _Accessible(be_standin::AccessibleView &view) const B_STANDIN_OVERRIDE;

private:
	char *fText;
	float fDivider;
};

#endif
