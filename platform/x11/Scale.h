// The desktop's scale: how many of the server's pixels each pixel of the kit takes. The kit and
// the journal keep the platform's coordinates; only what reaches the server is scaled.
#ifndef _X_SCALE_H
#define _X_SCALE_H

#include <Rect.h>

#include <X11/Xlib.h>

#include <math.h>

namespace be_standin
{

// Xft.dpi of the server's resources over 96, else GDK_SCALE, else 1; never below 1, and never so
// large that the windows would not fit the screen's work area.
float read_display_scale(Display *display);
// The scale of every window from now on; 1 until it is set.
void set_display_scale(float scale);
float display_scale();

// The server's pixel where the kit's pixel holding value begins, and where the one after it
// begins: a fractional scale rounds each edge to a whole pixel, so that what touches still does.
inline int device_start(float value)
{
	return static_cast<int>(lroundf(floorf(value) * display_scale()));
}
inline int device_end(float value)
{
	return static_cast<int>(lroundf((floorf(value) + 1) * display_scale()));
}
// The server's pixels that a frame of the kit's covers, its right and bottom the last it covers.
inline BRect device_rect(BRect frame)
{
	return BRect(static_cast<float>(device_start(frame.left)),
	             static_cast<float>(device_start(frame.top)),
	             static_cast<float>(device_end(frame.right) - 1),
	             static_cast<float>(device_end(frame.bottom) - 1));
}
// A length of the server's pixels in the kit's.
inline float kit_length(float pixels)
{
	return pixels / display_scale();
}

} // namespace be_standin

#endif
