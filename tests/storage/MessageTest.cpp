// BMessage: fields of refs, the codes of FindRef and GetInfo, and copies that stand alone.
#include <Message.h>

#include <gtest/gtest.h>

#include <string.h>

namespace
{

// "refs" holds two refs, "other" one.
BMessage selection()
{
	BMessage message('RRCV');
	// The three refs differ in node and name, so a mix-up between indexes or fields shows in the
	// leaf.
	entry_ref first(1, 10, "first");
	entry_ref second(1, 11, "second");
	entry_ref third(1, 12, "third");
	message.AddRef("refs", &first);
	message.AddRef("refs", &second);
	message.AddRef("other", &third);
	return message;
}

struct FindRefCase {
	const char *name;
	int32 index;
	status_t expected;
	// The name expected in the ref afterwards; on failure it is the one that was there before the
	// call.
	const char *leaf;
};

class FindRef : public ::testing::TestWithParam<FindRefCase>
{
};

TEST_P(FindRef, FillsTheRefOrSaysWhyNot)
{
	const FindRefCase &c = GetParam();
	BMessage message = selection();
	// A recognisable start value shows that a failed FindRef leaves the caller's ref alone.
	entry_ref ref(9, 9, "untouched");
	EXPECT_EQ(message.FindRef(c.name, c.index, &ref), c.expected);
	EXPECT_STREQ(ref.name, c.leaf);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindRef,
    ::testing::Values(FindRefCase{"refs", 0, B_OK, "first"}, FindRefCase{"refs", 1, B_OK, "second"},
                      FindRefCase{"refs", 2, B_BAD_INDEX, "untouched"},
                      FindRefCase{"refs", -1, B_BAD_INDEX, "untouched"},
                      FindRefCase{"other", 0, B_OK, "third"},
                      FindRefCase{"missing", 0, B_NAME_NOT_FOUND, "untouched"}));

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
	// Both outputs start with values that no case expects, so the zeros for "missing" must have
	// been written by GetInfo itself and not just left over.
	type_code type = 'JUNK';
	int32 count = 99;
	EXPECT_EQ(message.GetInfo(c.name, &type, &count), c.expected);
	EXPECT_EQ(type, c.type);
	EXPECT_EQ(count, c.count);
}

INSTANTIATE_TEST_SUITE_P(Table, GetInfo,
                         ::testing::Values(InfoCase{"refs", B_OK, B_REF_TYPE, 2},
                                           InfoCase{"other", B_OK, B_REF_TYPE, 1},
                                           InfoCase{"missing", B_NAME_NOT_FOUND, 0, 0}));

TEST(Message, AnEmptyMessageCountsNoRefs)
{
	BMessage message;
	type_code type = 1;
	int32 count = 1;
	EXPECT_EQ(message.GetInfo("refs", &type, &count), B_NAME_NOT_FOUND);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(type, 0u);
}

TEST(Message, BadArgumentsAreRefused)
{
	BMessage message = selection();
	entry_ref ref(1, 2, "name");
	EXPECT_EQ(message.AddRef("refs", nullptr), B_BAD_VALUE);
	EXPECT_EQ(message.AddRef(nullptr, &ref), B_BAD_VALUE);
	// An empty field name is refused just like a null one.
	EXPECT_EQ(message.AddRef("", &ref), B_BAD_VALUE);
	EXPECT_EQ(message.FindRef("refs", 0, nullptr), B_BAD_VALUE);
	EXPECT_EQ(message.FindRef(nullptr, 0, &ref), B_BAD_VALUE);
	int32 count = 0;
	// The type pointer may be null when only the count is wanted.
	EXPECT_EQ(message.GetInfo("refs", nullptr, &count), B_OK);
	EXPECT_EQ(count, 2);
}

TEST(Message, ACopyOwnsItsRefs)
{
	// It lives on the heap so that it can be deleted before the copies are read; a copy that
	// shared its refs would then point at freed memory.
	BMessage *original = new BMessage(selection());
	char name[] = "changing";
	entry_ref ref(1, 2, name);
	original->AddRef("mine", &ref);
	name[0] = 'X'; // the message holds its own copy of the name
	BMessage copy(*original);
	BMessage assigned;
	assigned = *original;
	delete original;

	entry_ref found;
	ASSERT_EQ(copy.FindRef("mine", 0, &found), B_OK);
	EXPECT_STREQ(found.name, "changing");
	// "second" has come through selection(), the copy construction and the assignment, so field
	// order and index have survived all of them.
	ASSERT_EQ(assigned.FindRef("refs", 1, &found), B_OK);
	EXPECT_STREQ(found.name, "second");
	// The message code is copied along with the fields.
	EXPECT_EQ(copy.what, (uint32)'RRCV');
}

} // namespace
