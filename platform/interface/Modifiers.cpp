// modifiers(): the keys held on the display, and those that the host holds down for a run.
#include <InterfaceDefs.h>

#include "Display.h"
#include "InterfaceState.h"

uint32 modifiers()
{
	return be_standin::held_modifiers() | be_standin::display_modifiers();
}
