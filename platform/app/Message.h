// BMessage: a command code and named, typed fields, each holding one or more values.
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
	int32 CountNames(type_code type) const;
	bool IsEmpty() const;
	void MakeEmpty();

	status_t AddRef(const char *name, const entry_ref *ref);
	status_t AddString(const char *name, const char *string);
	status_t AddInt32(const char *name, int32 value);
	status_t AddBool(const char *name, bool value);
	status_t AddFloat(const char *name, float value);
	status_t AddPointer(const char *name, const void *pointer);

	// A missing field gives B_NAME_NOT_FOUND, another type B_BAD_TYPE, an index past the end
	// B_BAD_INDEX.
	status_t FindRef(const char *name, entry_ref *ref) const;
	status_t FindRef(const char *name, int32 index, entry_ref *ref) const;
	status_t FindString(const char *name, const char **string) const;
	status_t FindString(const char *name, int32 index, const char **string) const;
	status_t FindInt32(const char *name, int32 *value) const;
	status_t FindInt32(const char *name, int32 index, int32 *value) const;
	status_t FindBool(const char *name, bool *value) const;
	status_t FindBool(const char *name, int32 index, bool *value) const;
	status_t FindFloat(const char *name, float *value) const;
	status_t FindFloat(const char *name, int32 index, float *value) const;
	status_t FindPointer(const char *name, void **pointer) const;
	status_t FindPointer(const char *name, int32 index, void **pointer) const;

	bool HasRef(const char *name, int32 index = 0) const;

	status_t RemoveName(const char *name);

private:
	struct Fields;
	Fields *fFields;
};

#endif
