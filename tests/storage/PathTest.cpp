// BPath: resolution of the text, leaf and parent, links resolved only on request, copies.
#include "StorageFixture.h"

#include <Directory.h>
#include <Entry.h>
#include <Path.h>

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace
{

// These cases pin down BPath as a value type that works on text. Two tables drive the
// parameterised suites, one for joining and cleaning a path with its leaf, the other for splitting
// it into leaf and parent. The PathTest cases add what needs a real folder or several objects: the
// working folder, links, entries and refs, copying, and the status left by a refused call. They
// build their names with at() and root() of the fixture, whose root is already resolved, so the
// expected texts compare exactly.
struct TextCase {
	const char *path;
	const char *leaf;
	const char *expected; // nullptr: refused with B_BAD_VALUE
};

class PathText : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(PathText, IsResolvedByItsTextAlone)
{
	// The leaf may be null (no leaf) or empty; the table expects both to leave the path as it is.
	const TextCase &c = GetParam();
	BPath path(c.path, c.leaf);
	if (c.expected == nullptr) {
		// A refusal must show in both places: the status tells why, and the text is null rather
		// than a half-built path.
		EXPECT_EQ(path.InitCheck(), B_BAD_VALUE);
		EXPECT_EQ(path.Path(), nullptr);
		return;
	}
	ASSERT_EQ(path.InitCheck(), B_OK);
	EXPECT_STREQ(path.Path(), c.expected);
}

// The paths need not exist. "/a/b/../c" drops b and gives "/a/c", "/../.." stays at the root, and
// "..b" is an ordinary name. A leaf may climb with "..", but one that starts with a slash is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, PathText,
    ::testing::Values(TextCase{"/", nullptr, "/"}, TextCase{"/a/b", nullptr, "/a/b"},
                      TextCase{"/a/b/", nullptr, "/a/b"}, TextCase{"//a///b//", nullptr, "/a/b"},
                      TextCase{"/a/./b/.", nullptr, "/a/b"}, TextCase{"/a/b/../c", nullptr, "/a/c"},
                      TextCase{"/a/b/../..", nullptr, "/"}, TextCase{"/../..", nullptr, "/"},
                      TextCase{"/a/..b", nullptr, "/a/..b"}, TextCase{"/a", "b", "/a/b"},
                      TextCase{"/a/", "b/../c", "/a/c"}, TextCase{"/a", "", "/a"},
                      TextCase{"/a", "/b", nullptr}, TextCase{"", nullptr, nullptr},
                      TextCase{nullptr, "b", nullptr}));

class PathTest : public StorageTest
{
};

TEST_F(PathTest, ARelativePathStartsAtTheWorkingFolder)
{
	char *cwd = getcwd(nullptr, 0);
	// The path is built between the two chdir calls, and nothing in between may return early, or
	// later cases would run in a folder that is about to vanish.
	ASSERT_EQ(chdir(root().c_str()), 0);
	BPath path("x/../y");
	EXPECT_EQ(chdir(cwd), 0);
	free(cwd);
	EXPECT_STREQ(path.Path(), at("y").c_str());
}

TEST_F(PathTest, LeavesLinksAloneUnlessAskedToNormalize)
{
	scratch::makeFolder(at("real"));
	scratch::makeLink("real", at("link"));
	char *real = realpath(at("real").c_str(), nullptr);
	std::string realFolder = real;
	free(real);

	// Without the third argument the link stays in the text, even though it could be followed.
	EXPECT_STREQ(BPath(at("link/sub").c_str()).Path(), at("link/sub").c_str());
	BPath normal(at("link").c_str(), "sub", true);
	ASSERT_EQ(normal.InitCheck(), B_OK) << "the leaf need not exist";
	EXPECT_STREQ(normal.Path(), (realFolder + "/sub").c_str());
	// Only the last part may be missing: here "gone", the folder of the leaf, does not exist, so
	// normalizing fails.
	EXPECT_EQ(BPath(at("gone/sub").c_str(), nullptr, true).InitCheck(), B_ENTRY_NOT_FOUND);
}

struct LeafCase {
	const char *path;
	const char *leaf;
	const char *parent; // nullptr: the root has no parent
};

class LeafAndParent : public ::testing::TestWithParam<LeafCase>
{
};

TEST_P(LeafAndParent, SplitThePath)
{
	const LeafCase &c = GetParam();
	BPath path(c.path);
	EXPECT_STREQ(path.Leaf(), c.leaf);
	// The preset text shows whether a refused GetParent leaves its argument alone.
	BPath parent("/untouched");
	if (c.parent == nullptr) {
		EXPECT_EQ(path.GetParent(&parent), B_ENTRY_NOT_FOUND);
		EXPECT_STREQ(parent.Path(), "/untouched");
	} else {
		EXPECT_EQ(path.GetParent(&parent), B_OK);
		EXPECT_STREQ(parent.Path(), c.parent);
	}
}

INSTANTIATE_TEST_SUITE_P(Table, LeafAndParent,
                         ::testing::Values(LeafCase{"/", "", nullptr}, LeafCase{"/a", "a", "/"},
                                           LeafCase{"/a/b.zip", "b.zip", "/a"},
                                           LeafCase{"/a/b/c", "c", "/a/b"}));

TEST_F(PathTest, AnUnsetPathHasNoTextLeafOrParent)
{
	BPath path;
	EXPECT_EQ(path.InitCheck(), B_NO_INIT);
	EXPECT_EQ(path.Path(), nullptr);
	EXPECT_EQ(path.Leaf(), nullptr);
	BPath parent;
	EXPECT_EQ(path.GetParent(&parent), B_NO_INIT);
}

TEST_F(PathTest, ACopyIsIndependentOfItsOriginal)
{
	BPath original("/a/b");
	BPath copy(original);
	BPath assigned;
	assigned = original;
	original.SetTo("/c");
	EXPECT_STREQ(copy.Path(), "/a/b");
	EXPECT_STREQ(assigned.Path(), "/a/b");
	EXPECT_STREQ(original.Path(), "/c");
	BPath unset;
	// Assigning an unset path must clear the old text and bring the B_NO_INIT status along.
	assigned = unset;
	EXPECT_EQ(assigned.Path(), nullptr);
	EXPECT_EQ(assigned.InitCheck(), B_NO_INIT);
}

TEST_F(PathTest, SetToMayReuseItsOwnText)
{
	BPath path("/a/b/c");
	// Both arguments point into the object's own text, so SetTo must build the new path before it
	// lets go of the old one: "/a/b/c" and "c" give "/a/b/c/c".
	EXPECT_EQ(path.SetTo(path.Path(), path.Leaf()), B_OK);
	EXPECT_STREQ(path.Path(), "/a/b/c/c");
	EXPECT_EQ(path.SetTo(path.Path(), "/d"), B_BAD_VALUE);
}

TEST_F(PathTest, AFailedSetToKeepsItsError)
{
	BPath path("/a");
	// One character more than NAME_MAX, the longest name allowed for a single part.
	EXPECT_EQ(path.SetTo(std::string(NAME_MAX + 1, 'n').c_str()), B_NAME_TOO_LONG);
	EXPECT_EQ(path.InitCheck(), B_NAME_TOO_LONG);
	EXPECT_EQ(path.Path(), nullptr);
}

TEST_F(PathTest, ComesFromEntriesAndRefs)
{
	scratch::writeFile(at("file"), "x");
	BEntry entry(at("file").c_str());
	BPath path;
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	EXPECT_STREQ(path.Path(), at("file").c_str());
	entry_ref ref;
	// A ref names an entry by its folder and leaf, so one can be made for a file that is not
	// there.
	ASSERT_EQ(get_ref_for_path(at("missing").c_str(), &ref), B_OK);
	EXPECT_STREQ(BPath(&ref).Path(), at("missing").c_str());
	entry_ref noName;
	EXPECT_EQ(BPath(&noName).InitCheck(), B_BAD_VALUE);
}

} // namespace
