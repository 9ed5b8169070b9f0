// BMessage: a command code with named fields of refs, each holding its values in order.
#include <Message.h>

#include <StandInState.h>

#include <new>
#include <string>
#include <vector>

namespace
{

struct Field {
	std::string name;
	std::vector<entry_ref> refs;
};

// The field name of list, as const as the list.
template <typename List> auto find_field(List &list, const char *name) -> decltype(&list[0])
{
	for (auto &field : list)
		if (field.name == name)
			return &field;
	return NULL;
}

// entry_ref's assignment keeps the old name when the copy cannot be made; a message must know.
status_t copy_ref(const entry_ref &from, entry_ref *to)
{
	if (to->set_name(from.name) != B_OK)
		return B_NO_MEMORY;
	to->device = from.device;
	to->directory = from.directory;
	return B_OK;
}

} // namespace

struct BMessage::Fields {
	// In the order they were added.
	std::vector<Field> list;
};

BMessage::BMessage() : what(0), fFields(new Fields) {}

BMessage::BMessage(uint32 command) : what(command), fFields(new Fields) {}

BMessage::BMessage(const BMessage &message)
    : what(message.what), fFields(new Fields(*message.fFields))
{
}

BMessage::~BMessage()
{
	delete fFields;
}

BMessage &BMessage::operator=(const BMessage &message)
{
	if (this != &message) {
		Fields *copy = new Fields(*message.fFields);
		delete fFields;
		fFields = copy;
		what = message.what;
	}
	return *this;
}

status_t BMessage::GetInfo(const char *name, type_code *typeFound, int32 *countFound) const
{
	// A planned failure answers as for a field that is not there.
	bool planned = be_standin::planned_failure("BMessage::GetInfo");
	const Field *field = name != NULL && !planned ? find_field(fFields->list, name) : NULL;
	if (typeFound != NULL)
		*typeFound = field != NULL ? B_REF_TYPE : 0;
	if (countFound != NULL)
		*countFound = field != NULL ? static_cast<int32>(field->refs.size()) : 0;
	if (name == NULL)
		return B_BAD_VALUE;
	return field != NULL ? B_OK : B_NAME_NOT_FOUND;
}

status_t BMessage::AddRef(const char *name, const entry_ref *ref)
{
	if (ref == NULL || name == NULL || name[0] == '\0')
		return B_BAD_VALUE;
	entry_ref copy;
	if (copy_ref(*ref, &copy) != B_OK)
		return B_NO_MEMORY;
	try {
		Field *field = find_field(fFields->list, name);
		if (field == NULL) {
			fFields->list.push_back(Field{name, {}});
			field = &fFields->list.back();
		}
		field->refs.push_back(copy);
	} catch (const std::bad_alloc &) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

status_t BMessage::FindRef(const char *name, int32 index, entry_ref *ref) const
{
	if (be_standin::planned_failure("BMessage::FindRef"))
		return B_NAME_NOT_FOUND;
	if (ref == NULL || name == NULL)
		return B_BAD_VALUE;
	const Field *field = find_field(fFields->list, name);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	if (index < 0 || static_cast<size_t>(index) >= field->refs.size())
		return B_BAD_INDEX;
	return copy_ref(field->refs[index], ref);
}
