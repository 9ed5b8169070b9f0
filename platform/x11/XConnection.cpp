// Connections to the X server: opened on a thread of their own so that a stopped server cannot
// hold the program, closed without waiting on it, and their failures kept instead of ending it.
#include "XConnection.h"

#include "ServerProcess.h"

#include <StopRequest.h>

#include <X11/Xauth.h>
#include <X11/extensions/Xrender.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <set>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <thread>
#include <unistd.h>

// Last, as it defines min and max: the connection's own flags, for closing it without waiting
// on the server.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace
{

// What the error handlers learnt, by connection: Xlib's own handlers would end the program.
struct Failures {
	std::mutex lock;
	std::set<Display *> broken;
	std::map<Display *, std::set<XID>> refused;
};

Failures &failures()
{
	static Failures *instance = new Failures;
	return *instance;
}

int on_error(Display *display, XErrorEvent *error)
{
	Failures &f = failures();
	std::lock_guard<std::mutex> guard(f.lock);
	f.refused[display].insert(error->resourceid);
	return 0;
}

int on_io_error(Display *display)
{
	(void)display;
	return 0;
}

// Returning from here leaves the connection dead instead of ending the program.
//
// Xlib calls this with the connection's lock released, and when it returns, its caller (the
// XEventsQueued or XFlush that met the error) releases that lock once more: an unlock of an
// unlocked mutex, which a lock that another thread had taken meanwhile would not survive
// (tests/interface/XlibLockReproducer.cpp shows it without the kit). The lock functions are
// taken from the dead connection here, so that no later lock or unlock on it, that one included,
// touches the mutex: each connection is used by one thread at a time, which its owner ensures,
// and nothing is asked of a broken one again. Xlib frees them at the close only if it has them.
void on_io_error_exit(Display *display, void *data)
{
	(void)data;
	struct _XLockPtrs *locks = display->lock_fns;
	display->lock_fns = NULL;
	free(locks);
	Failures &f = failures();
	std::lock_guard<std::mutex> guard(f.lock);
	f.broken.insert(display);
}

// A stopped server takes a connection and never answers, and Xlib would wait for its answer for
// ever: the connection is opened on a thread of its own, and given up after this long when the
// server's process is stopped. One that runs but answers late (a loaded machine) is waited for
// up to the longer time, with a look every so often at whether a stop was asked for or the server
// stopped meanwhile. Should the server answer later, that thread closes what it got.
const auto kAnswerWithin = std::chrono::milliseconds(1500);
const auto kSlowAnswerWithin = std::chrono::seconds(30);
const auto kLookAgainEvery = std::chrono::milliseconds(250);
const int kLooksAtTheServerEvery = 6;

struct Opening {
	std::mutex lock;
	std::condition_variable done;
	bool finished = false;
	bool abandoned = false;
	Display *display = NULL;
};

std::mutex &connecting_lock();

// A server started without -noreset (a bare Xvfb, xvfb-run) resets once its last client leaves,
// and drops the connections that come meanwhile, which a reset ends within milliseconds: one
// dropped so is tried again after a wait that doubles each time, a few times while the server's
// process is seen running, and once where it cannot be seen (its socket may be made again by the
// reset). A server that refuses the connection (no authorisation) is asked as many times, each
// refusal written by xcb on standard error, and is found missing within about a second.
const auto kFirstRetryAfter = std::chrono::milliseconds(20);
const int kRetries = 5;
const int kRetriesUnseen = 1;

bool retry(int attempt)
{
	if (attempt >= kRetries)
		return false;
	switch (be_standin::server_process()) {
	case be_standin::ServerProcess::running:
		return true;
	case be_standin::ServerProcess::stopped:
		return false;
	case be_standin::ServerProcess::unknown:
		break;
	}
	return attempt < kRetriesUnseen;
}

// Xlib holds its lock for the whole process while it waits for the server's greeting, and every
// window's drawing takes that lock too: one connection left waiting on a stopped server would
// stop them all. xcb, which keeps no such lock, waits for the greeting first (only a server that
// stops in the moment between the two greetings still holds Xlib's). The greeted connection stays
// open until Xlib's is made, so that the server, which may have no other client, does not reset
// between the two.
//
// libXau's one buffer is written as each connection reads the authorisation file, in a turn: a
// local server's socket is connected and its authorisation found in the turn, and its greeting is
// waited for after it, so that a server that never greets (a stopped one) holds no turn. The end
// of the process takes a turn last, after every one that read the file, before libXau frees its
// buffer.
void take_a_last_turn()
{
	std::mutex &lock = connecting_lock();
	// One held now waits on a server that stopped as it was greeted.
	if (lock.try_lock())
		lock.unlock();
}

// The authorisation for local display number, as xcb finds it for a local socket: this host's
// entry for the display in the authorisation file (or one for any host), of the kind every server
// takes. NULL where there is none, and the server is greeted without.
Xauth *local_authorisation(int number)
{
	char host[256] = {};
	if (gethostname(host, sizeof host - 1) != 0)
		return NULL;
	const std::string display = std::to_string(number);
	static char cookie[] = "MIT-MAGIC-COOKIE-1";
	char *kinds[] = {cookie};
	int lengths[] = {static_cast<int>(sizeof cookie - 1)};
	return XauGetBestAuthByAddr(FamilyLocal, static_cast<unsigned short>(strlen(host)), host,
	                            static_cast<unsigned short>(display.size()), display.c_str(), 1,
	                            kinds, lengths);
}

// libXau registers the freeing of its buffer as it first fills it: the last turn, registered
// after that, is taken before it.
void take_a_last_turn_at_the_end()
{
	static std::once_flag once;
	std::call_once(once, [] { atexit(take_a_last_turn); });
}

// xcb's own look-up follows a refusal only at the first attempt: a server that refuses says so
// on standard error each time it is asked.
xcb_connection_t *greet(bool first)
{
	char *host = NULL;
	int number = 0;
	const bool parsed = xcb_parse_display(NULL, &host, &number, NULL) != 0;
	const bool local = parsed && (host[0] == '\0' || strcmp(host, "unix") == 0);
	free(host);
	if (local) {
		int socket = -1;
		Xauth *authorisation = NULL;
		{
			be_standin::ConnectingTurn turn;
			socket = be_standin::connect_local_display(number);
			if (socket >= 0)
				authorisation = local_authorisation(number);
		}
		take_a_last_turn_at_the_end();
		if (socket >= 0) {
			xcb_auth_info_t given = {};
			if (authorisation != NULL) {
				given.namelen = authorisation->name_length;
				given.name = authorisation->name;
				given.datalen = authorisation->data_length;
				given.data = authorisation->data;
			}
			xcb_connection_t *greeted =
			    xcb_connect_to_fd(socket, authorisation != NULL ? &given : NULL);
			if (authorisation != NULL)
				XauDisposeAuth(authorisation);
			if (xcb_connection_has_error(greeted) == 0 || !first)
				return greeted;
			xcb_disconnect(greeted);
		}
	}
	// A server elsewhere, or one that took none of that: xcb finds everything itself.
	xcb_connection_t *greeted = NULL;
	{
		be_standin::ConnectingTurn turn;
		greeted = xcb_connect(NULL, NULL);
	}
	take_a_last_turn_at_the_end();
	return greeted;
}

Display *open_greeted()
{
	for (int attempt = 0;; attempt++) {
		Display *display = NULL;
		xcb_connection_t *greeted = greet(attempt == 0);
		if (xcb_connection_has_error(greeted) == 0) {
			be_standin::ConnectingTurn turn;
			display = XOpenDisplay(NULL);
		}
		xcb_disconnect(greeted);
		if (display != NULL || !retry(attempt))
			return display;
		std::this_thread::sleep_for(kFirstRetryAfter * (1 << attempt));
	}
}

Display *open_in_time()
{
	std::shared_ptr<Opening> opening = std::make_shared<Opening>();
	std::thread([opening] {
		Display *display = open_greeted();
		std::unique_lock<std::mutex> guard(opening->lock);
		if (opening->abandoned) {
			guard.unlock();
			if (display != NULL)
				be_standin::close_display(display);
			return;
		}
		opening->display = display;
		opening->finished = true;
		opening->done.notify_all();
	}).detach();
	std::unique_lock<std::mutex> guard(opening->lock);
	auto finished = [&] { return opening->finished; };
	const auto start = std::chrono::steady_clock::now();
	bool answered = opening->done.wait_for(guard, kAnswerWithin, finished);
	for (int look = 0; !answered && be_standin::stop_signal() == 0 &&
	                   std::chrono::steady_clock::now() - start < kSlowAnswerWithin;
	     look++) {
		if (look % kLooksAtTheServerEvery == 0) {
			// Asked without the lock: the opening thread may finish meanwhile.
			guard.unlock();
			const bool stopped = be_standin::server_process() == be_standin::ServerProcess::stopped;
			guard.lock();
			if (stopped && !opening->finished)
				break;
		}
		answered = opening->done.wait_for(guard, kLookAgainEvery, finished);
	}
	if (!answered) {
		opening->abandoned = true;
		return NULL;
	}
	return opening->display;
}

} // namespace

namespace
{

std::mutex &connecting_lock()
{
	static std::mutex *instance = new std::mutex;
	return *instance;
}

} // namespace

be_standin::ConnectingTurn::ConnectingTurn()
{
	connecting_lock().lock();
}

be_standin::ConnectingTurn::~ConnectingTurn()
{
	connecting_lock().unlock();
}

std::mutex &be_standin::xft_lock()
{
	static std::mutex *instance = new std::mutex;
	return *instance;
}

bool be_standin::connection_broken(Display *display)
{
	Failures &f = failures();
	std::lock_guard<std::mutex> guard(f.lock);
	return f.broken.count(display) > 0;
}

bool be_standin::resource_refused(Display *display, XID resource)
{
	Failures &f = failures();
	std::lock_guard<std::mutex> guard(f.lock);
	auto found = f.refused.find(display);
	return found != f.refused.end() && found->second.count(resource) > 0;
}

be_standin::Connection be_standin::connect_to_display()
{
	// Every window has a connection of its own on its own thread, and the question connection
	// is shared under a lock; Xlib's own state still needs its locks for that.
	static std::once_flag once;
	std::call_once(once, [] {
		XInitThreads();
		XSetErrorHandler(on_error);
		XSetIOErrorHandler(on_io_error);
	});
	Connection connection(open_in_time());
	if (connection)
		XSetIOErrorExitHandler(connection.get(), on_io_error_exit, NULL);
	// Closing a connection runs the hooks of its extensions, the latest first. Xft's frees the
	// glyphs of the fonts it still keeps through the render extension; had the render
	// extension's own hook run before, that would bring its entry for the closing connection
	// back for good, and a later connection made at the same address would send requests from
	// it. Made known to the render extension first, the connection closes Xft's part first.
	if (connection) {
		int event;
		int error;
		std::lock_guard<std::mutex> guard(xft_lock());
		XRenderQueryExtension(connection.get(), &event, &error);
	}
	return connection;
}

void be_standin::close_display(Display *display)
{
	{
		// Closing asks the server for a last answer, which a stopped server never gives: what
		// the connection had to say is sent by then (or cannot be), so it is closed as a failed
		// one is, without asking; the server frees what it held when the connection ends.
		display->flags |= XlibDisplayIOError;
		std::lock_guard<std::mutex> guard(xft_lock());
		XCloseDisplay(display);
	}
	// A later connection may be given the same address.
	Failures &f = failures();
	std::lock_guard<std::mutex> guard(f.lock);
	f.broken.erase(display);
	f.refused.erase(display);
}
