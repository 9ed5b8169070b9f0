// BHandler: a named receiver of messages.
#ifndef _HANDLER_H
#define _HANDLER_H

#include <SupportDefs.h>

// Gives a message receiver a name and a looper, with MessageReceived virtual for derived classes;
// BLooper, a friend, can reach both fields.
class BLooper;
class BMessage;

class BHandler
{
public:
	BHandler(const char *name = NULL);
	virtual ~BHandler();

	const char *Name() const;
	void SetName(const char *name);
	BLooper *Looper() const;

	virtual void MessageReceived(BMessage *message);

private:
	friend class BLooper;
	char *fName;
	BLooper *fLooper;
};

#endif
