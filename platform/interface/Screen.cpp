// BScreen: the main screen, sized by the host (or a test), else by the display, else 1024x768.
#include <Screen.h>

#include "Display.h"
#include "InterfaceState.h"

const screen_id B_MAIN_SCREEN_ID = {0};

BScreen::BScreen(screen_id id) : fFrame(), fValid(id.id == B_MAIN_SCREEN_ID.id)
{
	if (!fValid)
		return;
	int32 width;
	int32 height;
	if (!be_standin::fixed_screen(width, height))
		be_standin::display_screen_size(width, height);
	fFrame = BRect(0, 0, width - 1, height - 1);
}

BScreen::BScreen(BWindow *window) : BScreen(B_MAIN_SCREEN_ID)
{
	(void)window;
}

BScreen::~BScreen() {}

bool BScreen::IsValid()
{
	return fValid;
}

BRect BScreen::Frame()
{
	return fFrame;
}
