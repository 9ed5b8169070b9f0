// The state behind a BLooper: its recursive lock, its queue, and what the kits ask its loop to
// watch besides (descriptors, and one job at a time of their choosing).
#ifndef _LOOPER_PRIVATE_H
#define _LOOPER_PRIVATE_H

#include <OS.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stdint.h>
#include <vector>

class BLooper;
class BMessage;

struct be_looper_private {
	static constexpr bigtime_t kNever = INT64_MAX;

	// Guards every field below; the looper's own lock is owner and count.
	std::mutex mutex;
	std::condition_variable lockFree;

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
	// Run on the loop's thread as its very last act, after the looper is gone.
	std::function<void()> ended;

	// A descriptor the loop sleeps on besides its queue, and what it runs on its thread with
	// the looper locked when the descriptor is readable, hung up or no longer open: the owner
	// reads it then or ends the watch, else the loop wakes for it again at once.
	struct Watch {
		int descriptor;
		std::function<void()> ready;
	};
	std::vector<Watch> watches;
	// A job the loop runs on its thread with the looper locked once system_time() reaches
	// timerAt (never: not due), such as a window's next drawing.
	std::function<void()> timer;
	bigtime_t timerAt = kNever;

	// The loop sleeps on this descriptor and the watched ones; the queue wakes it through this
	// one only while it sleeps.
	int wakeFd = -1;
	bool asleep = false;

	~be_looper_private();
	// Makes the wake descriptor; false when none can be made.
	bool makeWake();
	// Wakes the loop for what changed; the caller holds mutex.
	void notify();
	// The caller holds mutex: watches descriptor (replacing its job), or watches it no more.
	void watch(int descriptor, std::function<void()> ready);
	void unwatch(int descriptor);
	// The caller holds mutex: the timer's job is due at when, or sooner when it was already.
	void runTimerAt(bigtime_t when);
};

#endif
