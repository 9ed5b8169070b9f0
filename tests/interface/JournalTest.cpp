// The journal: each event with its fields, in the order things happen, strings escaped reversibly.
#include "InterfaceFixture.h"
#include "Json.h"
#include "ProductVersion.h"

#include <StatusBar.h>
#include <StringView.h>
#include <TextControl.h>

#include <thread>

namespace
{

// The status window's shape, small: a grey background, a line of text, a field and a bar.
struct Built {
	BWindow *window;
	BView *background;
	BStringView *credit;
	BTextControl *field;
	BStatusBar *bar;
};

// The window is returned unshown, so a test can still change its views before the journal first
// describes them. The pointers stay usable only until the window quits, which destroys its views
// with it.
Built build(const char *title = "Journal Window")
{
	Built b;
	// The frame is 280 wide and 80 high (666.5 - 386.5 and 383.5 - 303.5). That already fits the
	// limits set below, so they leave it as given, half units included.
	b.window = new BWindow(BRect(386.5f, 303.5f, 666.5f, 383.5f), title, B_TITLED_WINDOW,
	                       B_NOT_ZOOMABLE | B_NOT_CLOSABLE | B_NOT_V_RESIZABLE);
	b.background = new BView(b.window->Bounds(), B_EMPTY_STRING, B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	b.background->SetViewColor(230, 230, 230, 255);
	b.window->AddChild(b.background);
	b.credit = new BStringView(BRect(10, 10, 270, 25), B_EMPTY_STRING, "Packlet " PRODUCT_VERSION,
	                           B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	b.background->AddChild(b.credit);
	b.field = new BTextControl(BRect(10, 45, 270, 60), B_EMPTY_STRING, "File name", "", nullptr,
	                           B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	b.background->AddChild(b.field);
	b.field->SetDivider(54.5f);
	b.bar = new BStatusBar(BRect(10, 74, 270, 89), B_EMPTY_STRING, "File count", nullptr);
	b.bar->SetFlags(B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW);
	b.bar->SetResizingMode(B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP);
	b.background->AddChild(b.bar);
	b.bar->SetMaxValue(3);
	b.window->SetSizeLimits(280, 1003, 80, 80);
	return b;
}

std::vector<double> numbers(const json::Value &array)
{
	std::vector<double> out;
	for (const json::Value &item : array.array) {
		EXPECT_EQ(item.kind, json::Value::Number);
		out.push_back(item.num());
	}
	return out;
}

// Left, top, right, bottom is the order the journal writes a frame in. Widening float to double is
// exact, so parsed numbers can be compared with ==.
std::vector<double> frameOf(BRect r)
{
	return {r.left, r.top, r.right, r.bottom};
}

class Journal : public InterfaceTest
{
};

TEST_F(Journal, WindowShownListsTheWindowAndEveryViewDepthFirst)
{
	startJournal();
	Built b = build();
	b.window->Show();

	// Read while the window is still open: quitting first would add a window-closed line, and the
	// count of one would fail.
	std::vector<json::Value> lines = journal();
	ASSERT_EQ(lines.size(), 1u);
	const json::Value &shown = lines[0];
	EXPECT_EQ(shown["event"].str(), "window-shown");
	EXPECT_EQ(shown["title"].str(), "Journal Window");
	EXPECT_EQ(numbers(shown["frame"]), (std::vector<double>{386.5, 303.5, 666.5, 383.5}));
	EXPECT_EQ(shown["type"].num(), B_TITLED_WINDOW);
	// The three flags given in build(): 0x40 not zoomable, 0x20 not closable, 0x08 not vertically
	// resizable.
	EXPECT_EQ(shown["flags"].num(), 0x68);
	EXPECT_EQ(numbers(shown["limits"]), (std::vector<double>{280, 1003, 80, 80}));
	// Half units are written as plain numbers.
	EXPECT_NE(journalLines()[0].find("\"frame\":[386.5,303.5,666.5,383.5]"), std::string::npos);

	const json::Value &views = shown["views"];
	ASSERT_EQ(views.array.size(), 4u);
	const char *classes[4] = {"BView", "BStringView", "BTextControl", "BStatusBar"};
	BView *made[4] = {b.background, b.credit, b.field, b.bar};
	for (size_t i = 0; i < 4; i++) {
		SCOPED_TRACE(classes[i]);
		EXPECT_EQ(views[i]["class"].str(), classes[i]);
		EXPECT_EQ(numbers(views[i]["frame"]), frameOf(made[i]->Frame()));
		EXPECT_EQ(views[i]["mode"].num(), made[i]->ResizingMode());
		EXPECT_EQ(views[i]["flags"].num(), made[i]->Flags());
	}
	EXPECT_EQ(numbers(views[0]["color"]), (std::vector<double>{230, 230, 230, 255}));
	// A key that does not apply to a view's class is left out, while an empty text or trailing
	// label is written as an empty string.
	EXPECT_FALSE(views[0].has("label"));
	// One hex digit for each edge, in the order top, left, bottom, right, names the parent's edge
	// it follows: 1 top, 2 left, 3 bottom, 4 right. In the bar's 0x1214 the third digit is 1, so
	// its bottom keeps to the parent's top and its height stays fixed.
	EXPECT_EQ(views[0]["mode"].num(), 0x1234);
	EXPECT_EQ(views[1]["text"].str(), "Packlet " PRODUCT_VERSION);
	EXPECT_FALSE(views[1].has("color"));
	EXPECT_EQ(views[2]["label"].str(), "File name");
	EXPECT_EQ(views[2]["text"].str(), "");
	EXPECT_EQ(views[2]["divider"].num(), 54.5);
	EXPECT_EQ(views[2]["flags"].num(), 0x22000000);
	EXPECT_EQ(views[3]["label"].str(), "File count");
	EXPECT_EQ(views[3]["max"].num(), 3);
	EXPECT_EQ(views[3]["value"].num(), 0);
	EXPECT_EQ(views[3]["trailing"].str(), "");
	// B_FULL_UPDATE_ON_RESIZE is the top bit: 0x80000000 + 0x20000000 = 2684354560. Written as a
	// signed 32-bit number it would come out negative.
	EXPECT_EQ(views[3]["flags"].num(), 2684354560.0);
	EXPECT_EQ(views[3]["mode"].num(), 0x1214);

	EXPECT_EQ(quitAndWait(b.window), B_OK);
}

TEST_F(Journal, EventsFollowInTheOrderTheyHappenedWithTheirFields)
{
	startJournal();
	Built b = build();
	b.window->Show();
	b.window->Lock();
	b.field->SetText("notes");
	b.window->Unlock();
	b.window->Lock();
	// Update adds to the value, 0 + 1 = 1, and the null label leaves "File count" in place. The
	// new value and trailing text come out as one event.
	b.bar->Update(1.0f, nullptr, "0 of 3");
	b.window->Unlock();
	b.window->Lock();
	// A bar event carries the bar's whole state, so this one repeats value 1 and "0 of 3" beside
	// the new maximum.
	b.bar->SetMaxValue(5);
	b.window->Unlock();
	b.window->Activate(true);
	ASSERT_EQ(quitAndWait(b.window), B_OK);

	// Once the window's thread is waited for, its closing is in the journal already.
	std::vector<json::Value> lines = journal();
	std::vector<std::string> kinds;
	for (const json::Value &line : lines)
		kinds.push_back(line["event"].str());
	ASSERT_EQ(kinds, (std::vector<std::string>{"window-shown", "text", "bar", "bar", "activate",
	                                           "window-closed"}));
	EXPECT_EQ(lines[1]["label"].str(), "File name");
	EXPECT_EQ(lines[1]["text"].str(), "notes");
	EXPECT_EQ(lines[2]["label"].str(), "File count");
	EXPECT_EQ(lines[2]["value"].num(), 1);
	EXPECT_EQ(lines[2]["max"].num(), 3);
	EXPECT_EQ(lines[2]["trailing"].str(), "0 of 3");
	EXPECT_EQ(lines[3]["value"].num(), 1);
	EXPECT_EQ(lines[3]["max"].num(), 5);
	EXPECT_EQ(lines[3]["trailing"].str(), "0 of 3");
	EXPECT_EQ(lines[4]["title"].str(), "Journal Window");
	EXPECT_EQ(lines[5]["title"].str(), "Journal Window");
}

TEST_F(Journal, ChangesBeforeShowAndAfterTheJournalEndsAreNotWritten)
{
	startJournal();
	Built b = build();
	b.field->SetText("early");
	b.bar->Update(1.0f, nullptr, "early");
	b.window->Show();
	// From here on even the closing is not written, so window-shown stays the only line.
	be_testing::setJournal(nullptr);
	b.window->Lock();
	b.field->SetText("late");
	b.window->Unlock();
	ASSERT_EQ(quitAndWait(b.window), B_OK);

	std::vector<json::Value> lines = journal();
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(lines[0]["event"].str(), "window-shown");
	EXPECT_EQ(lines[0]["views"][2]["text"].str(), "early");
	EXPECT_EQ(lines[0]["views"][3]["value"].num(), 1);
	EXPECT_EQ(lines[0]["views"][3]["trailing"].str(), "early");
}

TEST_F(Journal, LinesOfManyThreadsNeverMix)
{
	startJournal();
	Built first = build("First");
	Built second = build("Second");
	first.window->Show();
	second.window->Show();
	const int kTurns = 200;
	// Two threads share the first window and take turns by its lock, but the third holds another
	// window's lock. Its lines can meet theirs at the journal, which has to keep them whole by
	// itself.
	auto update = [&](Built &b, const std::string &text) {
		for (int i = 0; i < kTurns; i++) {
			b.window->Lock();
			b.field->SetText((text + std::to_string(i)).c_str());
			b.bar->Update(0.01f, nullptr, text.c_str());
			b.window->Unlock();
		}
	};
	std::thread a([&] { update(first, "a"); });
	std::thread b([&] { update(first, "b"); });
	std::thread c([&] { update(second, "c"); });
	// The threads must be done before either window quits, as they use its views until their last
	// turn.
	a.join();
	b.join();
	c.join();
	ASSERT_EQ(quitAndWait(first.window), B_OK);
	ASSERT_EQ(quitAndWait(second.window), B_OK);

	// Every line parses as one object on its own.
	EXPECT_EQ(events("text").size(), 3u * kTurns);
	// Three threads of 200 turns give 600 events: an Update is written even when the trailing text
	// is the same as before.
	EXPECT_EQ(events("bar").size(), 3u * kTurns);
	EXPECT_EQ(events("window-closed").size(), 2u);
}

struct EscapeCase {
	const char *name;
	const char *bytes;
	const char *literal; // as the journal writes it
};

class Escaping : public InterfaceTest, public ::testing::WithParamInterface<EscapeCase>
{
};

TEST_P(Escaping, TextIsWrittenAsValidJsonThatGivesBackTheBytes)
{
	const EscapeCase &c = GetParam();
	startJournal();
	Built b = build();
	b.window->Show();
	b.window->Lock();
	b.field->SetText(c.bytes);
	b.window->Unlock();
	ASSERT_EQ(quitAndWait(b.window), B_OK);

	std::vector<std::string> lines = journalLines();
	ASSERT_EQ(lines.size(), 3u);
	const std::string &line = lines[1];
	// The colon belongs to the key, so that the event's own name, also "text", is not matched.
	const std::string key = "\"text\":";
	const size_t start = line.find(key);
	ASSERT_NE(start, std::string::npos) << line;
	ASSERT_EQ(line.back(), '}');
	// Takes what stands between the key and the closing brace, so text must be the event's last
	// field. With start at 30 in a line of 45 characters, 45 - 1 - 30 - 7 leaves the 7 characters
	// of "notes" with its quotes.
	const std::string literal =
	    line.substr(start + key.size(), line.size() - 1 - start - key.size());
	EXPECT_EQ(literal, c.literal);
	EXPECT_EQ(json::parse(literal).str(), c.bytes);
	// The whole line still reads as JSON.
	EXPECT_EQ(events("text").size(), 1u);
}

const EscapeCase kEscapeCases[] = {
    {"Plain", "notes", "\"notes\""},
    {"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
    {"ControlCharacters", "line\nnext\ttab\r\x01", "\"line\\nnext\\ttab\\r\\u0001\""},
    {"ValidUtf8Kept", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa6",
     "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa6\""},
    {"StrayByte", "a\xff", "\"a\\udcff\""},
    {"StrayContinuation", "\x80x", "\"\\udc80x\""},
    {"CutOffAtTheEnd", "\xc3", "\"\\udcc3\""},
    {"CutOffBeforeAscii", "\xe2\x82z", "\"\\udce2\\udc82z\""},
    {"Overlong", "\xc0\xaf", "\"\\udcc0\\udcaf\""},
    {"EncodedSurrogate", "\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},
    {"BeyondUnicode", "\xf4\x90\x80\x80", "\"\\udcf4\\udc90\\udc80\\udc80\""},
    {"Latin1Name", "r\xe9sum\xe9", "\"r\\udce9sum\\udce9\""},
};

INSTANTIATE_TEST_SUITE_P(Cases, Escaping, ::testing::ValuesIn(kEscapeCases),
                         [](const ::testing::TestParamInfo<EscapeCase> &info) {
	                         return std::string(info.param.name);
                         });

} // namespace
