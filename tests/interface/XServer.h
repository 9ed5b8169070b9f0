// A private X server for the display tests (Xvfb on a free display that it picks itself), and
// the windows on it found as a window manager and a person see them.
#ifndef TESTS_INTERFACE_X_SERVER_H
#define TESTS_INTERFACE_X_SERVER_H

#include <X11/Xatom.h>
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
#include <vector>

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

	// Kept as it is when its last client leaves (-noreset), unless resets: then it resets as a bare
	// Xvfb or xvfb-run's does, dropping the connections that come meanwhile.
	explicit Server(bool resets = false)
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
			std::vector<const char *> argv = {"Xvfb", "-displayfd",   fd.c_str(),  "-screen",
			                                  "0",    screen.c_str(), "-nolisten", "tcp"};
			if (!resets)
				argv.push_back("-noreset");
			argv.push_back(nullptr);
			execvp("Xvfb", const_cast<char *const *>(argv.data()));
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

// A window's name as the window manager reads it: _NET_WM_NAME, else WM_NAME.
inline std::string nameOf(Display *display, ::Window window)
{
	std::string name;
	Atom type;
	int format;
	unsigned long items, after;
	unsigned char *data = nullptr;
	if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), 0, 1024,
	                       False, XInternAtom(display, "UTF8_STRING", False), &type, &format,
	                       &items, &after, &data) == Success &&
	    data != nullptr) {
		name.assign(reinterpret_cast<char *>(data), items);
		XFree(data);
		return name;
	}
	char *plain = nullptr;
	if (XFetchName(display, window, &plain) && plain != nullptr) {
		name = plain;
		XFree(plain);
	}
	return name;
}

// The children of window, bottom of the stack first.
inline std::vector<::Window> childrenOf(Display *display, ::Window window)
{
	std::vector<::Window> children;
	::Window root, parent, *list = nullptr;
	unsigned int count = 0;
	if (display != nullptr && XQueryTree(display, window, &root, &parent, &list, &count)) {
		children.assign(list, list + count);
		if (list != nullptr)
			XFree(list);
	}
	return children;
}

// The top-level windows in their stacking order, bottom first.
inline std::vector<::Window> stacking(Display *display)
{
	if (display == nullptr)
		return {};
	return childrenOf(display, DefaultRootWindow(display));
}

// The viewable top-level windows whose name matches, bottom first.
inline std::vector<::Window> topLevels(Display *display,
                                       const std::function<bool(const std::string &)> &matches)
{
	std::vector<::Window> found;
	for (::Window window : stacking(display)) {
		XWindowAttributes attributes;
		if (XGetWindowAttributes(display, window, &attributes) &&
		    attributes.map_state == IsViewable && matches(nameOf(display, window)))
			found.push_back(window);
	}
	return found;
}

// The topmost viewable top-level window named name, 0 while there is none.
inline ::Window topLevel(Display *display, const std::string &name)
{
	const std::vector<::Window> found =
	    topLevels(display, [&](const std::string &shown) { return shown == name; });
	return found.empty() ? 0 : found.back();
}

// The child window of parent named name (a button of an alert, by its label), 0 while there is
// none.
inline ::Window childNamed(Display *display, ::Window parent, const std::string &name)
{
	::Window found = 0;
	for (::Window child : childrenOf(display, parent))
		if (nameOf(display, child) == name)
			found = child;
	return found;
}

// The window that the window manager lists as its client named name, 0 while there is none.
inline ::Window client(Display *display, const std::string &name)
{
	Atom type;
	int format;
	unsigned long items, after;
	unsigned char *data = nullptr;
	::Window found = 0;
	if (XGetWindowProperty(display, DefaultRootWindow(display),
	                       XInternAtom(display, "_NET_CLIENT_LIST", False), 0, 1024, False,
	                       XA_WINDOW, &type, &format, &items, &after, &data) != Success ||
	    data == nullptr)
		return 0;
	const ::Window *windows = reinterpret_cast<::Window *>(data);
	for (unsigned long i = 0; i < items; i++)
		if (nameOf(display, windows[i]) == name)
			found = windows[i];
	XFree(data);
	return found;
}

} // namespace xserver

#endif
