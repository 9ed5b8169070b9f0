// Kernel kit: threads, the power state and the clock.
#ifndef _OS_H
#define _OS_H

#include <SupportDefs.h>

typedef int32 thread_id;
typedef int32 team_id;
typedef int32 port_id;

typedef status_t (*thread_func)(void *data);

enum { B_NORMAL_PRIORITY = 10 };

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
