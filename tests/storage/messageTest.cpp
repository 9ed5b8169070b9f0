// BMessage: typed fields, the codes of FindRef and GetInfo, and copies that stand alone.
#include <Message.h>

#include <gtest/gtest.h>

#include <string.h>

namespace
{

// "refs" holds two refs, "count" one int32.
BMessage selection()
{
	// The field "count" is set by hand and has nothing to do with how many refs there are; the
	// tables use it as a field of another type.
	BMessage message('RRCV');
	entry_ref first(1, 10, "first");
	entry_ref second(1, 11, "second");
	message.AddRef("refs", &first);
	message.AddRef("refs", &second);
	message.AddInt32("count", 2);
	return message;
}

// One lookup in selection(): the field and index asked for, the status, and the name the ref holds
// afterwards.
struct FindRefCase {
	const char *name;
	int32 index;
	status_t expected;
	const char *leaf;
};

class FindRef : public ::testing::TestWithParam<FindRefCase>
{
};

TEST_P(FindRef, FillsTheRefOrSaysWhyNot)
{
	const FindRefCase &c = GetParam();
	BMessage message = selection();
	// Preset so that a failed lookup can be seen to leave the ref alone; the refused cases expect
	// "untouched" back.
	entry_ref ref(9, 9, "untouched");
	EXPECT_EQ(message.FindRef(c.name, c.index, &ref), c.expected);
	EXPECT_STREQ(ref.name, c.leaf);
}

// The two refs have the indexes 0 and 1, so 2 and -1 both miss with B_BAD_INDEX. A field of
// another type and a missing field have codes of their own, which lets a caller tell the three
// apart.
INSTANTIATE_TEST_SUITE_P(Table, FindRef,
                         ::testing::Values(FindRefCase{"refs", 0, B_OK, "first"},
                                           FindRefCase{"refs", 1, B_OK, "second"},
                                           FindRefCase{"refs", 2, B_BAD_INDEX, "untouched"},
                                           FindRefCase{"refs", -1, B_BAD_INDEX, "untouched"},
                                           FindRefCase{"count", 0, B_BAD_TYPE, "untouched"},
                                           FindRefCase{"other", 0, B_NAME_NOT_FOUND, "untouched"}));

// What GetInfo must report for one field of selection().
struct InfoCase {
	const char *name;
	status_t expected;
	type_code type;
	int32 count;
};

class GetInfo : public ::testing::TestWithParam<InfoCase>
{
};

TEST_P(GetInfo, GivesTypeAndCountAndZeroForAMissingField)
{
	const InfoCase &c = GetParam();
	BMessage message = selection();
	// Neither preset is an expected answer, so a value that GetInfo failed to write would show.
	// For the missing field both must become 0.
	type_code type = 'JUNK';
	int32 count = 99;
	EXPECT_EQ(message.GetInfo(c.name, &type, &count), c.expected);
	EXPECT_EQ(type, c.type);
	EXPECT_EQ(count, c.count);
}

// The count is the number of values in the field, not the value: "count" holds the number 2 but
// counts 1.
INSTANTIATE_TEST_SUITE_P(Table, GetInfo,
                         ::testing::Values(InfoCase{"refs", B_OK, B_REF_TYPE, 2},
                                           InfoCase{"count", B_OK, B_INT32_TYPE, 1},
                                           InfoCase{"other", B_NAME_NOT_FOUND, 0, 0}));

TEST(Message, AnEmptyMessageCountsNoRefs)
{
	BMessage message;
	// Both start at 1 to prove that the call resets them although it fails.
	type_code type = 1;
	int32 count = 1;
	EXPECT_EQ(message.GetInfo("refs", &type, &count), B_NAME_NOT_FOUND);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(type, 0u);
	EXPECT_TRUE(message.IsEmpty());
	EXPECT_FALSE(message.HasRef("refs"));
}

TEST(Message, AFieldKeepsOneType)
{
	BMessage message;
	EXPECT_EQ(message.AddInt32("field", 1), B_OK);
	// The first value fixes the type of the field, so a string cannot join an int32.
	EXPECT_EQ(message.AddString("field", "text"), B_BAD_TYPE);
	// A null name and a null ref are refused with a status instead of being stored.
	EXPECT_EQ(message.AddString(nullptr, "text"), B_BAD_VALUE);
	EXPECT_EQ(message.AddRef("refs", nullptr), B_BAD_VALUE);
	int32 count = 0;
	type_code type = 0;
	EXPECT_EQ(message.GetInfo("field", &type, &count), B_OK);
	// The refused string must not have been added: the field still holds its single int32.
	EXPECT_EQ(count, 1);
}

TEST(Message, EveryTypeComesBackAsItWent)
{
	BMessage message;
	// Only its address matters: the message carries the pointer itself, not what it points to.
	int target = 0;
	message.AddString("string", "text");
	message.AddBool("bool", true);
	message.AddFloat("float", 1.5f);
	message.AddPointer("pointer", &target);
	message.AddInt32("int32", -7);

	// Each variable starts at a value other than the one stored, so a find that wrote nothing
	// would not pass unnoticed.
	const char *string = nullptr;
	bool flag = false;
	float number = 0;
	void *pointer = nullptr;
	int32 integer = 0;
	EXPECT_EQ(message.FindString("string", &string), B_OK);
	EXPECT_STREQ(string, "text");
	EXPECT_EQ(message.FindBool("bool", &flag), B_OK);
	EXPECT_TRUE(flag);
	EXPECT_EQ(message.FindFloat("float", &number), B_OK);
	// 1.5 has an exact binary form, so comparing for equality is sound here.
	EXPECT_EQ(number, 1.5f);
	EXPECT_EQ(message.FindPointer("pointer", &pointer), B_OK);
	EXPECT_EQ(pointer, &target);
	EXPECT_EQ(message.FindInt32("int32", &integer), B_OK);
	EXPECT_EQ(integer, -7);
	// No conversion takes place between types; asking for the wrong one is an error.
	EXPECT_EQ(message.FindInt32("string", &integer), B_BAD_TYPE);
	// Five names were added above, one per type, so B_ANY_TYPE counts all five and B_BOOL_TYPE
	// only one.
	EXPECT_EQ(message.CountNames(B_ANY_TYPE), 5);
	EXPECT_EQ(message.CountNames(B_BOOL_TYPE), 1);
	EXPECT_EQ(message.RemoveName("bool"), B_OK);
	// The second removal shows that the first took the whole field away.
	EXPECT_EQ(message.RemoveName("bool"), B_NAME_NOT_FOUND);
	message.MakeEmpty();
	EXPECT_TRUE(message.IsEmpty());
}

TEST(Message, ACopyOwnsItsRefs)
{
	// On the heap, so that it can be destroyed before its copies are read.
	BMessage *original = new BMessage(selection());
	char name[] = "changing";
	entry_ref ref(1, 2, name);
	original->AddRef("mine", &ref);
	name[0] = 'X'; // the message holds its own copy of the name
	BMessage copy(*original);
	BMessage assigned;
	assigned = *original;
	// From here on, a copy that shared the names of its refs with the original would read freed
	// memory.
	delete original;

	entry_ref found;
	// Called without an index, this finds the first ref of the field.
	ASSERT_EQ(copy.FindRef("mine", &found), B_OK);
	EXPECT_STREQ(found.name, "changing");
	ASSERT_EQ(assigned.FindRef("refs", 1, &found), B_OK);
	EXPECT_STREQ(found.name, "second");
	// The code of the message is copied along with its fields. The literal is an int, so the cast
	// makes both sides unsigned.
	EXPECT_EQ(copy.what, (uint32)'RRCV');
}

} // namespace
