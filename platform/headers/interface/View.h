// BView: a rectangle of a window, in its parent's coordinates, with children that follow its size.
#ifndef _VIEW_H
#define _VIEW_H

#include "../private/StandInAllocation.h"
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Rect.h>

class BWindow;

namespace be_standin
{
struct AccessibleView;
class JsonObject;
class Surface;
} // namespace be_standin

class BView : public BHandler
{
	B_STANDIN_ALLOCATION(BView)

public:
	BView(BRect frame, const char *name, uint32 resizingMode, uint32 flags);
	virtual ~BView() B_STANDIN_OVERRIDE;

	// Appends child (or puts it before `before`); the view then owns it.
	void AddChild(BView *child, BView *before = NULL);
	bool RemoveChild(BView *child);
	int32 CountChildren() const;
	BView *ChildAt(int32 index) const;
	BWindow *Window() const;

	BRect Frame() const;
	BRect Bounds() const;

	uint32 Flags() const;
	virtual void SetFlags(uint32 flags);
	uint32 ResizingMode() const;
	virtual void SetResizingMode(uint32 mode);

	void SetViewColor(rgb_color color);
	void SetViewColor(uchar r, uchar g, uchar b, uchar a = 255);
	rgb_color ViewColor() const;

	// The width of string in the view's font: the display's font on X11, else a plain font with
	// fixed widths per character.
	float StringWidth(const char *string) const;

	// The class name under which the journal lists the view.
	virtual const char *_ClassName() const;
	// Draws the view itself (not its children) at frame, its frame in the window's coordinates.
	virtual void _DrawOn(be_standin::Surface &surface, BRect frame);
	// Adds what the journal tells of the view to description.
	virtual void _Describe(be_standin::JsonObject &description) const;
	// Fills in what a screen reader is told of the view (a view that only holds others).
	virtual void _Accessible(be_standin::AccessibleView &view) const;

private:
	friend class BWindow;
	void _SetWindow(BWindow *window);
	void _ParentResized(float dw, float dh);

	BRect fFrame;
	uint32 fResizingMode;
	uint32 fFlags;
	rgb_color fViewColor;
	bool fHasViewColor;
	BView *fParent;
	BWindow *fWindow;
	BView **fChildren;
	int32 fChildCount;
	int32 fChildCapacity;
};

#endif
