// BScreen: the main screen, sized by the host (or a test), else by the display, else 1024x768.
#include <Screen.h>

#include "Display.h"

#include <RunSettings.h>

#include <mutex>

const screen_id B_MAIN_SCREEN_ID = {0};

namespace
{

struct ScreenSize {
	std::mutex lock;
	bool fixed = false; // sized by the host or a test
	int32 width = 1024;
	int32 height = 768;
};

ScreenSize &screen_size()
{
	static ScreenSize *instance = new ScreenSize;
	return *instance;
}

} // namespace

BScreen::BScreen(screen_id id) : fFrame(), fValid(id.id == B_MAIN_SCREEN_ID.id)
{
	if (!fValid)
		return;
	int32 width;
	int32 height;
	{
		ScreenSize &s = screen_size();
		std::lock_guard<std::mutex> guard(s.lock);
		width = s.width;
		height = s.height;
		if (s.fixed) {
			fFrame = BRect(0, 0, width - 1, height - 1);
			return;
		}
	}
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

void be_standin::set_screen(int32 width, int32 height)
{
	ScreenSize &s = screen_size();
	std::lock_guard<std::mutex> guard(s.lock);
	s.fixed = width > 0 && height > 0;
	s.width = s.fixed ? width : 1024;
	s.height = s.fixed ? height : 768;
}
