// Choosing the display, once, and loading the X11 module when windows go there; what the display
// says of its screen, keys and font comes from its backend.
#include "Display.h"

#include "Terminal.h"

#include <PlatformTesting.h>

#include <condition_variable>
#include <dlfcn.h>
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
	std::string requested; // from a test; empty: BE_DISPLAY decides
	// The X11 module's backend while the display is X11.
	std::unique_ptr<be_standin::DisplayBackend> x11;
};

DisplayState &state()
{
	static DisplayState *instance = new DisplayState;
	return *instance;
}

// The X11 module lies beside this library; loaded once, it stays.
be_standin::DisplayBackend *(*x11_entry())()
{
	static be_standin::DisplayBackend *(*entry)() = NULL;
	static std::once_flag once;
	std::call_once(once, [] {
		Dl_info self;
		std::string path = "libbe_x11.so";
		if (dladdr(reinterpret_cast<void *>(&be_standin::reset_display), &self) != 0 &&
		    self.dli_fname != NULL) {
			const std::string library = self.dli_fname;
			const size_t slash = library.rfind('/');
			if (slash != std::string::npos)
				path = library.substr(0, slash + 1) + path;
		}
		void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
		if (module != NULL)
			entry =
			    reinterpret_cast<be_standin::DisplayBackend *(*)()>(dlsym(module, "be_x11_open"));
		if (entry == NULL) {
			const char *why = dlerror();
			// The loader's words name the file and what is wrong with it.
			be_standin::tell(std::string("there is no X display without the module: ") +
			                 (why != NULL ? why : path.c_str()));
		}
	});
	return entry;
}

struct Choice {
	be_standin::DisplayBackend *backend = &be_standin::terminal_display();
	std::unique_ptr<be_standin::DisplayBackend> x11;
};

bool connect(Choice &c)
{
	be_standin::DisplayBackend *(*entry)() = x11_entry();
	c.x11.reset(entry != NULL ? entry() : NULL);
	if (!c.x11)
		return false;
	c.backend = c.x11.get();
	return true;
}

// Runs without the lock: connecting may take the server's time.
Choice choose(std::string requested)
{
	Choice c;
	if (requested.empty()) {
		const char *given = getenv("BE_DISPLAY");
		requested = given != NULL ? given : "";
	}
	if (requested == "none") {
		c.backend = &be_standin::no_display();
		return c;
	}
	if (requested == "terminal")
		return c;
	const char *name = getenv("DISPLAY");
	if (requested == "x11") {
		if (connect(c))
			return c;
		be_standin::tell(
		    std::string("windows on X11 were asked for, but no X server answers at DISPLAY=") +
		    (name != NULL && name[0] != '\0' ? name : "(not set)"));
		exit(1);
	}
	if (!requested.empty())
		be_standin::tell("BE_DISPLAY=" + requested +
		                 " is none of x11, terminal, none; choosing by itself");
	if (name != NULL && name[0] != '\0')
		connect(c);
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
		s.x11 = std::move(c.x11);
		s.chosenNow.notify_all();
	}
	return *s.backend;
}

} // namespace

be_standin::DisplayBackend &be_standin::display_backend()
{
	DisplayState &s = state();
	std::unique_lock<std::mutex> guard(s.lock);
	return backend_locked(s, guard);
}

void be_standin::reset_display()
{
	be_testing::setDisplay(NULL);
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

void be_testing::setDisplay(const char *kind)
{
	DisplayState &s = state();
	std::unique_lock<std::mutex> guard(s.lock);
	s.chosenNow.wait(guard, [&] { return !s.choosing; });
	s.requested = kind != NULL ? kind : "";
	s.chosen = false;
	s.backend = NULL;
	s.x11.reset();
}
