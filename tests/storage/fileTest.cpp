// BFile: opens plain files only, in the mode asked for, and reads and writes them.
#include "StorageFixture.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The cases follow a BFile from opening to release. A table of entry kinds fixes which ones open
// for reading and with which code the others are refused, and single cases cover permissions,
// creating and reading back, and the descriptors held. The entries come from populate() and the
// scratch helpers, so each case starts from the same neighbours. The permission case goes through
// openAsUser, which does the opening in a child process and brings the status back as text.
class FileTest : public StorageTest
{
};

struct OpenCase {
	const char *name;
	status_t expected;
};

class OpenForReading : public FileTest, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(OpenForReading, SucceedsForPlainFilesOnly)
{
	populate();
	// A plain blocking open of a pipe for reading waits for a writer, and none comes here, so a
	// BFile that opened it that way would hang instead of failing.
	ASSERT_EQ(mkfifo(at("pipe").c_str(), 0644), 0);
	const OpenCase &c = GetParam();
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(at(c.name).c_str(), &ref), B_OK);
	BFile file;
	EXPECT_EQ(file.SetTo(&ref, B_READ_ONLY), c.expected);
	EXPECT_EQ(file.InitCheck(), c.expected);
	// A refused file must not claim to be readable, so the expectation follows the status.
	EXPECT_EQ(file.IsReadable(), c.expected == B_OK);
	EXPECT_FALSE(file.IsWritable());
}

// Links are judged by their target: fileLink opens, folderLink is refused like the folder itself,
// and dangling counts as missing.
INSTANTIATE_TEST_SUITE_P(Table, OpenForReading,
                         ::testing::Values(OpenCase{"file", B_OK}, OpenCase{"fileLink", B_OK},
                                           OpenCase{"folder", B_IS_A_DIRECTORY},
                                           OpenCase{"folderLink", B_IS_A_DIRECTORY},
                                           OpenCase{"missing", B_ENTRY_NOT_FOUND},
                                           OpenCase{"dangling", B_ENTRY_NOT_FOUND},
                                           OpenCase{"pipe", B_BAD_VALUE}));

// Opens path for reading as an ordinary user: root reads everything, so a root run asks a
// child that has given up root.
status_t openAsUser(const std::string &path)
{
	// The ref is made before the child starts and reaches it through the fork, so only the opening
	// runs without root's rights.
	entry_ref ref;
	status_t status = get_ref_for_path(path.c_str(), &ref);
	if (status != B_OK)
		return status;
	std::string answer = scratch::answerWithoutRights(
	    [&ref] { return std::to_string(BFile().SetTo(&ref, B_READ_ONLY)); });
	// This prefix marks a failure of the child itself; anything else is the status written as a
	// number.
	if (answer.rfind("child:", 0) == 0)
		return B_ERROR;
	return static_cast<status_t>(std::stol(answer));
}

TEST_F(FileTest, AnUnreadableFileIsRefused)
{
	// The child may be another user than the owner of the folder, and needs search permission on
	// it to reach the files at all.
	ASSERT_EQ(chmod(root().c_str(), 0755), 0);
	// Mode 0200 lets nobody read, not even the owner, so the case also holds when the tests do not
	// run as root.
	scratch::writeFile(at("secret"), "x", 0200);
	scratch::writeFile(at("open"), "x", 0644);
	EXPECT_EQ(openAsUser(at("open")), B_OK) << "the ordinary user can read other files";
	EXPECT_EQ(openAsUser(at("secret")), B_PERMISSION_DENIED);
}

TEST_F(FileTest, WritesCreatesAndReadsBack)
{
	BDirectory dir(root().c_str());
	BFile file(&dir, "new", B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS);
	ASSERT_EQ(file.InitCheck(), B_OK);
	EXPECT_TRUE(file.IsWritable());
	EXPECT_FALSE(file.IsReadable());
	EXPECT_EQ(file.Write("hello", 5), 5);
	char none[1];
	EXPECT_LT(file.Read(none, 1), 0) << "not open for reading";
	file.Unset();

	// The same flags as above, now that the file exists: B_FAIL_IF_EXISTS must win over
	// B_CREATE_FILE.
	EXPECT_EQ(BFile(&dir, "new", B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS).InitCheck(),
	          B_FILE_EXISTS);
	BFile reader(at("new").c_str(), B_READ_ONLY);
	char buffer[16] = {};
	// Sixteen bytes are asked for and five exist, so a short read is no error. The zeroed buffer
	// ends the text for the comparison below.
	EXPECT_EQ(reader.Read(buffer, sizeof(buffer)), 5);
	EXPECT_STREQ(buffer, "hello");
	BFile copy(reader);
	EXPECT_TRUE(copy.IsReadable());
	EXPECT_EQ(BFile().Read(buffer, 1), B_NO_INIT);

	BFile created;
	EXPECT_EQ(dir.CreateFile("made", &created), B_OK);
	EXPECT_TRUE(created.IsWritable());
	EXPECT_EQ(dir.CreateFile("made", nullptr, true), B_FILE_EXISTS);
}

TEST_F(FileTest, ReleasesItsDescriptorOnEveryPath)
{
	populate();
	// Counted after populate(), so that only the objects in the block below can make a difference.
	int before = openDescriptors();
	{
		BFile file(at("file").c_str(), B_READ_ONLY);
		BFile copy(file);
		BFile assigned;
		assigned = file;
		assigned.SetTo(at("folder").c_str(), B_READ_ONLY); // opened, then refused
		// A failed SetTo must also give back the descriptor the object held before.
		file.SetTo(at("missing").c_str(), B_READ_ONLY);
	}
	// Compared after the block, once the destructors have run.
	EXPECT_EQ(openDescriptors(), before);
}

} // namespace
