// The status window: where it opens, how its rows are laid out, how it resizes, and giving up.
#include "ArchiveProfile.h"
#include "Cases.h"
#include "RunFixture.h"

#include <Screen.h>
#include <StringView.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Checks the status window in two ways: by building it alone with createWindow and reading its
// views, and by running a whole selection and reading the journal. SState ties the first way
// together: createWindow fills it with the views, the small accessors look them up there, and
// closeWindow takes the window down through it. A test must call build() before it touches a view
// and hold the window's lock while it reads. The runs here produce real archives, whose members
// are checked as well.
class StatusWindow : public InProcessRun
{
protected:
	void TearDown() override
	{
		// The window goes before the base resets the platform beneath it. This is also reached
		// after a failed build, when the state holds no window.
		closeWindow(fState);
		InProcessRun::TearDown();
	}

	void build()
	{
		fState = SState{};
		createWindow(fState);
		ASSERT_NE(fState.window, nullptr);
	}

	// In the order of the rows on screen, so that index i matches the i-th label and child i + 1
	// of the background.
	std::vector<BTextControl *> fields() const
	{
		return {fState.fileNameControl, fState.directoryControl, fState.errorControl,
		        fState.methodControl};
	}

	// The window has this one child, and all rows are children of it. Both accessors go by
	// position, so a view added in front would shift them.
	BView *background() const { return fState.window->ChildAt(0); }
	BView *credit() const { return background()->ChildAt(0); }

	SState fState = {};
};

struct ScreenCase : cases::Named {
	int32 width;
	int32 height;
	float left;
	float top;
	float maxWidth;
};

class WindowPlacement : public StatusWindow, public ::testing::WithParamInterface<ScreenCase>
{
};

TEST_P(WindowPlacement, OpensNearTheMiddleOfTheScreen)
{
	const ScreenCase &c = GetParam();
	// Set before build(), since the position and the widest width are worked out from the screen
	// when the window is made.
	be_testing::setScreen(c.width, c.height);
	build();
	// A shown window runs in a thread of its own, so its frame and views may be read only while it
	// is locked.
	fState.window->Lock();
	BRect frame = fState.window->Frame();
	EXPECT_FLOAT_EQ(frame.left, c.left);
	EXPECT_FLOAT_EQ(frame.top, c.top);
	EXPECT_FLOAT_EQ(frame.Width(), 280);
	float minWidth, maxWidth, minHeight, maxHeight;
	fState.window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
	EXPECT_FLOAT_EQ(minWidth, 280);
	EXPECT_FLOAT_EQ(maxWidth, c.maxWidth);
	float barBottom = fState.countBar->Frame().bottom;
	// The least and the greatest height are the same, which fixes the height at 10 below the bar
	// whatever the font makes of the rows.
	EXPECT_FLOAT_EQ(minHeight, barBottom + 10);
	EXPECT_FLOAT_EQ(maxHeight, barBottom + 10);
	EXPECT_FLOAT_EQ(frame.Height(), barBottom + 10);
	EXPECT_EQ(std::string(fState.window->Title()), PRODUCT_WORD " Status");
	EXPECT_EQ(fState.window->Type(), B_TITLED_WINDOW);
	EXPECT_EQ(fState.window->Flags(), 0x68u) << "no close box, no zoom box, no vertical resizing";
	fState.window->Unlock();
}

// The numbers fit a screen whose last pixel is width - 1: left is (1023 - 250) / 2 = 386.5, top is
// (767 - 160) / 2 = 303.5, and the widest width is 1023 - 20 = 1003. The window is 280 wide, not
// 250, so it opens 15 to the right of the exact middle.
INSTANTIATE_TEST_SUITE_P(Screens, WindowPlacement,
                         ::testing::Values(ScreenCase{"1024x768", 1024, 768, 386.5f, 303.5f, 1003},
                                           ScreenCase{"800x600", 800, 600, 274.5f, 219.5f, 779},
                                           ScreenCase{"1920x1080", 1920, 1080, 834.5f, 459.5f,
                                                      1899}),
                         cases::CaseName());

TEST_F(StatusWindow, HoldsTheCreditLineTheFieldsAndTheBarInOrder)
{
	build();
	fState.window->Lock();
	ASSERT_EQ(fState.window->CountChildren(), 1);
	BView *back = background();
	EXPECT_EQ(back->ResizingMode(), (uint32)B_FOLLOW_ALL_SIDES);
	EXPECT_EQ(back->Flags(), (uint32)B_WILL_DRAW);
	rgb_color grey = back->ViewColor();
	EXPECT_EQ(grey.red, 230);
	EXPECT_EQ(grey.green, 230);
	EXPECT_EQ(grey.blue, 230);
	EXPECT_EQ(grey.alpha, 255);
	// The credit line, four fields and the bar. An ASSERT, because the lines below reach for
	// children 0 to 5.
	ASSERT_EQ(back->CountChildren(), 6);
	BStringView *line = dynamic_cast<BStringView *>(back->ChildAt(0));
	ASSERT_NE(line, nullptr);
	EXPECT_EQ(std::string(line->Text()), PRODUCT_WORD " " PRODUCT_VERSION);
	EXPECT_EQ(line->ResizingMode(), 0x1214u);
	EXPECT_EQ(line->Flags(), (uint32)B_WILL_DRAW);
	const char *labels[] = {"File name", "Directory", "Last Error", "Running"};
	for (int i = 0; i < 4; i++) {
		// Child 0 is the credit line, so the fields begin at 1 and the bar is left at 5.
		EXPECT_EQ(back->ChildAt(i + 1), fields()[i]);
		EXPECT_EQ(std::string(fields()[i]->Label()), labels[i]);
		EXPECT_EQ(std::string(fields()[i]->Text()), "");
		EXPECT_EQ(fields()[i]->ResizingMode(), 0x1214u);
		EXPECT_EQ(fields()[i]->Flags(), (uint32)B_WILL_DRAW) << "no keyboard focus";
	}
	EXPECT_EQ(back->ChildAt(5), fState.countBar);
	EXPECT_EQ(std::string(fState.countBar->Label()), "File count");
	EXPECT_EQ(fState.countBar->CurrentValue(), 0);
	EXPECT_EQ(fState.countBar->ResizingMode(), 0x1214u);
	EXPECT_EQ(fState.countBar->Flags(), 0xa0000000u);
	fState.window->Unlock();
}

struct HeightsCase : cases::Named {
	std::vector<float>
	    fieldHeights; // as the four fields give themselves, in order; empty: the font's
};

class RowLayout : public StatusWindow, public ::testing::WithParamInterface<HeightsCase>
{
};

// Rows are spaced by the file name field's own height plus 10, whatever the later fields do.
TEST_P(RowLayout, SpacesTheRowsByTheFirstFieldsHeight)
{
	// Queued before build(), since a field takes its height when it is made. The first height goes
	// to the file name field, the next ones to the fields after it.
	for (float height : GetParam().fieldHeights)
		be_testing::queueControlHeight("BTextControl", height);
	build();
	fState.window->Lock();
	BRect line = credit()->Frame();
	EXPECT_FLOAT_EQ(line.left, 10);
	// The window is 280 wide, which leaves the same margin of 10 on both sides.
	EXPECT_FLOAT_EQ(line.right, 270);
	BRect first = fState.fileNameControl->Frame();
	EXPECT_FLOAT_EQ(first.top, line.bottom + 20);
	// For tallFirst the step is 30 + 10 = 40, so the rows start 40, 80, 120 and 160 below the
	// first, although the third field is 40 tall itself. For shortFirst the step is 18, although
	// the later fields are 30.
	float step = first.Height() + 10;
	std::vector<BView *> rows = {fState.directoryControl, fState.errorControl, fState.methodControl,
	                             fState.countBar};
	for (size_t k = 0; k < rows.size(); k++)
		EXPECT_FLOAT_EQ(rows[k]->Frame().top, first.top + (k + 1) * step) << "row " << k + 1;
	// Makes sure the queued height really arrived. Otherwise the spacing could agree on font
	// heights and the case would prove nothing.
	if (!GetParam().fieldHeights.empty()) {
		EXPECT_FLOAT_EQ(first.Height(), GetParam().fieldHeights[0]);
	}
	fState.window->Unlock();
}

INSTANTIATE_TEST_SUITE_P(Heights, RowLayout,
                         ::testing::Values(HeightsCase{"fontHeights", {}},
                                           HeightsCase{"tallFirst", {30, 12, 40, 8}},
                                           HeightsCase{"shortFirst", {8, 30, 30, 30}}),
                         cases::CaseName());

struct FontCase : cases::Named {
	uint32 points;
	bool labelsUnder20;
};

class Divider : public StatusWindow, public ::testing::WithParamInterface<FontCase>
{
};

// The text boxes begin right of the widest label, and never closer to the edge than 22.
TEST_P(Divider, ClearsTheWidestLabel)
{
	// The font must be set before build(), because the divider is placed from the label widths
	// when the fields are made.
	be_testing::setFontSize(GetParam().points);
	build();
	fState.window->Lock();
	float widest = 0;
	for (BTextControl *field : fields())
		widest = std::max(widest, field->StringWidth(field->Label()));
	// Guards the case itself: if the labels of a font fell on the other side of 20, the expected
	// value below would be taken from the wrong branch.
	ASSERT_EQ(widest < 20, GetParam().labelsUnder20) << "widest label " << widest;
	// Same as the larger of the widest label and 20, plus 2: a label of 50 gives 52, one of 12
	// gives 22. All four fields share the value, so their text boxes line up.
	float expected = GetParam().labelsUnder20 ? 22 : widest + 2;
	for (BTextControl *field : fields())
		EXPECT_FLOAT_EQ(field->Divider(), expected);
	fState.window->Unlock();
}

INSTANTIATE_TEST_SUITE_P(Fonts, Divider,
                         ::testing::Values(FontCase{"12points", 12, false},
                                           FontCase{"30points", 30, false},
                                           FontCase{"4points", 4, true}),
                         cases::CaseName());

TEST_F(StatusWindow, WideningStretchesTheRowsAndNeverTheHeight)
{
	build();
	fState.window->Lock();
	BRect before = fState.window->Frame();
	std::vector<BView *> stretching = {credit(),
	                                   fState.fileNameControl,
	                                   fState.directoryControl,
	                                   fState.errorControl,
	                                   fState.methodControl,
	                                   fState.countBar};
	std::vector<float> widths;
	for (BView *view : stretching)
		widths.push_back(view->Frame().Width());

	// The height of 500 is asked for on purpose: the equal height limits must hold it at the old
	// value while the width follows.
	fState.window->ResizeTo(600, 500);
	BRect after = fState.window->Frame();
	EXPECT_FLOAT_EQ(after.left, before.left);
	EXPECT_FLOAT_EQ(after.top, before.top);
	EXPECT_FLOAT_EQ(after.Width(), 600);
	EXPECT_FLOAT_EQ(after.Height(), before.Height());
	// The window grows from 280 to 600, and each row must take up the full difference of 320.
	for (size_t i = 0; i < stretching.size(); i++)
		EXPECT_FLOAT_EQ(stretching[i]->Frame().Width(), widths[i] + 320) << "view " << i;

	// Beyond the limits the width stops at 1003, the value that goes with a screen 1024 wide, and
	// below at 280. No screen is set in this test, so the default one decides.
	fState.window->ResizeTo(5000, 10);
	EXPECT_FLOAT_EQ(fState.window->Frame().Width(), 1003);
	EXPECT_FLOAT_EQ(fState.window->Frame().Height(), before.Height());
	fState.window->ResizeTo(100, 10);
	EXPECT_FLOAT_EQ(fState.window->Frame().Width(), 280);
	fState.window->Unlock();
}

// nth counts the creations of that class from 1, so "BTextControl" with 3 lets two fields be made
// and fails the third.
struct FailingPart : cases::Named {
	const char *className;
	int nth;
};

class GivingUp : public InProcessRun, public ::testing::WithParamInterface<FailingPart>
{
};

// Whatever part cannot be made, no window is shown and the selection is archived all the same.
TEST_P(GivingUp, ShowsNoWindowAndArchivesAllTheSame)
{
	const FailingPart &c = GetParam();
	be_testing::failCreation(c.className, c.nth);
	SState state = {};
	int threadsBefore = be_testing::liveThreads();
	createWindow(state);
	// The state must hold no pointer to a half-built window, as the rest of the run tells from it
	// whether there is one.
	EXPECT_EQ(state.window, nullptr);
	EXPECT_TRUE(events("window-shown").empty());
	EXPECT_EQ(be_testing::liveThreads(), threadsBefore);

	// Armed a second time because the createWindow call above has used up the first failure; the
	// run needs one of its own.
	be_testing::failCreation(c.className, c.nth);
	scratch::writeFile(at("notes"), "1");
	run({"notes"});
	EXPECT_TRUE(events("window-shown").empty());
	// Reads the archive that was really written, so the check covers the packing and not just the
	// absence of a window.
	EXPECT_EQ(archiveMembers(at("notes" + archiveSuffix())), std::vector<std::string>{"notes"});
}

// The four text controls fail one after the other, so giving up is tried with no field, one, two
// and three fields already made.
INSTANTIATE_TEST_SUITE_P(Parts, GivingUp,
                         ::testing::Values(FailingPart{"BWindow1", "BWindow", 1},
                                           FailingPart{"BView1", "BView", 1},
                                           FailingPart{"BStringView1", "BStringView", 1},
                                           FailingPart{"BTextControl1", "BTextControl", 1},
                                           FailingPart{"BTextControl2", "BTextControl", 2},
                                           FailingPart{"BTextControl3", "BTextControl", 3},
                                           FailingPart{"BTextControl4", "BTextControl", 4},
                                           FailingPart{"BStatusBar1", "BStatusBar", 1}),
                         cases::CaseName());

// Over a run the bar counts from 0 and is full when the last entry's turn begins.
TEST_F(InProcessRun, TheWindowFollowsARunAndClosesBeforeItEnds)
{
	for (const char *name : {"a", "b", "c"})
		scratch::writeFile(at(name), name);
	int threadsBefore = be_testing::liveThreads();
	run({"a", "b", "c"});
	EXPECT_EQ(be_testing::liveThreads(), threadsBefore);

	std::vector<json::Value> lines = events();
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines.front()["event"].str(), "window-shown");
	EXPECT_EQ(lines.back()["event"].str(), "window-closed");
	EXPECT_EQ(lines.front()["title"].str(), PRODUCT_WORD " Status");

	std::vector<std::string> trailing;
	// Both start at 0, the place of "window-shown". If "c" is never shown, thirdShownAt stays 0
	// and the comparison at the end fails instead of passing unnoticed.
	size_t fullAt = 0, thirdShownAt = 0;
	for (size_t i = 0; i < lines.size(); i++) {
		const json::Value &line = lines[i];
		if (line["event"].str() == "bar" && line["trailing"].str() != "") {
			trailing.push_back(line["trailing"].str());
			EXPECT_EQ(line["max"].num(), 3);
			// The text has just been added, so the size is its 1-based turn: "0 of 3" comes with
			// value 1 and "2 of 3" with 3, which is the full bar.
			EXPECT_EQ(line["value"].num(), (double)trailing.size());
			if (trailing.size() == 3)
				fullAt = i;
		}
		if (line["event"].str() == "text" && line["label"].str() == "File name" &&
		    line["text"].str() == "c")
			thirdShownAt = i;
	}
	EXPECT_EQ(trailing, (std::vector<std::string>{"0 of 3", "1 of 3", "2 of 3"}));
	EXPECT_LT(fullAt, thirdShownAt) << "the bar is full before the last entry is archived";
}

} // namespace
