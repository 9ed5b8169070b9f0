// Drawing on the X display with Xft and a GC, and the views' font that measures and draws text.
#include "XSurface.h"

#include "PlainFont.h"
#include "Scale.h"
#include "Utf8.h"
#include "XConnection.h"

#include <algorithm>
#include <mutex>
#include <string.h>

namespace
{

// The views' face at 12 of the kit's pixels.
const char kFontFace[] = "DejaVu Sans";
// The size is in the kit's pixels, not the display's: open_view_font multiplies it by
// display_scale(), so a scale of 2 asks Xft for 24 pixels.
const float kFontPixels = 12;

// The width of text as Xft draws it; the caller holds the Xft lock.
float measured_width(Display *display, XftFont *font, const std::string &text)
{
	XGlyphInfo extents;
	XftTextExtentsUtf8(display, font, reinterpret_cast<const FcChar8 *>(text.data()),
	                   static_cast<int>(text.size()), &extents);
	// The advance, not the width of the inked box, so blanks at either end of the text count too.
	return extents.xOff;
}

XftDraw *create_draw(Display *display, Drawable target)
{
	const int screen = DefaultScreen(display);
	// Taken here because the constructor calls this from its initializer list, before its body
	// could hold a guard. The mutex is not recursive, so no caller may already hold it.
	std::lock_guard<std::mutex> guard(be_standin::xft_lock());
	return XftDrawCreate(display, target, DefaultVisual(display, screen),
	                     DefaultColormap(display, screen));
}

} // namespace

XftFont *be_standin::open_view_font(Display *display)
{
	const double size = kFontPixels * display_scale();
	std::lock_guard<std::mutex> guard(xft_lock());
	XftFont *font = XftFontOpen(display, DefaultScreen(display), XFT_FAMILY, XftTypeString,
	                            kFontFace, XFT_PIXEL_SIZE, XftTypeDouble, size, NULL);
	// The generic sans face is the second try. If that fails too the result is null, which the
	// measuring and drawing functions here accept.
	return font != NULL ? font
	                    : XftFontOpen(display, DefaultScreen(display), XFT_FAMILY, XftTypeString,
	                                  "sans", XFT_PIXEL_SIZE, XftTypeDouble, size, NULL);
}

void be_standin::close_view_font(Display *display, XftFont *font)
{
	std::lock_guard<std::mutex> guard(xft_lock());
	if (font != NULL)
		XftFontClose(display, font);
}

float be_standin::text_width_in(Display *display, XftFont *font, const char *text, size_t length)
{
	if (font == NULL || text == NULL || length == 0)
		return 0;
	// The copy ends at length or at an earlier NUL, whichever comes first. It goes through
	// printable_text just as drawText's text does, so the measured string matches the drawn one.
	const std::string shown = printable_text(std::string(text, strnlen(text, length)).c_str());
	std::lock_guard<std::mutex> guard(xft_lock());
	return kit_length(measured_width(display, font, shown));
}

float be_standin::line_height_of(XftFont *font)
{
	// A pixel of leading in the kit's pixels.
	return font != NULL ? kit_length(static_cast<float>(font->ascent + font->descent)) + 1
	                    : kPlainLineHeight;
}

// The font is borrowed: the destructor leaves it open, and its owner must keep it open as long as
// this surface measures or draws.
be_standin::XSurface::XSurface(Display *display, Drawable target, XftFont *font)
    : fDisplay(display), fTarget(target), fFont(font), fDraw(create_draw(display, target)),
      fGC(XCreateGC(display, target, 0, NULL))
{
}

be_standin::XSurface::~XSurface()
{
	// The colours go back to the same visual and colormap that colour() allocated them from. The
	// display must still be open here, so a surface has to be destroyed before its connection is
	// closed.
	const int screen = DefaultScreen(fDisplay);
	std::lock_guard<std::mutex> guard(xft_lock());
	for (auto &entry : fColours)
		XftColorFree(fDisplay, DefaultVisual(fDisplay, screen), DefaultColormap(fDisplay, screen),
		             &entry.second);
	if (fDraw != NULL)
		XftDrawDestroy(fDraw);
	XFreeGC(fDisplay, fGC);
}

void be_standin::XSurface::retarget(Drawable target)
{
	// Xft calls draw through fDraw while ellipses, polygons and show() use fTarget, so both must
	// change together. The GC is kept, which requires the new target to have the same screen and
	// depth as the first.
	fTarget = target;
	std::lock_guard<std::mutex> guard(xft_lock());
	if (fDraw != NULL)
		XftDrawChange(fDraw, target);
}

void be_standin::XSurface::show(::Window window, int width, int height)
{
	XCopyArea(fDisplay, fTarget, window, fGC, 0, 0, static_cast<unsigned>(width),
	          static_cast<unsigned>(height), 0, 0);
	// Xlib buffers requests; the flush sends the copy now without waiting for the server to carry
	// it out.
	XFlush(fDisplay);
}

void be_standin::XSurface::fillEllipse(BRect oval, rgb_color color)
{
	const int left = device_start(oval.left);
	const int top = device_start(oval.top);
	// Both edges are converted first and then subtracted, so the size agrees with the converted
	// corners. An empty or inverted oval must stop below, since a negative size cast to unsigned
	// would become huge.
	const int width = device_end(oval.right) - left;
	const int height = device_end(oval.bottom) - top;
	if (width <= 0 || height <= 0)
		return;
	std::lock_guard<std::mutex> guard(xft_lock());
	XftColor *c = colour(color);
	if (c == NULL)
		return;
	XSetForeground(fDisplay, fGC, c->pixel);
	// X counts arc angles in 64ths of a degree, so 360 * 64 is the whole ellipse.
	XFillArc(fDisplay, fTarget, fGC, left, top, static_cast<unsigned>(width),
	         static_cast<unsigned>(height), 0, 360 * 64);
}

void be_standin::XSurface::fillPolygon(const BPoint *corners, int32 count, rgb_color color)
{
	std::vector<XPoint> points;
	for (int32 i = 0; i < count; i++)
		points.push_back({static_cast<short>(device_start(corners[i].x)),
		                  static_cast<short>(device_start(corners[i].y))});
	std::lock_guard<std::mutex> guard(xft_lock());
	XftColor *c = colour(color);
	if (c == NULL || points.empty())
		return;
	XSetForeground(fDisplay, fGC, c->pixel);
	// Convex is a promise to the server: the corners must form a convex outline in order, or what
	// gets filled is undefined.
	XFillPolygon(fDisplay, fTarget, fGC, points.data(), static_cast<int>(points.size()), Convex,
	             CoordModeOrigin);
}

// The caller holds the Xft lock.
XftColor *be_standin::XSurface::colour(rgb_color color)
{
	// Alpha is left out, so colours that differ only in alpha share one entry and are drawn
	// opaque. The grey 152, 152, 152 gives the key 0x989898.
	const uint32 key = (color.red << 16) | (color.green << 8) | color.blue;
	for (auto &entry : fColours)
		if (entry.first == key)
			return &entry.second;
	XRenderColor value;
	// Multiplying by 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535 and 152
	// becomes 39064.
	value.red = static_cast<unsigned short>(color.red * 257);
	value.green = static_cast<unsigned short>(color.green * 257);
	value.blue = static_cast<unsigned short>(color.blue * 257);
	value.alpha = 0xffff;
	XftColor allocated;
	const int screen = DefaultScreen(fDisplay);
	// A failed allocation is not stored, so the next call with this colour tries again; the
	// callers skip their drawing.
	if (!XftColorAllocValue(fDisplay, DefaultVisual(fDisplay, screen),
	                        DefaultColormap(fDisplay, screen), &value, &allocated))
		return NULL;
	fColours.emplace_back(key, allocated);
	// The pointer is good only until another colour is added, since the vector may move its
	// entries. Use it before the next call of colour().
	return &fColours.back().second;
}

void be_standin::XSurface::fillRect(BRect rect, rgb_color color)
{
	const int left = device_start(rect.left);
	const int top = device_start(rect.top);
	const int width = device_end(rect.right) - left;
	const int height = device_end(rect.bottom) - top;
	if (fDraw == NULL || width <= 0 || height <= 0)
		return;
	std::lock_guard<std::mutex> guard(xft_lock());
	XftColor *c = colour(color);
	if (c == NULL)
		return;
	XftDrawRect(fDraw, c, left, top, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void be_standin::XSurface::drawText(BRect line, const char *text, rgb_color color, bool alignRight)
{
	if (fDraw == NULL || fFont == NULL || text == NULL || text[0] == '\0')
		return;
	const std::string shown = printable_text(text);
	XRectangle clip;
	clip.x = static_cast<short>(device_start(line.left));
	clip.y = static_cast<short>(device_start(line.top));
	// Clamped at zero because a negative width would wrap to a large unsigned short and open the
	// clip.
	clip.width = static_cast<unsigned short>(std::max(0, device_end(line.right) - clip.x));
	clip.height = static_cast<unsigned short>(std::max(0, device_end(line.bottom) - clip.y));
	std::lock_guard<std::mutex> guard(xft_lock());
	XftColor *c = colour(color);
	if (c == NULL)
		return;
	// Right-aligned text starts its own width before the right edge: an edge at 100 and a width of
	// 30 give x = 70. Text wider than the line then loses its beginning to the clip, left-aligned
	// text its end. measured_width is called directly because textWidth would take the held lock
	// again.
	const int x = alignRight ? device_end(line.right) -
	                               static_cast<int>(ceilf(measured_width(fDisplay, fFont, shown)))
	                         : device_start(line.left);
	XftDrawSetClipRectangles(fDraw, 0, 0, &clip, 1);
	// Xft places text by its baseline, hence the ascent, which is already in device pixels.
	XftDrawStringUtf8(fDraw, c, fFont, x, device_start(line.top) + fFont->ascent,
	                  reinterpret_cast<const FcChar8 *>(shown.data()),
	                  static_cast<int>(shown.size()));
	// fDraw outlives this call, so a clip left behind would cut later rectangles.
	XftDrawSetClip(fDraw, 0);
}

void be_standin::XSurface::drawSunkenBox(BRect box, rgb_color fill)
{
	const rgb_color shadow = {152, 152, 152, 255};
	const rgb_color light = {255, 255, 255, 255};
	// Painted from the outside in, each step covering part of the last. For a box from 0 to 9,
	// shadow takes row 0 and column 0 up to 8, the fill takes 1 to 8, and light stays visible
	// along row 9 and column 9. fillRect locks for itself, so the lock must not be held here.
	fillRect(box, light);
	fillRect(BRect(box.left, box.top, box.right - 1, box.top), shadow);
	fillRect(BRect(box.left, box.top, box.left, box.bottom - 1), shadow);
	fillRect(BRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1), fill);
}

void be_standin::XSurface::drawBar(BRect bar, float fraction, rgb_color fill)
{
	const rgb_color empty = {240, 240, 240, 255};
	drawSunkenBox(bar, empty);
	fraction = std::max(0.0f, std::min(1.0f, fraction));
	const float inner = bar.Width() - 2;
	// At zero the fill's right edge would lie left of its left edge, so only the empty box is
	// drawn.
	if (fraction > 0 && inner > 0)
		fillRect(
		    BRect(bar.left + 1, bar.top + 1, bar.left + 1 + inner * fraction - 1, bar.bottom - 1),
		    fill);
}

float be_standin::XSurface::textWidth(const char *text, int32 length)
{
	// Checked before the cast, which would turn a negative length into a huge one.
	return length > 0 ? text_width_in(fDisplay, fFont, text, static_cast<size_t>(length)) : 0;
}

float be_standin::XSurface::lineHeight()
{
	return line_height_of(fFont);
}

float be_standin::XSurface::ascent()
{
	// The same ascent that drawText adds to reach the baseline, converted to the kit's pixels for
	// callers that lay out text.
	return fFont != NULL ? kit_length(static_cast<float>(fFont->ascent)) : kPlainAscent;
}
