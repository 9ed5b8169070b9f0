// modifiers(): the keys held on the display, and those that the host holds down for a run.
#include <InterfaceDefs.h>

#include "Display.h"

#include <RunSettings.h>

#include <atomic>

namespace
{
std::atomic<uint32> gHeld{0};
}

uint32 modifiers()
{
	return gHeld.load() | be_standin::display_modifiers();
}

void be_standin::set_held_modifiers(uint32 keys)
{
	gHeld.store(keys);
}
