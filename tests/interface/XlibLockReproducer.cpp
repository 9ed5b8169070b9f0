// Xlib alone, without the kit: an I/O error exit handler that returns leaves the connection's lock
// released once more than it was taken. `DISPLAY=:N xlib_lock_reproducer` says how many times
// XEventsQueued released a lock that nobody held, and exits 1 while Xlib does so (0 once it no
// longer does); under ThreadSanitizer it reports "unlock of an unlocked mutex" in XEventsQueued.
#include <X11/Xlib.h>

#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/socket.h>

namespace
{

int gUnheldUnlocks = 0;

} // namespace

// Every unlock of the process passes here first: glibc records a mutex's owner while it is held.
extern "C" int pthread_mutex_unlock(pthread_mutex_t *mutex)
{
	static int (*const next)(pthread_mutex_t *) =
	    reinterpret_cast<int (*)(pthread_mutex_t *)>(dlsym(RTLD_NEXT, "pthread_mutex_unlock"));
	if (mutex->__data.__owner == 0)
		gUnheldUnlocks++;
	return next(mutex);
}

int main()
{
	XInitThreads();
	// Neither handler ends the program, so that Xlib returns to its caller.
	XSetIOErrorHandler([](Display *) { return 0; });
	Display *display = XOpenDisplay(nullptr);
	if (display == nullptr) {
		fprintf(stderr, "no X server at DISPLAY\n");
		return 2;
	}
	XSetIOErrorExitHandler(
	    display, [](Display *, void *) {}, nullptr);
	// The connection breaks as when the server ends.
	shutdown(ConnectionNumber(display), SHUT_RDWR);
	const int before = gUnheldUnlocks;
	XEventsQueued(display, QueuedAfterReading);
	const int twice = gUnheldUnlocks - before;
	printf("locks released that nobody held, in XEventsQueued after an I/O error: %d\n", twice);
	return twice > 0 ? 1 : 0;
}
