// BWindow: a looper with a frame, size limits and a tree of views; once shown, its thread draws it.
#include <Window.h>

#include "Display.h"
#include "Journal.h"
#include "Terminal.h"
#include "Utf8.h"

#include <AppDefs.h>
#include <LooperPrivate.h>
#include <StandInState.h>
#include <View.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Sizes above this are no limit at all.
const float kNoLimit = 32768;

// The views of a tree, depth first in the order they were added.
void collect(BView *view, std::vector<BView *> &views)
{
	views.push_back(view);
	for (int32 i = 0; i < view->CountChildren(); i++)
		collect(view->ChildAt(i), views);
}

// Draws view and its children; (x, y) is where its parent's coordinates begin in the window's.
void draw_tree(BView *view, be_standin::Surface &surface, float x, float y)
{
	BRect frame = view->Frame();
	frame.OffsetBy(x, y);
	view->_DrawOn(surface, frame);
	for (int32 i = 0; i < view->CountChildren(); i++)
		draw_tree(view->ChildAt(i), surface, frame.left, frame.top);
}

// What a screen reader is told of view and its children, with their frames as draw_tree has them.
void tell_tree(BView *view, be_standin::AccessibleViews &views, float x, float y, int32 depth)
{
	BRect frame = view->Frame();
	frame.OffsetBy(x, y);
	be_standin::AccessibleView told;
	view->_Accessible(told);
	told.depth = depth;
	told.frame = frame;
	views.push_back(told);
	for (int32 i = 0; i < view->CountChildren(); i++)
		tell_tree(view->ChildAt(i), views, frame.left, frame.top, depth + 1);
}

} // namespace

// What the window manager is told of it is part of its state.
struct BWindow::be_window_private : be_standin::WindowLook {
	window_type type;
	std::vector<BView *> children;
	bool shown = false;
	bool closing = false;
	// Where it is shown, chosen when it is first shown.
	be_standin::DisplayBackend *backend = NULL;
	// Made on the window's thread at its first drawing; none when it is not shown.
	std::unique_ptr<be_standin::WindowPort> display;
	bool displayFailed = false;
	// Something changed since the window was last drawn.
	std::atomic<bool> changed{true};
	// The display asked for the window to be drawn again (an exposure, a new size).
	bool exposed = false;
	// Changes that come faster than one drawing in drawInterval microseconds are drawn together.
	bigtime_t drawInterval = 50000;
	std::atomic<bigtime_t> lastDraw{0};
};

BWindow::BWindow(BRect frame, const char *title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title), fWindow(new be_window_private)
{
	fWindow->title = title != NULL ? title : "";
	fWindow->type = type;
	fWindow->flags = flags;
	fWindow->minWidth = 0;
	fWindow->maxWidth = kNoLimit;
	fWindow->minHeight = 0;
	fWindow->maxHeight = kNoLimit;
	fWindow->dialog = type == B_MODAL_WINDOW || type == B_FLOATING_WINDOW;
	fWindow->activations = 0;
	// One workspace is all there is.
	(void)workspace;
	fWindow->frame = frame;
}

BWindow::~BWindow()
{
	// Deleted from another thread while its loop runs: the loop stops first, so that it never
	// draws a half-destroyed window.
	_EndLoopFromOutside();
	fWindow->closing = true;
	// Shown without a thread (none could be started): it closes here, as nobody else will say so.
	if (fWindow->shown && Thread() < 0)
		be_standin::journal_window_closed(fWindow->title.c_str());
	std::vector<BView *> children;
	children.swap(fWindow->children);
	for (BView *view : children) {
		view->_SetWindow(NULL);
		delete view;
	}
	delete fWindow;
}

void BWindow::Show()
{
	if (be_standin::planned_failure("BWindow::Show"))
		return;
	be_window_private *w = fWindow;
	// Shown once, it stays shown.
	if (w->shown)
		return;
	w->shown = true;
	if (be_standin::journal_active()) {
		std::vector<BView *> views;
		for (BView *view : w->children)
			collect(view, views);
		std::vector<std::string> described;
		for (BView *view : views) {
			be_standin::JsonObject entry;
			view->_Describe(entry);
			described.push_back(entry.text());
		}
		be_standin::journal_window_shown(w->title.c_str(), w->frame, w->type, w->flags, w->minWidth,
		                                 w->maxWidth, w->minHeight, w->maxHeight, described);
	}
	{
		be_looper_private *p = fPrivate;
		std::lock_guard<std::mutex> guard(p->mutex);
		w->backend = &be_standin::display_backend();
		w->drawInterval = w->backend->frameInterval();
		p->timer = [this] { _Draw(); };
		// Drawn first thing on its thread, where there is anything to draw on.
		if (w->backend->showsWindows())
			p->timerAt = 0;
		const std::string title = w->title;
		p->ended = [title] { be_standin::journal_window_closed(title.c_str()); };
	}
	Run();
}

void BWindow::Quit()
{
	BLooper::Quit();
}

void BWindow::AddChild(BView *child, BView *before)
{
	if (child == NULL || child->fParent != NULL || child->fWindow != NULL)
		return;
	std::vector<BView *> &children = fWindow->children;
	auto at = std::find(children.begin(), children.end(), before);
	children.insert(at, child);
	child->_SetWindow(this);
	_ContentChanged();
}

bool BWindow::RemoveChild(BView *child)
{
	std::vector<BView *> &children = fWindow->children;
	auto found = std::find(children.begin(), children.end(), child);
	if (found == children.end())
		return false;
	children.erase(found);
	child->_SetWindow(NULL);
	_ContentChanged();
	return true;
}

int32 BWindow::CountChildren() const
{
	return static_cast<int32>(fWindow->children.size());
}

BView *BWindow::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return NULL;
	return fWindow->children[index];
}

BRect BWindow::Frame() const
{
	return fWindow->frame;
}

BRect BWindow::Bounds() const
{
	return BRect(0, 0, fWindow->frame.Width(), fWindow->frame.Height());
}

void BWindow::ResizeTo(float width, float height)
{
	be_window_private *w = fWindow;
	width = std::max(w->minWidth, std::min(width, w->maxWidth));
	height = std::max(w->minHeight, std::min(height, w->maxHeight));
	const float dw = width - w->frame.Width();
	const float dh = height - w->frame.Height();
	w->frame.right = w->frame.left + width;
	w->frame.bottom = w->frame.top + height;
	if (dw == 0 && dh == 0)
		return;
	for (BView *view : w->children)
		view->_ParentResized(dw, dh);
	_ContentChanged();
}

void BWindow::SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight)
{
	be_window_private *w = fWindow;
	w->minWidth = minWidth;
	w->maxWidth = std::max(minWidth, maxWidth);
	w->minHeight = minHeight;
	w->maxHeight = std::max(minHeight, maxHeight);
	// The size it has now must keep to the limits too.
	ResizeTo(w->frame.Width(), w->frame.Height());
}

void BWindow::GetSizeLimits(float *minWidth, float *maxWidth, float *minHeight,
                            float *maxHeight) const
{
	if (minWidth != NULL)
		*minWidth = fWindow->minWidth;
	if (maxWidth != NULL)
		*maxWidth = fWindow->maxWidth;
	if (minHeight != NULL)
		*minHeight = fWindow->minHeight;
	if (maxHeight != NULL)
		*maxHeight = fWindow->maxHeight;
}

void BWindow::Activate(bool active)
{
	if (!active)
		return;
	// Its thread reads the count and its port while it draws. Brought to the front here, the
	// window is in front before anything that comes next, such as an alert that must get the
	// focus after it; else its thread does it.
	Lock();
	be_window_private *w = fWindow;
	if (!w->display || !w->backend->activate(*w->display)) {
		w->activations++;
		_ContentChanged();
	}
	Unlock();
	be_standin::journal_activate(fWindow->title.c_str());
}

const char *BWindow::Title() const
{
	return fWindow->title.c_str();
}

window_type BWindow::Type() const
{
	return fWindow->type;
}

uint32 BWindow::Flags() const
{
	return fWindow->flags;
}

bool BWindow::_Shown() const
{
	return fWindow->shown && !fWindow->closing;
}

void BWindow::_ContentChanged()
{
	be_window_private *w = fWindow;
	if (!w->shown || w->closing)
		return;
	if (w->backend == NULL || !w->backend->showsWindows())
		return;
	w->changed = true;
	be_looper_private *p = fPrivate;
	std::lock_guard<std::mutex> guard(p->mutex);
	if (!p->running || p->quitting)
		return;
	p->runTimerAt(w->lastDraw + w->drawInterval);
}

void BWindow::_DrawViews(be_standin::Surface &surface)
{
	surface.fillRect(Bounds(), be_standin::kPanelGrey);
	for (BView *view : fWindow->children)
		draw_tree(view, surface, 0, 0);
}

// Runs on the window's thread with the window locked: what the display says of the window (an
// exposure, a new size, a close request, or that the window is gone).
void BWindow::_TakeEvents()
{
	be_window_private *w = fWindow;
	if (!w->display)
		return;
	const be_standin::WindowEvents events = w->display->takeEvents();
	if (events.exposed)
		w->exposed = true;
	if (w->display->gone()) {
		// The server ended, the connection was killed or the window destroyed: the run goes on
		// without showing it.
		be_standin::tell("the window \"" + be_standin::printable_text(w->title.c_str()) +
		                 "\" is no longer on " + w->display->place() +
		                 "; the run goes on without it");
		be_looper_private *p = fPrivate;
		{
			std::lock_guard<std::mutex> guard(p->mutex);
			p->unwatch(w->display->descriptor());
		}
		w->display.reset();
		w->displayFailed = true;
		return;
	}
	if (events.resized)
		ResizeTo(events.width, events.height);
	if (events.closeAsked && (w->flags & B_NOT_CLOSABLE) == 0)
		PostMessage(B_QUIT_REQUESTED);
	if (w->exposed) {
		be_looper_private *p = fPrivate;
		std::lock_guard<std::mutex> guard(p->mutex);
		p->runTimerAt(w->lastDraw + w->drawInterval);
	}
}

// Runs on the window's thread with the window locked, at most once a frame: shows the window
// the first time, and draws what changed.
void BWindow::_Draw()
{
	be_window_private *w = fWindow;
	be_looper_private *p = fPrivate;
	if (!w->display && !w->displayFailed) {
		w->display.reset(w->backend->openWindow(*w));
		w->displayFailed = !w->display;
		// From now on the loop sleeps on what the display says too, besides its queue.
		const int descriptor = w->display ? w->display->descriptor() : -1;
		if (descriptor >= 0) {
			std::lock_guard<std::mutex> guard(p->mutex);
			p->watch(descriptor, [this] { _TakeEvents(); });
		}
	}
	_TakeEvents();
	if (!w->display)
		return;
	w->lastDraw = system_time();
	w->display->apply(*w);
	if (w->changed.exchange(false) || w->exposed) {
		w->exposed = false;
		w->display->describe([w](be_standin::AccessibleViews &views) {
			for (BView *view : w->children)
				tell_tree(view, views, 0, 0, 0);
		});
		// Not taken now: drawn again a frame later, until the display takes it or is gone.
		if (!w->display->paint([this](be_standin::Surface &surface) { _DrawViews(surface); })) {
			w->changed = true;
			std::lock_guard<std::mutex> guard(p->mutex);
			p->runTimerAt(w->lastDraw + w->drawInterval);
		}
	}
	// Events read while drawing wake no descriptor.
	if (w->display->pending())
		_TakeEvents();
}
