// BStatusBar: a progress bar with a label, a text, and their trailing counterparts.
#ifndef _STATUS_BAR_H
#define _STATUS_BAR_H

#include <View.h>

class BStatusBar : public BView
{
	B_STANDIN_ALLOCATION(BStatusBar)

public:
	// The bar takes its own height from its font; the frame's width is kept.
	BStatusBar(BRect frame, const char *name, const char *label = NULL,
	           const char *trailingLabel = NULL);
	virtual ~BStatusBar() B_STANDIN_OVERRIDE;

	// The value grows by delta (kept within 0 and the maximum); a NULL text leaves its text as it
	// was.
	virtual void Update(float delta, const char *text = NULL, const char *trailingText = NULL);
	virtual void Reset(const char *label = NULL, const char *trailingLabel = NULL);
	virtual void SetMaxValue(float max);

	float CurrentValue() const;
	float MaxValue() const;
	const char *Label() const;
	const char *TrailingLabel() const;
	const char *Text() const;
	const char *TrailingText() const;

	virtual const char *_ClassName() const B_STANDIN_OVERRIDE;
	virtual void _DrawOn(be_standin::Surface &surface, BRect frame) B_STANDIN_OVERRIDE;
	virtual void _Describe(be_standin::JsonObject &description) const B_STANDIN_OVERRIDE;
	virtual void _Accessible(be_standin::AccessibleView &view) const B_STANDIN_OVERRIDE;

private:
	void _Changed();

	float fValue;
	float fMax;
	char *fLabel;
	char *fTrailingLabel;
	char *fText;
	char *fTrailingText;
};

#endif
