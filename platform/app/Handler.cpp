// BHandler: a name and the looper it belongs to.
#include <Handler.h>

#include <stdlib.h>
#include <string.h>

BHandler::BHandler(const char *name) : fName(name != NULL ? strdup(name) : NULL), fLooper(NULL) {}

BHandler::~BHandler()
{
	free(fName);
}

// The handler owns the string returned, which lasts only until SetName or the destructor frees it.
const char *BHandler::Name() const
{
	return fName;
}

void BHandler::SetName(const char *name)
{
	// Copied before the old name is freed, since name may be the very pointer that Name()
	// returned.
	char *copy = name != NULL ? strdup(name) : NULL;
	free(fName);
	fName = copy;
}

BLooper *BHandler::Looper() const
{
	return fLooper;
}

void BHandler::MessageReceived(BMessage *message)
{
	(void)message;
}
