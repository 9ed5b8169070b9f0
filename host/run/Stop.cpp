// The stop signals become the stand-in's stop request, which every wait of a run heeds.
#include "Stop.h"

#include "Report.h"

#include <RunSettings.h>
#include <StopRequest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace host
{

namespace
{

void onStopSignal(int signal)
{
	be_standin::request_stop(signal);
}

void onBrokenPipe(int) {}

} // namespace

void startClean()
{
	// In order, so that each open takes the lowest free number, the one that is closed. Without
	// /dev/null nothing can stand in for them, and nothing could be said either.
	for (int fd = 0; fd <= 2; fd++)
		if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF &&
		    ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd)
			::_exit(1);

	struct sigaction plain = {};
	plain.sa_handler = SIG_DFL;
	sigemptyset(&plain.sa_mask);
	if (sigaction(SIGCHLD, &plain, nullptr) != 0)
		die(1, "cannot set signal %d to its default: %s", SIGCHLD, std::strerror(errno));

	// A selection of many entries in many folders needs more than a caller's low soft limit; the
	// hard limit is the caller's to set. One that cannot be raised stays as it is.
	struct rlimit files;
	if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
		files.rlim_cur = files.rlim_max;
		::setrlimit(RLIMIT_NOFILE, &files);
	}
}

void catchStopSignals()
{
	// The descriptor is made now, before any handler could need it.
	be_standin::stop_descriptor();
	struct sigaction action = {};
	action.sa_handler = onStopSignal;
	sigemptyset(&action.sa_mask);
	for (const StopSignal &stop : kStopSignals)
		sigaddset(&action.sa_mask, stop.number);
	// No SA_RESTART: a wait that the signal interrupts looks at the request at once.
	for (const StopSignal &stop : kStopSignals) {
		struct sigaction now;
		if (sigaction(stop.number, nullptr, &now) == 0 && now.sa_handler == SIG_IGN &&
		    (now.sa_flags & SA_SIGINFO) == 0)
			continue;
		if (sigaction(stop.number, &action, nullptr) != 0)
			die(1, "cannot catch signal %d: %s", stop.number, std::strerror(errno));
	}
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
