// The X module's drawing: the views' font and a surface that draws with Xft on a pixmap.
#ifndef _X_SURFACE_H
#define _X_SURFACE_H

#include "Surface.h"

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <math.h>
#include <string>
#include <vector>

namespace be_standin
{

// The pixel that a coordinate falls in.
inline int pixels(float value)
{
	return static_cast<int>(floorf(value));
}

// The views' font, a plain sans face of 12 pixels, and its end.
XftFont *open_view_font(Display *display);
void close_view_font(Display *display, XftFont *font);

float text_width_in(Display *display, XftFont *font, const char *text, size_t length);
// Ascent, descent and a pixel of leading; the plain font's line without a font.
float line_height_of(XftFont *font);

// Draws on a pixmap of the display with Xft and a GC; the drawing objects and the colours are
// made once for the window's life and freed with it.
class XSurface : public Surface
{
public:
	XSurface(Display *display, Drawable target, XftFont *font);
	~XSurface() override;
	XSurface(const XSurface &) = delete;
	XSurface &operator=(const XSurface &) = delete;

	// Draws on target from now on (a new pixmap of a new size).
	void retarget(Drawable target);
	// Copies what was drawn onto window, all at once.
	void show(::Window window, int width, int height);

	void fillRect(BRect rect, rgb_color color) override;
	void drawText(BRect line, const char *text, rgb_color color, bool alignRight) override;
	void drawSunkenBox(BRect box, rgb_color fill) override;
	void drawBar(BRect bar, float fraction, rgb_color fill) override;
	void fillEllipse(BRect oval, rgb_color color) override;
	void fillPolygon(const BPoint *corners, int32 count, rgb_color color) override;
	float textWidth(const char *text, int32 length) override;
	float lineHeight() override;
	float ascent() override;

private:
	XftColor *colour(rgb_color color);

	Display *fDisplay;
	Drawable fTarget;
	XftFont *fFont;
	XftDraw *fDraw;
	GC fGC;
	std::vector<std::pair<uint32, XftColor>> fColours;
};

} // namespace be_standin

#endif
