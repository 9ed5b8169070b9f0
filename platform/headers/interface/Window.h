// BWindow: a looper with a frame on screen and a tree of views, drawn on its own thread once shown.
#ifndef _WINDOW_H
#define _WINDOW_H

#include "../private/StandInAllocation.h"
#include <InterfaceDefs.h>
#include <Looper.h>
#include <Rect.h>

class BView;

namespace be_standin
{
class Surface;
} // namespace be_standin

class BWindow : public BLooper
{
	B_STANDIN_ALLOCATION(BWindow)

public:
	BWindow(BRect frame, const char *title, window_type type, uint32 flags,
	        uint32 workspace = B_CURRENT_WORKSPACE);
	virtual ~BWindow() B_STANDIN_OVERRIDE;

	// Shows the window; the first Show starts its thread.
	virtual void Show();
	virtual void Quit() B_STANDIN_OVERRIDE;

	void AddChild(BView *child, BView *before = NULL);
	bool RemoveChild(BView *child);
	int32 CountChildren() const;
	BView *ChildAt(int32 index) const;

	BRect Frame() const;
	BRect Bounds() const;
	// Moves only the right and bottom edges; the size stays within the limits.
	void ResizeTo(float width, float height);
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void GetSizeLimits(float *minWidth, float *maxWidth, float *minHeight, float *maxHeight) const;

	void Activate(bool active = true);

	const char *Title() const;
	window_type Type() const;
	uint32 Flags() const;

	// Asks the window's thread to redraw what changed; the stand-in's views call it.
	void _ContentChanged();
	// Shown and not yet being destroyed: changes of its views go into the journal.
	bool _Shown() const;

	// Draws the window's background and views on surface.
	void _DrawViews(be_standin::Surface &surface);

private:
	void _TakeEvents();
	void _Draw();

	friend class BView;
	struct be_window_private;
	be_window_private *fWindow;
};

#endif
