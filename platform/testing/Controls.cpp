// The stand-in's test controls: modifier keys, planned failures and throws, and reset.
#include <PlatformTesting.h>
#include <StandInAllocation.h>
#include <StandInState.h>
#include <StopRequest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <vector>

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
	std::vector<be_standin::reset_hook> resetHooks;
};

// A program started by itself has no test to plan its failures, so BE_FAIL_CREATION plans them:
// "Class:N[,Class:N]...", the Nth creation of Class on the heap fails.
Controls *planned_from_environment()
{
	Controls *c = new Controls;
	const char *plans = getenv("BE_FAIL_CREATION");
	std::string text = plans != NULL ? plans : "";
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find(',', start);
		if (end == std::string::npos)
			end = text.size();
		std::string plan = text.substr(start, end - start);
		size_t colon = plan.find(':');
		if (colon != std::string::npos) {
			int nth = atoi(plan.c_str() + colon + 1);
			if (nth > 0)
				c->creations[plan.substr(0, colon)].failAt = nth;
		}
		start = end + 1;
	}
	return c;
}

Controls &controls()
{
	static Controls *instance = planned_from_environment();
	return *instance;
}

std::atomic<uint32> gModifiers{0};

} // namespace

uint32 be_standin::held_modifiers()
{
	return gModifiers.load();
}

void be_standin::add_reset_hook(reset_hook hook)
{
	Controls &c = controls();
	std::lock_guard<std::mutex> guard(c.lock);
	for (reset_hook known : c.resetHooks)
		if (known == hook)
			return;
	c.resetHooks.push_back(hook);
}

void be_testing::reset()
{
	std::vector<be_standin::reset_hook> hooks;
	{
		Controls &c = controls();
		std::lock_guard<std::mutex> guard(c.lock);
		c.creations.clear();
		c.operations.clear();
		hooks = c.resetHooks;
	}
	gModifiers.store(0);
	setComputerOn(true);
	setClock(-1);
	be_standin::clear_stop();
	for (be_standin::reset_hook hook : hooks)
		hook();
}

void be_testing::setModifiers(uint32 keys)
{
	gModifiers.store(keys);
}

namespace
{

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

} // namespace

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

void *be_standin::allocate(const char *className, size_t size, bool nothrow)
{
	if (count_one(&Controls::creations, className, NULL)) {
		if (nothrow)
			return NULL;
		throw std::bad_alloc();
	}
	if (nothrow)
		return ::operator new(size, std::nothrow);
	return ::operator new(size);
}

void be_standin::release(void *pointer) noexcept
{
	::operator delete(pointer);
}
