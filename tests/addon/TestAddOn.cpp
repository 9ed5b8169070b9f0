// The tests' own add-on: records what process_refs was given and, when asked, shows a window and an
// alert.
#include <Alert.h>
#include <Entry.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <OS.h>
#include <Path.h>
#include <Screen.h>
#include <TextControl.h>
#include <View.h>
#include <Window.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

// Set by a static constructor: the image's start-up code and dlopen must both run it.
struct StartUpMark {
	StartUpMark() : text("constructors ran") {}
	std::string text;
};
StartUpMark gMark;

// A ref that yields no path gives a bracketed placeholder instead of an error, so the record still
// gets a line for it. The null check matters because appending a null name to a std::string is
// undefined.
std::string pathOf(const entry_ref &ref)
{
	BPath path(&ref);
	if (path.InitCheck() != B_OK)
		return std::string("<no path for ") + (ref.name != nullptr ? ref.name : "(null)") + ">";
	return path.Path();
}

// Blocks its caller until the alert is answered, then closes the window, so the window stays up
// behind the alert.
void showWindow(FILE *record)
{
	BWindow *window = new BWindow(BRect(100, 100, 400, 200), "Test Window", B_TITLED_WINDOW, 0);
	BView *background = new BView(window->Bounds(), "background", B_FOLLOW_ALL, B_WILL_DRAW);
	BTextControl *text =
	    new BTextControl(BRect(10, 10, 290, 30), "text", "Text:", "", NULL, B_FOLLOW_LEFT_RIGHT);
	background->AddChild(text);
	window->AddChild(background);
	window->Show();

	// Show() has started the window's own thread, so its views may be changed from here only under
	// the window's lock.
	window->Lock();
	text->SetText("hello");
	window->Unlock();

	BAlert *alert = new BAlert("Test Alert", "Which one?", "Left", "Right");
	// Go() without an invoker waits for a button and returns its index: 0 for Left, 1 for Right.
	// The alert deletes itself, so the pointer is dead afterwards.
	std::fprintf(record, "answer %d\n", static_cast<int>(alert->Go()));

	window->Lock();
	// Read before Quit(), which destroys the window and leaves the pointer unusable.
	const thread_id thread = window->Thread();
	window->Quit();
	status_t ended = B_OK;
	std::fprintf(record, "window thread %s\n",
	             wait_for_thread(thread, &ended) == B_OK ? "ended" : "not waited for");
}

} // namespace

extern "C" void process_refs(entry_ref dir, BMessage *message, void *)
{
	const char *recordPath = std::getenv("TEST_ADDON_RECORD");
	if (recordPath == nullptr)
		return;
	// Appended to, so every run of a host call is kept.
	FILE *record = std::fopen(recordPath, "a");
	if (record == nullptr)
		return;

	std::fprintf(record, "start-up %s\n",
	             gMark.text.empty() ? "constructors did not run" : gMark.text.c_str());
	// On Linux the main thread's kernel id equals the process id; any other thread's differs.
	std::fprintf(record, "thread %s\n", ::syscall(SYS_gettid) == ::getpid() ? "main" : "own");
	std::fprintf(record, "folder %s\n", pathOf(dir).c_str());
	type_code type = 0;
	int32 count = 0;
	if (message->GetInfo("refs", &type, &count) != B_OK) {
		std::fprintf(record, "refs none\n");
	} else {
		for (int32 i = 0; i < count; i++) {
			entry_ref ref;
			if (message->FindRef("refs", i, &ref) == B_OK)
				std::fprintf(record, "ref %s\n", pathOf(ref).c_str());
			else
				std::fprintf(record, "ref %d unreadable\n", static_cast<int>(i));
		}
	}
	std::fprintf(record, "computer on %d\n", static_cast<int>(is_computer_on()));
	const BRect screen = BScreen().Frame();
	std::fprintf(record, "screen %g %g %g %g\n", screen.left, screen.top, screen.right,
	             screen.bottom);
	std::fprintf(record, "modifiers %u\n", static_cast<unsigned>(modifiers()));
	// Flushed before the window opens, so the lines above can be read while the alert still waits.
	std::fflush(record);

	if (std::getenv("TEST_ADDON_WINDOW") != nullptr)
		showWindow(record);
	std::fclose(record);
}

// Lets the image also run as a program; the exit status is 1 if the static constructor left no
// text.
int main()
{
	if (gMark.text.empty()) {
		std::printf("test add-on: constructors did not run\n");
		return 1;
	}
	std::printf("test add-on: %s\n", gMark.text.c_str());
	return 0;
}
