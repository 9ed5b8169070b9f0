// BWindow: a looper with a frame, size limits and a tree of views; once shown, its thread draws it.
#include <Window.h>

#include "Journal.h"
#include "Terminal.h"

#include <LooperPrivate.h>
#include <PlatformTesting.h>
#include <StatusBar.h>
#include <StringView.h>
#include <TextControl.h>
#include <View.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace
{

// Sizes above this are no limit at all.
const float kNoLimit = 32768;

std::atomic<uintptr_t> gNextBox{1};

std::string jsonRect(BRect r)
{
	return "[" + be_standin::jsonNumber(r.left) + "," + be_standin::jsonNumber(r.top) + "," +
	       be_standin::jsonNumber(r.right) + "," + be_standin::jsonNumber(r.bottom) + "]";
}

// The views of a tree, depth first in the order they were added.
void collect(BView *view, std::vector<BView *> &views)
{
	views.push_back(view);
	for (int32 i = 0; i < view->CountChildren(); i++)
		collect(view->ChildAt(i), views);
}

// Characters, not bytes, of a UTF-8 text.
size_t columnsOf(const std::string &text)
{
	size_t count = 0;
	for (unsigned char c : text)
		if ((c & 0xc0) != 0x80)
			count++;
	return count;
}

std::string padded(const std::string &text, size_t columns)
{
	const size_t have = columnsOf(text);
	return have >= columns ? text : text + std::string(columns - have, ' ');
}

} // namespace

struct BWindow::be_window_private {
	std::string title;
	window_type type;
	uint32 flags;
	uint32 workspace;
	BRect frame;
	float minWidth = 0;
	float maxWidth = kNoLimit;
	float minHeight = 0;
	float maxHeight = kNoLimit;
	std::vector<BView *> children;
	bool shown = false;
	bool hidden = true;
	bool active = false;
	bool closing = false;
	// The key of its box on the terminal; an address could be taken again by a later window.
	const void *box = reinterpret_cast<const void *>(gNextBox.fetch_add(1));
};

BWindow::BWindow(BRect frame, const char *title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title), fWindow(new be_window_private)
{
	fWindow->title = title != NULL ? title : "";
	fWindow->type = type;
	fWindow->flags = flags;
	fWindow->workspace = workspace;
	fWindow->frame = frame;
}

BWindow::~BWindow()
{
	// Deleted from another thread while its loop runs: the loop stops first, so that it never
	// draws a half-destroyed window.
	_EndLoopFromOutside();
	fWindow->closing = true;
	// Shown without a thread (none could be started): it closes here, as nobody else will say so.
	if (fWindow->shown && Thread() < 0 && be_standin::journalActive())
		be_standin::journalWrite(
		    be_standin::JsonLine("window-closed").string("title", fWindow->title.c_str()));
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
	if (be_testing::enter("BWindow::Show"))
		return;
	be_window_private *w = fWindow;
	if (w->shown) {
		// Its thread reads the field while it draws.
		Lock();
		w->hidden = false;
		_ContentChanged();
		Unlock();
		return;
	}
	w->hidden = false;
	w->shown = true;
	if (be_standin::journalActive()) {
		std::vector<BView *> views;
		for (BView *view : w->children)
			collect(view, views);
		std::string list = "[";
		for (BView *view : views) {
			std::string entry = "{\"class\":" + be_standin::jsonString(view->_ClassName());
			entry += ",\"frame\":" + jsonRect(view->Frame());
			entry += ",\"mode\":" + be_standin::jsonNumber(view->ResizingMode());
			entry += ",\"flags\":" + be_standin::jsonNumber(view->Flags());
			if (BTextControl *field = dynamic_cast<BTextControl *>(view)) {
				entry += ",\"label\":" + be_standin::jsonString(field->Label());
				entry += ",\"text\":" + be_standin::jsonString(field->Text());
				entry += ",\"divider\":" + be_standin::jsonNumber(field->Divider());
			} else if (BStringView *line = dynamic_cast<BStringView *>(view)) {
				entry += ",\"text\":" + be_standin::jsonString(line->Text());
			} else if (BStatusBar *bar = dynamic_cast<BStatusBar *>(view)) {
				entry += ",\"label\":" + be_standin::jsonString(bar->Label());
			}
			if (view->fHasViewColor) {
				const rgb_color c = view->ViewColor();
				entry += ",\"color\":[" + be_standin::jsonNumber(c.red) + "," +
				         be_standin::jsonNumber(c.green) + "," + be_standin::jsonNumber(c.blue) +
				         "," + be_standin::jsonNumber(c.alpha) + "]";
			}
			if (BStatusBar *bar = dynamic_cast<BStatusBar *>(view)) {
				entry += ",\"max\":" + be_standin::jsonNumber(bar->MaxValue());
				entry += ",\"value\":" + be_standin::jsonNumber(bar->CurrentValue());
				entry += ",\"trailing\":" + be_standin::jsonString(bar->TrailingText());
			}
			if (list.size() > 1)
				list += ",";
			list += entry + "}";
		}
		list += "]";
		const std::string limits = "[" + be_standin::jsonNumber(w->minWidth) + "," +
		                           be_standin::jsonNumber(w->maxWidth) + "," +
		                           be_standin::jsonNumber(w->minHeight) + "," +
		                           be_standin::jsonNumber(w->maxHeight) + "]";
		be_standin::journalWrite(be_standin::JsonLine("window-shown")
		                             .string("title", w->title.c_str())
		                             .raw("frame", jsonRect(w->frame))
		                             .number("type", w->type)
		                             .number("flags", w->flags)
		                             .raw("limits", limits)
		                             .raw("views", list));
	}
	{
		be_looper_private *p = fPrivate;
		std::lock_guard<std::mutex> guard(p->mutex);
		p->draw = [this] { _Draw(); };
		p->dirty = be_standin::terminalDrawing();
		const std::string title = w->title;
		const void *box = w->box;
		p->ended = [title, box] {
			be_standin::terminalRemoveBox(box);
			if (be_standin::journalActive())
				be_standin::journalWrite(
				    be_standin::JsonLine("window-closed").string("title", title.c_str()));
		};
	}
	Run();
}

void BWindow::Hide()
{
	Lock();
	fWindow->hidden = true;
	_ContentChanged();
	Unlock();
}

bool BWindow::IsHidden() const
{
	return fWindow->hidden;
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

void BWindow::ResizeBy(float dw, float dh)
{
	ResizeTo(fWindow->frame.Width() + dw, fWindow->frame.Height() + dh);
}

void BWindow::MoveTo(float x, float y)
{
	fWindow->frame.OffsetTo(x, y);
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
	fWindow->active = active;
	if (active && be_standin::journalActive())
		be_standin::journalWrite(
		    be_standin::JsonLine("activate").string("title", fWindow->title.c_str()));
}

bool BWindow::IsActive() const
{
	return fWindow->active;
}

const char *BWindow::Title() const
{
	return fWindow->title.c_str();
}

void BWindow::SetTitle(const char *title)
{
	fWindow->title = title != NULL ? title : "";
	SetName(title);
	_ContentChanged();
}

window_type BWindow::Type() const
{
	return fWindow->type;
}

uint32 BWindow::Flags() const
{
	return fWindow->flags;
}

uint32 BWindow::Workspaces() const
{
	return fWindow->workspace;
}

bool BWindow::_Shown() const
{
	return fWindow->shown && !fWindow->closing;
}

void BWindow::_ContentChanged()
{
	if (!fWindow->shown || fWindow->closing || !be_standin::terminalDrawing())
		return;
	be_looper_private *p = fPrivate;
	std::lock_guard<std::mutex> guard(p->mutex);
	if (!p->running || p->quitting)
		return;
	p->dirty = true;
	p->wake.notify_all();
}

// Runs on the window's thread with the window locked: the box of its title and fields.
void BWindow::_Draw()
{
	be_window_private *w = fWindow;
	if (w->hidden || !be_standin::terminalDrawing()) {
		be_standin::terminalRemoveBox(w->box);
		return;
	}
	const int width = std::max(24, std::min(be_standin::terminalColumns() - 1, 78));
	const int inner = width - 4;
	std::vector<BView *> views;
	for (BView *view : w->children)
		collect(view, views);
	size_t labelColumns = 0;
	for (BView *view : views) {
		if (BTextControl *field = dynamic_cast<BTextControl *>(view))
			labelColumns = std::max(labelColumns,
			                        columnsOf(be_standin::terminalText(field->Label(), inner / 3)));
		else if (BStatusBar *bar = dynamic_cast<BStatusBar *>(view))
			labelColumns = std::max(labelColumns,
			                        columnsOf(be_standin::terminalText(bar->Label(), inner / 3)));
	}

	std::vector<std::string> lines;
	std::string top = "+- " + be_standin::terminalText(w->title.c_str(), inner - 2) + " ";
	top += std::string(static_cast<size_t>(width) - 1 - columnsOf(top), '-') + "+";
	lines.push_back(top);
	auto row = [&](const std::string &content) {
		lines.push_back("| " + padded(be_standin::terminalText(content.c_str(), inner), inner) +
		                " |");
	};
	for (BView *view : views) {
		if (BTextControl *field = dynamic_cast<BTextControl *>(view)) {
			row(padded(be_standin::terminalText(field->Label(), inner / 3), labelColumns) + "  " +
			    field->Text());
		} else if (BStringView *line = dynamic_cast<BStringView *>(view)) {
			row(line->Text());
		} else if (BStatusBar *bar = dynamic_cast<BStatusBar *>(view)) {
			const int cells = std::max(4, inner / 3);
			const float max = bar->MaxValue();
			const int full =
			    max > 0 ? static_cast<int>(cells * (bar->CurrentValue() / max) + 0.5f) : 0;
			std::string meter = "[" + std::string(static_cast<size_t>(full), '#') +
			                    std::string(static_cast<size_t>(cells - full), '.') + "]";
			std::string text =
			    padded(be_standin::terminalText(bar->Label(), inner / 3), labelColumns) + "  " +
			    meter;
			if (bar->Text()[0] != '\0')
				text += std::string(" ") + bar->Text();
			if (bar->TrailingText()[0] != '\0')
				text += std::string("  ") + bar->TrailingText();
			row(text);
		}
	}
	lines.push_back("+" + std::string(static_cast<size_t>(width) - 2, '-') + "+");
	be_standin::terminalShowBox(w->box, lines);
}
