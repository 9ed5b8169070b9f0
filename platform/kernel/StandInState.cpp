// The stand-in's heap objects and the table of test hooks, which only the tests' library fills.
#include <StandInAllocation.h>
#include <StandInState.h>

#include <atomic>
#include <new>

namespace
{
// Holds the caller's pointer, not a copy, so the table must outlive every use of it.
std::atomic<const be_standin::TestHooks *> gHooks{NULL};
}

const be_standin::TestHooks *be_standin::test_hooks()
{
	return gHooks.load(std::memory_order_acquire);
}

void be_standin::set_test_hooks(const TestHooks *hooks)
{
	// Pairs with the acquire load in test_hooks: a thread that sees the pointer also sees the
	// fields filled in before it.
	gHooks.store(hooks, std::memory_order_release);
}

void *be_standin::allocate(const char *className, size_t size, bool nothrow)
{
	const TestHooks *hooks = test_hooks();
	if (hooks != NULL && hooks->failCreation != NULL && hooks->failCreation(className)) {
		// A forced failure looks like a real one: NULL or std::bad_alloc.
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
