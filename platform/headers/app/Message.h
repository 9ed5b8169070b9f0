// BMessage: a command code and named fields, each holding one or more entry_refs.
#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <Entry.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

class BMessage
{
public:
	uint32 what;

	BMessage();
	BMessage(uint32 what);
	BMessage(const BMessage &message);
	virtual ~BMessage();

	BMessage &operator=(const BMessage &message);

	// A missing field gives B_NAME_NOT_FOUND, with a type of 0 and a count of 0.
	status_t GetInfo(const char *name, type_code *typeFound, int32 *countFound = NULL) const;

	status_t AddRef(const char *name, const entry_ref *ref);
	// A missing field gives B_NAME_NOT_FOUND, an index past the end B_BAD_INDEX.
	status_t FindRef(const char *name, int32 index, entry_ref *ref) const;

private:
	struct Fields;
	Fields *fFields;
};

#endif
