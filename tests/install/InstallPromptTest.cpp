// The images started by themselves: the install prompt and the move into the Tracker add-ons
// folder.
#include "ProgramFixture.h"

#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// Runs each built image as a program of its own and checks what its install prompt leads to: the
// alerts in the journal and the files left on disk. SetUp puts a fresh copy of the image in a
// scratch folder; a test arranges the home folder, starts the copy through runImage with a
// scripted answer, then looks at both places. The answer is the index of the button pressed: "0"
// declines and "1" installs. Exit status 0 is expected even when the install fails, so the alerts
// and the files are what tell success from failure.
class Install : public ProgramTest
{
protected:
	void SetUp() override
	{
		// The run may move the file away, so it is given a copy; the built image stays in place
		// for the other tests and as the reference for comparing contents.
		fImage = fPlace / GetParam().name;
		copyFile(GetParam().image, fImage);
		fInstalled = trackerFolder() + "/" + GetParam().name;
	}

	// A failed ASSERT here returns from this helper alone and the calling test goes on, so the
	// checks after the call still run.
	void expectOnlyThePrompt(int answer)
	{
		std::vector<json::Value> shown = alerts();
		ASSERT_EQ(shown.size(), 1u) << fOutput;
		EXPECT_EQ(shown[0]["answer"].num(), answer);
	}

	// The prompt comes first in the journal and the error second, so the error is shown[1]. The
	// size check guards that index.
	void expectTheErrorAfterThePrompt()
	{
		std::vector<json::Value> shown = alerts();
		ASSERT_EQ(shown.size(), 2u) << fOutput;
		expectAlert(shown[1], std::string(GetParam().name) + " Error :\n",
		            "Couldn't toss the directories and the file as expected.", {"OK"},
		            kWidthAsUsual, kInfoAlert);
	}

	// Apart from home, so that a test can demand that home is still empty after a run.
	scratch::Folder fPlace;
	std::string fImage;
	std::string fInstalled;
};

TEST_P(Install, ThePromptSaysWhereTheExecutableBelongs)
{
	ASSERT_EQ(runImage(fImage, "0"), 0) << fOutput;
	std::vector<json::Value> shown = alerts();
	ASSERT_EQ(shown.size(), 1u);
	std::string word = GetParam().name;
	expectAlert(shown[0], word,
	            "Thanks for using " + word + " " PRODUCT_VERSION " !\n\nPlease move the " + word +
	                " executable into\n/boot/home/config/add-ons/Tracker/\nand try again !",
	            {"Don't Touch Me !", "Install Myself !"}, kWidthFixed, kInfoAlert);
}

TEST_P(Install, DeclinedLeavesEverythingAsItWas)
{
	// Home starts empty and the run was declined, so anything found there was made by the program.
	ASSERT_EQ(runImage(fImage, "0"), 0) << fOutput;
	expectOnlyThePrompt(0);
	EXPECT_TRUE(scratch::exists(fImage));
	EXPECT_TRUE(scratch::listFolder(home()).empty()) << "no folder is made";
}

TEST_P(Install, MovesItselfIntoANewTrackerFolder)
{
	ASSERT_EQ(runImage(fImage, "1"), 0) << fOutput;
	expectOnlyThePrompt(1);
	EXPECT_FALSE(scratch::exists(fImage));
	EXPECT_EQ(scratch::readFile(fInstalled), scratch::readFile(GetParam().image));
}

TEST_P(Install, UsesATrackerFolderThatIsThere)
{
	// mkdir makes one level per call, so the parents have to come first.
	ASSERT_EQ(mkdir((home() + "/config").c_str(), 0755), 0);
	ASSERT_EQ(mkdir((home() + "/config/add-ons").c_str(), 0755), 0);
	ASSERT_EQ(mkdir(trackerFolder().c_str(), 0755), 0);
	scratch::writeFile(trackerFolder() + "/Other", "another add-on");
	ASSERT_EQ(runImage(fImage, "1"), 0) << fOutput;
	expectOnlyThePrompt(1);
	EXPECT_FALSE(scratch::exists(fImage));
	EXPECT_EQ(scratch::readFile(fInstalled), scratch::readFile(GetParam().image));
	EXPECT_EQ(scratch::readFile(trackerFolder() + "/Other"), "another add-on");
}

TEST_P(Install, ReplacesAnOlderCopy)
{
	ASSERT_EQ(system(("mkdir -p '" + trackerFolder() + "'").c_str()), 0);
	// The old content differs from the image, so the comparison below fails if the old file is
	// kept.
	scratch::writeFile(fInstalled, "an older copy");
	ASSERT_EQ(runImage(fImage, "1"), 0) << fOutput;
	expectOnlyThePrompt(1);
	EXPECT_FALSE(scratch::exists(fImage));
	EXPECT_EQ(scratch::readFile(fInstalled), scratch::readFile(GetParam().image));
}

TEST_P(Install, ATrackerFileInTheWayIsAnError)
{
	ASSERT_EQ(system(("mkdir -p '" + home() + "/config/add-ons'").c_str()), 0);
	// A plain file takes the folder's own name while its parents exist, which leaves this file as
	// the one obstacle.
	scratch::writeFile(trackerFolder(), "not a folder");
	ASSERT_EQ(runImage(fImage, "1"), 0) << fOutput;
	expectTheErrorAfterThePrompt();
	EXPECT_TRUE(scratch::exists(fImage));
	EXPECT_EQ(scratch::readFile(trackerFolder()), "not a folder");
}

// The image runs from one file system and home lies on another: the move cannot happen, and
// the Tracker folder the run made stays.
TEST_P(Install, AMoveThatFailsLeavesTheImageWhereItWas)
{
	struct stat homeInfo, shmInfo;
	if (stat("/dev/shm", &shmInfo) != 0 || stat(home().c_str(), &homeInfo) != 0 ||
	    shmInfo.st_dev == homeInfo.st_dev)
		GTEST_SKIP() << "no second file system to move across";
	// mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
	// not a pointer to a literal.
	char place[] = "/dev/shm/packlet-image-XXXXXX";
	ASSERT_NE(mkdtemp(place), nullptr);
	std::string image = std::string(place) + "/" + GetParam().name;
	copyFile(GetParam().image, image);
	int status = runImage(image, "1");
	// The outcome is noted and the files removed before the first assertion on the run, because a
	// failed ASSERT leaves the test at once and no scratch::Folder cleans up this place.
	bool stayed = scratch::exists(image);
	remove(image.c_str());
	// remove deletes a folder only when it is empty, so the image has to go first.
	remove(place);
	// 127 is the shell's status for a command that could not be run. With no journal either, the
	// image never started and there is nothing to judge; 127 with a journal goes on to fail below.
	if (status == 127 && !scratch::exists(journal()))
		GTEST_SKIP() << "the second file system does not run programs: " << fOutput;
	ASSERT_EQ(status, 0) << fOutput;
	expectTheErrorAfterThePrompt();
	EXPECT_TRUE(stayed);
	EXPECT_TRUE(scratch::exists(trackerFolder()));
	EXPECT_FALSE(scratch::exists(fInstalled));
}

// Without the application object the executable cannot be found, and the install says so.
TEST_P(Install, WithoutTheApplicationObjectTheInstallFailsInWords)
{
	ASSERT_EQ(runImage(fImage, "1", {"BE_FAIL_CREATION=BApplication:1"}), 0) << fOutput;
	expectTheErrorAfterThePrompt();
	EXPECT_TRUE(scratch::exists(fImage));
	EXPECT_FALSE(scratch::exists(fInstalled));
}

TEST_P(Install, OnceInstalledTheHostFindsAndRunsIt)
{
	// Host and image are given the same HOME, which is how the copy installed here comes within
	// the host's reach.
	ASSERT_EQ(runImage(fImage, "1"), 0) << fOutput;
	ASSERT_EQ(runHost({"--list"}), 0) << fOutput;
	EXPECT_NE(fOutput.find(GetParam().name), std::string::npos) << fOutput;

	scratch::Folder folder;
	scratch::writeFile(folder / "notes", "some notes");
	// The add-on is named by its plain name and not by a path, so the host has to look it up among
	// the installed ones.
	ASSERT_EQ(runHost({GetParam().name, folder.path(), "notes"}), 0) << fOutput;
	EXPECT_TRUE(scratch::exists(folder / (std::string("notes") + GetParam().suffix))) << fOutput;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, Install, ::testing::ValuesIn(deliverables::all()),
                         cases::CaseName());

} // namespace
