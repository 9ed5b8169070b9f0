// The backend of no display: nothing is drawn, alerts take their first button, and text is
// measured in the plain font.
#include "NoDisplay.h"

#include "PlainFont.h"

bool be_standin::NoDisplay::showsWindows()
{
	return false;
}

int64 be_standin::NoDisplay::frameInterval()
{
	return 50000;
}

be_standin::WindowPort *be_standin::NoDisplay::openWindow(const WindowLook &look)
{
	(void)look;
	return NULL;
}

// Nothing is in front of anything.
bool be_standin::NoDisplay::activate(WindowPort &port)
{
	(void)port;
	return true;
}

// Nobody to ask: the first button.
be_standin::WindowPort *be_standin::NoDisplay::openAlert(const WindowLook &look,
                                                         const AlertLook &alert,
                                                         const AlertLayout &layout,
                                                         AlertAnswer &answer)
{
	(void)look;
	(void)alert;
	(void)layout;
	(void)answer;
	return NULL;
}

bool be_standin::NoDisplay::screenSize(int32 &width, int32 &height)
{
	(void)width;
	(void)height;
	return false;
}

uint32 be_standin::NoDisplay::modifiers()
{
	return 0;
}

float be_standin::NoDisplay::textWidth(const char *text, int32 length)
{
	return plain_string_width(text, length);
}

float be_standin::NoDisplay::lineHeight()
{
	return kPlainLineHeight;
}

float be_standin::NoDisplay::ascent()
{
	return kPlainAscent;
}

be_standin::DisplayBackend &be_standin::no_display()
{
	static NoDisplay *instance = new NoDisplay;
	return *instance;
}
