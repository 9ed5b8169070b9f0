// Windows and alerts on a real X server: what the window manager is told, what the pixels show,
// answers by click and by key, the keys held, and windows updated from threads of their own.
#include "Cases.h"
#include "InterfaceFixture.h"
#include "XServer.h"

#include <Alert.h>
#include <Screen.h>
#include <StatusBar.h>
#include <StopRequest.h>
#include <StringView.h>
#include <TextControl.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <dlfcn.h>
#include <functional>
#include <future>
#include <pthread.h>
#include <signal.h>
#include <sstream>
#include <thread>

// Counts, while asked to, the unlocks of a mutex that nobody holds: glibc records a mutex's
// owner for as long as it is held. Every unlock of the process passes here first.
std::atomic<bool> gCountUnheldUnlocks{false};
std::atomic<int> gUnheldUnlocks{0};

extern "C" int pthread_mutex_unlock(pthread_mutex_t *mutex)
{
	static int (*const next)(pthread_mutex_t *) =
	    reinterpret_cast<int (*)(pthread_mutex_t *)>(dlsym(RTLD_NEXT, "pthread_mutex_unlock"));
	if (gCountUnheldUnlocks && mutex->__data.__owner == 0)
		gUnheldUnlocks++;
	return next(mutex);
}

namespace
{

struct Pixel {
	int red, green, blue;
	bool operator==(const Pixel &o) const
	{
		return red == o.red && green == o.green && blue == o.blue;
	}
};

std::ostream &operator<<(std::ostream &out, const Pixel &p)
{
	return out << "(" << p.red << "," << p.green << "," << p.blue << ")";
}

// The pixels of a window, read back from the server.
class Picture
{
public:
	Picture(Display *display, ::Window window)
	{
		XWindowAttributes attributes;
		if (!XGetWindowAttributes(display, window, &attributes))
			return;
		fImage = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
		                   static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
	}
	~Picture()
	{
		if (fImage != nullptr)
			XDestroyImage(fImage);
	}
	Picture(const Picture &) = delete;
	Picture &operator=(const Picture &) = delete;

	bool ok() const { return fImage != nullptr; }
	int width() const { return fImage->width; }
	int height() const { return fImage->height; }
	Pixel at(int x, int y) const
	{
		const unsigned long value = XGetPixel(fImage, x, y);
		return {static_cast<int>((value >> 16) & 0xff), static_cast<int>((value >> 8) & 0xff),
		        static_cast<int>(value & 0xff)};
	}
	// Pixels in the rectangle (inclusive) for which test holds.
	int count(int left, int top, int right, int bottom,
	          const std::function<bool(Pixel)> &test) const
	{
		int found = 0;
		for (int y = std::max(0, top); y <= bottom && y < height(); y++)
			for (int x = std::max(0, left); x <= right && x < width(); x++)
				if (test(at(x, y)))
					found++;
		return found;
	}

private:
	XImage *fImage = nullptr;
};

bool dark(Pixel p)
{
	return p.red < 100 && p.green < 100 && p.blue < 100;
}

bool barBlue(Pixel p)
{
	return p == Pixel{50, 150, 255};
}

class DisplayTest : public InterfaceTest
{
protected:
	void SetUp() override
	{
		InterfaceTest::SetUp();
		xserver::Server &server = xserver::Server::shared();
		if (server.name().empty()) {
			// Set-up installs Xvfb, so only a machine that asks for it may skip.
			if (getenv("BE_ALLOW_SKIP") != nullptr)
				GTEST_SKIP() << server.error();
			FAIL() << server.error() << "; set BE_ALLOW_SKIP=1 to skip the display tests";
		}
		setenv("DISPLAY", server.name().c_str(), 1);
		be_testing::setDisplay("x11");
		fDisplay = XOpenDisplay(server.name().c_str());
		ASSERT_NE(fDisplay, nullptr);
	}
	void TearDown() override
	{
		if (fDisplay != nullptr) {
			// Keys left down would reach the next case.
			XTestFakeKeyEvent(fDisplay, XKeysymToKeycode(fDisplay, XK_Shift_L), False, 0);
			XSync(fDisplay, False);
			XCloseDisplay(fDisplay);
		}
		InterfaceTest::TearDown();
	}

	bool eventually(const std::function<bool()> &until) { return xserver::eventually(until); }

	// The viewable top-level window named name, 0 while there is none.
	::Window topLevel(const std::string &name) { return xserver::topLevel(fDisplay, name); }

	::Window waitForWindow(const std::string &name)
	{
		::Window window = 0;
		eventually([&] { return (window = topLevel(name)) != 0; });
		return window;
	}

	// Where window lies on the screen, and its size.
	BRect geometry(::Window window)
	{
		XWindowAttributes attributes;
		XGetWindowAttributes(fDisplay, window, &attributes);
		int x = 0, y = 0;
		::Window child;
		XTranslateCoordinates(fDisplay, window, DefaultRootWindow(fDisplay), 0, 0, &x, &y, &child);
		return BRect(x, y, x + attributes.width, y + attributes.height);
	}

	void click(int x, int y)
	{
		XTestFakeMotionEvent(fDisplay, -1, x, y, 0);
		XTestFakeButtonEvent(fDisplay, 1, True, 0);
		XTestFakeButtonEvent(fDisplay, 1, False, 0);
		XSync(fDisplay, False);
	}

	void press(KeySym key, bool down)
	{
		XTestFakeKeyEvent(fDisplay, XKeysymToKeycode(fDisplay, key), down ? True : False, 0);
		XSync(fDisplay, False);
	}

	// The functions that the window offers through _MOTIF_WM_HINTS; 0 without the hints.
	unsigned long motifFunctions(::Window window)
	{
		const Atom motif = XInternAtom(fDisplay, "_MOTIF_WM_HINTS", False);
		Atom type;
		int format;
		unsigned long items, after;
		unsigned char *data = nullptr;
		unsigned long functions = 0;
		if (XGetWindowProperty(fDisplay, window, motif, 0, 5, False, motif, &type, &format, &items,
		                       &after, &data) == Success &&
		    data != nullptr) {
			if (items == 5 && (reinterpret_cast<unsigned long *>(data)[0] & 1) != 0)
				functions = reinterpret_cast<unsigned long *>(data)[1];
			XFree(data);
		}
		return functions;
	}

	// A close request as the window manager sends it for its close button or Alt+F4.
	void askToClose(::Window window)
	{
		XEvent event = {};
		event.xclient.type = ClientMessage;
		event.xclient.window = window;
		event.xclient.message_type = XInternAtom(fDisplay, "WM_PROTOCOLS", False);
		event.xclient.format = 32;
		event.xclient.data.l[0] =
		    static_cast<long>(XInternAtom(fDisplay, "WM_DELETE_WINDOW", False));
		event.xclient.data.l[1] = CurrentTime;
		XSendEvent(fDisplay, window, False, NoEventMask, &event);
		XSync(fDisplay, False);
	}

	// The button's child window of alert, named by its label, 0 while there is none.
	::Window button(::Window alert, const std::string &label)
	{
		return xserver::childNamed(fDisplay, alert, label);
	}

	Display *fDisplay = nullptr;
};

// A window like the status window: a grey background, a line, a field and a bar.
struct Shown {
	BWindow *window;
	BTextControl *field;
	BStatusBar *bar;
};

Shown makeShown(const char *title, BRect frame)
{
	Shown s;
	s.window = new BWindow(frame, title, B_TITLED_WINDOW,
	                       B_NOT_ZOOMABLE | B_NOT_CLOSABLE | B_NOT_V_RESIZABLE);
	BView *background = new BView(s.window->Bounds(), "", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	background->SetViewColor(rgb_color{230, 230, 230, 255});
	s.window->AddChild(background);
	background->AddChild(new BStringView(BRect(10, 10, 270, 25), "", "Credit line"));
	s.field = new BTextControl(BRect(10, 45, 270, 60), "", "File name", "notes", nullptr,
	                           B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	s.field->SetDivider(70);
	background->AddChild(s.field);
	s.bar = new BStatusBar(BRect(10, 80, 270, 95), "", "File count");
	background->AddChild(s.bar);
	return s;
}

TEST_F(DisplayTest, TheWindowManagerIsToldTheFrameTheTitleTheLimitsAndTheFlags)
{
	const char *title = "Zip \xc3\xa9t\xc3\xa9 Status";
	Shown s = makeShown(title, BRect(100, 120, 380, 240));
	s.window->SetSizeLimits(280, 1260, 120, 120);
	s.window->Show();
	const ::Window window = waitForWindow(title);
	ASSERT_NE(window, 0u);
	EXPECT_EQ(geometry(window), BRect(100, 120, 381, 241)) << "a frame 280 wide is 281 pixels";

	XSizeHints hints = {};
	long supplied = 0;
	ASSERT_TRUE(XGetWMNormalHints(fDisplay, window, &hints, &supplied));
	ASSERT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
	EXPECT_EQ(hints.min_width, 281);
	EXPECT_EQ(hints.max_width, 1261);
	EXPECT_EQ(hints.min_height, 121);
	EXPECT_EQ(hints.max_height, 121);

	// The functions offered: moving, resizing, minimizing and closing (which stops the run of a
	// window that the kit may not close), no zooming.
	const unsigned long functions = motifFunctions(window);
	EXPECT_EQ(functions & (16 | 32), 32u) << "no zoom, a close";
	EXPECT_EQ(functions & (2 | 4), 6u) << "resizable across, movable";

	ASSERT_EQ(quitAndWait(s.window), B_OK);
	EXPECT_TRUE(eventually([&] { return topLevel(title) == 0; })) << "gone once it quits";
}

struct CloseCase : cases::Named {
	uint32 flags;
	bool quits;     // the window quits by itself, as the kit's closable windows do
	int stopSignal; // the stop that the request asks for, 0 for none
};

class CloseRequest : public DisplayTest, public ::testing::WithParamInterface<CloseCase>
{
};

// A close request on a window the kit may close quits it; on one it may not close (a run's status
// window) it stops the run as Ctrl-C does, and the window stays until the run closes it.
TEST_P(CloseRequest, QuitsTheWindowOrStopsTheRun)
{
	const CloseCase &c = GetParam();
	const std::string title = std::string("Closed ") + c.name;
	BWindow *window =
	    new BWindow(BRect(100, 100, 300, 200), title.c_str(), B_TITLED_WINDOW, c.flags);
	window->Show();
	const ::Window shown = waitForWindow(title);
	ASSERT_NE(shown, 0u);
	const std::string errors = fFolder / "stderr";
	{
		Redirect toFile(STDERR_FILENO, errors, O_WRONLY | O_CREAT | O_TRUNC);
		askToClose(shown);
		if (c.quits) {
			EXPECT_TRUE(eventually([&] { return topLevel(title) == 0; }));
		} else {
			EXPECT_TRUE(eventually([&] { return be_standin::stop_signal() != 0; }));
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
			EXPECT_NE(topLevel(title), 0u) << "the window closed by itself";
		}
	}
	EXPECT_EQ(be_standin::stop_signal(), c.stopSignal);
	be_standin::clear_stop();
	if (!c.quits) {
		ASSERT_EQ(quitAndWait(window), B_OK);
	}
	const std::string said = scratch::readFile(errors);
	if (c.stopSignal != 0) {
		EXPECT_NE(said.find("the window \"" + title + "\" was closed: the run stops"),
		          std::string::npos)
		    << said;
	}
}

const CloseCase kCloseCases[] = {
    {"Closable", B_NOT_ZOOMABLE, true, 0},
    {"NotClosable", B_NOT_ZOOMABLE | B_NOT_CLOSABLE | B_NOT_V_RESIZABLE, false, SIGINT},
};

INSTANTIATE_TEST_SUITE_P(Cases, CloseRequest, ::testing::ValuesIn(kCloseCases), cases::CaseName());

// An alert offers no close, and a close request asked anyway neither answers it nor stops a run.
TEST_F(DisplayTest, AnAlertIgnoresACloseRequest)
{
	std::future<int32> answer = std::async(std::launch::async, [] {
		return (new BAlert("Unclosable Alert", "Asked?", "Alpha", "Bravo"))->Go();
	});
	const ::Window alert = waitForWindow("Unclosable Alert");
	ASSERT_NE(alert, 0u);
	EXPECT_EQ(motifFunctions(alert) & 32, 0u) << "an alert offers a close";
	askToClose(alert);
	EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
	EXPECT_EQ(be_standin::stop_signal(), 0);
	const BRect b = geometry(button(alert, "Alpha"));
	click(static_cast<int>((b.left + b.right) / 2), static_cast<int>((b.top + b.bottom) / 2));
	ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
	EXPECT_EQ(answer.get(), 0);
}

// The window manager shows a title without control characters (the journal keeps it exact), and
// learns whose window it is: the program, its product word, its process, and an icon.
TEST_F(DisplayTest, EachWindowAndAlertSaysWhoseItIs)
{
	startJournal();
	Shown s = makeShown("Line one\nTab\there\n", BRect(100, 120, 380, 240));
	s.window->Show();
	std::future<int32> answer = std::async(
	    std::launch::async, [] { return (new BAlert("Packlet Error :\n", "Asked?", "OK"))->Go(); });
	for (const char *shown : {"Line one Tab here", "Packlet Error :"}) {
		SCOPED_TRACE(shown);
		const ::Window window = waitForWindow(shown);
		ASSERT_NE(window, 0u);
		XClassHint hint = {};
		ASSERT_TRUE(XGetClassHint(fDisplay, window, &hint));
		EXPECT_STREQ(hint.res_name, program_invocation_short_name);
		// No add-on image is loaded here: the program's name is the product word too.
		EXPECT_STREQ(hint.res_class, program_invocation_short_name);
		XFree(hint.res_name);
		XFree(hint.res_class);
		for (const char *property : {"_NET_WM_PID", "_NET_WM_ICON"}) {
			Atom type;
			int format;
			unsigned long items, after;
			unsigned char *data = nullptr;
			ASSERT_EQ(XGetWindowProperty(fDisplay, window, XInternAtom(fDisplay, property, False),
			                             0, 100000, False, XA_CARDINAL, &type, &format, &items,
			                             &after, &data),
			          Success);
			ASSERT_NE(data, nullptr) << property;
			const long *values = reinterpret_cast<long *>(data);
			if (std::string(property) == "_NET_WM_PID") {
				EXPECT_EQ(values[0], getpid());
			} else {
				ASSERT_GE(items, 2u);
				EXPECT_EQ(items, 2 + static_cast<unsigned long>(values[0] * values[1]));
				EXPECT_GE(values[0], 16);
			}
			XFree(data);
		}
	}
	press(XK_Return, true);
	press(XK_Return, false);
	ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
	EXPECT_EQ(answer.get(), 0);
	ASSERT_EQ(quitAndWait(s.window), B_OK);
	const std::vector<json::Value> shownEvents = events("window-shown");
	ASSERT_EQ(shownEvents.size(), 1u);
	EXPECT_EQ(shownEvents[0]["title"].str(), "Line one\nTab\there\n");
	EXPECT_EQ(events("alert")[0]["title"].str(), "Packlet Error :\n");
}

TEST_F(DisplayTest, TheViewsAreDrawnAndTheBarFillsWithTheValue)
{
	Shown s = makeShown("Drawn Status", BRect(50, 50, 330, 170));
	s.window->Show();
	const ::Window window = waitForWindow("Drawn Status");
	ASSERT_NE(window, 0u);
	const float divider = s.field->Divider();
	// The bar's own part of the control: below its label line, inside its sunken edge.
	const BRect bar = s.bar->Frame();
	const int barTop = static_cast<int>(bar.bottom) - 12;
	auto filled = [&] {
		Picture picture(fDisplay, window);
		return picture.count(static_cast<int>(bar.left), barTop, static_cast<int>(bar.right),
		                     static_cast<int>(bar.bottom), barBlue);
	};
	ASSERT_TRUE(eventually([&] {
		Picture picture(fDisplay, window);
		return picture.ok() && picture.at(2, 2) == (Pixel{230, 230, 230});
	})) << "the background takes the view colour";
	{
		Picture picture(fDisplay, window);
		// Text in each row: the credit line, the field's label and text, the bar's label.
		EXPECT_GT(picture.count(10, 10, 270, 25, dark), 20) << "credit line";
		EXPECT_GT(picture.count(10, 45, 10 + static_cast<int>(divider) - 1, 60, dark), 20)
		    << "field label";
		EXPECT_GT(picture.count(10 + static_cast<int>(divider) + 2, 47, 268, 58, dark), 10)
		    << "field text";
		EXPECT_EQ(picture.at(268, 52), (Pixel{255, 255, 255})) << "the box is white";
		EXPECT_GT(picture.count(10, 80, 150, 93, dark), 20) << "bar label";
		EXPECT_EQ(filled(), 0) << "nothing done yet";
	}

	s.window->Lock();
	s.bar->SetMaxValue(4);
	s.bar->Update(1, nullptr, "1 of 4");
	s.window->Unlock();
	int quarter = 0;
	ASSERT_TRUE(eventually([&] { return (quarter = filled()) > 0; }));
	s.window->Lock();
	s.bar->Update(2, nullptr, "3 of 4");
	s.window->Unlock();
	int threeQuarters = 0;
	ASSERT_TRUE(eventually([&] { return (threeQuarters = filled()) > 2 * quarter; }));
	EXPECT_NEAR(threeQuarters, 3 * quarter, 3 * quarter / 10);

	// Covered and shown again, the window draws itself again.
	XUnmapWindow(fDisplay, window);
	XSync(fDisplay, False);
	XMapWindow(fDisplay, window);
	XSync(fDisplay, False);
	EXPECT_TRUE(eventually([&] { return filled() == threeQuarters; }));
	ASSERT_EQ(quitAndWait(s.window), B_OK);
}

TEST_F(DisplayTest, AnActivatedWindowComesToTheFront)
{
	Shown back = makeShown("Back Window", BRect(100, 100, 380, 220));
	back.window->Show();
	const ::Window first = waitForWindow("Back Window");
	Shown front = makeShown("Front Window", BRect(150, 150, 430, 270));
	front.window->Show();
	const ::Window second = waitForWindow("Front Window");
	ASSERT_NE(first, 0u);
	ASSERT_NE(second, 0u);
	auto above = [&](::Window upper, ::Window lower) {
		const std::vector<::Window> order = xserver::stacking(fDisplay);
		return std::find(order.begin(), order.end(), upper) >
		       std::find(order.begin(), order.end(), lower);
	};
	ASSERT_TRUE(eventually([&] { return above(second, first); }));
	back.window->Lock();
	back.window->Activate(true);
	back.window->Unlock();
	EXPECT_TRUE(eventually([&] { return above(first, second); }));
	ASSERT_EQ(quitAndWait(back.window), B_OK);
	ASSERT_EQ(quitAndWait(front.window), B_OK);
}

// Each window has a connection of its own, made when it is shown and closed when it goes; the
// connections of later windows, which may take the addresses of earlier ones, work as well.
TEST_F(DisplayTest, WindowsShownOneAfterAnother)
{
	for (int round = 0; round < 4; round++) {
		const std::string title = "Window " + std::to_string(round + 1);
		SCOPED_TRACE(title);
		Shown s = makeShown(title.c_str(), BRect(50, 50, 330, 170));
		s.window->Show();
		const ::Window window = waitForWindow(title);
		ASSERT_NE(window, 0u);
		EXPECT_TRUE(eventually([&] {
			Picture picture(fDisplay, window);
			return picture.ok() && picture.at(2, 2) == (Pixel{230, 230, 230});
		}));
		ASSERT_EQ(quitAndWait(s.window), B_OK);
		ASSERT_TRUE(eventually([&] { return topLevel(title) == 0; }));
	}
}

// The width that the views measure is the width drawn, so that dividers fit their labels.
TEST_F(DisplayTest, WidthsComeFromTheFontThatDraws)
{
	const char *text = "WWWWWWWWWWiiiiiiiiii";
	BWindow *window = new BWindow(BRect(40, 400, 440, 440), "Widths", B_TITLED_WINDOW, 0);
	BView *background = new BView(window->Bounds(), "", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	background->SetViewColor(rgb_color{255, 255, 255, 255});
	window->AddChild(background);
	BStringView *line = new BStringView(BRect(10, 10, 390, 30), "", text);
	background->AddChild(line);
	const float width = line->StringWidth(text);
	EXPECT_GT(line->StringWidth("WWWW"), 2 * line->StringWidth("iiii"));
	window->Show();
	const ::Window shown = waitForWindow("Widths");
	ASSERT_NE(shown, 0u);
	int left = -1;
	int right = -1;
	ASSERT_TRUE(eventually([&] {
		Picture picture(fDisplay, shown);
		if (!picture.ok())
			return false;
		left = right = -1;
		for (int x = 0; x < picture.width(); x++)
			if (picture.count(x, 10, x, 30, dark) > 0) {
				if (left < 0)
					left = x;
				right = x;
			}
		return left >= 0;
	}));
	EXPECT_NEAR(right - left + 1, width, 3);
	ASSERT_EQ(quitAndWait(window), B_OK);
}

TEST_F(DisplayTest, TheScreenAndTheKeysAreTheDisplays)
{
	BScreen screen(B_MAIN_SCREEN_ID);
	EXPECT_EQ(screen.Frame(),
	          BRect(0, 0, xserver::Server::kWidth - 1, xserver::Server::kHeight - 1));
	EXPECT_EQ(modifiers() & (B_SHIFT_KEY | B_CONTROL_KEY), 0u);
	press(XK_Shift_L, true);
	EXPECT_TRUE(eventually([] { return (modifiers() & B_SHIFT_KEY) != 0; }));
	press(XK_Shift_L, false);
	EXPECT_TRUE(eventually([] { return (modifiers() & B_SHIFT_KEY) == 0; }));
	// A key forced by the host counts as held whatever the display says.
	be_testing::setModifiers(B_CONTROL_KEY);
	EXPECT_EQ(modifiers() & (B_SHIFT_KEY | B_CONTROL_KEY), static_cast<uint32>(B_CONTROL_KEY));
	// A size given by hand comes before the display's.
	be_testing::setScreen(800, 600);
	EXPECT_EQ(BScreen(B_MAIN_SCREEN_ID).Frame(), BRect(0, 0, 799, 599));
}

struct ChoiceCase {
	const char *name;
	const char *display; // BE_DISPLAY
	bool server;         // DISPLAY names the test's server, else one nobody runs
	int status;
	const char *said; // in the output
};

void PrintTo(const ChoiceCase &c, std::ostream *out)
{
	*out << c.name;
}

class DisplayChoice : public DisplayTest, public ::testing::WithParamInterface<ChoiceCase>
{
};

// A program started by itself finds its display through BE_DISPLAY and DISPLAY.
TEST_P(DisplayChoice, ComesFromTheEnvironment)
{
	const ChoiceCase &c = GetParam();
	std::string output;
	const int status = scratch::runProgram(
	    {INTERFACE_PROBE, "screen"},
	    {std::string("BE_DISPLAY=") + c.display,
	     "DISPLAY=" + (c.server ? xserver::Server::shared().name() : std::string(":65000")),
	     "BE_SCREEN="},
	    &output);
	EXPECT_EQ(status, c.status) << output;
	EXPECT_NE(output.find(c.said), std::string::npos) << output;
}

const ChoiceCase kChoiceCases[] = {
    {"ChosenByItself", "", true, 0, "screen 0 0 1279 1023"},
    {"AskedFor", "x11", true, 0, "screen 0 0 1279 1023"},
    {"NoneAskedFor", "none", true, 0, "screen 0 0 1023 767"},
    {"NoServerToChoose", "", false, 0, "screen 0 0 1023 767"},
    {"AskedForWithoutAServer", "x11", false, 1, "no X server answers at DISPLAY=:65000"},
    {"TerminalAskedFor", "terminal", true, 0, "screen 0 0 1023 767"},
    {"AnUnknownKindIsNamedWithTheKnownOnes", "wayland", true, 0,
     "BE_DISPLAY=wayland is none of x11, terminal, none; choosing by itself"},
    {"AnUnknownKindChoosesByItself", "wayland", true, 0, "screen 0 0 1279 1023"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DisplayChoice, ::testing::ValuesIn(kChoiceCases),
                         [](const ::testing::TestParamInfo<ChoiceCase> &info) {
	                         return std::string(info.param.name);
                         });

// A desktop that says its screen is far denser than it is (Xft.dpi 99999 on 1280x1024): the scale
// stops where the windows still fit, so a status window placed as the add-ons place theirs and an
// alert lie on the screen whole, every button with them.
TEST_F(DisplayTest, TheScaleKeepsTheWindowsOnTheScreen)
{
	const std::string resources = "Xft.dpi:\t99999\n";
	XChangeProperty(fDisplay, DefaultRootWindow(fDisplay), XA_RESOURCE_MANAGER, XA_STRING, 8,
	                PropModeReplace, reinterpret_cast<const unsigned char *>(resources.c_str()),
	                static_cast<int>(resources.size()));
	XSync(fDisplay, False);
	struct Undo {
		Display *display;
		~Undo()
		{
			XDeleteProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER);
			XSync(display, False);
		}
	} undo{fDisplay};
	be_testing::setDisplay("x11");
	const BRect screen = BScreen(B_MAIN_SCREEN_ID).Frame();
	EXPECT_LT(screen.Width(), xserver::Server::kWidth / 2) << "no scale at all";
	const float left = screen.Width() * 0.5f - 125;
	const float top = screen.Height() * 0.5f - 80;
	Shown status = makeShown("Dense Status", BRect(left, top, left + 280, top + 215));
	status.window->Show();
	std::future<int32> answer = std::async(std::launch::async, [] {
		return (new BAlert("Dense Prompt",
		                   "Thanks for using it !\n\nPlease move the executable into\n"
		                   "the add-ons folder\nand try again !",
		                   "Don't Touch Me !", "Install Myself !", nullptr, B_WIDTH_FIXED))
		    ->Go();
	});
	const BRect onScreen(0, 0, xserver::Server::kWidth, xserver::Server::kHeight);
	auto text = [](BRect r) {
		std::ostringstream out;
		out << r.left << "," << r.top << " to " << r.right << "," << r.bottom;
		return out.str();
	};
	auto inside = [&](BRect r) {
		return r.left >= onScreen.left && r.top >= onScreen.top && r.right <= onScreen.right &&
		       r.bottom <= onScreen.bottom;
	};
	const ::Window window = waitForWindow("Dense Status");
	const ::Window alert = waitForWindow("Dense Prompt");
	ASSERT_NE(window, 0u);
	ASSERT_NE(alert, 0u);
	EXPECT_TRUE(inside(geometry(window))) << text(geometry(window));
	EXPECT_TRUE(inside(geometry(alert))) << text(geometry(alert));
	EXPECT_GT(geometry(alert).Width(), 2 * 311) << "the scale stopped too early";
	for (const char *label : {"Don't Touch Me !", "Install Myself !"}) {
		const ::Window b = button(alert, label);
		ASSERT_NE(b, 0u) << label;
		EXPECT_TRUE(inside(geometry(b))) << label << " " << text(geometry(b));
	}
	press(XK_Return, true);
	press(XK_Return, false);
	ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
	EXPECT_EQ(answer.get(), 1);
	ASSERT_EQ(quitAndWait(status.window), B_OK);
}

// A bare server (no -noreset, as xvfb-run starts it) resets each time its last client leaves and
// drops the connections that come meanwhile: the end of one run, the display check of the next,
// the check's own connection closing before the window's. Every run gets its display and its
// window all the same.
TEST_F(DisplayTest, ABareServerThatResetsAnswersEveryRun)
{
	xserver::Server bare(true);
	ASSERT_FALSE(bare.name().empty()) << bare.error();
	const int kRuns = 100;
	int failed = 0;
	std::string firstFailure;
	for (int run = 0; run < kRuns; run++) {
		std::string output;
		const char *mode = run % 2 == 0 ? "screen" : "window";
		// Another client leaves just as the run starts: the server resets meanwhile.
		if (Display *other = XOpenDisplay(bare.name().c_str()))
			XCloseDisplay(other);
		const int status = scratch::runProgram(
		    {INTERFACE_PROBE, mode}, {"BE_DISPLAY=x11", "DISPLAY=" + bare.name(), "BE_SCREEN="},
		    &output);
		const bool answered = run % 2 == 0
		                          ? output.find("screen 0 0 1279 1023") != std::string::npos
		                          : output.find("shown") != std::string::npos &&
		                                output.find("cannot reach") == std::string::npos;
		if (status != 0 || !answered) {
			if (failed++ == 0)
				firstFailure = std::string(mode) + ": " + output;
		}
	}
	EXPECT_EQ(failed, 0) << "of " << kRuns << " runs; the first: " << firstFailure;
}

struct AnswerCase {
	const char *name;
	alert_type type;
	// How the test answers: a click on the named button, or Return when empty.
	const char *click;
	int32 expected;
	Pixel icon; // a colour the icon shows
};

void PrintTo(const AnswerCase &c, std::ostream *out)
{
	*out << c.name;
}

class AlertOnDisplay : public DisplayTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(AlertOnDisplay, WaitsForAClickOrReturn)
{
	const AnswerCase &c = GetParam();
	startJournal();
	std::future<int32> answer = std::async(std::launch::async, [&c] {
		BAlert *alert = new BAlert("Display Alert", "First line of the question\nand its second",
		                           "Alpha", "Bravo", "Charlie", B_WIDTH_AS_USUAL, c.type);
		return alert->Go();
	});
	const ::Window alert = waitForWindow("Display Alert");
	ASSERT_NE(alert, 0u);
	// It waits: nobody has answered yet.
	EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
	ASSERT_TRUE(eventually([&] {
		Picture picture(fDisplay, alert);
		return picture.ok() &&
		       picture.count(0, 0, 60, 50, [&](Pixel p) { return p == c.icon; }) > 20 &&
		       picture.count(55, 5, picture.width() - 10, 40, dark) > 40;
	})) << "the icon and two lines of text";
	const BRect at = geometry(alert);
	if (c.click != nullptr) {
		const ::Window target = button(alert, c.click);
		ASSERT_NE(target, 0u);
		const BRect b = geometry(target);
		const BRect last = geometry(button(alert, "Charlie"));
		EXPECT_NEAR(last.right, at.right - 10, 4) << "the buttons end at the right";
		EXPECT_LT(b.right, last.left + 1);
		click(static_cast<int>((b.left + b.right) / 2), static_cast<int>((b.top + b.bottom) / 2));
	} else {
		// The pointer over the alert, as a person who reads it.
		XTestFakeMotionEvent(fDisplay, -1, static_cast<int>(at.left + 20),
		                     static_cast<int>(at.top + 20), 0);
		press(XK_Return, true);
		press(XK_Return, false);
	}
	ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
	EXPECT_EQ(answer.get(), c.expected);
	std::vector<json::Value> alerts = events("alert");
	ASSERT_EQ(alerts.size(), 1u);
	EXPECT_EQ(alerts[0]["answer"].num(), c.expected);
	EXPECT_EQ(alerts[0]["source"].str(), "a person at the X display");
	EXPECT_TRUE(eventually([&] { return topLevel("Display Alert") == 0; }));
}

const AnswerCase kAnswerCases[] = {
    {"ClickOnTheSecondButton", B_STOP_ALERT, "Bravo", 1, {200, 30, 30}},
    {"ClickOnTheFirstButton", B_INFO_ALERT, "Alpha", 0, {40, 100, 200}},
    {"ReturnTakesTheLastButton", B_STOP_ALERT, nullptr, 2, {200, 30, 30}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AlertOnDisplay, ::testing::ValuesIn(kAnswerCases),
                         [](const ::testing::TestParamInfo<AnswerCase> &info) {
	                         return std::string(info.param.name);
                         });

struct KeysCase : cases::Named {
	std::vector<const char *> buttons;
	// Typed in order; a name with "+" after Shift_L is typed with Shift held.
	std::vector<const char *> keys;
	// The button the focus mark is under before the last key, and the answer.
	int32 focused;
	int32 expected;
};

class AlertKeys : public DisplayTest, public ::testing::WithParamInterface<KeysCase>
{
};

bool navigationBlue(Pixel p)
{
	return p == Pixel{0, 0, 229};
}

// An alert answered from the keyboard alone: Tab and Shift+Tab move the focus round the buttons,
// Left and Right along them, Space presses the focused one and Return the default one; the focus
// mark, a line in the navigation colour, lies under the focused button's label only.
TEST_P(AlertKeys, AnswerFromTheKeyboard)
{
	const KeysCase &c = GetParam();
	startJournal();
	std::future<int32> answer = std::async(std::launch::async, [&c] {
		const char *labels[3] = {nullptr, nullptr, nullptr};
		for (size_t i = 0; i < c.buttons.size(); i++)
			labels[i] = c.buttons[i];
		return (new BAlert("Keyboard Alert", "Asked from the keys?", labels[0], labels[1],
		                   labels[2]))
		    ->Go();
	});
	const ::Window alert = waitForWindow("Keyboard Alert");
	ASSERT_NE(alert, 0u);
	const BRect at = geometry(alert);
	XTestFakeMotionEvent(fDisplay, -1, static_cast<int>(at.left + 20),
	                     static_cast<int>(at.top + 20), 0);
	auto marks = [&] {
		std::vector<int> under;
		Picture picture(fDisplay, alert);
		for (const char *label : c.buttons) {
			const BRect b = geometry(button(alert, label));
			under.push_back(picture.ok()
			                    ? picture.count(static_cast<int>(b.left - at.left),
			                                    static_cast<int>(b.top - at.top),
			                                    static_cast<int>(b.right - at.left),
			                                    static_cast<int>(b.bottom - at.top), navigationBlue)
			                    : 0);
		}
		return under;
	};
	auto markedOnly = [&](int32 index) {
		const std::vector<int> under = marks();
		for (size_t i = 0; i < under.size(); i++)
			if ((under[i] > 5) != (static_cast<int32>(i) == index))
				return false;
		return true;
	};
	ASSERT_TRUE(eventually([&] { return markedOnly(static_cast<int32>(c.buttons.size()) - 1); }))
	    << "the focus starts on the default button";
	for (size_t k = 0; k < c.keys.size(); k++) {
		const std::string key = c.keys[k];
		if (k + 1 == c.keys.size()) {
			EXPECT_TRUE(eventually([&] { return markedOnly(c.focused); }))
			    << "the mark before " << key;
		}
		const bool shifted = key.rfind("Shift_L+", 0) == 0;
		const KeySym symbol = XStringToKeysym(shifted ? key.substr(8).c_str() : key.c_str());
		ASSERT_NE(symbol, static_cast<KeySym>(NoSymbol)) << key;
		if (shifted)
			press(XK_Shift_L, true);
		press(symbol, true);
		press(symbol, false);
		if (shifted)
			press(XK_Shift_L, false);
	}
	ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
	EXPECT_EQ(answer.get(), c.expected);
	const std::vector<json::Value> alerts = events("alert");
	ASSERT_EQ(alerts.size(), 1u);
	EXPECT_EQ(alerts[0]["source"].str(), "a person at the X display");
}

const KeysCase kKeysCases[] = {
    {"TabWrapsToTheFirst", {"Alpha", "Bravo", "Charlie"}, {"Tab", "space"}, 0, 0},
    {"TwoTabs", {"Alpha", "Bravo", "Charlie"}, {"Tab", "Tab", "space"}, 1, 1},
    {"ShiftTabGoesBack", {"Alpha", "Bravo", "Charlie"}, {"Shift_L+Tab", "space"}, 1, 1},
    {"LeftStopsAtTheFirst", {"Alpha", "Bravo", "Charlie"}, {"Left", "Left", "Left", "space"}, 0, 0},
    {"RightStopsAtTheLast",
     {"Alpha", "Bravo", "Charlie"},
     {"Left", "Right", "Right", "space"},
     2,
     2},
    {"SpaceTakesTheDefaultAtFirst", {"Alpha", "Bravo"}, {"space"}, 1, 1},
    {"ReturnTakesTheDefaultWhereverTheFocus",
     {"Alpha", "Bravo", "Charlie"},
     {"Tab", "Return"},
     0,
     2},
    {"OneButtonKeepsItsFocus", {"OK"}, {"Tab", "Left", "space"}, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, AlertKeys, ::testing::ValuesIn(kKeysCases), cases::CaseName());

// Another client kills the window's connection: Xlib meets the I/O error inside a call that holds
// the connection's lock and releases that lock before the kit learns of it; the kit then takes
// the window off the display without any lock being released twice.
TEST_F(DisplayTest, AKilledConnectionReleasesNoLockTwice)
{
	Shown s = makeShown("Killed Window", BRect(100, 100, 380, 220));
	s.window->Show();
	const ::Window window = waitForWindow("Killed Window");
	ASSERT_NE(window, 0u);
	const std::string errors = fFolder / "stderr";
	{
		Redirect toFile(STDERR_FILENO, errors, O_WRONLY | O_CREAT | O_TRUNC);
		gUnheldUnlocks = 0;
		gCountUnheldUnlocks = true;
		XKillClient(fDisplay, window);
		XSync(fDisplay, False);
		EXPECT_TRUE(eventually([&] {
			return scratch::readFile(errors).find("is no longer on the X display") !=
			       std::string::npos;
		}));
		// Drawn once more after the loss, the window sends nothing.
		s.window->Lock();
		s.bar->Update(1);
		s.window->Unlock();
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		gCountUnheldUnlocks = false;
	}
	EXPECT_EQ(gUnheldUnlocks, 0) << "a lock was released that nobody held";
	ASSERT_EQ(quitAndWait(s.window), B_OK);
}

// Keys and clicks that another client sends with XSendEvent are not a person's: the alert takes
// no answer from them, and the first real click after them answers it.
TEST_F(DisplayTest, AnAlertIgnoresKeysAndClicksSentByAnotherClient)
{
	std::future<int32> answer = std::async(std::launch::async, [] {
		return (new BAlert("Sent Alert", "Asked?", "Alpha", "Bravo", "Charlie"))->Go();
	});
	const ::Window alert = waitForWindow("Sent Alert");
	ASSERT_NE(alert, 0u);
	const ::Window first = button(alert, "Alpha");
	const ::Window second = button(alert, "Bravo");
	ASSERT_NE(first, 0u);
	ASSERT_NE(second, 0u);
	XEvent key = {};
	key.xkey.type = KeyPress;
	key.xkey.display = fDisplay;
	key.xkey.window = alert;
	key.xkey.root = DefaultRootWindow(fDisplay);
	key.xkey.keycode = XKeysymToKeycode(fDisplay, XK_Return);
	key.xkey.same_screen = True;
	XSendEvent(fDisplay, alert, True, KeyPressMask, &key);
	for (int type : {ButtonPress, ButtonRelease}) {
		XEvent button = {};
		button.xbutton.type = type;
		button.xbutton.display = fDisplay;
		button.xbutton.window = first;
		button.xbutton.root = DefaultRootWindow(fDisplay);
		button.xbutton.button = Button1;
		button.xbutton.x = button.xbutton.y = 2;
		button.xbutton.same_screen = True;
		XSendEvent(fDisplay, first, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
		           &button);
	}
	XSync(fDisplay, False);
	EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
	    << "a sent Return or click answered the alert";
	// Sent after the others on the same connection, the real click reaches the alert after them.
	const BRect b = geometry(second);
	click(static_cast<int>((b.left + b.right) / 2), static_cast<int>((b.top + b.bottom) / 2));
	ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
	EXPECT_EQ(answer.get(), 1);
}

// The display was there when it was chosen and is gone when the alert asks: standard error says
// so beside the alert and its answer, the first button, as with nobody to ask.
TEST_F(DisplayTest, AnAlertThatCannotReachTheDisplaySaysSo)
{
	ASSERT_EQ(BScreen(B_MAIN_SCREEN_ID).Frame(),
	          BRect(0, 0, xserver::Server::kWidth - 1, xserver::Server::kHeight - 1));
	setenv("DISPLAY", ":65000", 1);
	const std::string errors = fFolder / "stderr";
	int32 answer = -1;
	{
		Redirect toFile(STDERR_FILENO, errors, O_WRONLY | O_CREAT | O_TRUNC);
		BAlert *alert = new BAlert("Unreachable", "Asked?", "No", "Yes");
		answer = alert->Go();
	}
	setenv("DISPLAY", xserver::Server::shared().name().c_str(), 1);
	EXPECT_EQ(answer, 0);
	const std::string said = scratch::readFile(errors);
	EXPECT_NE(said.find("cannot reach the X display for the alert \"Unreachable\""),
	          std::string::npos)
	    << said;
	EXPECT_NE(said.find("answer: 0 (No)"), std::string::npos) << said;
}

// A stop asked for while an alert waits for a person answers it at once with its first button,
// written to standard error as with nobody to ask.
TEST_F(DisplayTest, AStopAnswersAWaitingAlertWithItsFirstButton)
{
	const std::string errors = fFolder / "stderr";
	int32 answer = -1;
	{
		Redirect toFile(STDERR_FILENO, errors, O_WRONLY | O_CREAT | O_TRUNC);
		std::future<int32> asked = std::async(std::launch::async, [] {
			return (new BAlert("Stopped Alert", "Asked?", "No", "Yes"))->Go();
		});
		ASSERT_NE(waitForWindow("Stopped Alert"), 0u);
		be_standin::request_stop(SIGTERM);
		const bool ended = asked.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
		be_standin::clear_stop();
		ASSERT_TRUE(ended);
		answer = asked.get();
	}
	EXPECT_EQ(answer, 0);
	EXPECT_TRUE(eventually([&] { return topLevel("Stopped Alert") == 0; }));
	const std::string said = scratch::readFile(errors);
	EXPECT_NE(said.find("answer: 0 (No), from nobody to ask"), std::string::npos) << said;
	EXPECT_NE(said.find("note: a stop was asked for"), std::string::npos) << said;
}

// The processor time that the other threads of this process took, in clock ticks.
long otherThreadsTicks()
{
	long total = 0;
	const std::string me = std::to_string(gettid());
	for (const std::string &task : scratch::listFolder("/proc/self/task")) {
		if (task == me)
			continue;
		// The fields after the name in parentheses: utime and stime are the 12th and 13th.
		const std::string stat = scratch::readFile("/proc/self/task/" + task + "/stat");
		std::istringstream fields(stat.substr(stat.rfind(')') + 2));
		std::string field;
		for (int i = 1; i <= 13 && fields >> field; i++)
			if (i >= 12)
				total += std::stol(field);
	}
	return total;
}

// A shown window sleeps on its connection and its queue; a stop wakes it once, and it does not
// keep waking on the stop's descriptor, which stays readable.
TEST_F(DisplayTest, AStopDoesNotKeepAShownWindowAwake)
{
	Shown s = makeShown("Sleeping Window", BRect(100, 100, 380, 220));
	s.window->Show();
	ASSERT_NE(waitForWindow("Sleeping Window"), 0u);
	std::this_thread::sleep_for(std::chrono::milliseconds(200));
	be_standin::request_stop(SIGTERM);
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	const long before = otherThreadsTicks();
	std::this_thread::sleep_for(std::chrono::milliseconds(500));
	const long spent = otherThreadsTicks() - before;
	be_standin::clear_stop();
	// A loop on the descriptor would take the whole half second, 50 ticks.
	EXPECT_LT(spent, 10);
	ASSERT_EQ(quitAndWait(s.window), B_OK);
}

TEST_F(DisplayTest, ScriptedAnswersComeBeforeTheDisplay)
{
	be_testing::pushAnswer(1);
	BAlert *alert = new BAlert("Scripted", "Asked?", "No", "Yes");
	EXPECT_EQ(alert->Go(), 1);
}

// Each window draws on its own thread through its own connection, so two runs that update two
// windows at once never wait for each other's drawing, and both end with a full bar.
TEST_F(DisplayTest, TwoWindowsUpdatedFromTwoThreads)
{
	const int kUpdates = 300;
	Shown one = makeShown("Window One", BRect(10, 10, 290, 130));
	Shown two = makeShown("Window Two", BRect(400, 10, 680, 130));
	for (Shown *s : {&one, &two}) {
		s->bar->SetMaxValue(kUpdates);
		s->window->Show();
	}
	auto run = [](Shown s) {
		char text[64];
		for (int i = 0; i < kUpdates; i++) {
			snprintf(text, sizeof text, "%d of %d", i + 1, kUpdates);
			s.window->Lock();
			s.bar->Update(1, nullptr, text);
			s.field->SetText(text);
			s.window->Unlock();
		}
	};
	std::thread first(run, one);
	std::thread second(run, two);
	first.join();
	second.join();
	for (const char *title : {"Window One", "Window Two"}) {
		SCOPED_TRACE(title);
		const ::Window window = waitForWindow(title);
		ASSERT_NE(window, 0u);
		const BRect bar = one.bar->Frame();
		const int inner = static_cast<int>(bar.Width()) - 1;
		EXPECT_TRUE(eventually([&] {
			Picture picture(fDisplay, window);
			return picture.ok() &&
			       picture.count(static_cast<int>(bar.left), static_cast<int>(bar.bottom) - 4,
			                     static_cast<int>(bar.right), static_cast<int>(bar.bottom) - 4,
			                     barBlue) >= inner - 1;
		}));
	}
	ASSERT_EQ(quitAndWait(one.window), B_OK);
	ASSERT_EQ(quitAndWait(two.window), B_OK);
}

} // namespace
