// Controls and the screen: heights from the font or a queue, the bar's range, copied texts, widths.
#include "InterfaceFixture.h"

#include <Screen.h>
#include <StatusBar.h>
#include <TextControl.h>

#include <cstring>

namespace
{

class Controls : public InterfaceTest
{
};

TEST_F(Controls, ATextControlTakesItsHeightFromItsFontWhateverTheFrame)
{
	// The frames are 5 and 300 high, so an equal height afterwards can have come from neither of
	// them.
	BTextControl low(BRect(10, 45, 270, 50), "", "File name", "", nullptr);
	BTextControl high(BRect(0, 100, 100, 400), "", "Directory", "", nullptr);
	EXPECT_GT(low.Frame().Height(), 10);
	EXPECT_FLOAT_EQ(low.Frame().Height(), high.Frame().Height());
	// Only the height is its own: the rest of the frame is kept.
	EXPECT_FLOAT_EQ(low.Frame().left, 10);
	EXPECT_FLOAT_EQ(low.Frame().top, 45);
	EXPECT_FLOAT_EQ(low.Frame().right, 270);
}

struct QueueCase {
	const char *name;
	// Compared as text with "BTextControl"; any other name makes the test expect the queued
	// heights on the bars.
	const char *queuedFor;
	std::vector<float> queued;
};

class QueuedHeights : public InterfaceTest, public ::testing::WithParamInterface<QueueCase>
{
};

// Queued heights go to the next controls of their class, in order; then the font decides again.
TEST_P(QueuedHeights, AreTakenInOrderOfCreation)
{
	const QueueCase &c = GetParam();
	// Both font-given heights are measured before anything is queued, because a control built
	// after queueing would take an entry itself and shift the rest.
	const float fieldHeight =
	    BTextControl(BRect(0, 0, 100, 10), "", "a", "", nullptr).Frame().Height();
	const float barHeight = BStatusBar(BRect(0, 0, 100, 10), "", "a").Frame().Height();
	for (float height : c.queued)
		be_testing::queueControlHeight(c.queuedFor, height);
	const bool forFields = std::strcmp(c.queuedFor, "BTextControl") == 0;
	// The loop runs one round past the queue. With {30, 12.5} the fields must be 30, then 12.5,
	// and in round 2 have the font's height again. Each round also builds a control of the other
	// class, which must keep its usual height throughout.
	for (size_t i = 0; i <= c.queued.size(); i++) {
		SCOPED_TRACE(i);
		BTextControl field(BRect(0, 0, 100, 10), "", "a", "", nullptr);
		BStatusBar bar(BRect(0, 0, 100, 10), "", "a");
		const bool queued = i < c.queued.size();
		// The index is read only while queued is true, so the extra last round never reaches past
		// the end of the vector.
		EXPECT_FLOAT_EQ(field.Frame().Height(), queued && forFields ? c.queued[i] : fieldHeight);
		EXPECT_FLOAT_EQ(bar.Frame().Height(), queued && !forFields ? c.queued[i] : barHeight);
	}
}

const QueueCase kQueueCases[] = {
    {"OneField", "BTextControl", {30}},
    {"TwoFields", "BTextControl", {30, 12.5f}},
    {"Bars", "BStatusBar", {40, 8}},
};

// GoogleTest makes these names part of the test names, so they must be unique within the suite and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, QueuedHeights, ::testing::ValuesIn(kQueueCases),
                         [](const ::testing::TestParamInfo<QueueCase> &info) {
	                         return std::string(info.param.name);
                         });

TEST_F(Controls, ResetForgetsQueuedHeights)
{
	const float fieldHeight =
	    BTextControl(BRect(0, 0, 100, 10), "", "a", "", nullptr).Frame().Height();
	// An entry that survived the reset would give the next text control a height of 50 instead of
	// the one measured above.
	be_testing::queueControlHeight("BTextControl", 50);
	be_testing::reset();
	EXPECT_FLOAT_EQ(BTextControl(BRect(0, 0, 100, 10), "", "a", "", nullptr).Frame().Height(),
	                fieldHeight);
}

struct BarCase {
	const char *name;
	float max;
	std::vector<float> deltas;
	float expected;
};

class BarRange : public InterfaceTest, public ::testing::WithParamInterface<BarCase>
{
};

TEST_P(BarRange, TheValueStaysBetweenZeroAndTheMaximum)
{
	const BarCase &c = GetParam();
	BStatusBar bar(BRect(0, 0, 100, 10), "", "File count");
	bar.SetMaxValue(c.max);
	// Update takes a difference, not a new value: 2.5 and then 0.25 must end at 2.75.
	for (float delta : c.deltas)
		bar.Update(delta);
	EXPECT_FLOAT_EQ(bar.CurrentValue(), c.expected);
}

// With a maximum of 3, four steps of 1 end at 3, and a single step of -1 ends at 0. A maximum of 0
// does not mean unlimited: the value stays 0.
const BarCase kBarCases[] = {
    {"Steps", 3, {1, 1}, 2},
    {"Full", 3, {1, 1, 1}, 3},
    {"PastTheMaximum", 3, {1, 1, 1, 1}, 3},
    {"BelowZero", 3, {-1}, 0},
    {"Fractions", 10, {2.5f, 0.25f}, 2.75f},
    {"NoMaximum", 0, {1}, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, BarRange, ::testing::ValuesIn(kBarCases),
                         [](const ::testing::TestParamInfo<BarCase> &info) {
	                         return std::string(info.param.name);
                         });

TEST_F(Controls, ALowerMaximumBringsTheValueDown)
{
	BStatusBar bar(BRect(0, 0, 100, 10), "", "File count");
	bar.Update(50);
	// No Update follows, so SetMaxValue itself has to cut the value from 50 to 20. The bar's
	// initial maximum must be above 20 for this to show anything.
	bar.SetMaxValue(20);
	EXPECT_FLOAT_EQ(bar.CurrentValue(), 20);
}

TEST_F(Controls, ANullTextLeavesTheBarsTextsAsTheyWere)
{
	BStatusBar bar(BRect(0, 0, 100, 10), "", "File count");
	bar.Update(1, "main", "0 of 3");
	bar.Update(1, nullptr, nullptr);
	EXPECT_STREQ(bar.Text(), "main");
	EXPECT_STREQ(bar.TrailingText(), "0 of 3");
	// Each text is handled by itself: the null keeps "main" while the trailing text is replaced.
	bar.Update(1, nullptr, "1 of 3");
	EXPECT_STREQ(bar.Text(), "main");
	EXPECT_STREQ(bar.TrailingText(), "1 of 3");
}

TEST_F(Controls, TextsAreCopiedSoTheCallerMayReleaseThem)
{
	BTextControl field(BRect(0, 0, 100, 10), "", "File name", "", nullptr);
	BStatusBar bar(BRect(0, 0, 100, 10), "", "File count");
	char *text = strdup("notes");
	field.SetText(text);
	bar.Update(1, nullptr, text);
	// Overwriting before the release makes a kept pointer show: freed memory could still happen to
	// read "notes".
	std::memset(text, 'x', std::strlen(text));
	free(text);
	EXPECT_STREQ(field.Text(), "notes");
	EXPECT_STREQ(bar.TrailingText(), "notes");
}

struct WidthCase {
	const char *name;
	const char *text;
	const char *sameWidthAs;
};

class Widths : public InterfaceTest, public ::testing::WithParamInterface<WidthCase>
{
};

// A character beyond ASCII counts once, however many bytes it takes.
TEST_P(Widths, CountCharactersNotBytes)
{
	const WidthCase &c = GetParam();
	BView view(BRect(0, 0, 10, 10), "", B_FOLLOW_NONE, 0);
	// The expected width is that of another string with as many characters, so no font measurement
	// is written into the test.
	EXPECT_FLOAT_EQ(view.StringWidth(c.text), view.StringWidth(c.sameWidthAs));
	// Without this, a StringWidth that returned 0 for everything would pass the comparison.
	EXPECT_GT(view.StringWidth(c.text), 0);
}

// Counting bytes would pass the first case, 3 against 3, but fail the others, 4 against 3 and 5
// against 3. The last row uses z because a letter from a to f right after \xa6 would be read as
// part of the escape.
const WidthCase kWidthCases[] = {
    {"TwoBytes", "a\xc3\xa9", "a\xc3\xbc"},
    {"ThreeBytes", "a\xe2\x82\xac", "a\xc3\xbc"},
    {"FourBytes", "\xf0\x9f\x93\xa6z", "\xc3\xbcz"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Widths, ::testing::ValuesIn(kWidthCases),
                         [](const ::testing::TestParamInfo<WidthCase> &info) {
	                         return std::string(info.param.name);
                         });

struct ScreenCase {
	const char *name;
	int32 width, height; // 0: left as reset gives it
	BRect expected;
};

class Screens : public InterfaceTest, public ::testing::WithParamInterface<ScreenCase>
{
};

TEST_P(Screens, TheMainScreenFrameEndsOneShortOfItsSize)
{
	const ScreenCase &c = GetParam();
	// Only the width decides whether a size is set; a row with width 0 has its height ignored.
	if (c.width != 0)
		be_testing::setScreen(c.width, c.height);
	BScreen screen(B_MAIN_SCREEN_ID);
	ASSERT_TRUE(screen.IsValid());
	EXPECT_TRUE(screen.Frame() == c.expected);
}

// Right and bottom are the last pixels, so 800 by 600 ends at 799 and 599. A width of -5 refuses
// the whole size: the valid height of 600 is not taken either, and the default frame remains.
const ScreenCase kScreenCases[] = {
    {"Default", 0, 0, BRect(0, 0, 1023, 767)},
    {"Set", 800, 600, BRect(0, 0, 799, 599)},
    {"Wide", 2560, 1440, BRect(0, 0, 2559, 1439)},
    {"RefusedSize", -5, 600, BRect(0, 0, 1023, 767)},
};

INSTANTIATE_TEST_SUITE_P(Cases, Screens, ::testing::ValuesIn(kScreenCases),
                         [](const ::testing::TestParamInfo<ScreenCase> &info) {
	                         return std::string(info.param.name);
                         });

} // namespace
