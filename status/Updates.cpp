// The operations through which the run's thread changes the status window, one lock hold each.
#include "SState.h"

#include <OS.h>

#include <stdio.h>

void setFileTotal(SState &state, int32 total)
{
	state.fileTotal = total;
	if (state.window == NULL)
		return;
	state.window->Lock();
	if (state.countBar != NULL)
		state.countBar->SetMaxValue((float)total);
	state.window->Unlock();
}

void setNumber(SState &state, int32 index)
{
	if (state.window == NULL)
		return;
	char progress[256];
	snprintf(progress, sizeof progress, "%d of %d", (int)(index + state.numberOffset),
	         (int)state.fileTotal);
	state.window->Lock();
	if (state.countBar != NULL)
		state.countBar->Update(1.0f, NULL, progress);
	state.window->Unlock();
}

// The view fields mean something only while the window is set, so callers check it first.
static void setFieldText(BWindow *window, BTextControl *field, const char *text)
{
	window->Lock();
	if (text != NULL && field != NULL)
		field->SetText(text);
	window->Unlock();
}

void setMethod(SState &state, const char *text)
{
	if (state.window == NULL)
		return;
	setFieldText(state.window, state.methodControl, text);
}

void setError(SState &state, const char *text)
{
	if (state.window == NULL)
		return;
	setFieldText(state.window, state.errorControl, text);
}

void setFileInfo(SState &state, const char *name, const char *folder)
{
	if (state.window == NULL)
		return;
	state.window->Lock();
	if (name != NULL && state.fileNameControl != NULL)
		state.fileNameControl->SetText(name);
	if (folder != NULL && state.directoryControl != NULL)
		state.directoryControl->SetText(folder);
	state.window->Unlock();
}

void noteFailure(SState &state, const char *entryName, const char *reason)
{
	state.errorCount++;
	if (state.window == NULL)
		return;
	// An entry's name is at most 255 bytes; a longer reason is cut, never written past the end.
	char text[640];
	snprintf(text, sizeof text, "%s: %s", entryName != NULL ? entryName : "",
	         reason != NULL ? reason : "");
	setFieldText(state.window, state.errorControl, text);
}

void activateWindow(SState &state)
{
	if (state.window == NULL)
		return;
	state.window->Lock();
	state.window->Activate(true);
	state.window->Unlock();
}

void closeWindow(SState &state)
{
	if (state.window == NULL)
		return;
	state.window->Lock();
	thread_id thread = state.window->Thread();
	// Quit destroys the window and its views and gives up the lock; nothing reads them again.
	state.window->Quit();
	state.window = NULL;
	status_t exitValue;
	wait_for_thread(thread, &exitValue);
}
