// Hooks the interface kit's controls (journal, answers, screen, heights) into reset().
#include "InterfaceState.h"
#include "Display.h"
#include "Journal.h"
#include "PlainFont.h"

#include <StandInState.h>

namespace
{

void resetInterface()
{
	be_standin::resetJournal();
	be_standin::resetAnswers();
	be_standin::resetScreen();
	be_standin::resetControlHeights();
	be_standin::resetDisplay();
}

// Registered when libbe is loaded, before any test can call reset().
const bool gRegistered = (be_standin::addResetHook(resetInterface), true);

} // namespace
