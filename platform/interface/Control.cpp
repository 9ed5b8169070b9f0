// BControl: a view with a label of its own and the message it owns.
#include <Control.h>

#include <Message.h>
#include <Window.h>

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

void BControl::SetLabel(const char *label)
{
	char *copy = strdup(label != NULL ? label : "");
	if (copy == NULL)
		return;
	free(fLabel);
	fLabel = copy;
	if (Window() != NULL)
		Window()->_ContentChanged();
}

const char *BControl::Label() const
{
	return fLabel;
}

BMessage *BControl::Message() const
{
	return fMessage;
}
