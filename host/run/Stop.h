// The stop key: SIGINT, SIGTERM and SIGHUP end a run, and the host then exits as shells expect;
// SIGPIPE never does.
#ifndef HOST_STOP_H
#define HOST_STOP_H

namespace host
{

// From here on each of the three signals asks the run to stop instead of ending the host at
// once: the archiver that runs ends, no later entry starts, and the windows close.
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
