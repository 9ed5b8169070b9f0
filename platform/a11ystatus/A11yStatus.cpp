// Asks the session's bus whether accessibility is on: the session's org.a11y.Status says
// IsEnabled or ScreenReaderEnabled (what the desktop's accessibility switch and a screen reader
// set). The bus is asked through libdbus, loaded only for the question, on a thread of its own
// that is given up when the bus is slow: libdbus waits for a bus's greeting for as long as it
// takes.
#include "A11yStatus.h"

#include <dbus/dbus.h>

#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace
{

// The longest that the session's bus may take to answer: a bus that is stopped costs the run no
// more than this, once.
const int kAnswerWithin = 1000;

// libdbus's calls that the question needs, found when it is loaded.
struct Dbus {
	decltype(&dbus_error_init) errorInit;
	decltype(&dbus_error_free) errorFree;
	decltype(&dbus_connection_open_private) open;
	decltype(&dbus_connection_set_exit_on_disconnect) setExitOnDisconnect;
	decltype(&dbus_connection_close) close;
	decltype(&dbus_connection_unref) unref;
	decltype(&dbus_connection_send_with_reply_and_block) call;
	decltype(&dbus_message_new_method_call) newCall;
	decltype(&dbus_message_set_auto_start) setAutoStart;
	decltype(&dbus_message_append_args) appendArgs;
	decltype(&dbus_message_unref) unrefMessage;
	decltype(&dbus_message_iter_init) iterInit;
	decltype(&dbus_message_iter_get_arg_type) argType;
	decltype(&dbus_message_iter_recurse) recurse;
	decltype(&dbus_message_iter_next) next;
	decltype(&dbus_message_iter_get_basic) basic;
};

template <typename Function> bool find(void *library, const char *name, Function &function)
{
	function = reinterpret_cast<Function>(dlsym(library, name));
	return function != NULL;
}

// NULL where libdbus is not installed.
const Dbus *dbus()
{
	static Dbus calls;
	static bool found = false;
	static std::once_flag once;
	std::call_once(once, [] {
		void *library = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
		if (library == NULL)
			return;
		Dbus &d = calls;
		found = find(library, "dbus_error_init", d.errorInit) &&
		        find(library, "dbus_error_free", d.errorFree) &&
		        find(library, "dbus_connection_open_private", d.open) &&
		        find(library, "dbus_connection_set_exit_on_disconnect", d.setExitOnDisconnect) &&
		        find(library, "dbus_connection_close", d.close) &&
		        find(library, "dbus_connection_unref", d.unref) &&
		        find(library, "dbus_connection_send_with_reply_and_block", d.call) &&
		        find(library, "dbus_message_new_method_call", d.newCall) &&
		        find(library, "dbus_message_set_auto_start", d.setAutoStart) &&
		        find(library, "dbus_message_append_args", d.appendArgs) &&
		        find(library, "dbus_message_unref", d.unrefMessage) &&
		        find(library, "dbus_message_iter_init", d.iterInit) &&
		        find(library, "dbus_message_iter_get_arg_type", d.argType) &&
		        find(library, "dbus_message_iter_recurse", d.recurse) &&
		        find(library, "dbus_message_iter_next", d.next) &&
		        find(library, "dbus_message_iter_get_basic", d.basic);
	});
	return found ? &calls : NULL;
}

// The session's bus as libdbus finds it, without ever starting one: DBUS_SESSION_BUS_ADDRESS,
// else the user's bus in XDG_RUNTIME_DIR; empty where there is none.
std::string session_address()
{
	const char *given = getenv("DBUS_SESSION_BUS_ADDRESS");
	if (given != NULL && given[0] != '\0')
		return given;
	const char *runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime == NULL || runtime[0] == '\0')
		return "";
	const std::string path = std::string(runtime) + "/bus";
	struct stat status;
	if (stat(path.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
		return "";
	return "unix:path=" + path;
}

// The answer to message within kAnswerWithin, or NULL; the message is used up.
DBusMessage *ask(const Dbus &d, DBusConnection *bus, DBusMessage *message)
{
	if (message == NULL)
		return NULL;
	DBusError error;
	d.errorInit(&error);
	DBusMessage *reply = d.call(bus, message, kAnswerWithin, &error);
	d.errorFree(&error);
	d.unrefMessage(message);
	return reply;
}

// Reads IsEnabled and ScreenReaderEnabled from GetAll's a{sv}.
bool enabled_in(const Dbus &d, DBusMessage *reply)
{
	DBusMessageIter all;
	DBusMessageIter entry;
	if (!d.iterInit(reply, &all) || d.argType(&all) != DBUS_TYPE_ARRAY)
		return false;
	bool enabled = false;
	for (d.recurse(&all, &entry); d.argType(&entry) == DBUS_TYPE_DICT_ENTRY; d.next(&entry)) {
		DBusMessageIter pair;
		DBusMessageIter value;
		d.recurse(&entry, &pair);
		if (d.argType(&pair) != DBUS_TYPE_STRING)
			continue;
		const char *name = NULL;
		d.basic(&pair, &name);
		if (!d.next(&pair) || d.argType(&pair) != DBUS_TYPE_VARIANT)
			continue;
		d.recurse(&pair, &value);
		dbus_bool_t on = FALSE;
		if (d.argType(&value) == DBUS_TYPE_BOOLEAN)
			d.basic(&value, &on);
		if (name != NULL &&
		    (strcmp(name, "IsEnabled") == 0 || strcmp(name, "ScreenReaderEnabled") == 0))
			enabled = enabled || on;
	}
	return enabled;
}

// What the session says: 1 on, 0 off, -1 nobody answered (no bus, no accessibility bus on it,
// or too slow). Runs on the asking thread.
int ask_session(const std::string &address)
{
	const Dbus *d = dbus();
	if (d == NULL)
		return -1;
	DBusError error;
	d->errorInit(&error);
	DBusConnection *bus = d->open(address.c_str(), &error);
	d->errorFree(&error);
	if (bus == NULL)
		return -1;
	d->setExitOnDisconnect(bus, FALSE);
	int says = -1;
	// A bus takes nothing before Hello.
	DBusMessage *hello = ask(*d, bus,
	                         d->newCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
	                                    "org.freedesktop.DBus", "Hello"));
	if (hello != NULL) {
		d->unrefMessage(hello);
		DBusMessage *get = d->newCall("org.a11y.Bus", "/org/a11y/bus",
		                              "org.freedesktop.DBus.Properties", "GetAll");
		const char *interface = "org.a11y.Status";
		if (get != NULL) {
			// Asking starts nothing: an accessibility bus that is not running is off.
			d->setAutoStart(get, FALSE);
			d->appendArgs(get, DBUS_TYPE_STRING, &interface, DBUS_TYPE_INVALID);
		}
		DBusMessage *reply = ask(*d, bus, get);
		// An error (no accessibility bus on the session) comes back as no reply.
		if (reply != NULL) {
			says = enabled_in(*d, reply) ? 1 : 0;
			d->unrefMessage(reply);
		}
	}
	d->close(bus);
	d->unref(bus);
	return says;
}

struct Question {
	std::mutex lock;
	std::condition_variable answered;
	bool done = false;
	int says = -1;
};

} // namespace

// The session's answer, or -1 once it took longer than kAnswerWithin; a question still open then
// ends on its thread by itself.
int be_standin::session_says_accessibility()
{
	const std::string address = session_address();
	if (address.empty())
		return -1;
	std::shared_ptr<Question> question = std::make_shared<Question>();
	std::thread([question, address] {
		const int says = ask_session(address);
		std::lock_guard<std::mutex> guard(question->lock);
		question->says = says;
		question->done = true;
		question->answered.notify_all();
	}).detach();
	std::unique_lock<std::mutex> guard(question->lock);
	question->answered.wait_for(guard, std::chrono::milliseconds(kAnswerWithin),
	                            [&] { return question->done; });
	return question->done ? question->says : -1;
}
