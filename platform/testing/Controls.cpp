// The stand-in's test controls, a library that only test programs link or load: planned failures
// and throws, call and creation counts, a fixed clock, control heights, the font size, and the
// settings of a program started by itself taken from its environment.
#include <PlatformTesting.h>
#include <RunSettings.h>
#include <StandInState.h>
#include <StopRequest.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <stdio.h>
#include <stdlib.h>
#include <string>

// The kits' own words on the standard error, as the stand-in tells the user.
namespace be_standin
{
void tell(const std::string &message);
}

namespace
{

struct Plan {
	int count = 0;   // calls or creations since the last reset
	int failAt = 0;  // the count at which the planned failure happens, 0 for none
	int throwAt = 0; // the count at which the planned throw happens, 0 for none
};

struct Controls {
	std::mutex lock;
	std::map<std::string, Plan> creations;
	std::map<std::string, Plan> operations;
	std::map<std::string, std::deque<float>> heights;
	std::deque<std::string> answers; // BE_ALERT_ANSWERS, used once the scripted ones are
};

Controls &controls()
{
	static Controls *instance = new Controls;
	return *instance;
}

std::atomic<time_t> gFixedClock{-1};
const uint32 kDefaultFontSize = 12;
std::atomic<uint32> gFontSize{kDefaultFontSize};

// Plans the event at field for the nth call or creation of name from now on; nth 0 cancels.
void plan(std::map<std::string, Plan> Controls::*table, const char *name, int Plan::*field, int nth)
{
	Controls &c = controls();
	std::lock_guard<std::mutex> guard(c.lock);
	Plan &plan = (c.*table)[name];
	plan.*field = nth > 0 ? plan.count + nth : 0;
}

int count_of(std::map<std::string, Plan> Controls::*table, const char *name)
{
	Controls &c = controls();
	std::lock_guard<std::mutex> guard(c.lock);
	auto found = (c.*table).find(name);
	return found == (c.*table).end() ? 0 : found->second.count;
}

// Whether the plan at field falls on the count just reached; a plan that does is used up.
bool due(Plan &plan, int Plan::*field)
{
	if (plan.*field == 0 || plan.count != plan.*field)
		return false;
	plan.*field = 0;
	return true;
}

// Counts one more call or creation of name: whether a planned failure falls on it, and in
// raise whether a planned throw does.
bool count_one(std::map<std::string, Plan> Controls::*table, const char *name, bool *raise)
{
	Controls &c = controls();
	std::lock_guard<std::mutex> guard(c.lock);
	Plan &plan = (c.*table)[name];
	plan.count++;
	if (raise != NULL)
		*raise = due(plan, &Plan::throwAt);
	return due(plan, &Plan::failAt);
}

bool enter_hook(const char *operation)
{
	return be_testing::enter(operation);
}

bool fail_creation_hook(const char *className)
{
	return count_one(&Controls::creations, className, NULL);
}

time_t clock_hook()
{
	return gFixedClock.load();
}

float control_height_hook(const char *className, float fallback)
{
	Controls &c = controls();
	std::lock_guard<std::mutex> guard(c.lock);
	auto found = c.heights.find(className);
	if (found == c.heights.end() || found->second.empty())
		return fallback;
	const float height = found->second.front();
	found->second.pop_front();
	return height;
}

uint32 font_size_hook()
{
	return gFontSize.load();
}

bool next_answer_hook(std::string &given, std::string &source)
{
	Controls &c = controls();
	std::lock_guard<std::mutex> guard(c.lock);
	if (c.answers.empty())
		return false;
	given = c.answers.front();
	c.answers.pop_front();
	source = "BE_ALERT_ANSWERS";
	return true;
}

const be_standin::TestHooks kHooks = {enter_hook,          fail_creation_hook, clock_hook,
                                      control_height_hook, font_size_hook,     next_answer_hook};

// The comma-separated items of text, each without the blanks around it.
std::deque<std::string> items(const std::string &text)
{
	std::deque<std::string> found;
	size_t start = 0;
	while (start <= text.size()) {
		size_t end = text.find(',', start);
		if (end == std::string::npos)
			end = text.size();
		const std::string item = text.substr(start, end - start);
		const size_t first = item.find_first_not_of(" \t");
		const size_t last = item.find_last_not_of(" \t");
		found.push_back(first == std::string::npos ? "" : item.substr(first, last - first + 1));
		start = end + 1;
	}
	return found;
}

const char *setting(const char *name)
{
	const char *value = getenv(name);
	return value != NULL && value[0] != '\0' ? value : NULL;
}

// A program started by itself has no test to set it up, so its environment does:
// BE_FAIL_CREATION="Class:N[,Class:N]" fails the Nth creation of Class on the heap,
// BE_ALERT_ANSWERS="1,0,..." answers the alerts in order, BE_JOURNAL=FILE keeps the journal and
// BE_SCREEN=WxH sizes the main screen. The controls reach only this program: LD_PRELOAD, which
// may have brought them, goes from the environment that its shells and archivers get.
void read_environment()
{
	if (const char *plans = setting("BE_FAIL_CREATION"))
		for (const std::string &item : items(plans)) {
			const size_t colon = item.find(':');
			if (colon == std::string::npos)
				continue;
			const int nth = atoi(item.c_str() + colon + 1);
			if (nth > 0)
				be_testing::failCreation(item.substr(0, colon).c_str(), nth);
		}
	if (const char *answers = setting("BE_ALERT_ANSWERS")) {
		Controls &c = controls();
		std::lock_guard<std::mutex> guard(c.lock);
		c.answers = items(answers);
	}
	if (const char *journal = setting("BE_JOURNAL"))
		be_standin::set_journal(journal);
	if (const char *screen = setting("BE_SCREEN")) {
		int width = 0;
		int height = 0;
		char rest = '\0';
		if (sscanf(screen, "%dx%d%c", &width, &height, &rest) == 2 && width > 0 && height > 0)
			be_standin::set_screen(width, height);
		else
			be_standin::tell(std::string("BE_SCREEN=") + screen +
			                 " is not WIDTHxHEIGHT; the screen is 1024x768");
	}
	unsetenv("LD_PRELOAD");
}

// Loaded after the kits it hooks into, so they are ready for it.
__attribute__((constructor)) void install_controls()
{
	be_standin::set_test_hooks(&kHooks);
	read_environment();
}

} // namespace

void be_testing::reset()
{
	{
		Controls &c = controls();
		std::lock_guard<std::mutex> guard(c.lock);
		c.creations.clear();
		c.operations.clear();
		c.heights.clear();
		c.answers.clear();
	}
	be_standin::forget_settings();
	setClock(-1);
	setFontSize(kDefaultFontSize);
	be_standin::clear_stop();
}

void be_testing::setModifiers(uint32 keys)
{
	be_standin::set_held_modifiers(keys);
}

void be_testing::setComputerOn(bool on)
{
	be_standin::set_computer_on(on);
}

void be_testing::failCreation(const char *className, int nth)
{
	plan(&Controls::creations, className, &Plan::failAt, nth);
}

int be_testing::creations(const char *className)
{
	return count_of(&Controls::creations, className);
}

void be_testing::throwAt(const char *operation, int nth)
{
	plan(&Controls::operations, operation, &Plan::throwAt, nth);
}

void be_testing::failAt(const char *operation, int nth)
{
	plan(&Controls::operations, operation, &Plan::failAt, nth);
}

int be_testing::calls(const char *operation)
{
	return count_of(&Controls::operations, operation);
}

bool be_testing::enter(const char *operation)
{
	bool raise = false;
	bool fail = count_one(&Controls::operations, operation, &raise);
	if (raise)
		throw std::runtime_error(std::string("planned throw in ") + operation);
	return fail;
}

void be_testing::setClock(time_t now)
{
	gFixedClock.store(now);
}

int be_testing::liveThreads()
{
	return be_standin::live_threads();
}

void be_testing::setJournal(const char *path)
{
	be_standin::set_journal(path);
}

void be_testing::pushAnswer(int32 index)
{
	be_standin::push_answer(index);
}

void be_testing::setScreen(int32 width, int32 height)
{
	if (width > 0 && height > 0)
		be_standin::set_screen(width, height);
}

void be_testing::queueControlHeight(const char *className, float height)
{
	if (className == NULL)
		return;
	Controls &c = controls();
	std::lock_guard<std::mutex> guard(c.lock);
	c.heights[className].push_back(height);
}

void be_testing::setFontSize(uint32 points)
{
	gFontSize.store(points);
}

void be_testing::setDisplay(const char *kind)
{
	be_standin::set_display(kind);
}
