// BRect: moving, insetting and comparing rectangles.
#include <Rect.h>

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

void BRect::OffsetTo(float x, float y)
{
	right = x + Width();
	bottom = y + Height();
	left = x;
	top = y;
}

BRect &BRect::OffsetBySelf(float dx, float dy)
{
	OffsetBy(dx, dy);
	return *this;
}

BRect BRect::OffsetByCopy(float dx, float dy) const
{
	BRect copy(*this);
	copy.OffsetBy(dx, dy);
	return copy;
}

void BRect::InsetBy(float dx, float dy)
{
	left += dx;
	right -= dx;
	top += dy;
	bottom -= dy;
}

bool BRect::operator==(const BRect &r) const
{
	return left == r.left && top == r.top && right == r.right && bottom == r.bottom;
}

bool BRect::operator!=(const BRect &r) const
{
	return !(*this == r);
}
