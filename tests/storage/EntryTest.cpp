// entry_ref and BEntry: refs to existing and missing entries, links never followed, moves.
#include "StorageFixture.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Path.h>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Follows entries by path, by ref and through moves, and checks that each way ends at the same
// place on disk. The usual route is get_ref_for_path to an entry_ref, then BEntry or BPath built
// from the ref, then GetPath compared with at(name). An entry may name something that does not
// exist as long as its folder does, so InitCheck and Exists are tested apart. The MoveTo cases
// build their own source and target, and after the call look at both the entry object and the
// files, since a refused move must leave both as they were.
class EntryTest : public StorageTest
{
};

struct RefCase {
	const char *name; // below the scratch folder
	status_t expected;
};

class RefForPath : public EntryTest, public ::testing::WithParamInterface<RefCase>
{
};

TEST_P(RefForPath, NeedsOnlyTheFolderToExist)
{
	populate();
	const RefCase &c = GetParam();
	entry_ref ref;
	EXPECT_EQ(get_ref_for_path(at(c.name).c_str(), &ref), c.expected);
	if (c.expected != B_OK)
		return;
	std::string name = c.name;
	// The leaf is what follows the last slash: "folder/missing" has it at 6, so the name starts at
	// 7. With no slash rfind gives npos, which wraps to 0 when 1 is added and keeps the whole
	// name.
	EXPECT_STREQ(ref.name, name.substr(name.rfind('/') + 1).c_str());
	BEntry entry(&ref);
	ASSERT_EQ(entry.InitCheck(), B_OK);
	BPath path;
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	// The path must survive the round trip through the ref, even for entries that do not exist.
	EXPECT_STREQ(path.Path(), at(c.name).c_str());
}

INSTANTIATE_TEST_SUITE_P(Table, RefForPath,
                         ::testing::Values(RefCase{"file", B_OK}, RefCase{"folder", B_OK},
                                           RefCase{"dangling", B_OK}, RefCase{"missing", B_OK},
                                           RefCase{"folder/missing", B_OK},
                                           RefCase{"gone/missing", B_ENTRY_NOT_FOUND},
                                           RefCase{"file/missing", B_NOT_A_DIRECTORY}));

TEST_F(EntryTest, ARefIsAValueWithItsOwnName)
{
	entry_ref ref(1, 2, "name");
	entry_ref copy(ref);
	entry_ref assigned;
	assigned = ref;
	// Renaming the source after both copies were made shows whether they share its name or hold
	// their own.
	ref.set_name("other");
	EXPECT_STREQ(copy.name, "name");
	EXPECT_STREQ(assigned.name, "name");
	EXPECT_TRUE(copy == assigned);
	EXPECT_TRUE(copy != ref);
	// Two refs that were never given a name also compare equal.
	EXPECT_TRUE(entry_ref() == entry_ref());
}

// What happens to the folder between taking the ref and using it. In the last two cases a new
// folder takes the old path.
enum FolderFate { kMoved, kMovedAndReplaced, kRemoved };

struct FateCase : cases::Named {
	FolderFate fate;
};

class FolderOfARef : public StorageTest, public ::testing::WithParamInterface<FateCase>
{
};

// A ref names its folder by its node, so it follows the folder where it moves, and never takes
// another folder that comes to bear the old name.
TEST_P(FolderOfARef, IsFoundWhereItLiesNow)
{
	const FolderFate fate = GetParam().fate;
	scratch::makeFolder(at("before"));
	scratch::writeFile(at("before/notes"), "notes");
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(at("before/notes").c_str(), &ref), B_OK);
	if (fate == kRemoved) {
		// rmdir removes only an empty folder, so the file has to go first.
		ASSERT_EQ(unlink(at("before/notes").c_str()), 0);
		ASSERT_EQ(rmdir(at("before").c_str()), 0);
	} else {
		ASSERT_EQ(rename(at("before").c_str(), at("after").c_str()), 0);
	}
	// After kMovedAndReplaced and kRemoved the old path exists again, with a file of the same
	// name. A lookup by path would find it, so the checks below tell the right folder from its
	// namesake.
	if (fate != kMoved) {
		scratch::makeFolder(at("before"));
		scratch::writeFile(at("before/notes"), "another's notes");
	}

	BEntry entry;
	// Built only now, after the folder's fate, so it has to be resolved to the current place and
	// not to the one where the ref was taken.
	BPath path(&ref);
	BFile file;
	if (fate == kRemoved) {
		EXPECT_EQ(entry.SetTo(&ref), B_ENTRY_NOT_FOUND);
		EXPECT_EQ(path.InitCheck(), B_ENTRY_NOT_FOUND);
		// Only failure is asked for here, not a particular code.
		EXPECT_LT(file.SetTo(&ref, B_READ_ONLY), 0);
		return;
	}
	ASSERT_EQ(entry.SetTo(&ref), B_OK);
	BPath fromEntry;
	ASSERT_EQ(entry.GetPath(&fromEntry), B_OK);
	EXPECT_STREQ(fromEntry.Path(), at("after/notes").c_str());
	EXPECT_STREQ(path.Path(), at("after/notes").c_str());
	EXPECT_EQ(file.SetTo(&ref, B_READ_ONLY), B_OK);
}

INSTANTIATE_TEST_SUITE_P(Fates, FolderOfARef,
                         ::testing::Values(FateCase{"moved", kMoved},
                                           FateCase{"movedAndReplaced", kMovedAndReplaced},
                                           FateCase{"removed", kRemoved}),
                         cases::CaseName());

TEST_F(EntryTest, ARefOfTheRootNamesTheRoot)
{
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path("/", &ref), B_OK);
	BEntry entry(&ref);
	BPath path;
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	EXPECT_STREQ(path.Path(), "/");
	BEntry parent;
	// Nothing lies above the root, so it has no parent to give.
	EXPECT_EQ(entry.GetParent(&parent), B_ENTRY_NOT_FOUND);
}

TEST_F(EntryTest, BadRefsAreRefused)
{
	entry_ref noName;
	EXPECT_EQ(BEntry(&noName).InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(BEntry((const entry_ref *)nullptr).InitCheck(), B_BAD_VALUE);
	// This ref does have a name, so it gets past the check that gives B_BAD_VALUE and fails on its
	// folder instead.
	entry_ref unknownFolder(12345, 67890, "x");
	EXPECT_EQ(BEntry(&unknownFolder).InitCheck(), B_ENTRY_NOT_FOUND);
}

struct LinkCase {
	const char *name;
	// Passed to the BEntry constructor: false keeps the link itself, true goes on to its target.
	bool traverse;
	const char *pathLeaf; // the leaf of GetPath
	const char *kind;     // what is at that path, as entryKind tells it
	status_t status;
};

class Links : public EntryTest, public ::testing::WithParamInterface<LinkCase>
{
};

TEST_P(Links, AreFollowedOnlyWhenAskedTo)
{
	populate();
	const LinkCase &c = GetParam();
	entry_ref ref;
	// Taking the ref works even for "dangling", because its folder exists. The failure expected
	// with traverse set therefore comes from the BEntry constructor.
	ASSERT_EQ(get_ref_for_path(at(c.name).c_str(), &ref), B_OK);
	BEntry entry(&ref, c.traverse);
	ASSERT_EQ(entry.InitCheck(), c.status);
	if (c.status != B_OK)
		return;
	BPath path;
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	EXPECT_STREQ(path.Leaf(), c.pathLeaf);
	EXPECT_EQ(entryKind(path.Path()), c.kind);
	EXPECT_TRUE(entry.Exists());
}

// "fileLink" appears with both settings: without traverse the path ends in "fileLink" and a link
// is found there, with it the path ends in "file" and a plain file is found.
INSTANTIATE_TEST_SUITE_P(Table, Links,
                         ::testing::Values(LinkCase{"fileLink", false, "fileLink", "link", B_OK},
                                           LinkCase{"folderLink", false, "folderLink", "link",
                                                    B_OK},
                                           LinkCase{"dangling", false, "dangling", "link", B_OK},
                                           LinkCase{"fileLink", true, "file", "file", B_OK},
                                           LinkCase{"folderLink", true, "folder", "folder", B_OK},
                                           LinkCase{"dangling", true, "", "", B_ENTRY_NOT_FOUND}));

TEST_F(EntryTest, AnEntryThatDoesNotExistIsStillAnEntry)
{
	BEntry entry(at("missing").c_str());
	ASSERT_EQ(entry.InitCheck(), B_OK);
	EXPECT_FALSE(entry.Exists());
	BPath path;
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	EXPECT_STREQ(path.Path(), at("missing").c_str());
	// One missing leaf is allowed, a missing folder above it is not.
	EXPECT_EQ(BEntry(at("gone/missing").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST_F(EntryTest, GetParentGivesTheFolder)
{
	populate();
	BEntry entry(at("folder/inner").c_str());
	BEntry parent;
	ASSERT_EQ(entry.GetParent(&parent), B_OK);
	BPath path;
	ASSERT_EQ(parent.GetPath(&path), B_OK);
	EXPECT_STREQ(path.Path(), at("folder").c_str());

	BEntry unset;
	EXPECT_EQ(unset.GetParent(&parent), B_NO_INIT);
	EXPECT_EQ(unset.GetPath(&path), B_NO_INIT);
	// path still held the folder from the successful call above; a failed GetPath must clear it.
	EXPECT_EQ(path.Path(), nullptr);
}

// MoveTo of the entry "source" (a file, or a folder) into "target", with or without a name
// of its own, onto a name that is free, a file or a folder.
struct MoveCase : cases::Named {
	bool sourceIsFolder;
	const char *newName;  // nullptr keeps the leaf
	const char *occupant; // "", "file", "emptyFolder" or "fullFolder" at the target name
	// Whether MoveTo may replace what already has the target name.
	bool clobber;
	status_t expected;
};

class MoveTo : public EntryTest, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(MoveTo, ReplacesOnlyWhenClobbering)
{
	const MoveCase &c = GetParam();
	if (c.sourceIsFolder) {
		scratch::makeFolder(at("source"));
		// The file inside lets the checks below recognise the moved folder by its content.
		scratch::writeFile(at("source/inside"), "moved");
	} else {
		scratch::writeFile(at("source"), "moved");
	}
	scratch::makeFolder(at("target"));
	// With nullptr the destination is "target/source"; with "renamed" it is "target/renamed".
	std::string leaf = c.newName != nullptr ? c.newName : "source";
	std::string destination = at("target/" + leaf);
	std::string occupant = c.occupant;
	if (occupant == "file")
		scratch::writeFile(destination, "there before");
	else if (occupant == "emptyFolder")
		scratch::makeFolder(destination);
	else if (occupant == "fullFolder") {
		// "kept" makes the folder non-empty, and its content shows afterwards whether a refused
		// move left it alone.
		scratch::makeFolder(destination);
		scratch::writeFile(destination + "/kept", "there before");
	}

	BEntry entry(at("source").c_str());
	BDirectory target(at("target").c_str());
	ASSERT_EQ(entry.MoveTo(&target, c.newName, c.clobber), c.expected);
	BPath path;
	// Asked for after success and failure alike: the entry must remain valid and name wherever the
	// source is now.
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	if (c.expected == B_OK) {
		EXPECT_STREQ(path.Path(), destination.c_str()) << "the entry follows the move";
		EXPECT_FALSE(scratch::exists(at("source")));
		std::string moved = c.sourceIsFolder ? destination + "/inside" : destination;
		// Reading "moved" and not "there before" proves that the occupant was really replaced.
		EXPECT_EQ(scratch::readFile(moved), "moved");
	} else {
		EXPECT_STREQ(path.Path(), at("source").c_str());
		EXPECT_TRUE(scratch::exists(at("source")));
		if (occupant == "file") {
			EXPECT_EQ(scratch::readFile(destination), "there before");
		}
		if (occupant == "fullFolder") {
			EXPECT_EQ(scratch::readFile(destination + "/kept"), "there before");
		}
	}
}

// Without clobber a taken name gives B_FILE_EXISTS whatever occupies it. With clobber the outcome
// depends on the kinds: file onto file and folder onto an empty folder succeed, while mixed kinds
// and a full folder each have their own error.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveTo,
    ::testing::Values(
        MoveCase{"fileKeepsItsLeaf", false, nullptr, "", false, B_OK},
        MoveCase{"fileTakesANewName", false, "renamed", "", false, B_OK},
        MoveCase{"fileOntoFileRefused", false, nullptr, "file", false, B_FILE_EXISTS},
        MoveCase{"fileOntoFileReplaces", false, nullptr, "file", true, B_OK},
        MoveCase{"fileOntoFolderRefused", false, nullptr, "emptyFolder", false, B_FILE_EXISTS},
        MoveCase{"fileOntoFolderIsAFolder", false, nullptr, "emptyFolder", true, B_IS_A_DIRECTORY},
        MoveCase{"folderKeepsItsLeaf", true, nullptr, "", false, B_OK},
        MoveCase{"folderOntoFileRefused", true, nullptr, "file", false, B_FILE_EXISTS},
        MoveCase{"folderOntoFileIsNoFolder", true, nullptr, "file", true, B_NOT_A_DIRECTORY},
        MoveCase{"folderOntoEmptyFolderRefused", true, nullptr, "emptyFolder", false,
                 B_FILE_EXISTS},
        MoveCase{"folderOntoEmptyFolderReplaces", true, nullptr, "emptyFolder", true, B_OK},
        MoveCase{"folderOntoFullFolderRefused", true, nullptr, "fullFolder", true,
                 B_DIRECTORY_NOT_EMPTY}),
    cases::CaseName());

TEST_F(EntryTest, MoveToMovesALinkAndNotWhatItPointsAt)
{
	populate();
	BEntry link(at("fileLink").c_str());
	BDirectory folder(at("folder").c_str());
	ASSERT_EQ(link.MoveTo(&folder), B_OK);
	struct stat st;
	// stat would follow the link; lstat shows that the link itself arrived.
	ASSERT_EQ(lstat(at("folder/fileLink").c_str(), &st), 0);
	EXPECT_TRUE(S_ISLNK(st.st_mode));
	EXPECT_EQ(scratch::readFile(at("file")), "content");
}

TEST_F(EntryTest, MoveToNeedsAnEntryAndAnOpenFolder)
{
	scratch::writeFile(at("source"), "x");
	BEntry entry(at("source").c_str());
	BDirectory unset;
	EXPECT_EQ(entry.MoveTo(&unset), B_BAD_VALUE);
	EXPECT_EQ(entry.MoveTo(nullptr), B_BAD_VALUE);
	BDirectory folder(root().c_str());
	EXPECT_EQ(BEntry().MoveTo(&folder), B_NO_INIT);
	// The target is the folder that already holds the source, and no new name is given, so source
	// and destination are the same path.
	EXPECT_EQ(entry.MoveTo(&folder), B_OK) << "a move onto itself changes nothing";
	EXPECT_EQ(scratch::readFile(at("source")), "x");
	BEntry missing(at("missing").c_str());
	// The entry itself is valid, since only its leaf is missing; the error appears when there is
	// nothing to move.
	EXPECT_EQ(missing.MoveTo(&folder, "elsewhere"), B_ENTRY_NOT_FOUND);
}

TEST_F(EntryTest, MoveToAnotherFileSystemIsRefusedAndCopiesNothing)
{
	scratch::writeFile(at("source"), "x");
	// A writable array, because mkdtemp replaces the X characters in place with the name it made.
	char pattern[] = "/dev/shm/storage-test-XXXXXX";
	if (mkdtemp(pattern) == nullptr)
		GTEST_SKIP() << "no /dev/shm to move to";
	std::string other = pattern;
	struct stat here, there;
	ASSERT_EQ(stat(root().c_str(), &here), 0);
	ASSERT_EQ(stat(other.c_str(), &there), 0);
	// Equal device numbers mean that a move would be an ordinary rename, so the case could not
	// show the refusal. The folder goes first because GTEST_SKIP returns from the test.
	if (here.st_dev == there.st_dev) {
		rmdir(other.c_str());
		GTEST_SKIP() << "/dev/shm is on the same file system as the scratch folder";
	}
	BEntry entry(at("source").c_str());
	BDirectory folder(other.c_str());
	EXPECT_EQ(entry.MoveTo(&folder, nullptr, false), B_CROSS_DEVICE_LINK);
	// Clobbering must not turn the refusal into a copy followed by a delete.
	EXPECT_EQ(entry.MoveTo(&folder, nullptr, true), B_CROSS_DEVICE_LINK);
	EXPECT_TRUE(scratch::exists(at("source")));
	EXPECT_FALSE(scratch::exists(other + "/source"));
	// The folder lies outside the scratch folder, so the test removes it itself.
	rmdir(other.c_str());
}

TEST_F(EntryTest, AMovedFolderIsFoundByItsRefsAfterwards)
{
	scratch::makeFolder(at("folder"));
	scratch::makeFolder(at("target"));
	BEntry folder(at("folder").c_str());
	BDirectory target(at("target").c_str());
	ASSERT_EQ(folder.MoveTo(&target), B_OK);
	entry_ref ref;
	// The ref is taken through the new path. The folder is the same one as before the move, so a
	// path remembered from its old place would make the BPath below wrong.
	ASSERT_EQ(get_ref_for_path(at("target/folder/leaf").c_str(), &ref), B_OK);
	BPath path(&ref);
	EXPECT_STREQ(path.Path(), at("target/folder/leaf").c_str());
}

} // namespace
