// modifiers(): the keys held on the display, and those that a test or the host holds down.
#include <InterfaceDefs.h>

#include "Display.h"

#include <StandInState.h>

uint32 modifiers()
{
	return be_standin::held_modifiers() | be_standin::display_modifiers();
}
