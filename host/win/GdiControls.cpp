// Edges and frame controls in the classic three-dimensional look, drawn from the system
// colours so that they follow the colour scheme.
#include "host/win/Gdi.h"
#include "host/win/GdiContext.h"

#include <cairo.h>

#include <algorithm>

namespace win
{

using namespace gdi;

namespace
{

// Draws the edge's borders and answers the rectangle left inside them.
RECT PaintEdge(cairo_t* cr, RECT r, UINT edge, UINT flags)
{
    // One of the two one-pixel rings an edge is made of, as the flag bits that ask for it raised
    // or sunken.
    struct Border
    {
        UINT raised;
        UINT sunken;
    };
    // Outer ring first: each pass shrinks r, so the inner ring lands just inside the outer one.
    const Border borders[] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER},
                              {BDR_RAISEDINNER, BDR_SUNKENINNER}};
    for (int b = 0; b < 2; ++b)
    {
        bool raised = edge & borders[b].raised;
        bool sunken = edge & borders[b].sunken;
        // A ring that isn't asked for takes no room either: BDR_SUNKENOUTER alone insets the sides
        // by one pixel, EDGE_SUNKEN by two.
        if (!raised && !sunken)
            continue;
        bool outer = b == 0;
        COLORREF topLeft = 0;
        COLORREF bottomRight = 0;
        // BF_MONO outranks BF_FLAT, and both outrank raised or sunken. Callers can therefore pass
        // BDR_OUTER, which has both outer bits set, with either flag and get a single-coloured
        // ring. Without them raised wins.
        if (flags & BF_MONO)
        {
            topLeft = bottomRight = GetSysColor(outer ? COLOR_WINDOWFRAME : COLOR_WINDOW);
        }
        else if (flags & BF_FLAT)
        {
            topLeft = bottomRight = GetSysColor(outer ? COLOR_3DSHADOW : COLOR_3DFACE);
        }
        else if (raised)
        {
            // BF_SOFT swaps the two light colours between the rings; the dark bottom and right
            // stay as they are.
            bool soft = flags & BF_SOFT;
            topLeft = GetSysColor(outer ? (soft ? COLOR_3DHILIGHT : COLOR_3DLIGHT)
                                        : (soft ? COLOR_3DLIGHT : COLOR_3DHILIGHT));
            bottomRight = GetSysColor(outer ? COLOR_3DDKSHADOW : COLOR_3DSHADOW);
        }
        else
        {
            topLeft = GetSysColor(outer ? COLOR_3DSHADOW : COLOR_3DDKSHADOW);
            bottomRight = GetSysColor(outer ? COLOR_3DHILIGHT : COLOR_3DLIGHT);
        }
        // Only the painting depends on cr. With a null one the loop still runs, so that the
        // returned rectangle is right even when nothing can be drawn.
        if (cr && !Empty(r))
        {
            // Top and left first; the bottom and right lines then take the two corners
            // they share with them.
            if (flags & BF_TOP)
                FillBox(cr, r.left, r.top, r.right, r.top + 1, topLeft);
            if (flags & BF_LEFT)
                FillBox(cr, r.left, r.top, r.left + 1, r.bottom, topLeft);
            if (flags & BF_BOTTOM)
                FillBox(cr, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
            if (flags & BF_RIGHT)
                FillBox(cr, r.right - 1, r.top, r.right, r.bottom, bottomRight);
        }
        // Only sides named in flags move. A rectangle one pixel wide comes out inverted after both
        // sides move, and the Empty test then keeps the next ring from being painted.
        if (flags & BF_LEFT)
            ++r.left;
        if (flags & BF_TOP)
            ++r.top;
        if (flags & BF_RIGHT)
            --r.right;
        if (flags & BF_BOTTOM)
            --r.bottom;
    }
    // By now r excludes the borders, so the fill can't cover them.
    if (cr && (flags & BF_MIDDLE))
        FillBox(cr, r, GetSysColor((flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE));
    return r;
}

// The largest square centred in r.
RECT Square(const RECT& r)
{
    // In a 20 by 13 rectangle the side is 13 and the left margin (20 - 13) / 2 = 3; the odd pixel
    // goes to the right.
    LONG size = std::min(r.right - r.left, r.bottom - r.top);
    LONG left = r.left + (r.right - r.left - size) / 2;
    LONG top = r.top + (r.bottom - r.top - size) / 2;
    return {left, top, left + size, top + size};
}

// A solid triangle of whole-pixel rows pointing in direction (0 up, 1 down, 2 left,
// 3 right), height rows deep and 2 * height - 1 wide, centred in r and shifted by offset.
void Arrow(cairo_t* cr, const RECT& r, int direction, int height, int offset, COLORREF color)
{
    // Across runs along the triangle's base and along runs from base to tip, so one loop serves
    // all four directions.
    bool vertical = direction < 2;
    LONG across = vertical ? r.right - r.left : r.bottom - r.top;
    LONG along = vertical ? r.bottom - r.top : r.right - r.left;
    // With 16 pixels across and height 4 the base is 7 wide and starts at (16 - 7) / 2 = 4, which
    // puts the tip at 7.
    LONG acrossStart = (vertical ? r.left : r.top) + (across - (2 * height - 1)) / 2 + offset;
    LONG alongStart = (vertical ? r.top : r.left) + (along - height) / 2 + offset;
    // Only the rows that can show are drawn.
    RECT visible = ClipExtents(cr);
    // The visible bounds as row numbers. The height grows with the caller's rectangle, so without
    // them a huge button would loop over rows nobody can see.
    LONG firstVisible = (vertical ? visible.top : visible.left) - alongStart;
    LONG lastVisible = (vertical ? visible.bottom : visible.right) - alongStart;
    for (int row = int(std::max<LONG>(0, firstVisible)); row < height && row < lastVisible; ++row)
    {
        // Rows count from the tip.
        int fromTip = direction == 0 || direction == 2 ? row : height - 1 - row;
        // A row spans 2 * fromTip + 1 pixels, a1 being exclusive. For height 4 and a start of 4,
        // the tip covers 7 to 8 and the base 4 to 11.
        LONG a0 = acrossStart + (height - 1 - fromTip);
        LONG a1 = acrossStart + (height - 1 + fromTip) + 1;
        LONG b = alongStart + row;
        if (vertical)
            FillBox(cr, a0, b, a1, b + 1, color);
        else
            FillBox(cr, b, a0, b + 1, a1, color);
    }
}

void ScrollArrow(cairo_t* cr, RECT r, UINT state)
{
    int direction = 0;
    // The low byte picks the arrow; the pushed, inactive and flat bits lie above it and must be
    // masked off for the cases to match.
    switch (state & 0xFF)
    {
    case DFCS_SCROLLUP:
        direction = 0;
        break;
    case DFCS_SCROLLLEFT:
        direction = 2;
        break;
    case DFCS_SCROLLRIGHT:
        direction = 3;
        break;
    default: // DFCS_SCROLLDOWN, DFCS_SCROLLCOMBOBOX
        direction = 1;
        break;
    }
    bool pushed = state & DFCS_PUSHED;
    // Flat outranks pushed for the frame, and its single ring leaves the arrow a larger interior
    // than the two rings of the other frames. A pushed flat button still shifts its arrow.
    if (state & DFCS_FLAT)
        r = PaintEdge(cr, r, BDR_OUTER, BF_RECT | BF_FLAT | BF_MIDDLE);
    else if (pushed)
        r = PaintEdge(cr, r, EDGE_RAISED, BF_RECT | BF_FLAT | BF_MIDDLE);
    else
        r = PaintEdge(cr, r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    // The arrow grows with the button's width and fits its height, a pixel to spare.
    LONG across = direction < 2 ? r.right - r.left : r.bottom - r.top;
    LONG along = direction < 2 ? r.bottom - r.top : r.right - r.left;
    // A 16 by 16 raised button has 12 by 12 inside its edge: min((12 + 4) / 4, 11) gives 4 rows,
    // hence a base of 7. The lower bound keeps at least the tip on tiny buttons.
    int height = int(std::max<LONG>(1, std::min((across + 4) / 4, along - 1)));
    int offset = pushed ? 1 : 0;
    if (state & DFCS_INACTIVE)
    {
        // Engraved: a light copy one pixel down and right under the shadow.
        Arrow(cr, r, direction, height, offset + 1, GetSysColor(COLOR_3DHILIGHT));
        // Drawn second so that the shadow covers the light copy where they overlap.
        Arrow(cr, r, direction, height, offset, GetSysColor(COLOR_3DSHADOW));
    }
    else
    {
        Arrow(cr, r, direction, height, offset, GetSysColor(COLOR_BTNTEXT));
    }
}

// The check mark, seven pixels square, scaled by whole pixels to the box.
void CheckMark(cairo_t* cr, const RECT& box, COLORREF color)
{
    static const char* const rows[7] = {"......#", ".....##", "#...###", "##.###.",
                                        "#####..", ".###...", "..#...."};
    LONG inner = std::min(box.right - box.left, box.bottom - box.top);
    // A 13 pixel check box with a sunken edge has 9 inside: (9 - 2) / 7 = 1, with a pixel of
    // margin all round. Scale 2 starts at 16. Below 9 the scale stays 1, as zero would make the
    // mark vanish.
    LONG scale = std::max<LONG>(1, (inner - 2) / 7);
    LONG left = box.left + (box.right - box.left - 7 * scale) / 2;
    LONG top = box.top + (box.bottom - box.top - 7 * scale) / 2;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x)
            if (rows[y][x] == '#')
                FillBox(cr, left + x * scale, top + y * scale, left + (x + 1) * scale,
                        top + (y + 1) * scale, color);
}

// The first column of row y, from shown.left on, where the checker of inside puts face.
LONG CheckerStart(const RECT& shown, const RECT& inside, LONG y)
{
    // Counting from the corner of inside keeps the pattern still when only part of the box is
    // redrawn. With inside at (10, 10), shown.left 13 and y 12, (3 + 2) % 2 = 1 starts at column
    // 14, which is where a full redraw also puts face. Since shown lies within inside, the sum
    // isn't negative for any row drawn.
    return ((shown.left - inside.left) + (y - inside.top)) % 2;
}

void CheckBox(cairo_t* cr, const RECT& r, UINT state)
{
    RECT box = Square(r);
    // Three-state alone isn't enough: unless it is also checked, the box is drawn as an ordinary
    // empty one.
    bool mixed = (state & DFCS_BUTTON3STATE) && (state & DFCS_CHECKED);
    bool inactive = state & DFCS_INACTIVE;
    RECT inside = (state & (DFCS_FLAT | DFCS_MONO))
                      ? PaintEdge(cr, box, BDR_SUNKENOUTER, BF_RECT | BF_MONO)
                      : PaintEdge(cr, box, EDGE_SUNKEN, BF_RECT);
    if (mixed)
    {
        // The indeterminate box: a fine checker of face and highlight under a grey mark.
        FillBox(cr, inside, GetSysColor(COLOR_3DHILIGHT));
        // The checker goes pixel by pixel, so it is cut to what shows before looping; the plain
        // fill above needs no such care.
        RECT shown = Intersect(inside, ClipExtents(cr));
        for (LONG y = shown.top; y < shown.bottom; ++y)
            for (LONG x = shown.left + CheckerStart(shown, inside, y); x < shown.right; x += 2)
                FillBox(cr, x, y, x + 1, y + 1, GetSysColor(COLOR_3DFACE));
    }
    else
    {
        bool face = inactive || (state & DFCS_PUSHED);
        FillBox(cr, inside, GetSysColor(face ? COLOR_3DFACE : COLOR_WINDOW));
    }
    if (state & DFCS_CHECKED)
        CheckMark(cr, inside, GetSysColor(mixed || inactive ? COLOR_3DSHADOW : COLOR_WINDOWTEXT));
}

void RadioButton(cairo_t* cr, const RECT& r, UINT state)
{
    RECT box = Square(r);
    double size = box.right - box.left;
    double cx = box.left + size / 2;
    double cy = box.top + size / 2;
    // Relies on cairo_fill clearing the path: with a current point left over, cairo_arc would
    // first draw a line from it.
    auto disc = [&](double radius, COLORREF color)
    {
        SetColor(cr, color);
        cairo_arc(cr, cx, cy, radius, 0, 2 * 3.14159265358979323846);
        cairo_fill(cr);
    };
    // Angles grow clockwise on screen because y points down. From 3 * quarter the arc passes left
    // and top, giving the upper left half; from -quarter it passes right and bottom.
    auto half = [&](double radius, double from, COLORREF color)
    {
        SetColor(cr, color);
        cairo_move_to(cr, cx, cy);
        cairo_arc(cr, cx, cy, radius, from, from + 3.14159265358979323846);
        cairo_close_path(cr);
        cairo_fill(cr);
    };
    const double quarter = 3.14159265358979323846 / 4;
    // Shadow above and left, light below and right, as a sunken edge.
    half(size / 2, 3 * quarter, GetSysColor(COLOR_3DSHADOW));
    half(size / 2, -quarter, GetSysColor(COLOR_3DHILIGHT));
    // Each smaller shape covers the middle of the one before, leaving a ring a pixel wide. For a
    // size of 13 the radii are 6.5, 5.5 and then 4.5 for the face.
    half(size / 2 - 1, 3 * quarter, GetSysColor(COLOR_3DDKSHADOW));
    half(size / 2 - 1, -quarter, GetSysColor(COLOR_3DLIGHT));
    bool face = (state & DFCS_INACTIVE) || (state & DFCS_PUSHED);
    disc(size / 2 - 2, GetSysColor(face ? COLOR_3DFACE : COLOR_WINDOW));
    if (state & DFCS_CHECKED)
        disc(std::max(1.0, size / 6),
             GetSysColor((state & DFCS_INACTIVE) ? COLOR_3DSHADOW : COLOR_WINDOWTEXT));
}

void PushButton(cairo_t* cr, const RECT& r, UINT state)
{
    // Flat or mono is tested first, so such a button looks the same pushed or not. Otherwise
    // checked and pushed share the sunken look.
    if (state & (DFCS_FLAT | DFCS_MONO))
        PaintEdge(cr, r, BDR_OUTER, BF_RECT | BF_MIDDLE | BF_FLAT);
    else if (state & (DFCS_PUSHED | DFCS_CHECKED))
        PaintEdge(cr, r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
    else
        PaintEdge(cr, r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
}

} // namespace

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags)
{
    if (!rect)
        return FALSE;
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return FALSE;
    // Recorded before painting and adjusting, so the record holds the caller's own rectangle, and
    // is made even when BeginDraw then gives nothing to draw on.
    DrawRecord record;
    record.kind = DrawKind::Edge;
    record.rect = *rect;
    record.flags = edge;
    record.state = flags;
    Record(*context, record);
    cairo_t* cr = BeginDraw(*context);
    RECT inside = PaintEdge(cr, Tame(*rect), edge, flags);
    if (cr)
        cairo_destroy(cr);
    // For example EDGE_RAISED with BF_RECT turns (0, 0, 20, 10) into (2, 2, 18, 8).
    if (flags & BF_ADJUST)
        *rect = inside;
    return TRUE;
}

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state)
{
    // Other control types are refused before anything is recorded or drawn.
    if (!rect || (type != DFC_SCROLL && type != DFC_BUTTON))
        return FALSE;
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return FALSE;
    DrawRecord record;
    record.kind = DrawKind::FrameControl;
    record.rect = *rect;
    record.flags = type;
    record.state = state;
    Record(*context, record);
    // The painters below use cr without checking it, and none has a result to pass back, so they
    // are skipped altogether when it is null.
    if (cairo_t* cr = BeginDraw(*context))
    {
        RECT r = Tame(*rect);
        if (type == DFC_SCROLL)
            ScrollArrow(cr, r, state);
        else if (state & DFCS_BUTTONPUSH)
            PushButton(cr, r, state);
        else if (state & (DFCS_BUTTONRADIO | DFCS_BUTTONRADIOIMAGE | DFCS_BUTTONRADIOMASK))
            RadioButton(cr, r, state);
        else
            CheckBox(cr, r, state);
        cairo_destroy(cr);
    }
    // Kept outside the drawing branch so that the caller gets its content rectangle even when
    // nothing was drawn. Only push buttons adjust, by a fixed two pixels a side, the width of the
    // raised and sunken edges.
    if (type == DFC_BUTTON && (state & DFCS_BUTTONPUSH) && (state & DFCS_ADJUSTRECT))
    {
        rect->left += 2;
        rect->top += 2;
        rect->right -= 2;
        rect->bottom -= 2;
    }
    return TRUE;
}

} // namespace win
