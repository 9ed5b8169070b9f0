// Kernel kit: threads, the power state and the clock.
#ifndef _OS_H
#define _OS_H

#include <SupportDefs.h>

typedef int32 thread_id;
typedef int32 team_id;
typedef int32 port_id;
typedef int32 sem_id;
typedef int32 area_id;
typedef int32 image_id;

typedef status_t (*thread_func)(void *data);

enum {
	B_LOW_PRIORITY = 5,
	B_NORMAL_PRIORITY = 10,
	B_DISPLAY_PRIORITY = 15,
	B_URGENT_DISPLAY_PRIORITY = 20,
	B_REAL_TIME_DISPLAY_PRIORITY = 100,
	B_URGENT_PRIORITY = 110,
	B_REAL_TIME_PRIORITY = 120
};

#define B_OS_NAME_LENGTH 32

#ifdef __cplusplus
extern "C" {
#endif

/* Nonzero while the machine is running. */
int32 is_computer_on(void);

/* A new thread is created suspended; resume_thread starts it. */
thread_id spawn_thread(thread_func function, const char *name, int32 priority, void *data);
status_t resume_thread(thread_id thread);
status_t wait_for_thread(thread_id thread, status_t *exitValue);
thread_id find_thread(const char *name);

bigtime_t system_time(void);
status_t snooze(bigtime_t microseconds);

#ifdef __cplusplus
}
#endif

#endif
