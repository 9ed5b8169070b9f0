// A private X server for the display tests: Xvfb on a free display that it picks itself.
#ifndef TESTS_INTERFACE_X_SERVER_H
#define TESTS_INTERFACE_X_SERVER_H

#include <X11/Xlib.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace xserver
{

// Waits until until() holds; the deadline of fifteen seconds only keeps a broken display from
// hanging the test, and is long enough for a window manager on a loaded machine under the
// sanitizers.
inline bool eventually(const std::function<bool()> &until)
{
	for (int turn = 0; turn < 1500; turn++) {
		if (until())
			return true;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return until();
}

// Xvfb at width x height x 24: one shared by a test process from its first use to its end, or a
// private one that a test may stop or end.
class Server
{
public:
	static Server &shared()
	{
		static Server server;
		return server;
	}
	Server(const Server &) = delete;
	Server &operator=(const Server &) = delete;
	// ":N" once the server runs; empty when it could not start, with why in error().
	const std::string &name() const { return fName; }
	const std::string &error() const { return fError; }

	static const int kWidth = 1280;
	static const int kHeight = 1024;

	~Server() { end(); }

	// Sends signal to the server (SIGSTOP freezes it, SIGCONT thaws it).
	void signal(int number)
	{
		if (fPid > 0)
			kill(fPid, number);
	}
	// Ends the server, frozen or not, and waits for it.
	void end()
	{
		if (fPid > 0) {
			kill(fPid, SIGTERM);
			kill(fPid, SIGCONT);
			waitpid(fPid, nullptr, 0);
			fPid = -1;
		}
	}

	Server()
	{
		int ready[2];
		if (pipe(ready) != 0) {
			fError = "no pipe";
			return;
		}
		const pid_t parent = getpid();
		fPid = fork();
		if (fPid == 0) {
			// The server goes with the test, however the test ends.
			prctl(PR_SET_PDEATHSIG, SIGTERM);
			if (getppid() != parent)
				_exit(1);
			close(ready[0]);
			// It tells of the displays it tries and finds taken; only the number matters.
			const int quiet = open("/dev/null", O_WRONLY);
			dup2(quiet, STDOUT_FILENO);
			dup2(quiet, STDERR_FILENO);
			const std::string fd = std::to_string(ready[1]);
			const std::string screen =
			    std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
			execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
			       "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
			_exit(127);
		}
		close(ready[1]);
		if (fPid < 0) {
			close(ready[0]);
			fError = "cannot fork";
			return;
		}
		// The server writes its display number once it accepts connections.
		std::string number;
		struct pollfd waiter = {ready[0], POLLIN, 0};
		while (poll(&waiter, 1, 20000) > 0) {
			char c;
			if (read(ready[0], &c, 1) != 1 || c == '\n')
				break;
			number += c;
		}
		close(ready[0]);
		if (number.empty()) {
			int status = 0;
			if (waitpid(fPid, &status, WNOHANG) == fPid && WIFEXITED(status) &&
			    WEXITSTATUS(status) == 127)
				fError = "Xvfb is not installed (package xvfb)";
			else
				fError = "Xvfb gave no display number";
			kill(fPid, SIGTERM);
			waitpid(fPid, nullptr, 0);
			fPid = -1;
			return;
		}
		fName = ":" + number;
	}

private:
	pid_t fPid = -1;
	std::string fName;
	std::string fError;
};

} // namespace xserver

#endif
