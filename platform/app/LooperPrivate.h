// The state behind a BLooper: its recursive lock, its queue, and the window kit's hooks.
#ifndef _LOOPER_PRIVATE_H
#define _LOOPER_PRIVATE_H

#include <OS.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class BLooper;
class BMessage;

struct be_looper_private {
	// Guards every field below; the looper's own lock is owner and count.
	std::mutex mutex;
	std::condition_variable lockFree;
	std::condition_variable wake;

	thread_id owner = -1;
	int32 count = 0;

	thread_id thread = B_ERROR;
	bool running = false;
	// The loop ends at its next turn; with detached it leaves the looper alive (its destructor
	// is already running elsewhere), otherwise it destroys the looper on its own thread.
	bool quitting = false;
	bool detached = false;

	std::deque<BMessage *> messages;

	// Run once on the loop's thread with the looper locked, before any message.
	std::function<void()> task;
	// Run on the loop's thread with the looper locked when dirty is set, at most once per
	// drawInterval microseconds.
	std::function<void()> draw;
	bool dirty = false;
	bigtime_t lastDraw = 0;
	bigtime_t drawInterval = 50000;
	// Run on the loop's thread as its very last act, after the looper is gone.
	std::function<void()> ended;

	// A descriptor that the loop sleeps on besides its queue (a window's display connection):
	// readable, it makes the looper dirty. While it is set the queue's wakes also reach wakeFd.
	int waitFd = -1;
	int wakeFd = -1;

	~be_looper_private()
	{
		if (wakeFd >= 0)
			close(wakeFd);
	}
	// Makes a descriptor for the queue's wakes, so that the loop can sleep on waitFd too.
	void wakeByDescriptor()
	{
		if (wakeFd < 0)
			wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	}
	// Wakes the loop for what changed; the caller holds mutex.
	void notify()
	{
		wake.notify_all();
		if (wakeFd >= 0)
			eventfd_write(wakeFd, 1);
	}
};

#endif
