// is_computer_on: the power state, which the host can turn off for a run.
#include <OS.h>

#include <StandInState.h>

#include <atomic>

namespace
{
std::atomic<bool> gComputerOn{true};
}

extern "C" int32 is_computer_on(void)
{
	return gComputerOn.load() ? 1 : 0;
}

void be_standin::set_power_on(bool on)
{
	gComputerOn.store(on);
}
