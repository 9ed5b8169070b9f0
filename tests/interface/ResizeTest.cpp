// Resizing a window: only right and bottom edges move, children follow their rules, limits hold.
#include "InterfaceFixture.h"

namespace
{

// The four checks are non-fatal, so a wrong frame reports each edge that is off. EXPECT_FLOAT_EQ
// allows for rounding in the last places.
void expectFrame(BRect actual, BRect expected)
{
	EXPECT_FLOAT_EQ(actual.left, expected.left);
	EXPECT_FLOAT_EQ(actual.top, expected.top);
	EXPECT_FLOAT_EQ(actual.right, expected.right);
	EXPECT_FLOAT_EQ(actual.bottom, expected.bottom);
}

struct FollowCase {
	const char *name;
	uint32 mode;
	float width; // the window's new size; it starts 100 by 100
	float height;
	BRect expected; // the child's frame, which starts as (10, 20, 40, 50)
};

class Follow : public InterfaceTest, public ::testing::WithParamInterface<FollowCase>
{
};

TEST_P(Follow, ChildFollowsItsResizingMode)
{
	const FollowCase &c = GetParam();
	BWindow *window = new BWindow(BRect(50, 60, 150, 160), "resized", B_TITLED_WINDOW, 0);
	// Following all sides, the background takes on the window's whole change of size, so the
	// child's own mode is tested against that same change.
	BView *background = new BView(window->Bounds(), "background", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	window->AddChild(background);
	BView *child = new BView(BRect(10, 20, 40, 50), "child", c.mode, B_WILL_DRAW);
	background->AddChild(child);

	// The window is never shown, so no other thread touches it and the call needs no lock. The
	// frames are checked right after it, so the children must have been laid out by the time it
	// returns.
	window->ResizeTo(c.width, c.height);

	expectFrame(window->Frame(), BRect(50, 60, 50 + c.width, 60 + c.height));
	expectFrame(background->Frame(), BRect(0, 0, c.width, c.height));
	expectFrame(child->Frame(), c.expected);
	window->Lock();
	window->Quit();
}

// Growing to 200 by 160 adds 100 across and 60 down. A child following the right moves to 10 + 100
// = 110 and 40 + 100 = 140; a centred one moves by half, 50 and 30. Shrinking to 80 by 90 takes
// away 20 and 10, and the left edge may go negative: 10 - 20 = -10. Half units are kept, not
// rounded.
const FollowCase kFollowCases[] = {
    {"None", B_FOLLOW_NONE, 200, 160, BRect(10, 20, 40, 50)},
    {"LeftTop", B_FOLLOW_LEFT | B_FOLLOW_TOP, 200, 160, BRect(10, 20, 40, 50)},
    {"RightTop", B_FOLLOW_RIGHT | B_FOLLOW_TOP, 200, 160, BRect(110, 20, 140, 50)},
    {"LeftRightTop", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, 200, 160, BRect(10, 20, 140, 50)},
    {"AllSides", B_FOLLOW_ALL_SIDES, 200, 160, BRect(10, 20, 140, 110)},
    {"LeftBottom", B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, 200, 160, BRect(10, 80, 40, 110)},
    {"TopBottom", B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, 200, 160, BRect(10, 20, 40, 110)},
    {"Centred", B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, 200, 160, BRect(60, 50, 90, 80)},
    {"AllSidesShrunk", B_FOLLOW_ALL_SIDES, 80, 90, BRect(10, 20, 20, 40)},
    {"RightBottomShrunk", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, 80, 90, BRect(-10, 10, 20, 40)},
    {"HalfUnits", B_FOLLOW_H_CENTER | B_FOLLOW_TOP, 101, 100, BRect(10.5f, 20, 40.5f, 50)},
};

INSTANTIATE_TEST_SUITE_P(Cases, Follow, ::testing::ValuesIn(kFollowCases),
                         [](const ::testing::TestParamInfo<FollowCase> &info) {
	                         return std::string(info.param.name);
                         });

class Resize : public InterfaceTest
{
};

TEST_F(Resize, AGrandchildFollowsTheChangeOfItsOwnParent)
{
	BWindow *window = new BWindow(BRect(0, 0, 100, 100), "nested", B_TITLED_WINDOW, 0);
	BView *background = new BView(window->Bounds(), "background", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	window->AddChild(background);
	// The middle view only widens; its child keeps to its right edge and never moves down.
	BView *middle =
	    new BView(BRect(10, 10, 90, 40), "middle", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	background->AddChild(middle);
	BView *inner =
	    new BView(BRect(60, 5, 70, 15), "inner", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW);
	middle->AddChild(inner);

	// The window grows by 200 and 300. The middle view passes on only its own change, 200 across
	// and 0 down, so the inner view goes from 60 to 260 and keeps its top at 5, although it
	// follows the bottom.
	window->ResizeTo(300, 400);

	expectFrame(middle->Frame(), BRect(10, 10, 290, 40));
	expectFrame(inner->Frame(), BRect(260, 5, 270, 15));
	window->Lock();
	window->Quit();
}

struct LimitCase {
	const char *name;
	float minWidth, maxWidth, minHeight, maxHeight;
	float width, height;                 // asked for
	float expectedWidth, expectedHeight; // given
};

class Limits : public InterfaceTest, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P(Limits, EverySizeStaysWithinTheLimits)
{
	const LimitCase &c = GetParam();
	BWindow *window =
	    new BWindow(BRect(386.5f, 303.5f, 666.5f, 383.5f), "limited", B_TITLED_WINDOW, 0);
	// Brings the height from 80 to 205 before the limits are set, so that it already fits them and
	// the later ResizeTo is the one being tested.
	window->ResizeTo(280, 205);
	window->SetSizeLimits(c.minWidth, c.maxWidth, c.minHeight, c.maxHeight);
	window->ResizeTo(c.width, c.height);
	// A size outside the limits is cut to the nearest one, not refused, and the left and top edges
	// stay where they were.
	expectFrame(window->Frame(),
	            BRect(386.5f, 303.5f, 386.5f + c.expectedWidth, 303.5f + c.expectedHeight));
	window->Lock();
	window->Quit();
}

// Equal minimum and maximum fix the height: 600 and 10 both end as 205, while the width asked for
// in the same call still takes effect.
const LimitCase kLimitCases[] = {
    {"Within", 280, 1003, 205, 205, 500, 205, 500, 205},
    {"TooNarrow", 280, 1003, 205, 205, 100, 205, 280, 205},
    {"TooWide", 280, 1003, 205, 205, 2000, 205, 1003, 205},
    {"HeightFixed", 280, 1003, 205, 205, 400, 600, 400, 205},
    {"HeightFixedTooLow", 280, 1003, 205, 205, 400, 10, 400, 205},
};

INSTANTIATE_TEST_SUITE_P(Cases, Limits, ::testing::ValuesIn(kLimitCases),
                         [](const ::testing::TestParamInfo<LimitCase> &info) {
	                         return std::string(info.param.name);
                         });

TEST_F(Resize, NewLimitsBringTheSizeWithinThem)
{
	BWindow *window = new BWindow(BRect(10, 10, 110, 110), "limited", B_TITLED_WINDOW, 0);
	BView *background = new BView(window->Bounds(), "background", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	window->AddChild(background);
	// No ResizeTo follows: the limits alone change the size. The width rises from 100 to 150
	// (right edge 10 + 150 = 160), the height falls from 100 to 50 (bottom 10 + 50 = 60), and the
	// background is resized along with the window.
	window->SetSizeLimits(150, 300, 20, 50);
	expectFrame(window->Frame(), BRect(10, 10, 160, 60));
	expectFrame(background->Frame(), BRect(0, 0, 150, 50));
	window->Lock();
	window->Quit();
}

} // namespace
