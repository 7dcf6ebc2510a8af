#pragma once
// Inside the drawing stand-in: the handle table, the device context's state and the helpers
// its drawing files share. Not for use outside host/win/Gdi*.cpp.
#include "host/win/Gdi.h"
#include "host/win/GdiFont.h"

#include <memory>
#include <mutex>
#include <vector>

using cairo_surface_t = struct _cairo_surface;

namespace win::gdi
{

struct DcState
{
    HFONT font = nullptr;
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    COLORREF dcBrushColor = RGB(255, 255, 255);
    COLORREF dcPenColor = RGB(0, 0, 0);
    POINT viewportOrg;
    POINT windowOrg;
    POINT position;
    RECT clip; // device pixels
};

struct DeviceContext
{
    Image* image = nullptr;
    cairo_surface_t* surface = nullptr;
    POINT origin;
    DcState state;
    std::vector<DcState> saved;
    std::vector<DrawRecord> records;
    DrawSink sink;

    ~DeviceContext();
};

// A pen or brush as drawing sees it: its colour, or none.
struct Paint
{
    bool none = true;
    COLORREF color = 0;
};

struct PenPaint
{
    bool none = true;
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

// Everything below expects the lock held; the public calls take it.
std::recursive_mutex& Lock();

DeviceContext* FindDc(HDC dc);
GdiFont* FindFont(HFONT font);
// The selected font, the stock system font when none is.
GdiFont& SelectedFont(DeviceContext& dc);
// Brushes, including a system colour index plus one in place of a brush.
bool KnownBrush(HBRUSH brush);
Paint BrushPaint(DeviceContext& dc, HBRUSH brush);
PenPaint SelectedPen(DeviceContext& dc);

POINT ToDevice(const DeviceContext& dc, POINT p);
RECT ToDevice(const DeviceContext& dc, const RECT& r);
POINT ToLogical(const DeviceContext& dc, POINT p);

// Fills record.device from record.rect and the current font for text, keeps the record
// and hands it to the sink.
void Record(DeviceContext& dc, DrawRecord record);

// A cairo context over the image in logical coordinates, clipped to the device context's
// clip (and to clip, in logical coordinates, when given), without antialiasing; null when
// nothing can be drawn (no image, or nothing left inside the clip). Destroy it with
// cairo_destroy: the drawing reaches the image then.
cairo_t* BeginDraw(DeviceContext& dc, const RECT* clip = nullptr);

// The part of logical space cr may still draw on (whole pixels), so that loops over
// pixels and coordinates handed to cairo stay within the picture however large the
// caller's rectangle.
RECT ClipExtents(cairo_t* cr);

void SetColor(cairo_t* cr, COLORREF color);
// Fills a rectangle of whole pixels (nothing for an empty one), cut to ClipExtents.
void FillBox(cairo_t* cr, const RECT& r, COLORREF color);
void FillBox(cairo_t* cr, LONG left, LONG top, LONG right, LONG bottom, COLORREF color);

// Coordinates clamped to +-2^28, far beyond any picture, so that the arithmetic of
// layout (widths, centres, borders) cannot overflow on a caller's huge rectangle; what
// shows is the same.
constexpr LONG kFar = LONG(1) << 28;
LONG Tame(LONG v);
RECT Tame(const RECT& r);

bool Empty(const RECT& r);
RECT Intersect(const RECT& a, const RECT& b);

} // namespace win::gdi
