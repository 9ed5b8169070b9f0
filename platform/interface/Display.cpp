// Choosing the display, once, from the table of displays, and loading its module when it has one;
// what the display says of its screen, keys and font comes from its backend.
#include "Display.h"

#include "DisplayKinds.h"
#include "Terminal.h"

#include <condition_variable>
#include <dlfcn.h>
#include <map>
#include <memory>
#include <mutex>
#include <stdlib.h>
#include <string>

namespace
{

struct DisplayState {
	std::mutex lock;
	// One thread chooses, without the lock: the others wait for its choice.
	std::condition_variable chosenNow;
	bool choosing = false;
	bool chosen = false;
	be_standin::DisplayBackend *backend = NULL;
	std::string requested; // from the host or a test; empty: BE_DISPLAY decides
	// A module's backend while the display is that module's.
	std::unique_ptr<be_standin::DisplayBackend> module;
};

DisplayState &state()
{
	static DisplayState *instance = new DisplayState;
	return *instance;
}

// Each module lies beside this library; loaded once, it stays, and a module that cannot be
// loaded is said once.
be_standin::BackendEntry module_entry(const be_standin::DisplayKind &kind)
{
	static std::mutex lock;
	static std::map<std::string, be_standin::BackendEntry> *loaded =
	    new std::map<std::string, be_standin::BackendEntry>;
	std::lock_guard<std::mutex> guard(lock);
	auto found = loaded->find(kind.module);
	if (found != loaded->end())
		return found->second;
	const std::string path = be_standin::module_path(kind.module);
	be_standin::BackendEntry entry = NULL;
	void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (module != NULL)
		entry = reinterpret_cast<be_standin::BackendEntry>(dlsym(module, kind.entry));
	if (entry == NULL) {
		const char *why = dlerror();
		// The loader's words name the file and what is wrong with it.
		be_standin::tell(std::string(kind.missing) + ": " + (why != NULL ? why : path.c_str()));
	}
	(*loaded)[kind.module] = entry;
	return entry;
}

struct Choice {
	be_standin::DisplayBackend *backend = NULL;
	std::unique_ptr<be_standin::DisplayBackend> module;
};

// A built-in display always opens; a module's opens when its server answers.
bool open(const be_standin::DisplayKind &kind, Choice &c)
{
	if (kind.builtIn != NULL) {
		c.backend = &kind.builtIn();
		return true;
	}
	be_standin::BackendEntry entry = module_entry(kind);
	c.module.reset(entry != NULL ? entry() : NULL);
	c.backend = c.module.get();
	return c.backend != NULL;
}

// Runs without the lock: connecting may take the server's time.
Choice choose(std::string requested)
{
	// Chosen before a run's first entry, while descriptor 2 is still the caller's own.
	be_standin::keep_box_descriptor();
	Choice c;
	if (requested.empty()) {
		const char *given = getenv("BE_DISPLAY");
		requested = given != NULL ? given : "";
	}
	if (const be_standin::DisplayKind *kind = be_standin::display_kind_named(requested.c_str())) {
		if (open(*kind, c))
			return c;
		const char *name = getenv(kind->server);
		be_standin::tell(std::string(kind->unanswered) + " " + kind->server + "=" +
		                 (name != NULL && name[0] != '\0' ? name : "(not set)"));
		exit(1);
	}
	if (!requested.empty())
		be_standin::tell("BE_DISPLAY=" + requested + " is none of " +
		                 be_standin::display_kind_list(", ") + "; choosing by itself");
	for (size_t i = 0; i < be_standin::kDisplayKindCount; i++) {
		const be_standin::DisplayKind &kind = be_standin::kDisplayKinds[i];
		const char *server = kind.server != NULL ? getenv(kind.server) : NULL;
		if ((kind.builtIn != NULL || (server != NULL && server[0] != '\0')) && open(kind, c))
			return c;
	}
	return c;
}

// The guard holds the lock.
be_standin::DisplayBackend &backend_locked(DisplayState &s, std::unique_lock<std::mutex> &guard)
{
	s.chosenNow.wait(guard, [&] { return !s.choosing; });
	if (!s.chosen) {
		s.choosing = true;
		const std::string requested = s.requested;
		guard.unlock();
		Choice c = choose(requested);
		guard.lock();
		s.choosing = false;
		s.chosen = true;
		s.backend = c.backend;
		s.module = std::move(c.module);
		s.chosenNow.notify_all();
	}
	return *s.backend;
}

} // namespace

std::string be_standin::module_path(const char *file)
{
	Dl_info self;
	if (dladdr(reinterpret_cast<void *>(&be_standin::module_path), &self) == 0 ||
	    self.dli_fname == NULL)
		return file;
	const std::string library = self.dli_fname;
	const size_t slash = library.rfind('/');
	return slash != std::string::npos ? library.substr(0, slash + 1) + file : std::string(file);
}

be_standin::DisplayBackend &be_standin::display_backend()
{
	DisplayState &s = state();
	std::unique_lock<std::mutex> guard(s.lock);
	return backend_locked(s, guard);
}

bool be_standin::display_screen_size(int32 &width, int32 &height)
{
	return display_backend().screenSize(width, height);
}

uint32 be_standin::display_modifiers()
{
	return display_backend().modifiers();
}

float be_standin::font_string_width(const char *text, int32 length)
{
	return display_backend().textWidth(text, length);
}

float be_standin::font_line_height()
{
	return display_backend().lineHeight();
}

float be_standin::font_ascent()
{
	return display_backend().ascent();
}

void be_standin::request_display(const char *kind)
{
	DisplayState &s = state();
	std::unique_lock<std::mutex> guard(s.lock);
	s.chosenNow.wait(guard, [&] { return !s.choosing; });
	s.requested = kind != NULL ? kind : "";
	s.chosen = false;
	s.backend = NULL;
	s.module.reset();
}
