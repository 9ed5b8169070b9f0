// BControl: a view with a label that sends a message when used.
#ifndef _CONTROL_H
#define _CONTROL_H

#include <View.h>

class BMessage;

class BControl : public BView
{
public:
	BControl(BRect frame, const char *name, const char *label, BMessage *message,
	         uint32 resizingMode, uint32 flags);
	virtual ~BControl() B_STANDIN_OVERRIDE;

	const char *Label() const;

private:
	char *fLabel;
	BMessage *fMessage;
};

#endif
