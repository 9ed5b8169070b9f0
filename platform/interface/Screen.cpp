// BScreen: the main screen, sized by the host (or a test), else by BE_SCREEN=WxH, else by the X
// display, else 1024x768.
#include <Screen.h>

#include "Display.h"
#include "InterfaceState.h"
#include "Terminal.h"

#include <PlatformTesting.h>

#include <mutex>
#include <stdio.h>
#include <stdlib.h>

const screen_id B_MAIN_SCREEN_ID = {0};

namespace
{

struct ScreenSize {
	std::mutex lock;
	bool environmentRead = false; // false: BE_SCREEN decides at the first use
	bool fixed = false;           // sized by BE_SCREEN, the host or a test
	int32 width = 1024;
	int32 height = 768;
};

ScreenSize &screen_size()
{
	static ScreenSize *instance = new ScreenSize;
	return *instance;
}

// "WxH" with both numbers positive; anything else leaves the default, with a word on stderr.
void read_environment(ScreenSize &s)
{
	s.environmentRead = true;
	const char *text = getenv("BE_SCREEN");
	if (text == NULL || text[0] == '\0')
		return;
	int width = 0;
	int height = 0;
	char rest = '\0';
	if (sscanf(text, "%dx%d%c", &width, &height, &rest) != 2 || width <= 0 || height <= 0) {
		be_standin::tell(std::string("BE_SCREEN=") + text + " is not WIDTHxHEIGHT; the screen is " +
		                 std::to_string(s.width) + "x" + std::to_string(s.height));
		return;
	}
	s.width = width;
	s.height = height;
	s.fixed = true;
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
		if (!s.environmentRead)
			read_environment(s);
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

void be_standin::reset_screen()
{
	ScreenSize &s = screen_size();
	std::lock_guard<std::mutex> guard(s.lock);
	s.environmentRead = true;
	s.fixed = false;
	s.width = 1024;
	s.height = 768;
}

void be_testing::setScreen(int32 width, int32 height)
{
	if (width <= 0 || height <= 0)
		return;
	ScreenSize &s = screen_size();
	std::lock_guard<std::mutex> guard(s.lock);
	s.environmentRead = true;
	s.fixed = true;
	s.width = width;
	s.height = height;
}
