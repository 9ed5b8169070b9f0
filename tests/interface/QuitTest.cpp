// Ending a window: quitting destroys it and its views on its own thread and leaves no thread.
#include "InterfaceFixture.h"

#include <AppDefs.h>

#include <thread>

namespace
{

struct QuitCase {
	const char *name;
	int locks;      // holds the quitting thread has taken
	bool nested;    // a recording view inside another recording view
	bool ownThread; // quit from a std::thread rather than the test's own
};

class QuitShown : public InterfaceTest, public ::testing::WithParamInterface<QuitCase>
{
};

TEST_P(QuitShown, QuitOnTheLockedWindowDestroysItOnItsThread)
{
	const QuitCase &c = GetParam();
	Destructions record;
	BWindow *window = new BWindow(BRect(0, 0, 200, 100), "quitting", B_TITLED_WINDOW, 0);
	BView *background = new BView(window->Bounds(), "background", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	window->AddChild(background);
	RecordingView *outer = new RecordingView(record);
	background->AddChild(outer);
	if (c.nested)
		outer->AddChild(new RecordingView(record));
	window->Show();
	const thread_id thread = window->Thread();
	ASSERT_GE(thread, 0);
	EXPECT_EQ(be_testing::liveThreads(), fThreadsBefore + 1);

	auto quit = [&] {
		for (int i = 0; i < c.locks; i++)
			window->Lock();
		EXPECT_EQ(window->Thread(), thread);
		window->Quit();
		// The window is not touched again: only the thread is waited for.
		status_t exitValue = -1;
		EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	};
	if (c.ownThread)
		std::thread(quit).join();
	else
		quit();

	EXPECT_EQ(record.count, c.nested ? 2 : 1);
	EXPECT_EQ(record.thread, thread);
	EXPECT_EQ(be_testing::liveThreads(), fThreadsBefore);
}

const QuitCase kQuitCases[] = {
    {"LockedOnce", 1, false, false},
    {"LockedTwice", 2, false, false},
    {"NestedViews", 1, true, false},
    {"FromAnotherThread", 1, true, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, QuitShown, ::testing::ValuesIn(kQuitCases),
                         [](const ::testing::TestParamInfo<QuitCase> &info) {
	                         return std::string(info.param.name);
                         });

class QuitOther : public InterfaceTest
{
};

TEST_F(QuitOther, AWindowNeverShownHasNoThreadAndGoesAtOnce)
{
	Destructions record;
	BWindow *window = new BWindow(BRect(0, 0, 200, 100), "unshown", B_TITLED_WINDOW, 0);
	BView *background = new BView(window->Bounds(), "background", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	window->AddChild(background);
	background->AddChild(new RecordingView(record));
	EXPECT_LT(window->Thread(), 0);
	window->Lock();
	window->Quit();
	EXPECT_EQ(record.count, 1);
	EXPECT_EQ(record.thread, find_thread(nullptr));
	EXPECT_EQ(be_testing::liveThreads(), fThreadsBefore);
}

TEST_F(QuitOther, AQuitRequestEndsTheWindowFromItsOwnThread)
{
	Destructions record;
	BWindow *window = new BWindow(BRect(0, 0, 200, 100), "requested", B_TITLED_WINDOW, 0);
	window->AddChild(new RecordingView(record));
	window->Show();
	const thread_id thread = window->Thread();
	ASSERT_EQ(window->PostMessage(B_QUIT_REQUESTED), B_OK);
	EXPECT_EQ(wait_for_thread(thread, nullptr), B_OK);
	EXPECT_EQ(record.count, 1);
	EXPECT_EQ(record.thread, thread);
	EXPECT_EQ(be_testing::liveThreads(), fThreadsBefore);
}

// Deleting a shown window outright is not how windows end, but it must not leave its thread
// drawing a destroyed window.
TEST_F(QuitOther, DeletingAShownWindowStopsItsThreadFirst)
{
	Destructions record;
	BWindow *window = new BWindow(BRect(0, 0, 200, 100), "deleted", B_TITLED_WINDOW, 0);
	window->AddChild(new RecordingView(record));
	window->Show();
	delete window;
	EXPECT_EQ(record.count, 1);
	EXPECT_EQ(be_testing::liveThreads(), fThreadsBefore);
}

} // namespace
