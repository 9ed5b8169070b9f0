// BLooper: a recursive lock on a mutex and a condition variable, and a loop on a kernel thread.
#include <Looper.h>

#include <AppDefs.h>
#include <LooperPrivate.h>
#include <Message.h>
#include <StandInState.h>

#include <StopRequest.h>

#include <chrono>
#include <poll.h>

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
	bool stopSeen = false;
	for (;;) {
		const auto due_now = [&] {
			return p->quitting || p->task || !p->messages.empty() || (p->dirty && p->draw);
		};
		if (p->waitFd >= 0 && p->wakeFd >= 0 && !due_now()) {
			// Asleep on the queue and the descriptor together: an idle window costs nothing.
			struct pollfd waits[3] = {{p->wakeFd, POLLIN, 0},
			                          {p->waitFd, POLLIN, 0},
			                          {stopSeen ? -1 : be_standin::stop_descriptor(), POLLIN, 0}};
			guard.unlock();
			const int woken = poll(waits, 3, -1);
			guard.lock();
			eventfd_t count;
			eventfd_read(p->wakeFd, &count);
			if (woken > 0 && (waits[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
				p->dirty = true;
			// A stop is the run's to act on; the window only stops watching for it.
			if (woken > 0 && (waits[2].revents & POLLIN) != 0)
				stopSeen = true;
			continue;
		}
		p->wake.wait(guard, due_now);
		if (!p->quitting && !p->task && p->messages.empty()) {
			// Only a redraw is due: wait out the rest of the interval since the last one.
			const bigtime_t due = p->lastDraw + p->drawInterval;
			const bigtime_t now = system_time();
			if (now < due) {
				p->wake.wait_for(guard, std::chrono::microseconds(due - now),
				                 [&] { return p->quitting || p->task || !p->messages.empty(); });
				continue;
			}
		}
		acquire(p, guard, me);
		if (p->quitting)
			break;
		if (p->task) {
			std::function<void()> task = std::move(p->task);
			p->task = NULL;
			guard.unlock();
			task();
			guard.lock();
		} else if (!p->messages.empty()) {
			BMessage *message = p->messages.front();
			p->messages.pop_front();
			guard.unlock();
			_Dispatch(message);
			delete message;
			guard.lock();
		} else if (p->dirty && p->draw) {
			p->dirty = false;
			p->lastDraw = system_time();
			guard.unlock();
			p->draw();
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
