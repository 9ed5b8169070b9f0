// State of the stand-in shared by libroot and libbe, and the table of hooks through which the
// tests' own library (libbe_testing) plans failures; neither the system nor its tests include it.
#ifndef _STAND_IN_STATE_H
#define _STAND_IN_STATE_H

#include <SupportDefs.h>

#include <string>
#include <time.h>

namespace be_standin
{

// Threads made by spawn_thread that have not ended yet.
int live_threads();

// The power state that is_computer_on reports, as the run's settings set it.
void set_power_on(bool on);

// What a test can make the stand-in do instead of its work. The libraries that ship leave the
// table empty: only the tests' library fills it, and each hook it leaves null does nothing.
struct TestHooks {
	// Called first by each operation that a test can make throw or fail ("Class::Method"):
	// throws when a throw was planned for this call, true when a failure was.
	bool (*enter)(const char *operation);
	// Called at each creation of className on the heap: true when this one is to fail.
	bool (*failCreation)(const char *className);
	// The instant time() reports, or -1 for the real clock.
	time_t (*clock)();
	// The height of the next control of className, or fallback.
	float (*controlHeight)(const char *className, float fallback);
	// The size in points at which text is measured, or 0 for the stand-in's own.
	uint32 (*fontSize)();
	// The next alert's answer, as given, once the host's are used up, with where it came from
	// for the alert's report; false when there is none.
	bool (*nextAnswer)(std::string &given, std::string &source);
};

// The table in force, or NULL; the tests' library sets it once, as it is loaded.
const TestHooks *test_hooks();
void set_test_hooks(const TestHooks *hooks);

// Whether the operation was planned to fail; throws as a test planned. false in what ships.
inline bool planned_failure(const char *operation)
{
	const TestHooks *hooks = test_hooks();
	return hooks != NULL && hooks->enter != NULL && hooks->enter(operation);
}

} // namespace be_standin

#endif
