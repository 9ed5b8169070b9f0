// The application on the accessibility bus: ATK's root and the bridge, on a thread of their own
// that runs GLib's main loop; the windows' threads hand their changes over and never wait on it.
#include "Accessibility.h"
#include "Nodes.h"

#include <atk-bridge.h>
#include <atspi/atspi.h>
#include <dbus/dbus.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <signal.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace
{

using be_standin::AccessibleView;
using be_standin::AccessibleViews;

// The bridge's thread: what others hand over runs there, in order, from its main loop.
class Loop
{
public:
	// Safe from any thread; never waits on the bridge.
	void post(std::function<void()> task)
	{
		std::lock_guard<std::mutex> guard(fLock);
		fTasks.push_back(std::move(task));
		if (fScheduled)
			return;
		fScheduled = true;
		g_idle_add_full(G_PRIORITY_DEFAULT, run, this, NULL);
	}

	// Waits, no longer than within, until what was handed over before has run.
	void drain(std::chrono::milliseconds within)
	{
		std::shared_ptr<Drained> drained = std::make_shared<Drained>();
		post([drained] {
			std::lock_guard<std::mutex> guard(drained->lock);
			drained->done = true;
			drained->ran.notify_all();
		});
		std::unique_lock<std::mutex> guard(drained->lock);
		drained->ran.wait_for(guard, within, [&] { return drained->done; });
	}

private:
	struct Drained {
		std::mutex lock;
		std::condition_variable ran;
		bool done = false;
	};

	static gboolean run(gpointer data)
	{
		Loop *loop = static_cast<Loop *>(data);
		std::deque<std::function<void()>> tasks;
		{
			std::lock_guard<std::mutex> guard(loop->fLock);
			tasks.swap(loop->fTasks);
			loop->fScheduled = false;
		}
		for (std::function<void()> &task : tasks)
			task();
		return G_SOURCE_REMOVE;
	}

	std::mutex fLock;
	std::deque<std::function<void()>> fTasks;
	bool fScheduled = false;
};

Loop &loop()
{
	static Loop *instance = new Loop;
	return *instance;
}

// The bridge's thread's own: the application, the windows in it, the one in front.
struct Tree {
	AtkObject *root = NULL;
	std::string name;
	AtkObject *active = NULL;
	// The bridge's listeners, by the number handed out for each.
	std::map<guint, std::pair<guint, gulong>> listeners;
	guint nextListener = 1;
	// The bridge's key listeners, by the number handed out for each.
	std::map<guint, std::pair<AtkKeySnoopFunc, gpointer>> keyListeners;
	// Whether a reader can hear what the windows announce yet: the bridge sends nothing it has not
	// learnt a reader listens to, and learns that from the registry after it starts.
	bool hearing = false;
};

Tree &tree()
{
	static Tree *instance = new Tree;
	return *instance;
}

AtkObject *util_get_root()
{
	return tree().root;
}

const gchar *util_toolkit_name()
{
	return "be-standin";
}

const gchar *util_toolkit_version()
{
	return "1.0";
}

// The bridge listens to "Toolkit:Type:signal" through emission hooks on the signal, as GTK
// installs them.
guint util_add_global_event_listener(GSignalEmissionHook listener, const gchar *event)
{
	gchar **parts = g_strsplit(event, ":", 3);
	guint id = 0;
	if (g_strv_length(parts) == 3) {
		const GType type = g_type_from_name(parts[1]);
		const guint signal = type != 0 ? g_signal_lookup(parts[2], type) : 0;
		if (signal != 0) {
			Tree &t = tree();
			id = t.nextListener++;
			t.listeners[id] = std::make_pair(
			    signal, g_signal_add_emission_hook(signal, 0, listener, g_strdup(event), g_free));
		}
	}
	g_strfreev(parts);
	return id;
}

void util_remove_global_event_listener(guint id)
{
	Tree &t = tree();
	auto found = t.listeners.find(id);
	if (found == t.listeners.end())
		return;
	g_signal_remove_emission_hook(found->second.first, found->second.second);
	t.listeners.erase(found);
}

guint util_add_key_event_listener(AtkKeySnoopFunc listener, gpointer data)
{
	Tree &t = tree();
	const guint id = t.nextListener++;
	t.keyListeners[id] = std::make_pair(listener, data);
	return id;
}

void util_remove_key_event_listener(guint id)
{
	tree().keyListeners.erase(id);
}

// Every key listener hears the key, as a toolkit calls them; true when one of them took it.
bool hand_to_listeners(const be_standin::AccessibleKey &key)
{
	AtkKeyEventStruct event = {};
	event.type = key.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
	event.state = key.state;
	event.keyval = key.symbol;
	event.length = static_cast<gint>(key.text.size());
	std::string text = key.text;
	event.string = &text[0];
	event.keycode = key.code;
	event.timestamp = key.time;
	bool taken = false;
	// A listener may take itself out while it is called.
	const std::map<guint, std::pair<AtkKeySnoopFunc, gpointer>> listeners = tree().keyListeners;
	for (const auto &listener : listeners)
		taken = listener.second.first(&event, listener.second.second) != 0 || taken;
	return taken;
}

// The button of window that has the focus, NULL for none.
AtkObject *focused_in(AtkObject *window)
{
	for (AtkObject *child : be_atk::node_of(window).children)
		if ((be_atk::node_of(child).states & (G_GUINT64_CONSTANT(1) << ATK_STATE_FOCUSED)) != 0)
			return child;
	return NULL;
}

// The window in front is announced, and the focus in it, once a reader can hear them.
void announce_active()
{
	Tree &t = tree();
	if (!t.hearing || t.active == NULL)
		return;
	g_signal_emit_by_name(t.active, "activate");
	if (AtkObject *button = focused_in(t.active))
		atk_object_notify_state_change(button, ATK_STATE_FOCUSED, TRUE);
}

void activate(AtkObject *window)
{
	Tree &t = tree();
	if (t.active == window)
		return;
	if (t.active != NULL) {
		be_atk::set_state(t.active, ATK_STATE_ACTIVE, false);
		if (t.hearing)
			g_signal_emit_by_name(t.active, "deactivate");
	}
	t.active = window;
	if (window == NULL)
		return;
	be_atk::set_state(window, ATK_STATE_ACTIVE, true);
	if (t.hearing)
		g_signal_emit_by_name(window, "activate");
}

// The bridge registers the application with the registry and then asks it which events readers
// listen to, each in answer to the one before, and until the answer comes it sends what it is not
// sure of to nobody. The registry answers one connection in order: once it has answered this many
// questions asked one after another, the bridge has its answers too, and a reader hears the window
// in front.
const int kQuestionsBeforeHearing = 3;

void ask_registry(int left);

void on_registry_answer(DBusPendingCall *pending, void *data)
{
	dbus_pending_call_unref(pending);
	ask_registry(GPOINTER_TO_INT(data) - 1);
}

void ask_registry(int left)
{
	DBusConnection *bus = left > 0 ? atspi_get_a11y_bus() : NULL;
	DBusMessage *question =
	    bus != NULL
	        ? dbus_message_new_method_call("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
	                                       "org.a11y.atspi.Registry", "GetRegisteredEvents")
	        : NULL;
	DBusPendingCall *pending = NULL;
	if (question != NULL && dbus_connection_send_with_reply(bus, question, &pending, -1) &&
	    pending != NULL) {
		dbus_pending_call_set_notify(pending, on_registry_answer, GINT_TO_POINTER(left), NULL);
	} else {
		tree().hearing = true;
		announce_active();
	}
	if (question != NULL)
		dbus_message_unref(question);
}

// Runs on the bridge's thread first: the types, ATK's hooks into the toolkit, the root, and
// then the bridge, which registers the application with the registry.
void start_bridge(const std::string &name, void (*inTurn)(void (*connect)()))
{
	AtkUtilClass *util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
	util->get_root = util_get_root;
	util->get_toolkit_name = util_toolkit_name;
	util->get_toolkit_version = util_toolkit_version;
	util->add_global_event_listener = util_add_global_event_listener;
	util->remove_global_event_listener = util_remove_global_event_listener;
	util->add_key_event_listener = util_add_key_event_listener;
	util->remove_key_event_listener = util_remove_key_event_listener;
	// The window's class makes AtkWindow's signals, which the bridge looks up next.
	g_object_unref(be_atk::make_node(be_atk::kFrame));
	Tree &t = tree();
	t.name = name;
	t.root = be_atk::make_node(be_atk::kApplication);
	atk_object_set_name(t.root, name.c_str());
	// The bridge finds the accessibility bus through a connection to the X server first (the root
	// window's AT_SPI_BUS), which it makes as it starts unless the bus is known: found here, in the
	// X module's turn, the bus is kept and the bridge takes it as it is.
	inTurn([] { atspi_get_a11y_bus(); });
	atk_bridge_adaptor_init(NULL, NULL);
	// After what the bridge set off as it started.
	g_idle_add_full(
	    G_PRIORITY_LOW,
	    [](gpointer) -> gboolean {
		    ask_registry(kQuestionsBeforeHearing);
		    return G_SOURCE_REMOVE;
	    },
	    NULL, NULL);
}

// What a window's thread said last and the bridge's thread has not taken yet.
struct Told {
	bool viewsNew = false;
	AccessibleViews views;
	bool frameNew = false;
	BRect frame;
	uint32 activations = 0;
	// The button the focus moved to; -1: it stayed.
	int32 focus = -1;
	// Keys not yet handed to the listeners, with their numbers.
	std::vector<std::pair<uint64, be_standin::AccessibleKey>> keys;
	bool gone = false;
};

// One window's two sides: what its thread tells, under lock, and its objects, which only the
// bridge's thread touches.
struct WindowState {
	std::mutex lock;
	Told told;
	bool scheduled = false;
	int32 clicked = -1;
	bool clickTaken = false;
	int wake = -1;
	uint64 nextKey = 1;
	// An alert's verdicts on its keys, in order, for its thread to take.
	std::deque<std::pair<uint64, bool>> verdicts;

	// The bridge's thread's alone.
	be_atk::Kind kind = be_atk::kFrame;
	std::string title;
	std::string text;
	std::vector<std::string> buttons;
	std::vector<BRect> buttonFrames;
	AtkObject *object = NULL;
	std::vector<AtkObject *> buttonObjects;
	// The button that has the focus: the default one, the last, until it moves.
	int32 focus = -1;
	AccessibleViews shownViews;
	// The objects that show the views, in the order made; the structure they were made for.
	std::vector<AtkObject *> viewObjects;
	std::vector<std::pair<int, int32>> shape;
	bool ended = false;

	~WindowState()
	{
		if (wake >= 0)
			close(wake);
	}
};

// The objects of a window's views: each view an object under its parent view's, a field a
// label and its text, as a GTK program lays out the same.
void build_views(WindowState &w, const AccessibleViews &views)
{
	for (AtkObject *object : w.viewObjects)
		g_object_unref(object);
	w.viewObjects.clear();
	const std::vector<AtkObject *> old = be_atk::node_of(w.object).children;
	for (AtkObject *child : old)
		be_atk::remove_child(w.object, child);
	std::vector<AtkObject *> parents;
	for (const AccessibleView &view : views) {
		while (parents.size() > static_cast<size_t>(view.depth))
			parents.pop_back();
		AtkObject *parent = parents.empty() ? w.object : parents.back();
		AtkObject *made = NULL;
		switch (view.role) {
		case AccessibleView::kPanel:
			made = be_atk::make_node(be_atk::kPanel);
			break;
		case AccessibleView::kLabel:
			made = be_atk::make_node(be_atk::kLabel);
			break;
		case AccessibleView::kField: {
			AtkObject *label = NULL;
			if (!view.label.empty()) {
				label = be_atk::make_node(be_atk::kLabel);
				be_atk::set_frame(label, view.frame);
				be_atk::set_text(label, view.label);
				be_atk::add_child(parent, label);
			}
			made = be_atk::make_node(be_atk::kText);
			atk_object_set_name(made, view.label.c_str());
			if (label != NULL) {
				atk_object_add_relationship(made, ATK_RELATION_LABELLED_BY, label);
				atk_object_add_relationship(label, ATK_RELATION_LABEL_FOR, made);
				g_object_unref(label);
			}
			break;
		}
		case AccessibleView::kBar:
			made = be_atk::make_node(be_atk::kBar);
			atk_object_set_name(made, view.label.c_str());
			break;
		}
		be_atk::set_frame(made, view.frame);
		if (view.role == AccessibleView::kBar) {
			atk_object_set_description(made, view.text.c_str());
			be_atk::set_value(made, view.value, view.max, view.valueText);
		} else {
			be_atk::set_text(made, view.text);
		}
		be_atk::add_child(parent, made);
		w.viewObjects.push_back(made);
		parents.push_back(made);
	}
}

// Changes the objects to show views: in place while the views are the same kinds in the same
// tree, so that a reader hears only what changed.
void show_views(WindowState &w, const AccessibleViews &views)
{
	std::vector<std::pair<int, int32>> shape;
	for (const AccessibleView &view : views)
		shape.push_back(std::make_pair(static_cast<int>(view.role), view.depth));
	bool same = shape == w.shape && views.size() == w.shownViews.size();
	for (size_t i = 0; same && i < views.size(); i++)
		same = views[i].label == w.shownViews[i].label;
	if (!same) {
		build_views(w, views);
		w.shape = shape;
		w.shownViews = views;
		return;
	}
	for (size_t i = 0; i < views.size(); i++) {
		const AccessibleView &view = views[i];
		if (view == w.shownViews[i])
			continue;
		AtkObject *object = w.viewObjects[i];
		be_atk::set_frame(object, view.frame);
		if (view.role == AccessibleView::kBar) {
			if (view.text != w.shownViews[i].text)
				atk_object_set_description(object, view.text.c_str());
			be_atk::set_value(object, view.value, view.max, view.valueText);
		} else {
			be_atk::set_text(object, view.text);
		}
	}
	w.shownViews = views;
}

// The window's objects for a reader: a frame, or an alert with its text and buttons.
void make_window(const std::shared_ptr<WindowState> &state)
{
	WindowState &w = *state;
	w.object = be_atk::make_node(w.kind);
	atk_object_set_name(w.object, w.title.c_str());
	if (w.kind == be_atk::kAlert) {
		atk_object_set_description(w.object, w.text.c_str());
		AtkObject *text = be_atk::make_node(be_atk::kLabel);
		be_atk::set_text(text, w.text);
		be_atk::add_child(w.object, text);
		g_object_unref(text);
		std::weak_ptr<WindowState> weak = state;
		for (size_t i = 0; i < w.buttons.size(); i++) {
			AtkObject *button = be_atk::make_node(be_atk::kButton);
			atk_object_set_name(button, w.buttons[i].c_str());
			if (i < w.buttonFrames.size())
				be_atk::set_frame(button, w.buttonFrames[i]);
			if (i + 1 == w.buttons.size())
				be_atk::node_of(button).states |= G_GUINT64_CONSTANT(1) << ATK_STATE_DEFAULT;
			const int32 index = static_cast<int32>(i);
			be_atk::node_of(button).click = [weak, index] {
				std::shared_ptr<WindowState> alive = weak.lock();
				if (!alive)
					return;
				std::lock_guard<std::mutex> guard(alive->lock);
				if (alive->told.gone || alive->clicked >= 0)
					return;
				alive->clicked = index;
				eventfd_write(alive->wake, 1);
			};
			be_atk::add_child(w.object, button);
			w.buttonObjects.push_back(button);
		}
	}
	be_atk::add_child(tree().root, w.object);
	g_signal_emit_by_name(w.object, "create");
}

void end_window(WindowState &w)
{
	Tree &t = tree();
	if (t.active == w.object) {
		activate(NULL);
		// The window behind comes to the front again, as the window manager gives it the focus.
		const std::vector<AtkObject *> &windows = be_atk::node_of(t.root).children;
		for (size_t i = windows.size(); i-- > 0;)
			if (windows[i] != w.object) {
				activate(windows[i]);
				break;
			}
	}
	g_signal_emit_by_name(w.object, "destroy");
	for (AtkObject *button : w.buttonObjects)
		g_object_unref(button);
	w.buttonObjects.clear();
	for (AtkObject *object : w.viewObjects)
		g_object_unref(object);
	w.viewObjects.clear();
	be_atk::remove_child(t.root, w.object);
	g_object_unref(w.object);
	w.object = NULL;
}

// On the bridge's thread: takes what the window's thread told last and shows it.
void take(const std::shared_ptr<WindowState> &state)
{
	WindowState &w = *state;
	Told told;
	{
		std::lock_guard<std::mutex> guard(w.lock);
		told = std::move(w.told);
		w.told = Told();
		w.told.gone = told.gone;
		w.told.activations = 0;
		w.scheduled = false;
	}
	if (w.ended)
		return;
	if (w.object == NULL) {
		if (told.gone) {
			w.ended = true;
			return;
		}
		make_window(state);
	}
	if (told.frameNew)
		be_atk::set_frame(w.object, told.frame);
	if (told.viewsNew && w.kind == be_atk::kFrame)
		show_views(w, told.views);
	if (told.activations > 0) {
		activate(w.object);
		if (w.focus < 0)
			w.focus = static_cast<int32>(w.buttonObjects.size()) - 1;
		if (w.focus >= 0)
			be_atk::set_state(w.buttonObjects[w.focus], ATK_STATE_FOCUSED, true);
	}
	if (told.focus >= 0 && told.focus < static_cast<int32>(w.buttonObjects.size()) &&
	    told.focus != w.focus) {
		if (w.focus >= 0)
			be_atk::set_state(w.buttonObjects[w.focus], ATK_STATE_FOCUSED, false);
		w.focus = told.focus;
		be_atk::set_state(w.buttonObjects[w.focus], ATK_STATE_FOCUSED, true);
	}
	for (const auto &key : told.keys) {
		const bool taken = hand_to_listeners(key.second);
		if (w.wake < 0)
			continue;
		{
			std::lock_guard<std::mutex> guard(w.lock);
			w.verdicts.push_back(std::make_pair(key.first, taken));
		}
		eventfd_write(w.wake, 1);
	}
	if (told.gone) {
		end_window(w);
		w.ended = true;
	}
}

class Window : public be_standin::AccessibleWindow
{
public:
	explicit Window(std::shared_ptr<WindowState> state) : fState(std::move(state)) {}

	~Window() override
	{
		tell([](Told &told) { told.gone = true; });
	}

	void views(const AccessibleViews &views) override
	{
		tell([&](Told &told) {
			told.views = views;
			told.viewsNew = true;
		});
	}

	void moved(BRect frame) override
	{
		tell([&](Told &told) {
			told.frame = frame;
			told.frameNew = true;
		});
	}

	void activated() override
	{
		tell([](Told &told) { told.activations++; });
	}

	void focused(int32 button) override
	{
		tell([button](Told &told) { told.focus = button; });
	}

	bool clicked(int32 &index) override
	{
		std::lock_guard<std::mutex> guard(fState->lock);
		if (fState->clicked < 0 || fState->clickTaken)
			return false;
		fState->clickTaken = true;
		index = fState->clicked;
		return true;
	}

	uint64 key(const be_standin::AccessibleKey &key) override
	{
		uint64 number = 0;
		tell([&](Told &told) {
			number = fState->nextKey++;
			told.keys.push_back(std::make_pair(number, key));
		});
		return number;
	}

	bool keyTaken(uint64 &number, bool &taken) override
	{
		// Emptied first: a verdict that comes after this wakes the window again.
		if (fState->wake >= 0) {
			eventfd_t count = 0;
			eventfd_read(fState->wake, &count);
		}
		std::lock_guard<std::mutex> guard(fState->lock);
		if (fState->verdicts.empty())
			return false;
		number = fState->verdicts.front().first;
		taken = fState->verdicts.front().second;
		fState->verdicts.pop_front();
		return true;
	}

	int descriptor() const override { return fState->wake; }

private:
	// A change of the told state, and the bridge's thread asked to take it unless it was already.
	void tell(const std::function<void(Told &)> &change)
	{
		std::lock_guard<std::mutex> guard(fState->lock);
		change(fState->told);
		if (fState->scheduled)
			return;
		fState->scheduled = true;
		std::shared_ptr<WindowState> state = fState;
		loop().post([state] { take(state); });
	}

	std::shared_ptr<WindowState> fState;
};

class Application : public be_standin::AccessibleApplication
{
public:
	be_standin::AccessibleWindow *openWindow(const std::string &title, BRect frame) override
	{
		std::shared_ptr<WindowState> state = std::make_shared<WindowState>();
		state->kind = be_atk::kFrame;
		state->title = title;
		return open(state, frame);
	}

	be_standin::AccessibleWindow *openAlert(const be_standin::AlertLook &alert, BRect frame,
	                                        const std::vector<BRect> &buttons) override
	{
		std::shared_ptr<WindowState> state = std::make_shared<WindowState>();
		state->kind = be_atk::kAlert;
		state->title = alert.title;
		state->text = alert.text;
		state->buttons = alert.buttons;
		state->buttonFrames = buttons;
		state->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
		return open(state, frame);
	}

private:
	be_standin::AccessibleWindow *open(const std::shared_ptr<WindowState> &state, BRect frame)
	{
		Window *window = new Window(state);
		window->moved(frame);
		return window;
	}
};

} // namespace

namespace
{

// The bridge's thread's end, which the end of the process waits for.
struct Ending {
	std::mutex lock;
	std::condition_variable ended;
	bool done = false;
	GMainLoop *main = NULL;
};

Ending &ending()
{
	static Ending *instance = new Ending;
	return *instance;
}

// At the end of the process: the windows' last changes (the status window's end) reach the bus,
// and the bridge's thread stops before the bridge frees what that thread uses; a bridge too slow
// to take them is waited for no longer than this.
const std::chrono::milliseconds kEndWithin(500);

void end_bridge()
{
	Ending &e = ending();
	loop().drain(kEndWithin);
	std::unique_lock<std::mutex> guard(e.lock);
	GMainLoop *main = e.main;
	loop().post([main] { g_main_loop_quit(main); });
	e.ended.wait_for(guard, kEndWithin, [&] { return e.done; });
}

} // namespace

extern "C" be_standin::AccessibleApplication *be_atk_open(const char *name,
                                                          void (*inTurn)(void (*connect)()))
{
	static Application *application = NULL;
	static std::once_flag once;
	const std::string named = name != NULL ? name : "";
	std::call_once(once, [&] {
		application = new Application;
		// Made before the thread that reads it, as the handing over itself goes through GLib.
		loop();
		// The bridge's thread takes no signal: those the process handles go to the run's.
		sigset_t all;
		sigset_t was;
		sigfillset(&all);
		pthread_sigmask(SIG_SETMASK, &all, &was);
		std::thread([named, inTurn] {
			start_bridge(named, inTurn);
			Ending &e = ending();
			GMainLoop *main = g_main_loop_new(NULL, FALSE);
			{
				std::lock_guard<std::mutex> guard(e.lock);
				e.main = main;
			}
			// The bridge frees what it holds at the end of the process, in a handler of its own
			// that it registered as it started: this one, registered after it, runs before it.
			atexit(end_bridge);
			g_main_loop_run(main);
			std::lock_guard<std::mutex> guard(e.lock);
			e.done = true;
			e.ended.notify_all();
		}).detach();
		pthread_sigmask(SIG_SETMASK, &was, NULL);
	});
	return application;
}
