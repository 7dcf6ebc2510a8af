/*
 * Adds constructors, arithmetic and comparison to the system's structures. The types hold no data
 * of their own, so they can be passed wherever the plain structure is expected. Points and sizes
 * return new values from their operators, whereas the rectangle's changing methods work in place.
 * Width and height are plain differences of the sides and turn negative when these are swapped,
 * until NormalizeRect is called.
 */
#pragma once
// The class library's point, size and rectangle: the system's structures with operations.
#include "host/win/Rect.h"
#include "host/win/Types.h"

#include <utility>

namespace win
{

class CSize : public SIZE
{
public:
    CSize() = default;
    CSize(int x, int y)
    {
        cx = x;
        cy = y;
    }
    CSize(const SIZE& s) : SIZE(s) {}
    friend bool operator==(const CSize& a, const CSize& b) { return a.cx == b.cx && a.cy == b.cy; }
};

class CPoint : public POINT
{
public:
    CPoint() = default;
    CPoint(int px, int py)
    {
        x = px;
        y = py;
    }
    CPoint(const POINT& p) : POINT(p) {}
    // The packed form of mouse messages' lParam.
    explicit CPoint(LPARAM packed)
    {
        // Each half is read as a signed 16-bit number: 0xFFF6 gives -10, as happens left of or
        // above the origin.
        x = GET_X_LPARAM(packed);
        y = GET_Y_LPARAM(packed);
    }
    void Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
    }
    CPoint operator+(const SIZE& s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(const SIZE& s) const { return CPoint(x - s.cx, y - s.cy); }
    CSize operator-(const POINT& p) const { return CSize(x - p.x, y - p.y); }
    friend bool operator==(const CPoint& a, const CPoint& b) { return a.x == b.x && a.y == b.y; }
};

class CRect : public RECT
{
public:
    CRect() = default;
    CRect(int l, int t, int r, int b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    CRect(const RECT& r) : RECT(r) {}
    CRect(const POINT& topLeft, const SIZE& size)
        : CRect(topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy)
    {
    }
    CRect(const POINT& topLeft, const POINT& bottomRight)
        : CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y)
    {
    }

    // Lets a rectangle go to functions taking a RECT pointer without an address operator; they
    // then work on this very object.
    operator RECT*() { return this; }
    operator const RECT*() const { return this; }

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division drops the fraction: sides 10 and 15 give 12.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    bool IsRectEmpty() const { return win::IsRectEmpty(this) != FALSE; }
    // Stricter than being empty: (5, 5, 5, 9) has no width and is empty, but not null.
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // The left and top edges count as inside, the right and bottom ones do not.
    bool PtInRect(const POINT& p) const { return win::PtInRect(this, p) != FALSE; }

    void SetRect(int l, int t, int r, int b) { *this = CRect(l, t, r, b); }
    // The empty parentheses zero the temporary's four sides.
    void SetRectEmpty() { *this = CRect(); }
    void OffsetRect(int dx, int dy) { win::OffsetRect(this, dx, dy); }
    void OffsetRect(const POINT& p) { win::OffsetRect(this, p.x, p.y); }
    void InflateRect(int dx, int dy) { win::InflateRect(this, dx, dy); }
    void InflateRect(int l, int t, int r, int b)
    {
        // Positive amounts move each side outwards: 1, 2, 3, 4 turn (10, 10, 20, 20) into (9, 8,
        // 23, 24).
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    void DeflateRect(int dx, int dy) { win::InflateRect(this, -dx, -dy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    bool IntersectRect(const RECT* a, const RECT* b)
    {
        return win::IntersectRect(this, a, b) != FALSE;
    }
    bool UnionRect(const RECT* a, const RECT* b) { return win::UnionRect(this, a, b) != FALSE; }
    void NormalizeRect()
    {
        // The axes are treated separately: a selection dragged up and left as (30, 40, 10, 20)
        // becomes (10, 20, 30, 40).
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }

    friend bool operator==(const CRect& a, const CRect& b)
    {
        // The casts pick the comparison of the base structure; without them this operator would
        // call itself endlessly.
        return static_cast<const RECT&>(a) == static_cast<const RECT&>(b);
    }
};

} // namespace win
