// The stop key: the signals become the stand-in's stop request, which every wait of a run heeds.
#include "Stop.h"

#include "Report.h"

#include <RunSettings.h>
#include <StopRequest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace host
{

namespace
{

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onStopSignal(int signal)
{
	be_standin::request_stop(signal);
}

void onBrokenPipe(int) {}

} // namespace

void catchStopSignals()
{
	// The descriptor is made now, before any handler could need it.
	be_standin::stop_descriptor();
	struct sigaction action = {};
	action.sa_handler = onStopSignal;
	sigemptyset(&action.sa_mask);
	for (int signal : kStopSignals)
		sigaddset(&action.sa_mask, signal);
	// No SA_RESTART: a wait that the signal interrupts looks at the request at once.
	for (int signal : kStopSignals)
		if (sigaction(signal, &action, nullptr) != 0)
			die(1, "cannot catch signal %d: %s", signal, std::strerror(errno));
}

void dropWritesNobodyReads()
{
	// Caught rather than ignored: every command the host starts gets it back at its default, as
	// from a shell, and ends by it where its own pipe's reader has gone.
	struct sigaction action = {};
	action.sa_handler = onBrokenPipe;
	action.sa_flags = SA_RESTART;
	sigemptyset(&action.sa_mask);
	if (sigaction(SIGPIPE, &action, nullptr) != 0)
		die(1, "cannot catch signal %d: %s", SIGPIPE, std::strerror(errno));
}

bool stopRequested()
{
	return be_standin::stop_signal() != 0;
}

int stoppedStatus()
{
	const int signal = be_standin::stop_signal();
	if (signal == 0)
		return 0;
	const char *name = sigabbrev_np(signal);
	// The entry that the run had reached, as its window last named it.
	char entry[512];
	be_standin::last_text_shown("File name", entry, sizeof entry);
	if (entry[0] != '\0')
		warn("stopped by SIG%s at %s; no entry after it was archived", name != nullptr ? name : "?",
		     entry);
	else
		warn("stopped by SIG%s", name != nullptr ? name : "?");
	return 128 + signal;
}

} // namespace host
