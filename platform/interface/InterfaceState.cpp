// Hooks the interface kit's controls (journal, answers, screen, heights) into reset().
#include "InterfaceState.h"
#include "Display.h"
#include "Journal.h"
#include "PlainFont.h"

#include <StandInState.h>

namespace
{

void reset_interface()
{
	be_standin::reset_journal();
	be_standin::reset_answers();
	be_standin::reset_screen();
	be_standin::reset_control_heights();
	be_standin::reset_display();
}

// Registered when libbe is loaded, before any test can call reset().
const bool gRegistered = (be_standin::add_reset_hook(reset_interface), true);

} // namespace
