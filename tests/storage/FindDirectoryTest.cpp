// find_directory: the user's folders below $HOME, made on request.
#include "StorageFixture.h"

#include <FindDirectory.h>
#include <Path.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

namespace
{

// Points HOME at the scratch folder for one case and puts it back afterwards.
class FindDirectoryTest : public StorageTest
{
protected:
	void SetUp() override
	{
		// The base is set up before HOME changes and torn down after HOME is restored, so at() is
		// used only while the base fixture is in place.
		StorageTest::SetUp();
		const char *home = getenv("HOME");
		// Kept apart from fHome because an unset HOME and an empty one would both leave that
		// string empty, yet they must be restored differently.
		fHadHome = home != nullptr;
		if (fHadHome)
			fHome = home;
		setenv("HOME", at("home").c_str(), 1);
	}
	void TearDown() override
	{
		if (fHadHome)
			setenv("HOME", fHome.c_str(), 1);
		else
			unsetenv("HOME");
		StorageTest::TearDown();
	}

private:
	bool fHadHome = false;
	std::string fHome;
};

struct WhichCase {
	directory_which which;
	// Appended to the home path as it stands, so it starts with a slash, or is empty for the home
	// folder itself.
	const char *below; // below $HOME
};

class WellKnownFolders : public FindDirectoryTest, public ::testing::WithParamInterface<WhichCase>
{
};

TEST_P(WellKnownFolders, AreGivenWhetherOrNotTheyExistAndMadeOnRequest)
{
	const WhichCase &c = GetParam();
	std::string expected = at("home") + c.below;
	BPath path;
	ASSERT_EQ(find_directory(c.which, &path, false), B_OK);
	EXPECT_STREQ(path.Path(), expected.c_str());
	// Not even the home folder exists at this point, so the next call has to make every level, for
	// example "home", "config" and "add-ons".
	EXPECT_FALSE(scratch::exists(at("home"))) << "nothing is made without create";

	ASSERT_EQ(find_directory(c.which, &path, true), B_OK);
	struct stat st;
	ASSERT_EQ(stat(expected.c_str(), &st), 0);
	EXPECT_TRUE(S_ISDIR(st.st_mode));
	EXPECT_EQ(find_directory(c.which, &path, true), B_OK) << "once made, asking again is fine";
}

INSTANTIATE_TEST_SUITE_P(Table, WellKnownFolders,
                         ::testing::Values(WhichCase{B_USER_DIRECTORY, ""},
                                           WhichCase{B_USER_CONFIG_DIRECTORY, "/config"},
                                           WhichCase{B_USER_ADDONS_DIRECTORY, "/config/add-ons"},
                                           WhichCase{B_USER_BOOT_DIRECTORY, "/config/boot"},
                                           WhichCase{B_USER_FONTS_DIRECTORY, "/config/fonts"},
                                           WhichCase{B_USER_LIB_DIRECTORY, "/config/lib"},
                                           WhichCase{B_USER_SETTINGS_DIRECTORY, "/config/settings"},
                                           WhichCase{B_USER_DESKBAR_DIRECTORY, "/config/be"}));

TEST_F(FindDirectoryTest, TheUserAddOnsFolderIsValue3002)
{
	BPath path;
	// The plain number must lead to the same folder as B_USER_ADDONS_DIRECTORY does in the table
	// above.
	ASSERT_EQ(find_directory(static_cast<directory_which>(3002), &path, true), B_OK);
	EXPECT_STREQ(path.Path(), at("home/config/add-ons").c_str());
	EXPECT_TRUE(scratch::exists(at("home/config/add-ons")));
}

TEST_F(FindDirectoryTest, WithoutAHomeThereIsNoUserFolder)
{
	// TearDown puts the real value back, so the cases may change HOME freely.
	unsetenv("HOME");
	BPath path;
	EXPECT_EQ(find_directory(B_USER_ADDONS_DIRECTORY, &path, true), B_ENTRY_NOT_FOUND);
	// An empty HOME counts as none; joined to the rest it would otherwise give "/config/add-ons",
	// at the root of the file system.
	setenv("HOME", "", 1);
	EXPECT_EQ(find_directory(B_USER_ADDONS_DIRECTORY, &path, true), B_ENTRY_NOT_FOUND);
}

TEST_F(FindDirectoryTest, AFileInTheWayIsReported)
{
	scratch::makeFolder(at("home"));
	scratch::writeFile(at("home/config"), "not a folder");
	BPath path;
	// "config" is needed as a folder on the way to "add-ons"; the file there must be reported and
	// not replaced.
	EXPECT_EQ(find_directory(B_USER_ADDONS_DIRECTORY, &path, true), B_NOT_A_DIRECTORY);
	EXPECT_EQ(scratch::readFile(at("home/config")), "not a folder");
}

TEST_F(FindDirectoryTest, BadArgumentsAreRefused)
{
	BPath path;
	EXPECT_EQ(find_directory(B_USER_ADDONS_DIRECTORY, nullptr, true), B_BAD_VALUE);
	EXPECT_EQ(find_directory(static_cast<directory_which>(12345), &path, true), B_BAD_VALUE);
}

} // namespace
