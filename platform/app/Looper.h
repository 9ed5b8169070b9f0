// BLooper: a message loop on a thread of its own, guarded by a lock that the thread holding it may take again.
#ifndef _LOOPER_H
#define _LOOPER_H

#include <Handler.h>
#include <OS.h>

struct be_looper_private;

class BLooper : public BHandler {
public:
	BLooper(const char *name = NULL, int32 priority = B_NORMAL_PRIORITY, int32 portCapacity = 100);
	virtual ~BLooper();

	// Starts the loop's thread and returns its id; the looper must be locked by the caller.
	virtual thread_id Run();

	// Ends the loop and destroys the looper. On a looper that never ran, or called from its
	// own thread, it destroys it at once; from another thread it releases the lock, lets the
	// loop end on its own thread and returns, and wait_for_thread on Thread() returns after.
	virtual void Quit();
	virtual bool QuitRequested();

	bool Lock();
	void Unlock();
	bool IsLocked() const;
	thread_id LockingThread() const;
	int32 CountLocks() const;

	thread_id Thread() const;

	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage *message);

	virtual void MessageReceived(BMessage *message);

protected:
	// The loop's state; the window kit reaches it to draw and to quit.

	be_looper_private *fPrivate;
};

#endif
