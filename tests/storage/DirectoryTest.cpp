// BDirectory and BNode: what opens as a folder by each way in, Contains, CreateDirectory, GetEntry.
#include "StorageFixture.h"

#include <Directory.h>
#include <Entry.h>
#include <Node.h>
#include <Path.h>

#include <sys/stat.h>

#include <functional>

namespace
{

// Opens, searches and fills folders through BDirectory and compares each answer with the real tree
// below a scratch folder. Most cases call populate() first, then build a BDirectory from root() or
// at(name) and read its state back through InitCheck, _Path and GetEntry. Value tables drive the
// parameterized suites, with names relative to the scratch folder. The last case counts open
// descriptors around a block of objects, so whatever holds one has to be destroyed before the
// second count.
class DirectoryTest : public StorageTest
{
};

// One of the ways to point a BDirectory at an entry below the scratch folder.
struct Way {
	const char *label;
	// Returns the status of the SetTo call, or of the step before it if that one fails.
	std::function<status_t(BDirectory &, const std::string &root, const char *name)> setTo;
};

const Way kWays[] = {
    {"ref",
     [](BDirectory &dir, const std::string &root, const char *name) {
	     entry_ref ref;
	     // A ref needs only the parent folder to exist, so "missing" and "dangling" still get a
	     // ref here, and their B_ENTRY_NOT_FOUND has to come from SetTo.
	     status_t status = get_ref_for_path((root + "/" + name).c_str(), &ref);
	     return status != B_OK ? status : dir.SetTo(&ref);
     }},
    {"path", [](BDirectory &dir, const std::string &root,
                const char *name) { return dir.SetTo((root + "/" + name).c_str()); }},
    {"folderAndName",
     [](BDirectory &dir, const std::string &root, const char *name) {
	     // The parent is destroyed when the lambda returns, so the checks made on dir afterwards
	     // also need it to stand without its parent.
	     BDirectory parent(root.c_str());
	     return dir.SetTo(&parent, name);
     }},
};

struct KindCase {
	const char *name;
	status_t expected;
	// For "folderLink" this is "folder": the opened object reports the link's target. It is
	// nullptr for the kinds that do not open.
	const char *opened; // the folder that it opens as
};

const KindCase kKinds[] = {
    {"folder", B_OK, "folder"},
    {"folderLink", B_OK, "folder"},
    {"file", B_NOT_A_DIRECTORY, nullptr},
    {"fileLink", B_NOT_A_DIRECTORY, nullptr},
    {"missing", B_ENTRY_NOT_FOUND, nullptr},
    {"dangling", B_ENTRY_NOT_FOUND, nullptr},
};

class SetTo : public DirectoryTest, public ::testing::WithParamInterface<std::tuple<Way, KindCase>>
{
};

TEST_P(SetTo, OpensFoldersOnly)
{
	populate();
	const Way &way = std::get<0>(GetParam());
	const KindCase &kind = std::get<1>(GetParam());
	// It starts out open on the scratch folder, so a failed SetTo must also drop the earlier
	// folder: _Path() is expected to be nullptr then, not the root.
	BDirectory dir(root().c_str());
	ASSERT_EQ(way.setTo(dir, root(), kind.name), kind.expected);
	EXPECT_EQ(dir.InitCheck(), kind.expected) << "a failed SetTo leaves its error behind";
	if (kind.expected == B_OK) {
		EXPECT_STREQ(dir._Path(), at(kind.opened).c_str());
		BEntry entry;
		ASSERT_EQ(dir.GetEntry(&entry), B_OK);
		BPath path;
		ASSERT_EQ(entry.GetPath(&path), B_OK);
		EXPECT_EQ(entryKind(path.Path()), "folder")
		    << "a folder's entry is the folder, not a link to it";
	} else {
		EXPECT_EQ(dir._Path(), nullptr);
	}
}

// Three ways times six kinds give 18 cases, with names such as "ref_folderLink".
INSTANTIATE_TEST_SUITE_P(
    Table, SetTo, ::testing::Combine(::testing::ValuesIn(kWays), ::testing::ValuesIn(kKinds)),
    [](const ::testing::TestParamInfo<std::tuple<Way, KindCase>> &info) {
	    return std::string(std::get<0>(info.param).label) + "_" + std::get<1>(info.param).name;
    });

TEST_F(DirectoryTest, BadArgumentsAreRefused)
{
	BDirectory dir;
	EXPECT_EQ(dir.InitCheck(), B_NO_INIT);
	// The casts choose the overload; a bare nullptr would fit both the path and the ref version.
	EXPECT_EQ(dir.SetTo((const char *)nullptr), B_BAD_VALUE);
	EXPECT_EQ(dir.SetTo((const entry_ref *)nullptr), B_BAD_VALUE);
	BDirectory unset;
	EXPECT_EQ(dir.SetTo(&unset, "x"), B_BAD_VALUE);
	BDirectory scratchFolder(root().c_str());
	EXPECT_EQ(dir.SetTo(&scratchFolder, "/"), B_BAD_VALUE);
}

TEST_F(DirectoryTest, SetToANameBelowItselfWorks)
{
	populate();
	BDirectory dir(root().c_str());
	// The same object is the one being set and the folder in which the name is looked up, so the
	// old folder must stay usable until the new one is found.
	ASSERT_EQ(dir.SetTo(&dir, "folder"), B_OK);
	EXPECT_STREQ(dir._Path(), at("folder").c_str());
}

struct ContainsCase {
	const char *name;
	int32 flags;
	bool expected;
};

class Contains : public DirectoryTest, public ::testing::WithParamInterface<ContainsCase>
{
};

TEST_P(Contains, SeesEveryKindOfEntryWithoutFollowingLinks)
{
	populate();
	const ContainsCase &c = GetParam();
	BDirectory dir(root().c_str());
	// The flags are matched against the entry's own kind: "folderLink" fits B_SYMLINK_NODE but not
	// B_DIRECTORY_NODE, and "dangling" counts as present under B_ANY_NODE although its target is
	// gone.
	EXPECT_EQ(dir.Contains(c.name, c.flags), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Contains,
                         ::testing::Values(ContainsCase{"file", B_ANY_NODE, true},
                                           ContainsCase{"folder", B_ANY_NODE, true},
                                           ContainsCase{"fileLink", B_ANY_NODE, true},
                                           ContainsCase{"dangling", B_ANY_NODE, true},
                                           ContainsCase{"missing", B_ANY_NODE, false},
                                           ContainsCase{"file", B_FILE_NODE, true},
                                           ContainsCase{"file", B_DIRECTORY_NODE, false},
                                           ContainsCase{"folder", B_DIRECTORY_NODE, true},
                                           ContainsCase{"folder", B_FILE_NODE | B_SYMLINK_NODE,
                                                        false},
                                           ContainsCase{"folderLink", B_DIRECTORY_NODE, false},
                                           ContainsCase{"folderLink", B_SYMLINK_NODE, true},
                                           ContainsCase{"dangling", B_FILE_NODE, false}));

TEST_F(DirectoryTest, ContainsCountsAPipeAsAFileAndStaysInsideTheFolder)
{
	populate();
	ASSERT_EQ(mkfifo(at("pipe").c_str(), 0644), 0);
	BDirectory dir(at("folder").c_str());
	BDirectory top(root().c_str());
	EXPECT_TRUE(top.Contains("pipe", B_FILE_NODE));
	// What counts is where the name ends up. From "folder", "../file" leads outside and is
	// refused, while "folder/../file" asked of the root comes back inside and is accepted.
	EXPECT_FALSE(dir.Contains("../file"));
	// One absolute path gets opposite answers from the two objects, because "file" lies in the
	// root and not below "folder".
	EXPECT_FALSE(dir.Contains(at("file").c_str()));
	EXPECT_TRUE(top.Contains(at("file").c_str()));
	EXPECT_TRUE(top.Contains("folder/../file"));
	EXPECT_FALSE(top.Contains(""));
	EXPECT_FALSE(top.Contains((const char *)nullptr));
}

TEST_F(DirectoryTest, ContainsAnEntryNamedThroughALinkedFolder)
{
	populate();
	scratch::writeFile(at("folder/inner"), "x");
	BDirectory dir(at("folderLink").c_str());
	// The folder's own path ends in "folder" but the argument is spelled with "folderLink", so
	// comparing the text of the two paths would not find the entry.
	EXPECT_TRUE(dir.Contains(at("folderLink/inner").c_str()));
	EXPECT_TRUE(dir.Contains("inner"));
	EXPECT_FALSE(dir.Contains(at("file").c_str()));
}

// Opening a folder again where the kernel last said it lies skips asking it; a link to the
// folder, or a folder that took another's place, must still be asked about.
TEST_F(DirectoryTest, AFolderIsItsOwnPathHoweverOftenAndWhicheverWayItIsOpened)
{
	populate();
	// The alternating order opens each name right after the other, so an answer remembered for one
	// would show up wrongly under the other.
	for (const char *name : {"folder", "folderLink", "folder", "folderLink"}) {
		BDirectory dir(at(name).c_str());
		ASSERT_EQ(dir.InitCheck(), B_OK) << name;
		EXPECT_STREQ(dir._Path(), at("folder").c_str()) << "opened at " << name;
	}
	// Another folder at the same path, and the first one reached through a link to its new place.
	ASSERT_EQ(rename(at("folder").c_str(), at("moved").c_str()), 0);
	// This is a different folder under the old name. A path remembered for the first one must not
	// be handed out for it, nor the old path for the one that moved.
	ASSERT_EQ(mkdir(at("folder").c_str(), 0755), 0);
	ASSERT_EQ(symlink(at("moved").c_str(), at("toMoved").c_str()), 0);
	BDirectory fresh(at("folder").c_str());
	EXPECT_STREQ(fresh._Path(), at("folder").c_str());
	BDirectory moved(at("toMoved").c_str());
	EXPECT_STREQ(moved._Path(), at("moved").c_str());
}

TEST_F(DirectoryTest, AFolderThatFailedToOpenContainsNothing)
{
	populate();
	BDirectory dir(at("file").c_str());
	ASSERT_EQ(dir.InitCheck(), B_NOT_A_DIRECTORY);
	// The scratch folder does hold a "file", yet an object without an open folder must answer
	// false.
	EXPECT_FALSE(dir.Contains("file"));
	EXPECT_FALSE(BDirectory().Contains("file"));
}

struct CreateCase {
	const char *name;
	status_t expected;
};

class CreateDirectory : public DirectoryTest, public ::testing::WithParamInterface<CreateCase>
{
};

TEST_P(CreateDirectory, RefusesANameThatIsTaken)
{
	populate();
	const CreateCase &c = GetParam();
	BDirectory dir(root().c_str());
	// It starts unset, so after a refusal its InitCheck must still not be B_OK.
	BDirectory made;
	EXPECT_EQ(dir.CreateDirectory(c.name, &made), c.expected);
	if (c.expected == B_OK) {
		EXPECT_EQ(made.InitCheck(), B_OK);
		EXPECT_STREQ(made._Path(), at(c.name).c_str());
		struct stat st;
		// lstat does not follow links, so only a real folder passes, not a link to one.
		ASSERT_EQ(lstat(at(c.name).c_str(), &st), 0);
		EXPECT_TRUE(S_ISDIR(st.st_mode));
	} else {
		EXPECT_NE(made.InitCheck(), B_OK);
	}
}

INSTANTIATE_TEST_SUITE_P(Table, CreateDirectory,
                         ::testing::Values(CreateCase{"new", B_OK}, CreateCase{"folder/new", B_OK},
                                           CreateCase{"folder", B_FILE_EXISTS},
                                           CreateCase{"file", B_FILE_EXISTS},
                                           CreateCase{"folderLink", B_FILE_EXISTS},
                                           CreateCase{"dangling", B_FILE_EXISTS},
                                           CreateCase{"gone/new", B_ENTRY_NOT_FOUND},
                                           CreateCase{"", B_BAD_VALUE}));

TEST_F(DirectoryTest, CreateDirectoryNeedsAnOpenFolderAndMaySetItself)
{
	BDirectory unset;
	EXPECT_EQ(unset.CreateDirectory("new", nullptr), B_NO_INIT);
	BDirectory dir(root().c_str());
	// The object is both the parent and the result. Afterwards it stands on "new", which is why
	// "inner" is then made as "new/inner".
	ASSERT_EQ(dir.CreateDirectory("new", &dir), B_OK);
	EXPECT_STREQ(dir._Path(), at("new").c_str());
	EXPECT_EQ(dir.CreateDirectory("inner", nullptr), B_OK);
	EXPECT_TRUE(scratch::exists(at("new/inner")));
}

TEST_F(DirectoryTest, GetEntryGivesTheFolderItselfWhileItIsWhereItWas)
{
	populate();
	BDirectory dir(at("folder").c_str());
	BEntry entry;
	ASSERT_EQ(dir.GetEntry(&entry), B_OK);
	BPath path;
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	EXPECT_STREQ(path.Path(), at("folder").c_str());

	ASSERT_EQ(rename(at("folder").c_str(), at("moved").c_str()), 0);
	// The entry was valid from the first call. The failed call must overwrite it, so that it no
	// longer names the old place.
	EXPECT_EQ(dir.GetEntry(&entry), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(entry.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BDirectory().GetEntry(&entry), B_NO_INIT);
}

TEST_F(DirectoryTest, EveryObjectGivesBackItsDescriptor)
{
	populate();
	// Counted after populate() and before the first object, so the difference comes from the block
	// below.
	int before = openDescriptors();
	{
		BDirectory a(root().c_str());
		BDirectory b(a);
		BDirectory c;
		c = a;
		// c already holds the descriptor it got by assignment; this call and the failing one after
		// it must each give up the previous one.
		c.SetTo(at("folder").c_str());
		c.SetTo(at("file").c_str());
		BDirectory made;
		a.CreateDirectory("new", &made);
		BNode copy(made);
		// Without this check the final comparison would also pass if no object ever held a
		// descriptor.
		EXPECT_GT(openDescriptors(), before);
	}
	EXPECT_EQ(openDescriptors(), before);
}

} // namespace
