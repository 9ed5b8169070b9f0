// BScreen: the frame of a screen.
#ifndef _SCREEN_H
#define _SCREEN_H

#include <Rect.h>

// Lets a caller pick a screen by id, the main one by default, or by window, and ask for its frame.
struct screen_id {
	int32 id;
};

extern const screen_id B_MAIN_SCREEN_ID;

class BWindow;

class BScreen
{
public:
	BScreen(screen_id id = B_MAIN_SCREEN_ID);
	BScreen(BWindow *window);
	~BScreen();

	bool IsValid();
	BRect Frame();

private:
	BRect fFrame;
	bool fValid;
};

#endif
