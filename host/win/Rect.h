#pragma once
// The window system's rectangle and point helpers. A rectangle includes its left and top
// edges and excludes its right and bottom ones, so it is empty when right <= left or
// bottom <= top. Functions that take an output answer FALSE and leave it alone when it is
// null.
#include "host/win/Types.h"

namespace win
{

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL CopyRect(RECT* destination, const RECT* source);
BOOL OffsetRect(RECT* rect, int dx, int dy);
// Negative amounts shrink.
BOOL InflateRect(RECT* rect, int dx, int dy);
// The overlap of a and b; an empty result is set to all zeros and answers FALSE.
BOOL IntersectRect(RECT* destination, const RECT* a, const RECT* b);
// The smallest rectangle holding both; empty rectangles do not count. FALSE when both are
// empty (the result is then all zeros).
BOOL UnionRect(RECT* destination, const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* rect, POINT point);
// A null rectangle counts as empty.
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);

inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator==(const POINT& a, const POINT& b)
{
    return a.x == b.x && a.y == b.y;
}
inline bool operator==(const SIZE& a, const SIZE& b)
{
    return a.cx == b.cx && a.cy == b.cy;
}

} // namespace win
