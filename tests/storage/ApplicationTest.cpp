// BApplication: be_app while it lives, one at a time, and the running executable in app_info.
#include <AppDefs.h>
#include <Application.h>
#include <Entry.h>
#include <Path.h>
#include <PlatformTesting.h>

#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace
{

// Checks a BApplication from construction to deletion: what InitCheck reports, which object be_app
// points to, and what GetAppInfo and Run return. The cases share be_app, which belongs to the
// whole process, so each builds its applications in its own body and the fixture calls reset
// before it.
const char kSignature[] = "application/x-vnd.test-storage";

class ApplicationTest : public ::testing::Test
{
protected:
	void SetUp() override { be_testing::reset(); }
};

TEST_F(ApplicationTest, BecomesBeAppWhileItLives)
{
	ASSERT_EQ(be_app, nullptr);
	BApplication *app = new BApplication(kSignature);
	EXPECT_EQ(app->InitCheck(), B_OK);
	EXPECT_EQ(be_app, app);
	// Deleting through be_app and not app also shows that the global is the object itself.
	delete be_app;
	EXPECT_EQ(be_app, nullptr);
}

TEST_F(ApplicationTest, ASecondOneIsRefusedAndLeavesTheFirst)
{
	BApplication first(kSignature);
	{
		BApplication second(kSignature);
		EXPECT_EQ(second.InitCheck(), B_ALREADY_RUNNING);
		EXPECT_EQ(be_app, &first);
	}
	EXPECT_EQ(be_app, &first);
}

TEST_F(ApplicationTest, ABadSignatureIsRefused)
{
	BApplication app("not-an-application");
	EXPECT_EQ(app.InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(be_app, nullptr);
	app_info info;
	EXPECT_EQ(app.GetAppInfo(&info), B_BAD_VALUE);
}

TEST_F(ApplicationTest, GetAppInfoNamesTheRunningExecutable)
{
	BApplication app(kSignature);
	app_info info;
	EXPECT_EQ(info.ref.name, nullptr);
	ASSERT_EQ(app.GetAppInfo(&info), B_OK);
	EXPECT_STREQ(info.signature, kSignature);
	EXPECT_EQ(info.team, getpid());

	char self[PATH_MAX] = {};
	// readlink writes no terminator; the zeroed buffer and the size less one leave room for it.
	ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
	BEntry entry(&info.ref);
	BPath path;
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	EXPECT_STREQ(path.Path(), self);
	EXPECT_TRUE(entry.Exists());
	EXPECT_EQ(app.GetAppInfo(nullptr), B_BAD_VALUE);
}

TEST_F(ApplicationTest, RunReturnsOnceQuitIsAsked)
{
	BApplication app(kSignature);
	// The request must be waiting before Run starts, because this thread does not get past Run to
	// post it.
	app.PostMessage(B_QUIT_REQUESTED);
	EXPECT_GE(app.Run(), 0) << "the quit request ends the run";
	EXPECT_EQ(be_app, &app) << "running and quitting do not destroy the application";
}

} // namespace
