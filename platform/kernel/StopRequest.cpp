// The stop request: a signal number kept atomically and a pipe whose read end a wait can sleep on.
#include <StopRequest.h>

#include <atomic>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{

std::atomic<int> gStopSignal{0};

struct WakePipe {
	int read = -1;
	int write = -1;
	WakePipe()
	{
		int ends[2];
		if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
			read = ends[0];
			write = ends[1];
		}
	}
};

// Made before any handler can run: the host asks for the descriptor when it installs them.
WakePipe &wakePipe()
{
	static WakePipe *instance = new WakePipe;
	return *instance;
}

} // namespace

void be_standin::request_stop(int signal)
{
	int expected = 0;
	gStopSignal.compare_exchange_strong(expected, signal);
	const int end = wakePipe().write;
	if (end >= 0) {
		const char byte = 1;
		const int saved = errno;
		ssize_t written = write(end, &byte, 1);
		(void)written;
		errno = saved;
	}
}

int be_standin::stop_signal()
{
	return gStopSignal.load();
}

int be_standin::stop_descriptor()
{
	return wakePipe().read;
}

void be_standin::clear_stop()
{
	gStopSignal.store(0);
	char bytes[64];
	const int end = wakePipe().read;
	while (end >= 0 && read(end, bytes, sizeof bytes) > 0) {
	}
}
