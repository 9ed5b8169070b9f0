// BLooper: a message loop on a thread of its own, guarded by a lock that the thread holding it may
// take again.
#ifndef _LOOPER_H
#define _LOOPER_H

#include <Handler.h>
#include <OS.h>

struct be_looper_private;

class BLooper : public BHandler
{
public:
	BLooper(const char *name = NULL, int32 priority = B_NORMAL_PRIORITY, int32 portCapacity = 100);
	virtual ~BLooper() B_STANDIN_OVERRIDE;

	// Starts the loop's thread and returns its id. A looper is not locked when it is made; a
	// lock the caller holds stays the caller's, and the loop handles nothing until it is free.
	virtual thread_id Run();

	// Ends the loop and destroys the looper. On a looper that never ran it destroys it at once.
	// Called from its own thread, the loop ends and destroys the looper once the current message
	// is handled. From another thread it gives up the caller's lock, lets the loop end and
	// destroy the looper on its own thread and returns; wait_for_thread on Thread() returns after.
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

	virtual void MessageReceived(BMessage *message) B_STANDIN_OVERRIDE;

protected:
	// For a destructor that runs on another thread while the loop still runs: ends the loop
	// without letting it destroy the looper, and waits for its thread.
	void _EndLoopFromOutside();

	// The loop's state; the window kit reaches it to draw and to quit.
	be_looper_private *fPrivate;

private:
	static status_t _LoopEntry(void *looper);
	void _Loop();
	void _Dispatch(BMessage *message);
};

#endif
