// A window's lock: while one thread holds it, however often taken, every other thread waits.
#include "InterfaceFixture.h"

#include <thread>

namespace
{

struct HoldCase {
	const char *name;
	bool shown;  // the window's own thread runs too
	int locks;   // times the holder locks
	int unlocks; // of which it gives back this many before the other thread tries
};

class LockHold : public InterfaceTest, public ::testing::WithParamInterface<HoldCase>
{
};

TEST_P(LockHold, AnotherThreadWaitsUntilEveryHoldIsGivenBack)
{
	const HoldCase &c = GetParam();
	BWindow *window = new BWindow(BRect(0, 0, 100, 100), "locked", B_TITLED_WINDOW, 0);
	if (c.shown)
		window->Show();
	for (int i = 0; i < c.locks; i++)
		ASSERT_TRUE(window->Lock());
	for (int i = 0; i < c.unlocks; i++)
		window->Unlock();
	const int held = c.locks - c.unlocks;
	EXPECT_EQ(window->CountLocks(), held);
	EXPECT_EQ(window->IsLocked(), held > 0);

	std::atomic<bool> trying{false};
	std::atomic<bool> acquired{false};
	std::atomic<thread_id> other{-1};
	std::thread contender([&] {
		other = find_thread(nullptr);
		trying = true;
		window->Lock();
		acquired = true;
		EXPECT_TRUE(window->IsLocked());
		window->Unlock();
	});
	while (!trying)
		std::this_thread::yield();
	if (held > 0) {
		// However long the contender has had, it must still be waiting.
		snooze(50000);
		EXPECT_FALSE(acquired);
		EXPECT_EQ(window->LockingThread(), find_thread(nullptr));
		EXPECT_NE(window->LockingThread(), other.load());
		for (int i = 0; i < held; i++)
			window->Unlock();
	}
	contender.join();
	EXPECT_TRUE(acquired);
	EXPECT_FALSE(window->IsLocked());
	quitAndWait(window);
	EXPECT_EQ(be_testing::liveThreads(), fThreadsBefore);
}

const HoldCase kHoldCases[] = {
    {"HeldOnce", false, 1, 0},
    {"HeldTwiceGivenBackOnce", false, 2, 1},
    {"HeldTwiceGivenBackTwice", false, 2, 2},
    {"NeverHeld", false, 0, 0},
    {"ShownHeldOnce", true, 1, 0},
    {"ShownHeldThreeTimesGivenBackTwice", true, 3, 2},
    {"ShownGivenBack", true, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, LockHold, ::testing::ValuesIn(kHoldCases),
                         [](const ::testing::TestParamInfo<HoldCase> &info) {
	                         return std::string(info.param.name);
                         });

class LockExclusion : public InterfaceTest
{
};

// A plain counter changed only under the window's lock: nothing is lost, and the thread
// sanitizer sees every change ordered by the lock.
TEST_F(LockExclusion, ChangesUnderTheLockNeverOverlap)
{
	BWindow *window = new BWindow(BRect(0, 0, 100, 100), "shared", B_TITLED_WINDOW, 0);
	window->Show();
	int counter = 0;
	const int kTurns = 2000;
	auto work = [&] {
		for (int i = 0; i < kTurns; i++) {
			window->Lock();
			window->Lock(); // taken again by its holder, as nested updates do
			counter++;
			window->Unlock();
			window->Unlock();
		}
	};
	std::thread first(work);
	std::thread second(work);
	first.join();
	second.join();
	EXPECT_EQ(counter, 2 * kTurns);
	EXPECT_EQ(quitAndWait(window), B_OK);
}

TEST_F(LockExclusion, UnlockByAThreadThatDoesNotHoldTheLockChangesNothing)
{
	BWindow *window = new BWindow(BRect(0, 0, 100, 100), "held", B_TITLED_WINDOW, 0);
	window->Lock();
	std::thread stranger([&] { window->Unlock(); });
	stranger.join();
	EXPECT_TRUE(window->IsLocked());
	EXPECT_EQ(window->CountLocks(), 1);
	window->Quit();
}

} // namespace
