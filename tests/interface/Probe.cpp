// A program started by itself: prints the main screen's frame, the answers of a row of alerts, or
// shows a window for a moment.
#include <Alert.h>
#include <OS.h>
#include <Screen.h>
#include <Window.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char **argv)
{
	if (argc == 2 && strcmp(argv[1], "screen") == 0) {
		BScreen screen(B_MAIN_SCREEN_ID);
		BRect frame = screen.Frame();
		printf("screen %g %g %g %g\n", frame.left, frame.top, frame.right, frame.bottom);
		return 0;
	}
	if (argc == 3 && strcmp(argv[1], "alerts") == 0) {
		const int count = atoi(argv[2]);
		for (int i = 0; i < count; i++) {
			BAlert *alert = new BAlert("Probe", "Which one?", "A", "B", "C");
			printf("answer %d\n", static_cast<int>(alert->Go()));
		}
		return 0;
	}
	if (argc == 2 && strcmp(argv[1], "window") == 0) {
		BWindow *window = new BWindow(BRect(50, 50, 250, 150), "Probe", B_TITLED_WINDOW, 0);
		window->Show();
		// Long enough for the window's thread to reach the display.
		snooze(50000);
		window->Lock();
		const thread_id thread = window->Thread();
		window->Quit();
		wait_for_thread(thread, NULL);
		printf("shown\n");
		return 0;
	}
	fprintf(stderr, "usage: %s screen | alerts COUNT | window\n", argv[0]);
	return 2;
}
