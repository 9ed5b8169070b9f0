// BLooper: a recursive lock on a mutex and a condition variable, and a loop on a kernel thread.
#include <Looper.h>

#include <AppDefs.h>
#include <LooperPrivate.h>
#include <Message.h>
#include <StandInState.h>

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace
{

typedef std::unique_lock<std::mutex> Guard;

// Takes the looper's lock for thread `me`; the caller holds the state's mutex.
void acquire(be_looper_private *p, Guard &guard, thread_id me)
{
	p->lockFree.wait(guard, [&] { return p->owner < 0 || p->owner == me; });
	p->owner = me;
	p->count++;
}

void release(be_looper_private *p)
{
	if (--p->count <= 0) {
		p->count = 0;
		p->owner = -1;
		p->lockFree.notify_all();
	}
}

// What the loop keeps from one sleep to the next, so that a sleep allocates nothing new.
struct Sleep {
	std::vector<struct pollfd> waits;
	std::vector<int> readable; // the watched descriptors that woke it
};

// Whether the loop has something to do at once: to quit, a task, a message, or a timer that is
// due. now is the time, when the timer made it look at the clock.
bool hasWork(const be_looper_private *p, bigtime_t *now)
{
	if (p->quitting || p->task || !p->messages.empty())
		return true;
	if (p->timerAt == be_looper_private::kNever)
		return false;
	*now = system_time();
	return *now >= p->timerAt;
}

// Asleep on the queue's wake and the watched descriptors until the timer is due: an idle
// looper makes no system call. The caller holds the mutex, which the sleep gives up.
void sleepUntilWork(be_looper_private *p, Guard &guard, bigtime_t now, Sleep &sleep)
{
	std::vector<struct pollfd> &waits = sleep.waits;
	sleep.readable.clear();
	waits.assign(1, {p->wakeFd, POLLIN, 0});
	for (const be_looper_private::Watch &watch : p->watches)
		waits.push_back({watch.descriptor, POLLIN, 0});
	struct timespec rest;
	const bool timed = p->timerAt != be_looper_private::kNever;
	if (timed) {
		rest.tv_sec = static_cast<time_t>((p->timerAt - now) / 1000000);
		rest.tv_nsec = static_cast<long>((p->timerAt - now) % 1000000 * 1000);
	}
	p->asleep = true;
	guard.unlock();
	const int woken = ppoll(waits.data(), waits.size(), timed ? &rest : NULL, NULL);
	guard.lock();
	p->asleep = false;
	if (woken <= 0)
		return;
	if (waits[0].revents & POLLIN) {
		eventfd_t count;
		eventfd_read(p->wakeFd, &count);
	}
	for (size_t i = 1; i < waits.size(); i++)
		if (waits[i].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))
			sleep.readable.push_back(waits[i].fd);
}

// Runs the job of each readable descriptor with the looper locked for me, until the loop is
// asked to quit.
void runReadyWatches(be_looper_private *p, Guard &guard, thread_id me,
                     const std::vector<int> &readable)
{
	for (int descriptor : readable) {
		// An earlier job may have ended the watch; a job runs only while it is watched.
		std::function<void()> ready;
		for (const be_looper_private::Watch &watch : p->watches)
			if (watch.descriptor == descriptor)
				ready = watch.ready;
		if (!ready)
			continue;
		acquire(p, guard, me);
		if (p->quitting) {
			release(p);
			return;
		}
		guard.unlock();
		ready();
		guard.lock();
		release(p);
	}
}

// One turn of the loop with the looper locked: runs the task, else takes the next message for
// the caller to dispatch, else runs the timer's job that is due.
BMessage *takeTurn(be_looper_private *p, Guard &guard)
{
	if (p->task) {
		std::function<void()> task = std::move(p->task);
		p->task = NULL;
		guard.unlock();
		task();
		guard.lock();
	} else if (!p->messages.empty()) {
		BMessage *message = p->messages.front();
		p->messages.pop_front();
		return message;
	} else if (p->timer) {
		p->timerAt = be_looper_private::kNever;
		std::function<void()> job = p->timer;
		guard.unlock();
		job();
		guard.lock();
	} else {
		p->timerAt = be_looper_private::kNever;
	}
	return NULL;
}

} // namespace

BLooper::BLooper(const char *name, int32 priority, int32 portCapacity)
    : BHandler(name), fPrivate(new be_looper_private)
{
	(void)priority;
	(void)portCapacity;
	fLooper = this;
}

BLooper::~BLooper()
{
	be_looper_private *p = fPrivate;
	bool onLoop = false;
	{
		Guard guard(p->mutex);
		onLoop = p->running && p->thread == find_thread(NULL);
	}
	if (!onLoop)
		_EndLoopFromOutside();
	for (BMessage *message : p->messages)
		delete message;
	p->messages.clear();
	// On its own thread the loop still needs the state after this; it frees it itself.
	if (!onLoop)
		delete p;
}

void BLooper::_EndLoopFromOutside()
{
	be_looper_private *p = fPrivate;
	thread_id thread;
	{
		Guard guard(p->mutex);
		if (!p->running || p->thread == find_thread(NULL))
			return;
		thread = p->thread;
		p->quitting = true;
		p->detached = true;
		if (p->owner == find_thread(NULL)) {
			p->owner = -1;
			p->count = 0;
		}
		p->lockFree.notify_all();
		p->notify();
	}
	wait_for_thread(thread, NULL);
}

thread_id BLooper::Run()
{
	be_looper_private *p = fPrivate;
	Guard guard(p->mutex);
	if (p->thread >= 0)
		return B_ALREADY_RUNNING;
	if (!p->makeWake())
		return B_NO_MORE_FDS;
	thread_id thread =
	    spawn_thread(_LoopEntry, Name() != NULL ? Name() : "looper", B_NORMAL_PRIORITY, this);
	if (thread < 0)
		return thread;
	p->thread = thread;
	p->running = true;
	status_t started = resume_thread(thread);
	if (started != B_OK) {
		p->thread = B_ERROR;
		p->running = false;
		return started;
	}
	return thread;
}

status_t BLooper::_LoopEntry(void *looper)
{
	static_cast<BLooper *>(looper)->_Loop();
	return B_OK;
}

void BLooper::_Loop()
{
	be_looper_private *p = fPrivate;
	const thread_id me = p->thread;
	Guard guard(p->mutex);
	Sleep idle;
	for (;;) {
		bigtime_t now = 0;
		if (!hasWork(p, &now)) {
			sleepUntilWork(p, guard, now, idle);
			runReadyWatches(p, guard, me, idle.readable);
			continue;
		}
		acquire(p, guard, me);
		if (p->quitting)
			break;
		if (BMessage *message = takeTurn(p, guard)) {
			guard.unlock();
			_Dispatch(message);
			delete message;
			guard.lock();
		}
		release(p);
	}
	// The loop holds the lock here; destroying the looper gives it up with it.
	const bool detached = p->detached;
	std::function<void()> ended = std::move(p->ended);
	p->ended = NULL;
	if (detached) {
		// The looper lives on; a later Quit or destructor finds no loop to end.
		release(p);
		p->running = false;
		p->quitting = false;
		p->detached = false;
		guard.unlock();
	} else {
		guard.unlock();
		delete this;
		delete p;
	}
	if (ended)
		ended();
}

void BLooper::_Dispatch(BMessage *message)
{
	if (message->what == B_QUIT_REQUESTED) {
		if (QuitRequested())
			Quit();
		return;
	}
	MessageReceived(message);
}

void BLooper::Quit()
{
	be_looper_private *p = fPrivate;
	{
		Guard guard(p->mutex);
		if (p->running) {
			const thread_id me = find_thread(NULL);
			p->quitting = true;
			if (p->thread != me && p->owner == me) {
				p->owner = -1;
				p->count = 0;
			}
			p->lockFree.notify_all();
			p->notify();
			// From here on the loop may destroy the looper: nothing of it is touched again.
			return;
		}
	}
	delete this;
}

bool BLooper::QuitRequested()
{
	return true;
}

bool BLooper::Lock()
{
	// A planned failure leaves the looper as it is, as a lock on a gone looper would.
	if (be_standin::planned_failure("BLooper::Lock"))
		return false;
	be_looper_private *p = fPrivate;
	const thread_id me = find_thread(NULL);
	Guard guard(p->mutex);
	acquire(p, guard, me);
	return true;
}

void BLooper::Unlock()
{
	be_looper_private *p = fPrivate;
	const thread_id me = find_thread(NULL);
	Guard guard(p->mutex);
	if (p->owner != me)
		return;
	release(p);
}

bool BLooper::IsLocked() const
{
	be_looper_private *p = fPrivate;
	const thread_id me = find_thread(NULL);
	Guard guard(p->mutex);
	return p->owner == me;
}

thread_id BLooper::LockingThread() const
{
	be_looper_private *p = fPrivate;
	Guard guard(p->mutex);
	return p->owner >= 0 ? p->owner : B_ERROR;
}

int32 BLooper::CountLocks() const
{
	be_looper_private *p = fPrivate;
	Guard guard(p->mutex);
	return p->count;
}

thread_id BLooper::Thread() const
{
	be_looper_private *p = fPrivate;
	Guard guard(p->mutex);
	return p->thread;
}

status_t BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return PostMessage(&message);
}

status_t BLooper::PostMessage(BMessage *message)
{
	if (message == NULL)
		return B_BAD_VALUE;
	BMessage *copy = new (std::nothrow) BMessage(*message);
	if (copy == NULL)
		return B_NO_MEMORY;
	be_looper_private *p = fPrivate;
	Guard guard(p->mutex);
	if (p->quitting) {
		guard.unlock();
		delete copy;
		return B_BAD_PORT_ID;
	}
	p->messages.push_back(copy);
	p->notify();
	return B_OK;
}

void BLooper::MessageReceived(BMessage *message)
{
	BHandler::MessageReceived(message);
}

be_looper_private::~be_looper_private()
{
	if (wakeFd >= 0)
		close(wakeFd);
}

bool be_looper_private::makeWake()
{
	if (wakeFd < 0)
		wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	return wakeFd >= 0;
}

void be_looper_private::notify()
{
	if (asleep && wakeFd >= 0)
		eventfd_write(wakeFd, 1);
}

void be_looper_private::watch(int descriptor, std::function<void()> ready)
{
	for (Watch &watch : watches) {
		if (watch.descriptor == descriptor) {
			watch.ready = std::move(ready);
			return;
		}
	}
	watches.push_back({descriptor, std::move(ready)});
	notify();
}

void be_looper_private::unwatch(int descriptor)
{
	for (auto watch = watches.begin(); watch != watches.end(); ++watch) {
		if (watch->descriptor == descriptor) {
			watches.erase(watch);
			return;
		}
	}
}

void be_looper_private::runTimerAt(bigtime_t when)
{
	if (when >= timerAt)
		return;
	timerAt = when;
	notify();
}
