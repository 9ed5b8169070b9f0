// The settings of a run put back all at once, each to where a program starts with it.
#include "InterfaceState.h"

#include <RunSettings.h>

#include <stddef.h>

void be_standin::forget_settings()
{
	clear_answers();
	set_held_modifiers(0);
	set_computer_on(true);
	set_display(NULL);
	set_screen(0, 0);
	set_journal(NULL);
}
