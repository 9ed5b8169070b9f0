// BPoint and BRect: floating-point coordinates; a width is right minus left.
#ifndef _RECT_H
#define _RECT_H

#include <SupportDefs.h>

// Keeps points and rectangles as plain public floats, with nothing that forces left below right or
// top below bottom.
class BPoint
{
public:
	float x;
	float y;

	BPoint() : x(0), y(0) {}
	BPoint(float px, float py) : x(px), y(py) {}
};

class BRect
{
public:
	float left;
	float top;
	float right;
	float bottom;

	// An empty rectangle: Width() and Height() give -1, so a pixel count of right - left + 1 gives
	// 0.
	BRect() : left(0), top(0), right(-1), bottom(-1) {}
	BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
	BRect(const BRect &r) : left(r.left), top(r.top), right(r.right), bottom(r.bottom) {}
	BRect &operator=(const BRect &r);

	float Width() const { return right - left; }
	float Height() const { return bottom - top; }

	void OffsetBy(float dx, float dy);

	bool operator==(const BRect &r) const;
	bool operator!=(const BRect &r) const;
};

#endif
