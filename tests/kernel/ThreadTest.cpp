// Threads of the kernel kit: a thread that nobody waits for is reclaimed when it ends, and a
// late wait still learns how it ended.
#include <OS.h>
#include <PlatformTesting.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{

status_t endAtOnce(void *)
{
	return 7;
}

// Mappings of this process: every thread that is never reclaimed keeps its stack mapped.
int mappings()
{
	std::ifstream maps("/proc/self/maps");
	std::string line;
	int count = 0;
	while (std::getline(maps, line))
		count++;
	return count;
}

// Starts a thread that ends at once and waits, without wait_for_thread, until it has.
thread_id startAndLetEnd()
{
	int before = be_testing::liveThreads();
	thread_id thread = spawn_thread(endAtOnce, "short", B_NORMAL_PRIORITY, NULL);
	if (thread < 0 || resume_thread(thread) != B_OK)
		return -1;
	for (int i = 0; i < 10000 && be_testing::liveThreads() > before; i++)
		snooze(100);
	return thread;
}

TEST(Threads, OnesNobodyWaitsForLeaveNothingBehind)
{
	const int threads = 200;
	startAndLetEnd(); // the first stack of the kind may stay cached for the next
	int before = mappings();
	for (int i = 0; i < threads; i++)
		ASSERT_GE(startAndLetEnd(), 0);
	// A thread kept after its end keeps its stack and the guard below it: two mappings each.
	// The C library and the sanitizers map a little of their own now and then.
	EXPECT_LT(mappings() - before, threads) << "the stacks of ended threads stay mapped";
}

TEST(Threads, ALateWaitStillGetsTheExitValueOnce)
{
	thread_id thread = startAndLetEnd();
	ASSERT_GE(thread, 0);
	status_t exitValue = B_ERROR;
	EXPECT_EQ(wait_for_thread(thread, &exitValue), B_OK);
	EXPECT_EQ(exitValue, 7);
	EXPECT_EQ(wait_for_thread(thread, &exitValue), B_BAD_THREAD_ID) << "collected already";
}

} // namespace
