// Builds the status window: a credit line, four labelled fields and a progress bar, then shows it.
#include "SState.h"

#include "Profile.h"

#include <Screen.h>
#include <StringView.h>
#include <View.h>

#include <new>

// A window that was never shown has no thread yet; locking and quitting it disposes of it.
static void giveUp(SState &state)
{
	state.window->Lock();
	state.window->Quit();
	state.window = NULL;
}

static BTextControl *newField(BRect frame, const char *label)
{
	return new (std::nothrow)
	    BTextControl(frame, B_EMPTY_STRING, label, "", NULL, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
	                 B_WILL_DRAW | B_NAVIGABLE);
}

void createWindow(SState &state)
{
	BScreen screen(B_MAIN_SCREEN_ID);
	BRect screenFrame = screen.Frame();
	float screenWidth = screenFrame.right - screenFrame.left;
	float screenHeight = screenFrame.bottom - screenFrame.top;

	BRect frame(0, 0, 280, 80);
	frame.OffsetBy(screenWidth * 0.5f - 125, screenHeight * 0.5f - 80);
	state.window = new (std::nothrow)
	    BWindow(frame, PRODUCT_WORD " Status", B_TITLED_WINDOW,
	            B_NOT_ZOOMABLE | B_NOT_CLOSABLE | B_NOT_V_RESIZABLE, B_CURRENT_WORKSPACE);
	if (state.window == NULL)
		return;
	BRect bounds = state.window->Bounds();

	BView *background =
	    new (std::nothrow) BView(bounds, B_EMPTY_STRING, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	if (background == NULL) {
		giveUp(state);
		return;
	}
	rgb_color grey = {230, 230, 230, 255};
	background->SetViewColor(grey);
	state.window->AddChild(background);

	BRect creditFrame(bounds.left + 10, bounds.top + 10, bounds.right - 10, bounds.top + 10 + 15);
	BStringView *credit = new (std::nothrow)
	    BStringView(creditFrame, B_EMPTY_STRING, PRODUCT_WORD " " PRODUCT_VERSION,
	                B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	if (credit == NULL) {
		giveUp(state);
		return;
	}
	background->AddChild(credit);

	// Each row sits below the last; the spacing is the file name field's height once added,
	// whatever heights the later controls give themselves.
	BRect row = credit->Frame();
	row.OffsetBy(0, row.Height() + 20);
	const char *labels[4] = {"File name", "Directory", "Last Error", "Running"};
	BTextControl **fields[4] = {&state.fileNameControl, &state.directoryControl,
	                            &state.errorControl, &state.methodControl};
	for (int i = 0; i < 4; i++) {
		*fields[i] = newField(row, labels[i]);
		if (*fields[i] == NULL) {
			giveUp(state);
			return;
		}
		background->AddChild(*fields[i]);
		if (i == 0)
			row = state.fileNameControl->Frame();
		row.OffsetBy(0, row.Height() + 10);
	}

	state.countBar = new (std::nothrow) BStatusBar(row, B_EMPTY_STRING, "File count", NULL);
	if (state.countBar == NULL) {
		giveUp(state);
		return;
	}
	state.countBar->SetFlags(B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW);
	state.countBar->SetResizingMode(B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	background->AddChild(state.countBar);
	BRect bar = state.countBar->Frame();

	// The text boxes begin at one common x, right of the widest label.
	float labelWidth = 20;
	for (int i = 0; i < 4; i++) {
		float width = (*fields[i])->StringWidth((*fields[i])->Label());
		if (width > labelWidth)
			labelWidth = width;
	}
	for (int i = 0; i < 4; i++)
		(*fields[i])->SetDivider(labelWidth + 2);
	// A status display takes no keyboard focus.
	for (int i = 0; i < 4; i++)
		(*fields[i])->SetFlags(B_WILL_DRAW);

	float width = bounds.right - bounds.left;
	float height = bar.bottom + 10;
	state.window->ResizeTo(width, height);
	state.window->SetSizeLimits(width, screenWidth - 20, height, height);
	state.window->Show();
}
