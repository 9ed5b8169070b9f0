// is_computer_on: the power state, which a test can turn off.
#include <OS.h>

#include <PlatformTesting.h>

#include <atomic>

namespace
{
std::atomic<bool> gComputerOn{true};
}

extern "C" int32 is_computer_on(void)
{
	return gComputerOn.load() ? 1 : 0;
}

void be_testing::setComputerOn(bool on)
{
	gComputerOn.store(on);
}
