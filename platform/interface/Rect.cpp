// BRect: moving and comparing rectangles.
#include <Rect.h>

// Copies, moves and compares rectangles by their four edges; moving shifts opposite edges alike,
// so the size stays.
BRect &BRect::operator=(const BRect &r)
{
	left = r.left;
	top = r.top;
	right = r.right;
	bottom = r.bottom;
	return *this;
}

void BRect::OffsetBy(float dx, float dy)
{
	left += dx;
	right += dx;
	top += dy;
	bottom += dy;
}

bool BRect::operator==(const BRect &r) const
{
	// Exact float comparison, with no tolerance.
	return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
}

bool BRect::operator!=(const BRect &r) const
{
	return !(*this == r);
}
