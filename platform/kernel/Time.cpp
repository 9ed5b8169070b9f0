// The clock: system_time, snooze, and time(), which a test can fix to a known instant.
#include <OS.h>

#include <StandInState.h>

#include <errno.h>
#include <time.h>

extern "C" bigtime_t system_time(void)
{
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return (bigtime_t)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

extern "C" status_t snooze(bigtime_t microseconds)
{
	struct timespec delay;
	delay.tv_sec = microseconds / 1000000;
	delay.tv_nsec = (microseconds % 1000000) * 1000;
	while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
	}
	return B_OK;
}

// libroot is the platform's C library, so its time() is the one that every image calls.
extern "C" time_t time(time_t *result) noexcept
{
	const be_standin::TestHooks *hooks = be_standin::test_hooks();
	time_t now = hooks != NULL && hooks->clock != NULL ? hooks->clock() : -1;
	if (now < 0) {
		struct timespec real;
		clock_gettime(CLOCK_REALTIME, &real);
		now = real.tv_sec;
	}
	if (result != NULL)
		*result = now;
	return now;
}
