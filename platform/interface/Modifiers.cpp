// modifiers(): the keys held now, as the kernel kit's controls report them.
#include <InterfaceDefs.h>

#include <StandInState.h>

uint32 modifiers()
{
	return be_standin::heldModifiers();
}
