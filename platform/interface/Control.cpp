// BControl: a view with a label of its own and the message it owns.
#include <Control.h>

#include <Message.h>

#include <stdlib.h>
#include <string.h>

BControl::BControl(BRect frame, const char *name, const char *label, BMessage *message,
                   uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), fLabel(strdup(label != NULL ? label : "")),
      fMessage(message)
{
}

BControl::~BControl()
{
	free(fLabel);
	delete fMessage;
}

const char *BControl::Label() const
{
	return fLabel;
}
