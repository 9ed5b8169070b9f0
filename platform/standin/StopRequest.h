// A request to stop the run, made by a signal: the host asks, the stand-in's waits and the shell
// runner heed it. Neither the system nor its tests' add-on include it.
#ifndef _STOP_REQUEST_H
#define _STOP_REQUEST_H

namespace be_standin
{

// Records that signal asks the run to stop and wakes every wait on stop_descriptor(). Safe to
// call from a signal handler; the first signal is the one kept.
void request_stop(int signal);

// The signal that asked the run to stop, or 0 while nobody has.
int stop_signal();

// A descriptor that becomes readable once a stop was requested and stays readable: a wait adds it
// to what it sleeps on, so a stop ends the wait at once. -1 when no pipe could be made.
int stop_descriptor();

// Forgets a request (for tests): stop_signal() is 0 again and the descriptor no longer readable.
void clear_stop();

} // namespace be_standin

#endif
