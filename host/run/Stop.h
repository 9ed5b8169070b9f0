// The stop signals: each ends a run alike, and the host then exits as shells expect; a signal
// ignored when the host started stays ignored; SIGPIPE never ends the host.
#ifndef HOST_STOP_H
#define HOST_STOP_H

#include <csignal>

namespace host
{

struct StopSignal {
	int number;
	const char *said; // how the help names it
};

// Every signal that stops a run, in the order the help names them.
inline constexpr StopSignal kStopSignals[] = {
    {SIGINT, "Ctrl-C (SIGINT)"},
    {SIGQUIT, "Ctrl-\\ (SIGQUIT)"},
    {SIGTERM, "SIGTERM"},
    {SIGHUP, "SIGHUP"},
};

// What the host inherits from whoever starts it, made sound before anything else runs:
// descriptors 0, 1 and 2 open (on /dev/null where closed, so that no file the host opens later
// becomes one of them), SIGCHLD at its default (ignored, it reaps every archiver before its
// status is read), and the soft limit on descriptors raised to the hard one.
void startClean();

// From here on each stop signal asks the run to stop instead of ending the host at once: the
// archiver that runs ends, no later entry starts, and the windows close. A signal that was
// ignored when the host started (nohup's SIGHUP, a background job's SIGINT) is left ignored.
void catchStopSignals();

// From here on a write to a pipe that nobody reads any more (a standard error piped into a
// program that has ended) fails and is dropped, and never ends the host.
void dropWritesNobodyReads();

// Whether a stop was asked; no later launch starts then.
bool stopRequested();

// 128 + the signal that asked the run to stop, said on the standard error; 0 when none did.
int stoppedStatus();

} // namespace host

#endif
