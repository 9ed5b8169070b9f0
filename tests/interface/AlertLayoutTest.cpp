// An alert's layout and drawing against a surface that records, with no display: where the text
// breaks, where the buttons go, and what is drawn where.
#include <Alert.h>

#include "AlertLayout.h"
#include "Cases.h"
#include "ProductVersion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Every character 6 units wide, lines 14 high; keeps the texts drawn and where.
class Recording : public be_standin::Surface
{
public:
	// Holds its own copy of the text, so the record does not depend on the caller's buffer after
	// the call.
	struct Text {
		BRect line;
		std::string text;
	};

	// Fills, like the sunken boxes and bars below, leave no record, so texts and shapes hold just
	// what the tests look at.
	void fillRect(BRect, rgb_color) override {}
	void drawText(BRect line, const char *text, rgb_color, bool) override
	{
		texts.push_back({line, text});
	}
	void drawSunkenBox(BRect, rgb_color) override {}
	void drawBar(BRect, float, rgb_color) override {}
	void fillEllipse(BRect oval, rgb_color) override { shapes.push_back(oval); }
	void fillPolygon(const BPoint *corners, int32 count, rgb_color) override
	{
		// Adds one entry per polygon, spanned by its first and last corners and not by its true
		// bounds. There has to be at least one corner.
		shapes.push_back(
		    BRect(corners[0].x, corners[0].y, corners[count - 1].x, corners[count - 1].y));
	}
	float textWidth(const char *text, int32 length) override
	{
		// Counts bytes, not characters, so a character of three bytes in UTF-8 measures 18. Only
		// the first length bytes are read, so a part of a longer text can be measured.
		return 6.0f * std::string(text, static_cast<size_t>(length)).size();
	}
	float lineHeight() override { return 14; }
	float ascent() override { return 10; }

	std::vector<Text> texts;
	std::vector<BRect> shapes;
};

struct WrapCase {
	const char *name;
	const char *text;
	float width;
	std::vector<std::string> lines;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in place of its
// raw bytes.
void PrintTo(const WrapCase &c, std::ostream *out)
{
	*out << c.name;
}

class Wrapping : public ::testing::TestWithParam<WrapCase>
{
};

TEST_P(Wrapping, BreaksAtNewlinesAndAtBlanksPastTheWidth)
{
	Recording surface;
	EXPECT_EQ(be_standin::wrap_text(surface, GetParam().text, GetParam().width), GetParam().lines);
}

// At 6 units a character "one two" is 7 * 6 = 42, exactly the width given, so a line that just
// fits is not broken. "one two three" needs 78 and breaks at the blank after "two". "verylongword"
// needs 72 where 30 are allowed and still stays whole, since lines break at blanks and newlines,
// never inside a word.
const WrapCase kWrapCases[] = {
    {"FitsOnOneLine", "one two", 42, {"one two"}},
    {"BreaksAtTheLastBlankThatFits", "one two three", 42, {"one two", "three"}},
    {"ALongWordKeepsALineOfItsOwn", "a verylongword b", 30, {"a", "verylongword", "b"}},
    {"NewlinesBreak",
     "Packlet v." PRODUCT_VERSION " :\n1 error detected.",
     500,
     {"Packlet v." PRODUCT_VERSION " :", "1 error detected."}},
    {"AnEmptyLineInsideStays", "first\n\nthird", 500, {"first", "", "third"}},
    {"TrailingNewlinesAddNoLine", "title :\n\n", 500, {"title :"}},
};

// The name becomes part of the test's name, so it has to be unique in the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Wrapping, ::testing::ValuesIn(kWrapCases),
                         [](const ::testing::TestParamInfo<WrapCase> &info) {
	                         return std::string(info.param.name);
                         });

// Fills in an alert so that a case names just what matters to it; the default text is short enough
// for one line.
be_standin::AlertLook look(std::vector<std::string> buttons, int32 width = B_WIDTH_AS_USUAL,
                           int32 type = B_INFO_ALERT, const std::string &text = "Asked?")
{
	be_standin::AlertLook alert;
	alert.title = "Title";
	alert.text = text;
	alert.buttons = buttons;
	alert.width = width;
	alert.type = type;
	return alert;
}

// lefts and rights run in the order of the labels, so the last entry is the default button.
struct ButtonCase {
	const char *name;
	be_standin::AlertLook alert;
	float width; // of the alert
	std::vector<float> lefts;
	std::vector<float> rights;
};

void PrintTo(const ButtonCase &c, std::ostream *out)
{
	*out << c.name;
}

class Buttons : public ::testing::TestWithParam<ButtonCase>
{
};

// From the right edge less the margin, the last (default) button rightmost, 7 apart.
TEST_P(Buttons, LieFromTheRightWithTheDefaultLast)
{
	const ButtonCase &c = GetParam();
	Recording surface;
	const be_standin::AlertLayout layout = be_standin::lay_out_alert(surface, c.alert);
	EXPECT_EQ(layout.width, c.width);
	// Has to hold before the loop, which indexes the layout's buttons by the expected count.
	ASSERT_EQ(layout.buttons.size(), c.lefts.size());
	for (size_t i = 0; i < c.lefts.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(layout.buttons[i].left, c.lefts[i]);
		EXPECT_EQ(layout.buttons[i].right, c.rights[i]);
	}
	EXPECT_EQ(layout.labels, c.alert.buttons);
}

// Edges are inclusive: a button from 226 to 300 is 75 wide. In an alert 311 wide the last column
// is 310, and less the margin of 10 the rightmost edge is 300. The next button ends at 226 - 7 - 1
// = 218 and begins at 218 - 74 = 144. With widths from the label, "OK" takes 32 and "Cancel" 36 +
// 20 = 56. In the last row each label is 21 * 6 + 20 = 146 wide, so the buttons take 3 * 146 + 2 *
// 7 = 452, and with 55 on the left and 10 on the right the alert is 517.
const ButtonCase kButtonCases[] = {
    // "OK" is 12 + 20 wide, less than the usual 75.
    {"OneUsualButton", look({"OK"}), 311, {226}, {300}},
    {"TwoUsualButtons", look({"No", "Yes"}), 311, {144, 226}, {218, 300}},
    // "Don't Touch Me !" 96 + 20 = 116, "Install Myself !" 96 + 20 = 116.
    {"WideLabelsKeepTheirWidth",
     look({"Don't Touch Me !", "Install Myself !"}),
     311,
     {62, 185},
     {177, 300}},
    {"FromTheWidest",
     look({"OK", "Install Myself !"}, B_WIDTH_FROM_WIDEST),
     311,
     {62, 185},
     {177, 300}},
    {"FromTheLabel", look({"OK", "Cancel"}, B_WIDTH_FROM_LABEL), 311, {206, 245}, {237, 300}},
    // Three buttons of 146 each and two gaps need more than 311: the alert grows.
    {"TooWideForTheUsualWidth",
     look({"Alpha Alpha Alpha Alp", "Bravo Bravo Bravo Bra", "Charlie Charlie Charl"}),
     517,
     {55, 208, 361},
     {200, 353, 506}},
};

INSTANTIATE_TEST_SUITE_P(Cases, Buttons, ::testing::ValuesIn(kButtonCases),
                         [](const ::testing::TestParamInfo<ButtonCase> &info) {
	                         return std::string(info.param.name);
                         });

TEST(AlertLayout, TheButtonsGoBelowTheTextAndNeverAboveTheIcon)
{
	Recording surface;
	const be_standin::AlertLayout one = be_standin::lay_out_alert(surface, look({"OK"}));
	// One line: the buttons keep clear of the icon, 44 from the top.
	EXPECT_EQ(one.buttons[0].top, 44);
	// The top of the buttons, their height of 24 and the margin below.
	EXPECT_EQ(one.height, 44 + 24 + 10);
	const be_standin::AlertLayout four = be_standin::lay_out_alert(
	    surface, look({"OK"}, B_WIDTH_AS_USUAL, B_INFO_ALERT, "1\n2\n3\n4"));
	// Margin, four lines of 14 and a gap of 10 make 76, which is past the icon's 44, so here the
	// text decides where the buttons go.
	EXPECT_EQ(four.buttons[0].top, 10 + 4 * 14 + 10);
	EXPECT_EQ(four.lines.size(), 4u);
}

TEST(AlertLayout, TextBeginsRightOfTheIconUnlessThereIsNone)
{
	Recording surface;
	// An alert without an icon starts its text at the margin of 10 instead of 55.
	EXPECT_EQ(be_standin::lay_out_alert(surface, look({"OK"})).textLeft, 55);
	EXPECT_EQ(
	    be_standin::lay_out_alert(surface, look({"OK"}, B_WIDTH_AS_USUAL, B_EMPTY_ALERT)).textLeft,
	    10);
}

TEST(AlertLayout, DrawsEachLineAndEachLabelWhereTheLayoutPutsThem)
{
	Recording surface;
	const be_standin::AlertLook alert =
	    look({"No", "Yes"}, B_WIDTH_AS_USUAL, B_STOP_ALERT, "first line\nsecond");
	const be_standin::AlertLayout layout = be_standin::lay_out_alert(surface, alert);
	be_standin::draw_alert(surface, alert, layout);
	// The two text lines are drawn first and the two labels after them; the indexes below rely on
	// that order.
	ASSERT_EQ(surface.texts.size(), 4u);
	EXPECT_EQ(surface.texts[0].text, "first line");
	// The line is 14 high from the margin at 10, so its last row is 23 and the second line starts
	// at 24. Its right edge is 311 - 10 = 301.
	EXPECT_EQ(surface.texts[0].line, BRect(55, 10, 301, 23));
	EXPECT_EQ(surface.texts[1].text, "second");
	EXPECT_EQ(surface.texts[1].line.top, 24);
	// Each label centred in its button.
	for (size_t i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		const BRect button = layout.buttons[i];
		const Recording::Text &label = surface.texts[2 + i];
		EXPECT_EQ(label.text, alert.buttons[i]);
		// Width() is right less left, one short of the columns covered, hence the + 1. "No" is 12
		// wide in a button of 75, so it starts (75 - 12) / 2 = 31.5 from the left edge.
		EXPECT_FLOAT_EQ(label.line.left - button.left,
		                (button.Width() + 1 - surface.stringWidth(label.text.c_str())) / 2);
	}
	EXPECT_EQ(surface.shapes.size(), 1u) << "the stop sign";
}

// The first value of each row in the table goes to the Named base, and the rest fill these fields
// in order.
struct FitCase : cases::Named {
	int lines; // of the text, each one word
	float screenWidth;
	float screenHeight;
	bool cut; // the text ends in "…"
};

class ScreenFit : public ::testing::TestWithParam<FitCase>
{
};

// An alert too tall for its screen is laid out wider and, if it must, cut, so that it and its
// buttons lie on the screen; one that fits is laid out as on any screen.
TEST_P(ScreenFit, TheAlertAndItsButtonsFitTheScreen)
{
	const FitCase &c = GetParam();
	Recording font;
	be_standin::AlertLook look;
	// Every word ends in a newline, so a wider alert cannot join lines; the last newline adds no
	// line of its own.
	for (int i = 0; i < c.lines; i++)
		look.text += "word" + std::to_string(i) + "\n";
	look.buttons = {"No", "Yes"};
	look.width = B_WIDTH_AS_USUAL;
	look.type = B_INFO_ALERT;
	// Laid out without a screen, this is the measure for both outcomes: whether the alert fits,
	// and what it has to look like if it does.
	const be_standin::AlertLayout plain = be_standin::lay_out_alert(font, look);
	const be_standin::AlertLayout fitted =
	    be_standin::lay_out_alert(font, look, c.screenWidth, c.screenHeight);
	// The width may grow up to the screen's, or stay as it was if the plain alert is already wider
	// than that.
	EXPECT_LE(fitted.width, std::max(plain.width, c.screenWidth));
	// Five lines need 10 + 5 * 14 + 10 + 24 + 10 = 124, well under 768, so that case ends here
	// with the layout unchanged.
	if (plain.height <= c.screenHeight) {
		EXPECT_EQ(fitted.lines, plain.lines);
		EXPECT_EQ(fitted.height, plain.height);
		return;
	}
	EXPECT_LE(fitted.height, c.screenHeight);
	// The bottom edge is inclusive, so the last row on the screen is its height less one.
	for (const BRect &button : fitted.buttons)
		EXPECT_LE(button.bottom, c.screenHeight - 1);
	ASSERT_FALSE(fitted.lines.empty());
	// The mark stands on a line of its own as the last one, while the beginning of the text is
	// kept.
	EXPECT_EQ(fitted.lines.back() == "\u2026", c.cut);
	EXPECT_EQ(fitted.lines.front(), "word0");
}

// 200 lines need 2854 against 400, and 20 lines need 334 against 110. At 110 there is room for
// four lines at most, the mark included: 10 + 4 * 14 + 10 + 24 + 10 = 110.
const FitCase kFitCases[] = {
    {"FitsAsItIs", 5, 1024, 768, false},
    {"LinesOfOneWordAreCut", 200, 1024, 400, true},
    {"ASmallScreenKeepsTheLinesThatFit", 20, 320, 110, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScreenFit, ::testing::ValuesIn(kFitCases), cases::CaseName());

} // namespace
