// BMessage: a command code with named fields, each of one type and holding values in order.
#include <Message.h>

#include <PlatformTesting.h>

#include <string.h>

#include <new>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace
{

typedef std::variant<entry_ref, std::string, int32, bool, float, void *> Value;

struct Field {
	std::string name;
	type_code type;
	std::vector<Value> values;
};

const Field *find_field(const std::vector<Field> &list, const char *name)
{
	for (const Field &field : list)
		if (field.name == name)
			return &field;
	return NULL;
}

} // namespace

struct BMessage::Fields {
	// In the order they were added, as CountNames and a reader walking them expect.
	std::vector<Field> list;
};

namespace
{

// Appends value under name, making the field on first use; another type there is refused.
template <typename T>
status_t add_value(std::vector<Field> &fields, const char *name, type_code type, T &&value)
{
	if (name == NULL || name[0] == '\0')
		return B_BAD_VALUE;
	try {
		Field *field = const_cast<Field *>(find_field(fields, name));
		if (field == NULL) {
			fields.push_back(Field{name, type, {}});
			field = &fields.back();
		} else if (field->type != type) {
			return B_BAD_TYPE;
		}
		field->values.emplace_back(std::forward<T>(value));
	} catch (const std::bad_alloc &) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

// The value at index of the field name, with the codes a reader relies on.
template <typename T>
status_t find_value(const std::vector<Field> &fields, const char *name, type_code type, int32 index,
                    const T **value)
{
	if (name == NULL)
		return B_BAD_VALUE;
	const Field *field = find_field(fields, name);
	if (field == NULL)
		return B_NAME_NOT_FOUND;
	if (field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || static_cast<size_t>(index) >= field->values.size())
		return B_BAD_INDEX;
	*value = &std::get<T>(field->values[index]);
	return B_OK;
}

// Copies the value at index of the field name out, for the plain value types.
template <typename T>
status_t copy_value(const std::vector<Field> &fields, const char *name, type_code type, int32 index,
                    T *out)
{
	if (out == NULL)
		return B_BAD_VALUE;
	const T *found;
	status_t status = find_value(fields, name, type, index, &found);
	if (status == B_OK)
		*out = *found;
	return status;
}

} // namespace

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
	bool planned = be_testing::enter("BMessage::GetInfo");
	const Field *field = name != NULL && !planned ? find_field(fFields->list, name) : NULL;
	if (typeFound != NULL)
		*typeFound = field != NULL ? field->type : 0;
	if (countFound != NULL)
		*countFound = field != NULL ? static_cast<int32>(field->values.size()) : 0;
	if (name == NULL)
		return B_BAD_VALUE;
	return field != NULL ? B_OK : B_NAME_NOT_FOUND;
}

int32 BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	for (const Field &field : fFields->list)
		if (type == B_ANY_TYPE || field.type == type)
			count++;
	return count;
}

bool BMessage::IsEmpty() const
{
	return fFields->list.empty();
}

void BMessage::MakeEmpty()
{
	fFields->list.clear();
}

status_t BMessage::AddRef(const char *name, const entry_ref *ref)
{
	if (ref == NULL)
		return B_BAD_VALUE;
	entry_ref copy;
	if (copy.set_name(ref->name) != B_OK)
		return B_NO_MEMORY;
	copy.device = ref->device;
	copy.directory = ref->directory;
	return add_value(fFields->list, name, B_REF_TYPE, Value(std::in_place_type<entry_ref>, copy));
}

status_t BMessage::AddString(const char *name, const char *string)
{
	if (string == NULL)
		return B_BAD_VALUE;
	try {
		return add_value(fFields->list, name, B_STRING_TYPE, Value(std::string(string)));
	} catch (const std::bad_alloc &) {
		return B_NO_MEMORY;
	}
}

status_t BMessage::AddInt32(const char *name, int32 value)
{
	return add_value(fFields->list, name, B_INT32_TYPE, Value(value));
}

status_t BMessage::AddBool(const char *name, bool value)
{
	return add_value(fFields->list, name, B_BOOL_TYPE, Value(value));
}

status_t BMessage::AddFloat(const char *name, float value)
{
	return add_value(fFields->list, name, B_FLOAT_TYPE, Value(value));
}

status_t BMessage::AddPointer(const char *name, const void *pointer)
{
	return add_value(fFields->list, name, B_POINTER_TYPE, Value(const_cast<void *>(pointer)));
}

status_t BMessage::FindRef(const char *name, entry_ref *ref) const
{
	return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char *name, int32 index, entry_ref *ref) const
{
	if (be_testing::enter("BMessage::FindRef"))
		return B_NAME_NOT_FOUND;
	if (ref == NULL)
		return B_BAD_VALUE;
	const entry_ref *found;
	status_t status = find_value(fFields->list, name, B_REF_TYPE, index, &found);
	if (status != B_OK)
		return status;
	if (ref->set_name(found->name) != B_OK)
		return B_NO_MEMORY;
	ref->device = found->device;
	ref->directory = found->directory;
	return B_OK;
}

status_t BMessage::FindString(const char *name, const char **string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char *name, int32 index, const char **string) const
{
	if (string == NULL)
		return B_BAD_VALUE;
	const std::string *found;
	status_t status = find_value(fFields->list, name, B_STRING_TYPE, index, &found);
	if (status == B_OK)
		*string = found->c_str();
	return status;
}

status_t BMessage::FindInt32(const char *name, int32 *value) const
{
	return FindInt32(name, 0, value);
}

status_t BMessage::FindInt32(const char *name, int32 index, int32 *value) const
{
	return copy_value(fFields->list, name, B_INT32_TYPE, index, value);
}

status_t BMessage::FindBool(const char *name, bool *value) const
{
	return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char *name, int32 index, bool *value) const
{
	return copy_value(fFields->list, name, B_BOOL_TYPE, index, value);
}

status_t BMessage::FindFloat(const char *name, float *value) const
{
	return FindFloat(name, 0, value);
}

status_t BMessage::FindFloat(const char *name, int32 index, float *value) const
{
	return copy_value(fFields->list, name, B_FLOAT_TYPE, index, value);
}

status_t BMessage::FindPointer(const char *name, void **pointer) const
{
	return FindPointer(name, 0, pointer);
}

status_t BMessage::FindPointer(const char *name, int32 index, void **pointer) const
{
	return copy_value(fFields->list, name, B_POINTER_TYPE, index, pointer);
}

bool BMessage::HasRef(const char *name, int32 index) const
{
	const entry_ref *found;
	return find_value(fFields->list, name, B_REF_TYPE, index, &found) == B_OK;
}

status_t BMessage::RemoveName(const char *name)
{
	if (name == NULL)
		return B_BAD_VALUE;
	for (auto it = fFields->list.begin(); it != fFields->list.end(); ++it) {
		if (it->name == name) {
			fFields->list.erase(it);
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}
