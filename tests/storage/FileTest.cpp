// BFile: opens plain files only, and gives its descriptor back.
#include "StorageFixture.h"

#include <Directory.h>
#include <Entry.h>
#include <File.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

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
	ASSERT_EQ(mkfifo(at("pipe").c_str(), 0644), 0);
	const OpenCase &c = GetParam();
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(at(c.name).c_str(), &ref), B_OK);
	BFile file;
	EXPECT_EQ(file.SetTo(&ref, B_READ_ONLY), c.expected);
	EXPECT_EQ(file.InitCheck(), c.expected);
}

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
	entry_ref ref;
	status_t status = get_ref_for_path(path.c_str(), &ref);
	if (status != B_OK)
		return status;
	std::string answer = scratch::answerWithoutRights(
	    [&ref] { return std::to_string(BFile().SetTo(&ref, B_READ_ONLY)); });
	if (answer.rfind("child:", 0) == 0)
		return B_ERROR;
	return static_cast<status_t>(std::stol(answer));
}

TEST_F(FileTest, AnUnreadableFileIsRefused)
{
	ASSERT_EQ(chmod(root().c_str(), 0755), 0);
	scratch::writeFile(at("secret"), "x", 0200);
	scratch::writeFile(at("open"), "x", 0644);
	EXPECT_EQ(openAsUser(at("open")), B_OK) << "the ordinary user can read other files";
	EXPECT_EQ(openAsUser(at("secret")), B_PERMISSION_DENIED);
}

TEST_F(FileTest, ReleasesItsDescriptorOnEveryPath)
{
	populate();
	// The refs' folder is held open from the first ref on, for as long as the process lasts.
	entry_ref file, folder, missing;
	ASSERT_EQ(get_ref_for_path(at("file").c_str(), &file), B_OK);
	ASSERT_EQ(get_ref_for_path(at("folder").c_str(), &folder), B_OK);
	ASSERT_EQ(get_ref_for_path(at("missing").c_str(), &missing), B_OK);
	int before = openDescriptors();
	{
		BFile opened;
		ASSERT_EQ(opened.SetTo(&file, B_READ_ONLY), B_OK);
		BFile copy(opened);
		BFile assigned;
		assigned = opened;
		EXPECT_EQ(copy.InitCheck(), B_OK);
		assigned.SetTo(&folder, B_READ_ONLY); // opened, then refused
		opened.SetTo(&missing, B_READ_ONLY);
	}
	EXPECT_EQ(openDescriptors(), before);
}

} // namespace
