// A run whose X display ends, breaks or freezes: every archive is still made, the alerts are
// answered on standard error, and the host ends within a bounded time.
#include "ProductVersion.h"
#include "Scratch.h"

#include <gtest/gtest.h>

#include "../interface/XServer.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{

const int kEntries = 300;

// The real tool's path, for a stand-in that hands over to it.
std::string realTool(const std::string &name)
{
	const std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "/usr/bin:/bin";
	size_t start = 0;
	for (;;) {
		const size_t end = path.find(':', start);
		const std::string candidate = path.substr(start, end - start) + "/" + name;
		if (access(candidate.c_str(), X_OK) == 0)
			return candidate;
		if (end == std::string::npos)
			return name;
		start = end + 1;
	}
}

class DisplayLoss : public ::testing::Test
{
protected:
	void SetUp() override
	{
		if (fServer.name().empty()) {
			if (getenv("BE_ALLOW_SKIP") != nullptr)
				GTEST_SKIP() << fServer.error();
			FAIL() << fServer.error() << "; set BE_ALLOW_SKIP=1 to skip the display tests";
		}
		scratch::makeFolder(fFolder / "work");
		scratch::makeFolder(fFolder / "bin");
		for (int i = 0; i < kEntries; i++)
			scratch::writeFile(fFolder / ("work/entry" + std::to_string(i)), std::to_string(i));
		fDisplay = XOpenDisplay(fServer.name().c_str());
		ASSERT_NE(fDisplay, nullptr);
	}
	void TearDown() override
	{
		if (fHost > 0) {
			// Stopped first, it ends the archiver it runs, which a kill would leave running.
			kill(fHost, SIGTERM);
			for (int i = 0; i < 500 && waitpid(fHost, nullptr, WNOHANG) == 0; i++)
				std::this_thread::sleep_for(std::chrono::milliseconds(10));
			kill(fHost, SIGKILL);
			waitpid(fHost, nullptr, 0);
		}
		// A case may have stopped the server.
		fServer.signal(SIGCONT);
		closeDisplay();
	}

	void closeDisplay()
	{
		if (fDisplay != nullptr)
			XCloseDisplay(fDisplay);
		fDisplay = nullptr;
	}

	// Starts Packlet on the entries through the host; BE_DISPLAY unset, so the display is
	// chosen as a desktop's run chooses it, unless options choose it; display names the server.
	void start(const std::vector<std::string> &names, const std::string &display = "",
	           const std::vector<std::string> &options = {})
	{
		std::vector<std::string> argv = {TRACKER_HOST};
		argv.insert(argv.end(), options.begin(), options.end());
		argv.insert(argv.end(), {PACKLET_IMAGE, fFolder / "work"});
		argv.insert(argv.end(), names.begin(), names.end());
		std::vector<std::string> environment;
		for (char **e = environ; *e != nullptr; e++) {
			const std::string setting = *e;
			const std::string name = setting.substr(0, setting.find('='));
			if (name != "BE_DISPLAY" && name != "DISPLAY" && name != "PATH")
				environment.push_back(setting);
		}
		environment.push_back("DISPLAY=" + (display.empty() ? fServer.name() : display));
		environment.push_back("PATH=" + (fFolder / "bin") + ":" +
		                      (getenv("PATH") != nullptr ? getenv("PATH") : "/usr/bin:/bin"));
		std::vector<char *> args = scratch::cArgs(argv), env = scratch::cArgs(environment);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (fFolder / "stdout").c_str(),
		                                 O_WRONLY | O_CREAT | O_TRUNC, 0644);
		posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (fFolder / "stderr").c_str(),
		                                 O_WRONLY | O_CREAT | O_TRUNC, 0644);
		ASSERT_EQ(posix_spawn(&fHost, args[0], &actions, nullptr, args.data(), env.data()), 0);
		posix_spawn_file_actions_destroy(&actions);
	}

	std::vector<std::string> allEntries() const
	{
		std::vector<std::string> names;
		for (int i = 0; i < kEntries; i++)
			names.push_back("entry" + std::to_string(i));
		return names;
	}

	// The host's exit status once it ends, meanwhile calling during(); -1 when it outlives the
	// deadline (it is then killed).
	int finish(const std::function<void()> &during = nullptr)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (std::chrono::steady_clock::now() < deadline) {
			int status = 0;
			if (waitpid(fHost, &status, WNOHANG) == fHost) {
				fHost = -1;
				return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
			}
			if (during)
				during();
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return -1;
	}

	// The viewable top-level windows whose name matches, as the window manager would see them.
	std::vector<::Window> topLevels(const std::function<bool(const std::string &)> &matches)
	{
		return xserver::topLevels(fDisplay, matches);
	}

	::Window waitForStatusWindow()
	{
		for (int turn = 0; turn < 1000; turn++) {
			std::vector<::Window> found =
			    topLevels([](const std::string &name) { return name == "Packlet Status"; });
			if (!found.empty())
				return found[0];
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return 0;
	}

	int archives() const
	{
		int count = 0;
		for (const std::string &name : scratch::listFolder(fFolder / "work"))
			if (name.size() > 4 && name.compare(name.size() - 4, 4, ".zip") == 0)
				count++;
		return count;
	}

	std::string errors() const { return scratch::readFile(fFolder / "stderr"); }

	// A zip earlier on PATH that fails for the entry named name and hands the others to the real
	// one.
	void failZipFor(const std::string &name)
	{
		scratch::writeFile(fFolder / "bin/zip",
		                   "#!/bin/sh\ncase \"$*\" in *" + name + "*) exit 1;; esac\nexec " +
		                       realTool("zip") + " \"$@\"\n",
		                   0755);
	}

	xserver::Server fServer;
	scratch::Folder fFolder;
	Display *fDisplay = nullptr;
	pid_t fHost = -1;
};

struct LossCase {
	const char *name;
	// What happens to the status window once it is on screen.
	std::function<void(DisplayLoss &, Display *, ::Window)> act;
	// Whether the host can tell: a stopped server is known only once the window's sending stops.
	bool told = true;
};

void PrintTo(const LossCase &c, std::ostream *out)
{
	*out << c.name;
}

class StatusWindowLoss : public DisplayLoss, public ::testing::WithParamInterface<LossCase>
{
public:
	void endServer()
	{
		// The test's own connection would end the test with it.
		closeDisplay();
		fServer.end();
	}
	void stopServer()
	{
		// The test's own connection would wait for it.
		closeDisplay();
		fServer.signal(SIGSTOP);
	}
};

TEST_P(StatusWindowLoss, TheRunGoesOnWithoutIt)
{
	start(allEntries());
	const ::Window window = waitForStatusWindow();
	ASSERT_NE(window, 0u) << errors();
	GetParam().act(*this, fDisplay, window);
	EXPECT_EQ(finish(), 0) << errors();
	EXPECT_EQ(archives(), kEntries) << errors();
	if (GetParam().told) {
		EXPECT_NE(errors().find("tracker-host: the window \"Packlet Status\" is no longer on the X "
		                        "display; the run goes on without it"),
		          std::string::npos)
		    << errors();
	}
}

const LossCase kLossCases[] = {
    {"ServerStops",
     [](DisplayLoss &test, Display *, ::Window) {
	     static_cast<StatusWindowLoss &>(test).stopServer();
     },
     false},
    {"ServerEnds", [](DisplayLoss &test, Display *,
                      ::Window) { static_cast<StatusWindowLoss &>(test).endServer(); }},
    {"WindowDestroyedByAnotherClient",
     [](DisplayLoss &, Display *display, ::Window window) {
	     XDestroyWindow(display, window);
	     XSync(display, False);
     }},
    {"ConnectionKilledByAnotherClient",
     [](DisplayLoss &, Display *display, ::Window window) {
	     XKillClient(display, window);
	     XSync(display, False);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, StatusWindowLoss, ::testing::ValuesIn(kLossCases),
                         [](const ::testing::TestParamInfo<LossCase> &info) {
	                         return std::string(info.param.name);
                         });

// Each alert of the run (the failed archive's, then the summary) destroyed by another client as
// soon as it shows: each takes its first button and is written to standard error.
TEST_F(DisplayLoss, AlertsDestroyedByAnotherClientAreAnsweredWithTheirFirstButton)
{
	failZipFor("entry7");
	start({"entry1", "entry7", "entry9"});
	int destroyed = 0;
	EXPECT_EQ(finish([&] {
		          for (::Window alert : topLevels([](const std::string &name) {
			               return name.rfind("Packlet", 0) == 0 && name != "Packlet Status";
		               })) {
			          XDestroyWindow(fDisplay, alert);
			          destroyed++;
		          }
		          XSync(fDisplay, False);
	          }),
	          3) // the failed entry's alerts were shown, as the exit status tells
	    << errors();
	EXPECT_EQ(destroyed, 2) << errors();
	for (const char *made : {"entry1.zip", "entry9.zip"})
		EXPECT_EQ(access((fFolder / (std::string("work/") + made)).c_str(), F_OK), 0) << made;
	const std::string said = errors();
	EXPECT_NE(said.find("Error during creation of zip archive."), std::string::npos) << said;
	EXPECT_NE(said.find("1 error detected."), std::string::npos) << said;
	EXPECT_NE(said.find("note: the alert's window was destroyed before an answer"),
	          std::string::npos)
	    << said;
}

// The server stops while the failed archive's alert waits for a person: the alert, which sends
// nothing while it waits, still learns that the server no longer reads, takes its first button
// and is written to standard error; the run goes on and makes the other archives.
TEST_F(DisplayLoss, AnAlertWhoseServerStopsIsAnsweredWithItsFirstButton)
{
	failZipFor("entry7");
	start({"entry1", "entry7", "entry9"});
	ASSERT_TRUE(xserver::eventually([&] {
		return !topLevels([](const std::string &name) {
			        return name == "Packlet" PRODUCT_VERSION;
		        }).empty();
	})) << errors();
	// The test's own connection would wait for the server too.
	closeDisplay();
	fServer.signal(SIGSTOP);
	EXPECT_EQ(finish(), 3) << errors();
	for (const char *made : {"entry1.zip", "entry9.zip"})
		EXPECT_EQ(access((fFolder / (std::string("work/") + made)).c_str(), F_OK), 0) << made;
	const std::string said = errors();
	EXPECT_NE(said.find("Error during creation of zip archive."), std::string::npos) << said;
	EXPECT_NE(said.find("answer: 0 (OK), from nobody to ask, the first button\n"
	                    "  note: the X display stopped answering before an answer"),
	          std::string::npos)
	    << said;
	EXPECT_NE(said.find("1 error detected."), std::string::npos) << said;
}

// Under a real window manager, each alert of a run has the keyboard's focus as soon as it shows,
// the summary too, although the run brings its status window to the front just before it; so
// Return answers them.
class UnderAWindowManager : public DisplayLoss
{
protected:
	void SetUp() override
	{
		DisplayLoss::SetUp();
		if (HasFatalFailure() || IsSkipped())
			return;
		// Windows come and go while the test looks at them.
		XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
		const std::string display = "DISPLAY=" + fServer.name();
		std::vector<std::string> argv = {"openbox"};
		std::vector<std::string> environment = {display, "HOME=" + fFolder.path()};
		std::vector<char *> args = scratch::cArgs(argv), env = scratch::cArgs(environment);
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
		ASSERT_EQ(posix_spawnp(&fManager, "openbox", &actions, nullptr, args.data(), env.data()), 0)
		    << "openbox is missing (package openbox)";
		posix_spawn_file_actions_destroy(&actions);
		const Atom check = XInternAtom(fDisplay, "_NET_SUPPORTING_WM_CHECK", False);
		ASSERT_TRUE(eventually([&] { return property(DefaultRootWindow(fDisplay), check) != 0; }))
		    << "openbox did not start";
		// It says so a moment before it manages what maps, and a window mapped then stays
		// unmanaged: the run starts once a window of the test's own is managed.
		bool managed = false;
		for (int attempt = 0; attempt < 30 && !managed; attempt++) {
			const ::Window probe =
			    XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 10, 10, 0, 0, 0);
			XStoreName(fDisplay, probe, "window manager probe");
			XMapWindow(fDisplay, probe);
			XSync(fDisplay, False);
			for (int turn = 0; turn < 50 && !managed; turn++) {
				managed = client("window manager probe") != 0;
				if (!managed)
					std::this_thread::sleep_for(std::chrono::milliseconds(10));
			}
			XDestroyWindow(fDisplay, probe);
			XSync(fDisplay, False);
		}
		ASSERT_TRUE(managed) << "openbox manages no window";
		ASSERT_TRUE(eventually([&] { return client("window manager probe") == 0; }));
	}
	void TearDown() override
	{
		if (fManager > 0) {
			kill(fManager, SIGTERM);
			waitpid(fManager, nullptr, 0);
		}
		DisplayLoss::TearDown();
	}

	bool eventually(const std::function<bool()> &until) { return xserver::eventually(until); }

	// The first item of a window property, 0 when there is none.
	unsigned long property(::Window window, Atom name)
	{
		Atom type;
		int format;
		unsigned long items, after;
		unsigned char *data = nullptr;
		unsigned long value = 0;
		if (XGetWindowProperty(fDisplay, window, name, 0, 1, False, AnyPropertyType, &type, &format,
		                       &items, &after, &data) == Success &&
		    data != nullptr) {
			if (items > 0)
				value = *reinterpret_cast<unsigned long *>(data);
			XFree(data);
		}
		return value;
	}

	// The managed window named name, from the window manager's list; 0 while there is none.
	::Window client(const std::string &name) { return xserver::client(fDisplay, name); }

	// The atoms of a window's list property.
	std::set<Atom> actions(::Window window, Atom name)
	{
		Atom type;
		int format;
		unsigned long items, after;
		unsigned char *data = nullptr;
		std::set<Atom> found;
		if (XGetWindowProperty(fDisplay, window, name, 0, 64, False, XA_ATOM, &type, &format,
		                       &items, &after, &data) == Success &&
		    data != nullptr) {
			const Atom *atoms = reinterpret_cast<Atom *>(data);
			found.insert(atoms, atoms + items);
			XFree(data);
		}
		return found;
	}

	bool focused(::Window window)
	{
		::Window focus = 0;
		int revert = 0;
		XGetInputFocus(fDisplay, &focus, &revert);
		return focus == window;
	}

	void pressReturn()
	{
		const KeyCode key = XKeysymToKeycode(fDisplay, XK_Return);
		XTestFakeKeyEvent(fDisplay, key, True, 0);
		XTestFakeKeyEvent(fDisplay, key, False, 0);
		XSync(fDisplay, False);
	}

	pid_t fManager = -1;
};

TEST_F(UnderAWindowManager, ReturnAnswersEachAlertAndTheSummary)
{
	failZipFor("entry7");
	// A race lost now and then shows only over a few runs.
	for (int round = 0; round < 3; round++) {
		SCOPED_TRACE(round);
		start({"entry1", "entry7"});
		for (const char *alert : {"Packlet" PRODUCT_VERSION, "Packlet Error :"}) {
			SCOPED_TRACE(alert);
			::Window window = 0;
			ASSERT_TRUE(eventually([&] { return (window = client(alert)) != 0; })) << errors();
			ASSERT_TRUE(eventually([&] { return focused(window); }));
			// Whatever was activated before it does not take the focus back a moment later.
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			ASSERT_TRUE(focused(window));
			pressReturn();
			ASSERT_TRUE(eventually([&] { return client(alert) == 0; }));
		}
		// The run showed alerts of a failure, which its exit status tells.
		EXPECT_EQ(finish(), 3) << errors();
		EXPECT_EQ(errors().find("from nobody to ask"), std::string::npos) << errors();
	}
}

// The status window offers its close button, and closing it (the button, Alt+F4, a pager's
// request) stops the run as Ctrl-C does: zip at work on a large file ends, the half-written
// archive goes, no later entry starts, and the host exits with 130.
TEST_F(UnderAWindowManager, ClosingTheStatusWindowStopsTheRun)
{
	const Atom allowed = XInternAtom(fDisplay, "_NET_WM_ALLOWED_ACTIONS", False);
	const Atom close = XInternAtom(fDisplay, "_NET_WM_ACTION_CLOSE", False);
	// Sparse, they take no room and keep zip busy for minutes each.
	const std::vector<std::string> big = {"big0", "big1", "big2"};
	for (const std::string &name : big) {
		const std::string path = fFolder / ("work/" + name);
		scratch::writeFile(path, "");
		ASSERT_EQ(truncate(path.c_str(), 16LL << 30), 0);
	}
	start(big);
	::Window status = 0;
	ASSERT_TRUE(eventually([&] { return (status = client("Packlet Status")) != 0; })) << errors();
	ASSERT_TRUE(eventually([&] { return actions(status, allowed).count(close) > 0; }))
	    << "the status window offers no close";
	// zip has begun the first archive.
	ASSERT_TRUE(eventually([&] {
		struct stat made;
		return stat((fFolder / "work/big0.zip").c_str(), &made) == 0 && made.st_size > 0;
	})) << errors();
	// What a pager or `wmctrl -c` asks of the window manager, which then sends the window its
	// close request.
	XEvent event = {};
	event.xclient.type = ClientMessage;
	event.xclient.window = status;
	event.xclient.message_type = XInternAtom(fDisplay, "_NET_CLOSE_WINDOW", False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = CurrentTime;
	event.xclient.data.l[1] = 2; // from a pager
	XSendEvent(fDisplay, DefaultRootWindow(fDisplay), False,
	           SubstructureRedirectMask | SubstructureNotifyMask, &event);
	XSync(fDisplay, False);
	const auto asked = std::chrono::steady_clock::now();
	EXPECT_EQ(finish(), 130) << errors();
	std::cout << "the run ended "
	          << std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count()
	          << " s after the close request\n";
	EXPECT_EQ(archives(), 0) << "a half-written archive was left, or a later entry started";
	EXPECT_NE(
	    errors().find("tracker-host: the window \"Packlet Status\" was closed: the run stops"),
	    std::string::npos)
	    << errors();
}

// The window manager learns which add-on's window it is: the program is the host, the product
// word the image's.
TEST_F(DisplayLoss, TheStatusWindowIsTheHostsAndTheAddOns)
{
	start(allEntries());
	const ::Window window = waitForStatusWindow();
	ASSERT_NE(window, 0u) << errors();
	XClassHint hint = {};
	ASSERT_TRUE(XGetClassHint(fDisplay, window, &hint));
	EXPECT_STREQ(hint.res_name, "tracker-host");
	EXPECT_STREQ(hint.res_class, "Packlet");
	XFree(hint.res_name);
	XFree(hint.res_class);
	EXPECT_EQ(finish(), 0) << errors();
}

// A local X server that answers each connection late, as a loaded machine's does: it takes the
// connection at once and hands it over to a real server only after a while.
class LateServer
{
public:
	LateServer(const std::string &real, std::chrono::milliseconds late) : fLate(late)
	{
		fReal = "/tmp/.X11-unix/X" + real.substr(1);
		// A display number of its own, on the abstract socket that the X libraries try first.
		for (int number = 500; number < 600 && fListener < 0; number++) {
			const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
			const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
			sockaddr_un address = abstractAddress(path);
			if (bind(fd, reinterpret_cast<sockaddr *>(&address), length(path)) == 0 &&
			    listen(fd, 16) == 0) {
				fListener = fd;
				fName = ":" + std::to_string(number);
			} else {
				close(fd);
			}
		}
		if (fListener >= 0)
			fAccepting = std::thread([this] { accept(); });
	}
	~LateServer()
	{
		if (fListener >= 0) {
			shutdown(fListener, SHUT_RDWR);
			fAccepting.join();
			close(fListener);
		}
	}
	const std::string &name() const { return fName; }

private:
	static sockaddr_un abstractAddress(const std::string &path)
	{
		sockaddr_un address = {};
		address.sun_family = AF_UNIX;
		memcpy(address.sun_path + 1, path.data(), path.size());
		return address;
	}
	static socklen_t length(const std::string &path)
	{
		return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
	}

	void accept()
	{
		for (;;) {
			const int client = ::accept4(fListener, nullptr, nullptr, SOCK_CLOEXEC);
			if (client < 0)
				return;
			// Each connection on a thread of its own, which ends with either side.
			std::thread([client, late = fLate, real = fReal] {
				std::this_thread::sleep_for(late);
				const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
				sockaddr_un address = abstractAddress(real);
				if (connect(server, reinterpret_cast<sockaddr *>(&address), length(real)) == 0)
					relay(client, server);
				close(server);
				close(client);
			}).detach();
		}
	}
	static void relay(int one, int other)
	{
		char buffer[65536];
		for (;;) {
			pollfd ends[2] = {{one, POLLIN, 0}, {other, POLLIN, 0}};
			if (poll(ends, 2, -1) < 0)
				return;
			for (int i = 0; i < 2; i++) {
				if (ends[i].revents == 0)
					continue;
				const ssize_t got = read(ends[i].fd, buffer, sizeof buffer);
				if (got <= 0 || write(ends[1 - i].fd, buffer, static_cast<size_t>(got)) != got)
					return;
			}
		}
	}

	std::chrono::milliseconds fLate;
	std::string fReal;
	std::string fName;
	int fListener = -1;
	std::thread fAccepting;
};

// A server that answers late, but answers, still gets the run's windows, asked for or not; the
// run waits for it instead of ending without an archive.
TEST_F(DisplayLoss, ALateServerStillGetsItsWindows)
{
	LateServer late(fServer.name(), std::chrono::milliseconds(2500));
	ASSERT_FALSE(late.name().empty()) << "no display number free for the late server";
	// Each entry takes a while, so that the run outlasts its window's late connection.
	scratch::writeFile(fFolder / "bin/zip",
	                   "#!/bin/sh\nsleep 0.5\nexec " + realTool("zip") + " \"$@\"\n", 0755);
	const std::vector<std::string> entries = {"entry1", "entry2", "entry3", "entry4",
	                                          "entry5", "entry6", "entry7", "entry8"};
	for (const char *display : {"x11", ""}) {
		SCOPED_TRACE(std::string("asked for: ") + display);
		for (const std::string &name : entries)
			remove((fFolder / ("work/" + name + ".zip")).c_str());
		std::vector<std::string> options;
		if (display[0] != '\0')
			options = {"--display", display};
		start(entries, late.name(), options);
		bool shown = false;
		EXPECT_EQ(finish([&] {
			          shown = shown || !topLevels([](const std::string &name) {
				                            return name == "Packlet Status";
			                            }).empty();
		          }),
		          0)
		    << errors();
		EXPECT_TRUE(shown) << errors();
		EXPECT_EQ(archives(), static_cast<int>(entries.size())) << errors();
		// Nothing of the host's own: no display given up on, no window lost.
		EXPECT_EQ(errors().find("tracker-host:"), std::string::npos) << errors();
	}
}

// What the server shows of a window: its size, and how many of its pixels are dark (text, lines).
struct Shown {
	int width = 0;
	int height = 0;
	int dark = 0;
};

Shown shownOf(Display *display, ::Window window)
{
	Shown shown;
	XWindowAttributes attributes;
	if (!XGetWindowAttributes(display, window, &attributes))
		return shown;
	shown.width = attributes.width;
	shown.height = attributes.height;
	XImage *image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
	                          static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
	if (image == nullptr)
		return shown;
	for (int y = 0; y < image->height; y++)
		for (int x = 0; x < image->width; x++) {
			const unsigned long value = XGetPixel(image, x, y);
			if (((value >> 16) & 0xff) < 100 && ((value >> 8) & 0xff) < 100 && (value & 0xff) < 100)
				shown.dark++;
		}
	XDestroyImage(image);
	return shown;
}

struct ScaleCase {
	const char *name;
	const char *resources; // the root window's RESOURCE_MANAGER, set directly; null: none
	const char *gdkScale;  // GDK_SCALE in the run's environment; null for none
	double scale;          // what the windows are scaled by
};

// A desktop's scale, from Xft.dpi in the server's resources (what a desktop sets for a dense
// screen) or else from GDK_SCALE: the status window and an alert are as much larger as it says,
// their text too, each edge on a whole pixel.
TEST_F(DisplayLoss, TheWindowsFollowTheDesktopsScale)
{
	failZipFor("entry7");
	auto measure = [&](const ScaleCase &c, Shown &status, Shown &alert) {
		if (c.resources != nullptr)
			XChangeProperty(fDisplay, DefaultRootWindow(fDisplay), XA_RESOURCE_MANAGER, XA_STRING,
			                8, PropModeReplace,
			                reinterpret_cast<const unsigned char *>(c.resources),
			                static_cast<int>(strlen(c.resources)));
		else
			XDeleteProperty(fDisplay, DefaultRootWindow(fDisplay), XA_RESOURCE_MANAGER);
		XSync(fDisplay, False);
		if (c.gdkScale != nullptr)
			setenv("GDK_SCALE", c.gdkScale, 1);
		else
			unsetenv("GDK_SCALE");
		start({"entry1", "entry7"});
		unsetenv("GDK_SCALE");
		// The failed entry's alert waits for a person, with the status window behind it.
		std::vector<::Window> alerts;
		ASSERT_TRUE(xserver::eventually([&] {
			alerts = topLevels(
			    [](const std::string &name) { return name == "Packlet" PRODUCT_VERSION; });
			return !alerts.empty();
		})) << errors();
		const ::Window window = waitForStatusWindow();
		ASSERT_NE(window, 0u);
		// The alert moved off the status window, which shows itself again whole.
		XWindowAttributes placed;
		ASSERT_TRUE(XGetWindowAttributes(fDisplay, alerts[0], &placed));
		XMoveWindow(fDisplay, alerts[0], 0, xserver::Server::kHeight - placed.height);
		XSync(fDisplay, False);
		// Drawn once they show, and no more while the alert waits.
		ASSERT_TRUE(xserver::eventually([&] {
			status = shownOf(fDisplay, window);
			alert = shownOf(fDisplay, alerts[0]);
			return status.dark > 100 && alert.dark > 100;
		}));
		std::this_thread::sleep_for(std::chrono::milliseconds(200));
		status = shownOf(fDisplay, window);
		alert = shownOf(fDisplay, alerts[0]);
		kill(fHost, SIGTERM);
		EXPECT_EQ(finish(), 128 + SIGTERM) << errors();
	};
	const ScaleCase plain = {"Plain", "Xft.dpi:\t96\n", nullptr, 1};
	const ScaleCase cases[] = {
	    {"TwiceTheDots", "Xft.dpi:\t192\n", nullptr, 2},
	    {"TheDotsBeforeGdkScale", "Xft.dpi:\t192\n", "3", 2},
	    {"GdkScaleWithoutDots", nullptr, "2", 2},
	    {"HalfAgainTheDots", "Xft.dpi:\t144\n", nullptr, 1.5},
	};
	Shown status1, alert1;
	measure(plain, status1, alert1);
	EXPECT_EQ(status1.width, 281);
	EXPECT_EQ(status1.height, 216);
	for (const ScaleCase &c : cases) {
		SCOPED_TRACE(c.name);
		Shown status, alert;
		measure(c, status, alert);
		if (HasFatalFailure())
			return;
		EXPECT_NEAR(status.width, c.scale * status1.width, 2);
		// Lines of text are as tall as the larger font's, to a pixel of the kit each.
		EXPECT_NEAR(status.height, c.scale * status1.height, 8);
		EXPECT_NEAR(alert.width, c.scale * alert1.width, 8);
		EXPECT_NEAR(alert.height, c.scale * alert1.height, 8);
		// Glyphs as much taller and wider cover the scale's square of the pixels.
		for (const auto &pair : {std::make_pair(status1, status), std::make_pair(alert1, alert)}) {
			const double ratio = static_cast<double>(pair.second.dark) / pair.first.dark;
			const double expected = c.scale * c.scale;
			EXPECT_GT(ratio, 0.6 * expected)
			    << pair.first.dark << " dark, then " << pair.second.dark;
			EXPECT_LT(ratio, 1.5 * expected)
			    << pair.first.dark << " dark, then " << pair.second.dark;
		}
	}
}

// A server that takes connections and never answers (stopped) counts as none: the run starts at
// once on no display instead of waiting for it.
TEST_F(DisplayLoss, AStoppedServerIsNoDisplay)
{
	closeDisplay();
	fServer.signal(SIGSTOP);
	start(allEntries());
	EXPECT_EQ(finish(), 0) << errors();
	EXPECT_EQ(archives(), kEntries) << errors();
}

} // namespace
