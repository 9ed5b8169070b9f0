// BView: a frame in its parent's coordinates, owned children, and the resizing rules they follow.
#include <View.h>

#include "Accessible.h"
#include "Display.h"
#include "Journal.h"
#include "Surface.h"

#include <Window.h>

#include <string.h>

namespace
{

// How far an edge moves when the parent grows by delta along the edge's axis: the rule names
// the parent's edge that it keeps its distance to (far is bottom or right), or its centre.
float edge_shift(uint32 rule, uint32 far, float delta)
{
	if (rule == far)
		return delta;
	if (rule == _VIEW_CENTER_)
		return delta / 2;
	// Every other rule, the near edge's among them, leaves the edge at its old distance from the
	// parent's origin.
	return 0;
}

} // namespace

BView::BView(BRect frame, const char *name, uint32 resizingMode, uint32 flags)
    : BHandler(name), fFrame(frame), fResizingMode(resizingMode),
      fFlags(flags), fViewColor{255, 255, 255, 255}, fHasViewColor(false), fParent(NULL),
      fWindow(NULL), fChildren(NULL), fChildCount(0), fChildCapacity(0)
{
}

BView::~BView()
{
	// A view deleted while it is still attached leaves its parent first.
	if (fParent != NULL)
		fParent->RemoveChild(this);
	else if (fWindow != NULL)
		fWindow->RemoveChild(this);
	// Each child is cut loose before it is deleted. With its parent or window still set, its
	// destructor would call RemoveChild, which shifts this array under the loop.
	for (int32 i = 0; i < fChildCount; i++) {
		fChildren[i]->fParent = NULL;
		fChildren[i]->_SetWindow(NULL);
		delete fChildren[i];
	}
	delete[] fChildren;
}

// Takes over the child, which the destructor will delete. A child that already has a parent or a
// window is refused without a word, so it must be removed there first. When before is NULL or not
// a child of this view, the new child goes last.
void BView::AddChild(BView *child, BView *before)
{
	if (child == NULL || child == this || child->fParent != NULL || child->fWindow != NULL)
		return;
	if (fChildCount == fChildCapacity) {
		const int32 capacity = fChildCapacity == 0 ? 4 : fChildCapacity * 2;
		BView **children = new BView *[capacity];
		if (fChildCount > 0)
			memcpy(children, fChildren, sizeof(BView *) * fChildCount);
		delete[] fChildren;
		fChildren = children;
		fChildCapacity = capacity;
	}
	int32 at = fChildCount;
	for (int32 i = 0; i < fChildCount; i++)
		if (fChildren[i] == before)
			at = i;
	// Moves the tail up from the end, so that no pointer is overwritten before it is copied.
	// Inserting at 1 among 3 children moves 2 to 3, then 1 to 2.
	for (int32 i = fChildCount; i > at; i--)
		fChildren[i] = fChildren[i - 1];
	fChildren[at] = child;
	fChildCount++;
	child->fParent = this;
	child->_SetWindow(fWindow);
	if (fWindow != NULL)
		fWindow->_ContentChanged();
}

// Closes the gap so that the others keep their order. The child is not deleted: from here on it
// belongs to the caller. Only direct children are found.
bool BView::RemoveChild(BView *child)
{
	for (int32 i = 0; i < fChildCount; i++) {
		if (fChildren[i] != child)
			continue;
		for (int32 j = i; j + 1 < fChildCount; j++)
			fChildren[j] = fChildren[j + 1];
		fChildCount--;
		child->fParent = NULL;
		child->_SetWindow(NULL);
		if (fWindow != NULL)
			fWindow->_ContentChanged();
		return true;
	}
	return false;
}

int32 BView::CountChildren() const
{
	return fChildCount;
}

BView *BView::ChildAt(int32 index) const
{
	return index >= 0 && index < fChildCount ? fChildren[index] : NULL;
}

BWindow *BView::Window() const
{
	return fWindow;
}

BRect BView::Frame() const
{
	return fFrame;
}

BRect BView::Bounds() const
{
	return BRect(0, 0, fFrame.Width(), fFrame.Height());
}

// The mode holds one rule in each group of four bits: from the highest, top, left, bottom and
// right. If the parent grows 10 wider and only the right edge follows the parent's right, this
// view grows by 10 too; if both side edges follow it, the view moves by 10 and keeps its width.
void BView::_ParentResized(float dw, float dh)
{
	const uint32 mode = fResizingMode;
	BRect frame = fFrame;
	frame.top += edge_shift((mode >> 12) & 0xf, _VIEW_BOTTOM_, dh);
	frame.left += edge_shift((mode >> 8) & 0xf, _VIEW_RIGHT_, dw);
	frame.bottom += edge_shift((mode >> 4) & 0xf, _VIEW_BOTTOM_, dh);
	frame.right += edge_shift(mode & 0xf, _VIEW_RIGHT_, dw);
	const float ownDw = frame.Width() - fFrame.Width();
	const float ownDh = frame.Height() - fFrame.Height();
	fFrame = frame;
	// Children depend on this view's size alone, since their frames are in its coordinates; a view
	// that only moved has nothing to pass on.
	if (ownDw != 0 || ownDh != 0)
		for (int32 i = 0; i < fChildCount; i++)
			fChildren[i]->_ParentResized(ownDw, ownDh);
}

// Goes down the whole subtree, as each view keeps its own window pointer and uses it to report
// changes.
void BView::_SetWindow(BWindow *window)
{
	fWindow = window;
	for (int32 i = 0; i < fChildCount; i++)
		fChildren[i]->_SetWindow(window);
}

uint32 BView::Flags() const
{
	return fFlags;
}

void BView::SetFlags(uint32 flags)
{
	fFlags = flags;
}

uint32 BView::ResizingMode() const
{
	return fResizingMode;
}

// Moves nothing now; the new rules count from the next time the parent's size changes.
void BView::SetResizingMode(uint32 mode)
{
	fResizingMode = mode;
}

void BView::SetViewColor(rgb_color color)
{
	fViewColor = color;
	fHasViewColor = true;
	if (fWindow != NULL)
		fWindow->_ContentChanged();
}

void BView::SetViewColor(uchar r, uchar g, uchar b, uchar a)
{
	rgb_color color = {r, g, b, a};
	SetViewColor(color);
}

rgb_color BView::ViewColor() const
{
	return fViewColor;
}

float BView::StringWidth(const char *string) const
{
	return string != NULL
	           ? be_standin::font_string_width(string, static_cast<int32>(strlen(string)))
	           : 0;
}

const char *BView::_ClassName() const
{
	return "BView";
}

void BView::_DrawOn(be_standin::Surface &surface, BRect frame)
{
	// Without a colour of its own a view shows what lies behind it.
	if (fHasViewColor)
		surface.fillRect(frame, fViewColor);
}

void BView::_Describe(be_standin::JsonObject &description) const
{
	description.string("class", _ClassName())
	    .raw("frame", be_standin::json_rect(fFrame.left, fFrame.top, fFrame.right, fFrame.bottom))
	    .number("mode", fResizingMode)
	    .number("flags", fFlags);
	// A colour is described only once one was set, so the white that ViewColor returns before then
	// does not appear as the view's own.
	if (fHasViewColor)
		description.raw("color", "[" + be_standin::json_number(fViewColor.red) + "," +
		                             be_standin::json_number(fViewColor.green) + "," +
		                             be_standin::json_number(fViewColor.blue) + "," +
		                             be_standin::json_number(fViewColor.alpha) + "]");
}

void BView::_Accessible(be_standin::AccessibleView &view) const
{
	view.role = be_standin::AccessibleView::kPanel;
}
