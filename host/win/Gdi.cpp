// Handles, objects, device contexts and the plain drawing calls. Text is in GdiText.cpp,
// edges and frame controls in GdiControls.cpp.
#include "host/win/Gdi.h"
#include "host/win/GdiContext.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace win
{
namespace gdi
{

namespace
{

// Emulates the system's drawing interface on top of cairo. Brushes, pens, fonts and device
// contexts live in one table under plain numbers as handles, and the public calls that read or
// change it hold one recursive lock. A drawing call looks up its context, resolves the brush or
// pen, appends a record of what was asked and only then, if the context has an image and something
// can show, paints through a short-lived cairo context. Coordinates pass from logical to device
// through the window, viewport and context origins, while the clip is kept in device coordinates.
// A context without an image only records, which is enough for measuring text.
struct BrushObject
{
    Paint paint;
    bool stock = false;
    // Marks the brush whose colour belongs to the device context. BrushPaint then ignores the
    // stored paint and reads dcBrushColor.
    bool dcBrush = false;
};

struct PenObject
{
    PenPaint paint;
    bool stock = false;
    // As with the brush, SelectedPen replaces the stored colour by the context's dcPenColor.
    bool dcPen = false;
};

struct FontObject
{
    LOGFONT log;
    std::unique_ptr<GdiFont> font; // realised on first use
    bool stock = false;
};

// Handle numbers: stock objects at 0x100 + index, the system colour brushes at
// 0x200 + index, everything created later from 0x10000 on. Numbers are never reused, so a
// stale handle is never taken for a newer object.
constexpr uintptr_t kStockBase = 0x100;
constexpr uintptr_t kSysBrushBase = 0x200;

// Holds the objects of all kinds. A number is a key in at most one of the maps, which is what lets
// SelectObject, DeleteObject and GetObject find out the kind of an untyped handle.
struct Table
{
    std::unordered_map<uintptr_t, BrushObject> brushes;
    std::unordered_map<uintptr_t, PenObject> pens;
    std::unordered_map<uintptr_t, FontObject> fonts;
    std::unordered_map<uintptr_t, std::unique_ptr<DeviceContext>> dcs;
    uintptr_t next = 0x10000;

    Table();
    // One counter serves every kind of object. Handles rise in steps of 4, so the first is 0x10000
    // and the next 0x10004. The caller holds the lock.
    uintptr_t NewHandle()
    {
        uintptr_t handle = next;
        next += 4;
        return handle;
    }
};

// By the LOGFONT convention a positive height is that of the cell and a negative one that of the
// characters. The -11 passed for the dialog font comes from 8 * 96 / 72 = 10.67, rounded. Longer
// face names are cut to leave the last element of the array alone.
LOGFONT MakeLogFont(LONG height, LONG weight, const char16_t* face, BYTE pitchAndFamily)
{
    LOGFONT log;
    log.lfHeight = height;
    log.lfWeight = weight;
    log.lfCharSet = ANSI_CHARSET;
    log.lfPitchAndFamily = pitchAndFamily;
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
        log.lfFaceName[i] = face[i];
    return log;
}

// The classic colour scheme.
constexpr COLORREF kSysColors[] = {
    RGB(212, 208, 200), // COLOR_SCROLLBAR
    RGB(58, 110, 165),  // COLOR_BACKGROUND
    RGB(10, 36, 106),   // COLOR_ACTIVECAPTION
    RGB(128, 128, 128), // COLOR_INACTIVECAPTION
    RGB(212, 208, 200), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(212, 208, 200), // COLOR_ACTIVEBORDER
    RGB(212, 208, 200), // COLOR_INACTIVEBORDER
    RGB(128, 128, 128), // COLOR_APPWORKSPACE
    RGB(10, 36, 106),   // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(212, 208, 200), // COLOR_BTNFACE
    RGB(128, 128, 128), // COLOR_BTNSHADOW
    RGB(128, 128, 128), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(212, 208, 200), // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(64, 64, 64),    // COLOR_3DDKSHADOW
    RGB(212, 208, 200), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
    0,                  // 25 has no colour
    RGB(0, 0, 128),     // COLOR_HOTLIGHT
    RGB(166, 202, 240), // COLOR_GRADIENTACTIVECAPTION
    RGB(192, 192, 192), // COLOR_GRADIENTINACTIVECAPTION
    RGB(10, 36, 106),   // COLOR_MENUHILIGHT
    RGB(212, 208, 200), // COLOR_MENUBAR
};
// The table is indexed by the COLOR_ numbers, so its order is fixed, and the unused number 25
// keeps its place to hold the later ones in position.
constexpr int kSysColorCount = int(sizeof(kSysColors) / sizeof(kSysColors[0]));

// Number 25 must be refused explicitly, since its filler entry 0 would otherwise pass for black.
bool KnownSysColor(int index)
{
    return index >= 0 && index < kSysColorCount && index != 25;
}

// Enters the stock objects and the system colour brushes, so their handles are valid from the
// first use of the table and need no creation call.
Table::Table()
{
    // Stock brushes, pens and fonts share one run of index numbers, so a single base is enough for
    // all three kinds.
    auto brush = [&](int index, bool none, COLORREF color)
    {
        BrushObject object;
        object.paint = {none, color};
        object.stock = true;
        object.dcBrush = index == DC_BRUSH;
        brushes[kStockBase + index] = object;
    };
    brush(WHITE_BRUSH, false, RGB(255, 255, 255));
    brush(LTGRAY_BRUSH, false, RGB(192, 192, 192));
    brush(GRAY_BRUSH, false, RGB(128, 128, 128));
    brush(DKGRAY_BRUSH, false, RGB(64, 64, 64));
    brush(BLACK_BRUSH, false, RGB(0, 0, 0));
    brush(NULL_BRUSH, true, 0);
    brush(DC_BRUSH, false, RGB(255, 255, 255));
    // An invisible pen is marked twice, by the flag that the drawing code tests and by the style
    // PS_NULL that GetObject reports.
    auto pen = [&](int index, bool none, COLORREF color)
    {
        PenObject object;
        object.paint = {none, none ? PS_NULL : PS_SOLID, 1, color};
        object.stock = true;
        object.dcPen = index == DC_PEN;
        pens[kStockBase + index] = object;
    };
    pen(WHITE_PEN, false, RGB(255, 255, 255));
    pen(BLACK_PEN, false, RGB(0, 0, 0));
    pen(NULL_PEN, true, 0);
    pen(DC_PEN, false, RGB(0, 0, 0));
    auto font = [&](int index, const LOGFONT& log)
    {
        FontObject object;
        object.log = log;
        object.stock = true;
        fonts[kStockBase + index] = std::move(object);
    };
    font(OEM_FIXED_FONT, MakeLogFont(12, FW_NORMAL, u"Terminal", FIXED_PITCH | FF_MODERN));
    font(ANSI_FIXED_FONT, MakeLogFont(12, FW_NORMAL, u"Courier", FIXED_PITCH | FF_MODERN));
    font(ANSI_VAR_FONT, MakeLogFont(12, FW_NORMAL, u"MS Sans Serif", VARIABLE_PITCH | FF_SWISS));
    font(SYSTEM_FONT, MakeLogFont(16, FW_BOLD, u"System", VARIABLE_PITCH | FF_SWISS));
    font(DEVICE_DEFAULT_FONT, MakeLogFont(16, FW_BOLD, u"System", VARIABLE_PITCH | FF_SWISS));
    font(SYSTEM_FIXED_FONT, MakeLogFont(15, FW_NORMAL, u"Fixedsys", FIXED_PITCH | FF_MODERN));
    // 8 points at 96 dots per inch.
    font(DEFAULT_GUI_FONT, MakeLogFont(-11, FW_NORMAL, u"MS Shell Dlg", DEFAULT_PITCH));
    // The brush for colour 15 gets the handle 0x20F. GetSysColorBrush computes the same number
    // without looking here.
    for (int index = 0; index < kSysColorCount; ++index)
        if (KnownSysColor(index))
        {
            BrushObject object;
            object.paint = {false, kSysColors[index]};
            object.stock = true;
            brushes[kSysBrushBase + index] = object;
        }
}

// Built on first use. The table itself has no protection, so callers hold Lock while they use it.
Table& Objects()
{
    static Table table;
    return table;
}

uintptr_t Key(const void* handle)
{
    return reinterpret_cast<uintptr_t>(handle);
}

// Handles are numbers dressed as pointers; they are looked up and not dereferenced.
template <class Handle> Handle FromKey(uintptr_t key)
{
    return reinterpret_cast<Handle>(key);
}

// Tells DeleteObject whether a state, current or saved, still refers to the object.
bool UsesObject(const DcState& state, uintptr_t key)
{
    return Key(state.font) == key || Key(state.brush) == key || Key(state.pen) == key;
}

// Far beyond any real drawing, yet small enough that the width of a clip from minus to plus this
// value still fits in an int.
constexpr LONG kUnbounded = INT_MAX / 4;

} // namespace

// Frees only cairo's wrapper; the pixels belong to the image. A recording context has no surface.
DeviceContext::~DeviceContext()
{
    if (surface)
        cairo_surface_destroy(surface);
}

// Recursive because draw sinks and painters are called with the lock held and may themselves call
// back into these functions on the same thread.
std::recursive_mutex& Lock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Null for an unknown or deleted handle. The pointer is good until the context is deleted, so
// callers hold the lock as long as they use it.
DeviceContext* FindDc(HDC dc)
{
    auto& dcs = Objects().dcs;
    auto found = dcs.find(Key(dc));
    return found == dcs.end() ? nullptr : found->second.get();
}

GdiFont* FindFont(HFONT font)
{
    auto& fonts = Objects().fonts;
    auto found = fonts.find(Key(font));
    if (found == fonts.end())
        return nullptr;
    // The real font is made at the first request and then kept, so creating a font that is not
    // used for text costs little.
    if (!found->second.font)
        found->second.font = std::make_unique<GdiFont>(found->second.log);
    return found->second.font.get();
}

// Falls back to the system font when the selected handle is not known. That entry is made with the
// table and cannot be deleted, so the second lookup succeeds.
GdiFont& SelectedFont(DeviceContext& dc)
{
    if (GdiFont* font = FindFont(dc.state.font))
        return *font;
    return *FindFont(FromKey<HFONT>(kStockBase + SYSTEM_FONT));
}

// Window classes name their background as a system colour index plus one in place of a
// brush; the system takes those numbers for its colour brushes.
uintptr_t BrushKey(HBRUSH brush)
{
    // COLOR_WINDOW + 1 is 6 and becomes 0x205, the brush for colour 5. The numbers 1 to 31 cannot
    // be mistaken for handles, which begin at 0x100. 26 would mean colour 25, so it stays as it is
    // and is found to be no brush.
    uintptr_t key = Key(brush);
    if (key >= 1 && key <= uintptr_t(kSysColorCount) && KnownSysColor(int(key) - 1))
        return kSysBrushBase + key - 1;
    return key;
}

bool KnownBrush(HBRUSH brush)
{
    return Objects().brushes.count(BrushKey(brush)) != 0;
}

// Resolves a brush to what is painted now, so a change of the context's brush colour takes effect
// without selecting the brush again. An unknown handle gives a default Paint; FillRect and
// FrameRect refuse such handles before they get here.
Paint BrushPaint(DeviceContext& dc, HBRUSH brush)
{
    auto& brushes = Objects().brushes;
    auto found = brushes.find(BrushKey(brush));
    if (found == brushes.end())
        return {};
    if (found->second.dcBrush)
        return {false, dc.state.dcBrushColor};
    return found->second.paint;
}

PenPaint SelectedPen(DeviceContext& dc)
{
    auto& pens = Objects().pens;
    auto found = pens.find(Key(dc.state.pen));
    if (found == pens.end())
        return {};
    PenPaint paint = found->second.paint;
    // Only the colour is replaced; style and width stay those of the stock pen.
    if (found->second.dcPen)
        paint.color = dc.state.dcPenColor;
    return paint;
}

namespace
{

// Sums of coordinates and offsets, held to the int range rather than wrapping.
LONG Saturate(long long v)
{
    return LONG(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

} // namespace

// Subtracts the window origin and adds the viewport origin and the context's place in the image.
// With a window origin of 4, a viewport origin of 20 and a context at 100, x = 10 becomes 126. The
// sum is formed in long long, so extreme coordinates stop at the int limits.
POINT ToDevice(const DeviceContext& dc, POINT p)
{
    const DcState& s = dc.state;
    return {Saturate((long long)p.x - s.windowOrg.x + s.viewportOrg.x + dc.origin.x),
            Saturate((long long)p.y - s.windowOrg.y + s.viewportOrg.y + dc.origin.y)};
}

RECT ToDevice(const DeviceContext& dc, const RECT& r)
{
    POINT a = ToDevice(dc, POINT{r.left, r.top});
    POINT b = ToDevice(dc, POINT{r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

// The exact inverse of ToDevice as long as neither was cut off at the int limits: 126 + 4 - 20 -
// 100 gives 10 again.
POINT ToLogical(const DeviceContext& dc, POINT p)
{
    const DcState& s = dc.state;
    return {Saturate((long long)p.x + s.windowOrg.x - s.viewportOrg.x - dc.origin.x),
            Saturate((long long)p.y + s.windowOrg.y - s.viewportOrg.y - dc.origin.y)};
}

void Record(DeviceContext& dc, DrawRecord record)
{
    // Worked out when the call is made, because the origins may change before anyone reads the
    // record.
    record.device = ToDevice(dc, record.rect);
    if (record.kind == DrawKind::Text || record.kind == DrawKind::ThemeText)
    {
        auto& fonts = Objects().fonts;
        auto found = fonts.find(Key(dc.state.font));
        // Uses the same fallback as SelectedFont, so the recorded face name and height describe
        // the same font.
        const FontObject* font =
            found != fonts.end() ? &found->second : &fonts.at(kStockBase + SYSTEM_FONT);
        record.font = font->log.lfFaceName;
        record.fontHeight = SelectedFont(dc).Metrics().tmHeight;
    }
    // The record is stored whether or not anything becomes visible. The sink is then handed the
    // stored copy, with the device rectangle and font filled in.
    dc.records.push_back(record);
    if (dc.sink)
        dc.sink(dc.records.back());
}

// Callers go on to add and subtract pen widths and single pixels, so coordinates are brought
// within kFar first.
LONG Tame(LONG v)
{
    return std::clamp(v, -kFar, kFar);
}

RECT Tame(const RECT& r)
{
    return {Tame(r.left), Tame(r.top), Tame(r.right), Tame(r.bottom)};
}

// Right and bottom lie outside the rectangle, so equal edges already mean empty, and so do swapped
// ones.
bool Empty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Every empty result becomes the zero rectangle, so no inverted edges are carried into later
    // intersections.
    if (Empty(r))
        return {};
    return r;
}

// Gives a cairo context that takes logical coordinates, or null when there is no surface or
// nothing inside the clip. The optional extra clip is logical as well. The caller owns the result
// and must end it with cairo_destroy.
cairo_t* BeginDraw(DeviceContext& dc, const RECT* clip)
{
    if (!dc.image || !dc.surface)
        return nullptr;
    RECT area = Intersect(dc.state.clip, RECT{0, 0, dc.image->Width(), dc.image->Height()});
    if (clip)
        area = Intersect(area, ToDevice(dc, *clip));
    if (Empty(area))
        return nullptr;
    cairo_t* cr = cairo_create(dc.surface);
    // The clip is in device coordinates, so it has to be set before the translation below.
    cairo_rectangle(cr, area.left, area.top, area.right - area.left, area.bottom - area.top);
    cairo_clip(cr);
    // The mapping is a pure shift, so the device position of the logical origin describes all of
    // it.
    POINT shift = ToDevice(dc, POINT{0, 0});
    cairo_translate(cr, shift.x, shift.y);
    // Boxes and lines cover whole pixels here, and smoothing would soften their edges.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    return cr;
}

// COLORREF keeps red in the low byte and blue in the third; cairo wants parts from 0 to 1, so 255
// becomes 1.0.
void SetColor(cairo_t* cr, COLORREF color)
{
    cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0,
                         GetBValue(color) / 255.0);
}

// The visible area in logical coordinates, since cairo reports it after the translation. It is
// rounded outwards so that no visible pixel is lost.
RECT ClipExtents(cairo_t* cr)
{
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    return {LONG(std::floor(x1)), LONG(std::floor(y1)), LONG(std::ceil(x2)), LONG(std::ceil(y2))};
}

void FillBox(cairo_t* cr, LONG left, LONG top, LONG right, LONG bottom, COLORREF color)
{
    // Cuts the box to the visible area first. Cairo keeps path coordinates in fixed point with a
    // limited range, and very large ones would not survive it. Boxes that are inverted or out of
    // sight end here.
    RECT r = Intersect(RECT{left, top, right, bottom}, ClipExtents(cr));
    if (Empty(r))
        return;
    SetColor(cr, color);
    cairo_rectangle(cr, r.left, r.top, double(r.right) - r.left, double(r.bottom) - r.top);
    cairo_fill(cr);
}

void FillBox(cairo_t* cr, const RECT& r, COLORREF color)
{
    FillBox(cr, r.left, r.top, r.right, r.bottom, color);
}

} // namespace gdi

using namespace gdi;

namespace
{

// Gives a new context the default font, brush and pen by their stock handles and hands ownership
// to the table. The caller holds the lock.
HDC AddDc(std::unique_ptr<DeviceContext> dc)
{
    DeviceContext& context = *dc;
    context.state.font = reinterpret_cast<HFONT>(kStockBase + SYSTEM_FONT);
    context.state.brush = reinterpret_cast<HBRUSH>(kStockBase + WHITE_BRUSH);
    context.state.pen = reinterpret_cast<HPEN>(kStockBase + BLACK_PEN);
    Table& table = Objects();
    uintptr_t handle = table.NewHandle();
    table.dcs[handle] = std::move(dc);
    return reinterpret_cast<HDC>(handle);
}

// Cuts the segment from a to b to box (Liang and Barsky); false when nothing is left.
bool ClipSegment(double& ax, double& ay, double& bx, double& by, const RECT& box)
{
    // The segment is a + t * (b - a) with t from 0 to 1, and each edge of the box narrows that
    // range. From x = 0 to 10 with a box from 2 to 8, the left edge raises t0 to 0.2 and the right
    // one lowers t1 to 0.8, which leaves 2 to 8.
    double t0 = 0, t1 = 1;
    double dx = bx - ax, dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - box.left, box.right - ax, ay - box.top, box.bottom - ay};
    for (int i = 0; i < 4; ++i)
    {
        // The segment runs parallel to this edge, so there is no crossing to divide for; it is
        // either outside altogether or not limited by this edge.
        if (p[i] == 0)
        {
            if (q[i] < 0)
                return false;
            continue;
        }
        double t = q[i] / p[i];
        // A negative p means the segment enters through this edge and a positive one that it
        // leaves. Once the entry lies behind the exit, nothing is inside.
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // The new start is held aside because the new end is also computed from the old a.
    double x0 = ax + t0 * dx, y0 = ay + t0 * dy;
    bx = ax + t1 * dx;
    by = ay + t1 * dy;
    ax = x0;
    ay = y0;
    return true;
}

// The pixels of a one-pixel line from a up to, not including, b, with the pen's dashes.
void ThinLine(cairo_t* cr, POINT a, POINT b, const PenPaint& pen)
{
    // Only the part that can show is walked, so a line to far away costs no more than
    // the pixels it colours. The cut is made a little outside the visible area, where a
    // rounded end does not matter; the dashes then count from there.
    RECT box = ClipExtents(cr);
    box = {box.left - 2, box.top - 2, box.right + 2, box.bottom + 2};
    // A line with both ends inside is left alone, so its pixels are not shifted by cutting and
    // rounding.
    if (a.x < box.left || a.x >= box.right || a.y < box.top || a.y >= box.bottom ||
        b.x < box.left || b.x >= box.right || b.y < box.top || b.y >= box.bottom)
    {
        double ax = a.x, ay = a.y, bx = b.x, by = b.y;
        if (!ClipSegment(ax, ay, bx, by, box))
            return;
        a = {LONG(std::lround(ax)), LONG(std::lround(ay))};
        b = {LONG(std::lround(bx)), LONG(std::lround(by))};
    }
    // Lengths in pixels, drawn and skipped in turn, beginning with a drawn one.
    static const int dash[] = {18, 6};
    static const int dot[] = {3, 3};
    static const int dashDot[] = {9, 6, 3, 6};
    static const int dashDotDot[] = {9, 3, 3, 3, 3, 3};
    // Stays null for solid pens and for styles without dashes, and then every pixel is drawn.
    const int* pattern = nullptr;
    int patternCount = 0;
    switch (pen.style)
    {
    case PS_DASH:
        pattern = dash, patternCount = 2;
        break;
    case PS_DOT:
        pattern = dot, patternCount = 2;
        break;
    case PS_DASHDOT:
        pattern = dashDot, patternCount = 4;
        break;
    case PS_DASHDOTDOT:
        pattern = dashDotDot, patternCount = 6;
        break;
    default:
        break;
    }
    int period = 0;
    for (int i = 0; i < patternCount; ++i)
        period += pattern[i];
    // Walks through the pattern to find the part in which the step falls; even parts are drawn.
    // For PS_DASHDOT the period is 24, and step 16 leaves 16 - 9 - 6 = 1, inside the third part,
    // so it is drawn.
    auto on = [&](int step)
    {
        if (!pattern)
            return true;
        int t = step % period;
        for (int i = 0; i < patternCount; ++i)
        {
            if (t < pattern[i])
                return i % 2 == 0;
            t -= pattern[i];
        }
        return true;
    };
    // Bresenham, the last point left out as the system leaves it out.
    long dx = std::labs(long(b.x) - a.x), dy = -std::labs(long(b.y) - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    long error = dx + dy;
    long x = a.x, y = a.y;
    // The pixel is added before the step, so a is drawn and b is not, and a line from a point to
    // itself draws nothing. From (0,0) to (3,1) the pixels are (0,0), (1,0) and (2,1).
    for (int step = 0; x != b.x || y != b.y; ++step)
    {
        if (on(step))
            cairo_rectangle(cr, double(x), double(y), 1, 1);
        // Both tests use the same doubled error, so one round may step in x and in y and move
        // diagonally.
        long twice = 2 * error;
        if (twice >= dy)
        {
            error += dy;
            x += sx;
        }
        if (twice <= dx)
        {
            error += dx;
            y += sy;
        }
    }
    // The pixels were gathered as one path and are filled together.
    gdi::SetColor(cr, pen.color);
    cairo_fill(cr);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Device contexts

HDC CreateImageDC(Image* image, POINT origin, const RECT& clip)
{
    // The context keeps the image's address and its surface works directly on the image's pixels,
    // so the image must outlive the context.
    if (!image)
        return nullptr;
    std::lock_guard guard(Lock());
    auto dc = std::make_unique<DeviceContext>();
    dc->image = image;
    dc->origin = origin;
    // The clip is given in image coordinates and cannot reach beyond the image.
    dc->state.clip = Intersect(clip, RECT{0, 0, image->Width(), image->Height()});
    // An image without pixels gets no surface; BeginDraw then returns null and drawing calls only
    // record.
    if (!image->Empty())
    {
        dc->surface = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(image->Data()), CAIRO_FORMAT_ARGB32, image->Width(),
            image->Height(), image->Stride());
        if (cairo_surface_status(dc->surface) != CAIRO_STATUS_SUCCESS)
        {
            cairo_surface_destroy(dc->surface);
            return nullptr;
        }
    }
    return AddDc(std::move(dc));
}

// Has neither image nor surface, so drawing calls are recorded but paint nothing, and the clip is
// wide enough not to get in the way. The edit control measures its text on such a context.
HDC CreateRecordingDC()
{
    std::lock_guard guard(Lock());
    auto dc = std::make_unique<DeviceContext>();
    dc->state.clip = {-kUnbounded, -kUnbounded, kUnbounded, kUnbounded};
    return AddDc(std::move(dc));
}

// Drops the context with its records and saved states. The objects selected into it are not
// deleted, but it no longer keeps them from being deleted.
BOOL DeleteDC(HDC dc)
{
    std::lock_guard guard(Lock());
    return Objects().dcs.erase(Key(dc)) ? TRUE : FALSE;
}

// Returns a copy, which the caller can read without the lock while drawing goes on.
std::vector<DrawRecord> GetDrawRecords(HDC dc)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    return context ? context->records : std::vector<DrawRecord>{};
}

void ClearDrawRecords(HDC dc)
{
    std::lock_guard guard(Lock());
    if (DeviceContext* context = FindDc(dc))
        context->records.clear();
}

// Replaces any earlier sink; an empty one turns the calls off. The sink runs inside the drawing
// call with the lock held.
BOOL SetDrawSink(HDC dc, DrawSink sink)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return FALSE;
    context->sink = std::move(sink);
    return TRUE;
}

// Lets outside code paint with cairo in logical coordinates. The record is made even without a
// painter or when nothing is visible, and the result is TRUE all the same.
BOOL GdiPaint(HDC dc, const DrawRecord& record, const GdiPainter& paint)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return FALSE;
    Record(*context, record);
    if (paint)
        if (cairo_t* cr = BeginDraw(*context))
        {
            // BeginDraw turned smoothing off for boxes and lines; painters start with cairo's
            // default. The cairo context is destroyed here, so the painter must not do it.
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
            paint(cr);
            cairo_destroy(cr);
        }
    return TRUE;
}

int SaveDC(HDC dc)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return 0;
    context->saved.push_back(context->state);
    // The result is the level of the saved state, counted from 1, so 0 is free to mean failure.
    return int(context->saved.size());
}

BOOL RestoreDC(HDC dc, int savedLevel)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return FALSE;
    int count = int(context->saved.size());
    // Negative levels count back from the newest: with three saved states, -1 is level 3 and -3 is
    // level 1. Level 0 and anything outside the stack are refused and leave the state alone.
    int level = savedLevel < 0 ? count + 1 + savedLevel : savedLevel;
    if (savedLevel == 0 || level < 1 || level > count)
        return FALSE;
    context->state = context->saved[size_t(level - 1)];
    // Drops the restored level and all those above it, so a level can be restored once.
    context->saved.resize(size_t(level - 1));
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return 0;
    switch (index)
    {
    case HORZRES:
        // The size of the image in pixels; a recording context has none and answers 0.
        return context->image ? context->image->Width() : 0;
    case VERTRES:
        return context->image ? context->image->Height() : 0;
    case BITSPIXEL:
        return 32;
    case LOGPIXELSX:
    // Fixed at 96 dots per inch, the same figure the stock dialog font's height is based on.
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------
// Objects

HGDIOBJ GetStockObject(int index)
{
    std::lock_guard guard(Lock());
    // The number is checked against the tables, so an index for which no object was entered gives
    // null.
    uintptr_t key = kStockBase + uintptr_t(index);
    Table& table = Objects();
    if (index < 0 ||
        (!table.brushes.count(key) && !table.pens.count(key) && !table.fonts.count(key)))
        return nullptr;
    return FromKey<HGDIOBJ>(key);
}

HFONT CreateFontIndirect(const LOGFONT* font)
{
    if (!font)
        return nullptr;
    std::lock_guard guard(Lock());
    FontObject object;
    object.log = *font;
    // Ends the name even if the caller filled the whole array.
    object.log.lfFaceName[LF_FACESIZE - 1] = 0;
    Table& table = Objects();
    uintptr_t handle = table.NewHandle();
    table.fonts[handle] = std::move(object);
    return FromKey<HFONT>(handle);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char16_t* faceName)
{
    LOGFONT log;
    log.lfHeight = height;
    log.lfWidth = width;
    log.lfEscapement = escapement;
    log.lfOrientation = orientation;
    log.lfWeight = weight;
    // Any nonzero argument counts as set and is stored as 1.
    log.lfItalic = BYTE(italic != 0);
    log.lfUnderline = BYTE(underline != 0);
    log.lfStrikeOut = BYTE(strikeOut != 0);
    log.lfCharSet = BYTE(charSet);
    log.lfOutPrecision = BYTE(outPrecision);
    log.lfClipPrecision = BYTE(clipPrecision);
    log.lfQuality = BYTE(quality);
    log.lfPitchAndFamily = BYTE(pitchAndFamily);
    for (int i = 0; faceName && faceName[i] && i < LF_FACESIZE - 1; ++i)
        log.lfFaceName[i] = faceName[i];
    // Goes through the other creator, so both share the lock, the handle numbering and the
    // termination of the name.
    return CreateFontIndirect(&log);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    std::lock_guard guard(Lock());
    BrushObject object;
    // Keeps the three colour bytes only. No brush colour can then equal CLR_INVALID, which the
    // draw records use for "nothing painted".
    object.paint = {false, color & 0xFFFFFF};
    Table& table = Objects();
    uintptr_t handle = table.NewHandle();
    table.brushes[handle] = object;
    return FromKey<HBRUSH>(handle);
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    // Only the styles from PS_SOLID to PS_INSIDEFRAME are accepted. Widths of zero or less become
    // one pixel below.
    if (style < PS_SOLID || style > PS_INSIDEFRAME)
        return nullptr;
    std::lock_guard guard(Lock());
    PenObject object;
    object.paint = {style == PS_NULL, style, std::max(1, width), color & 0xFFFFFF};
    Table& table = Objects();
    uintptr_t handle = table.NewHandle();
    table.pens[handle] = object;
    return FromKey<HPEN>(handle);
}

// The table that knows the handle decides which slot is replaced, and the result is the earlier
// object of that same kind. An unknown handle changes nothing and gives null. Brushes must be real
// handles here; a colour index plus one is not translated.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return nullptr;
    Table& table = Objects();
    uintptr_t key = Key(object);
    HGDIOBJ previous = nullptr;
    if (table.fonts.count(key))
    {
        previous = reinterpret_cast<HGDIOBJ>(context->state.font);
        context->state.font = FromKey<HFONT>(key);
    }
    else if (table.brushes.count(key))
    {
        previous = reinterpret_cast<HGDIOBJ>(context->state.brush);
        context->state.brush = FromKey<HBRUSH>(key);
    }
    else if (table.pens.count(key))
    {
        previous = reinterpret_cast<HGDIOBJ>(context->state.pen);
        context->state.pen = FromKey<HPEN>(key);
    }
    return previous;
}

BOOL DeleteObject(HGDIOBJ object)
{
    std::lock_guard guard(Lock());
    Table& table = Objects();
    uintptr_t key = Key(object);
    bool known = table.fonts.count(key) || table.brushes.count(key) || table.pens.count(key);
    if (!known)
        return FALSE;
    // Everything below 0x10000 is a stock object or a system colour brush; deleting one reports
    // success but leaves it in place.
    if (key < 0x10000)
        return TRUE;
    // An object in use stays. Saved states count too, because RestoreDC could bring the handle
    // back into use.
    for (auto& [handle, dc] : table.dcs)
    {
        if (UsesObject(dc->state, key))
            return FALSE;
        for (const DcState& saved : dc->saved)
            if (UsesObject(saved, key))
                return FALSE;
    }
    // Only one of the maps holds the key; erasing it from the others has no effect.
    table.fonts.erase(key);
    table.brushes.erase(key);
    table.pens.erase(key);
    return TRUE;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return nullptr;
    switch (type)
    {
    case OBJ_FONT:
        return reinterpret_cast<HGDIOBJ>(context->state.font);
    case OBJ_BRUSH:
        return reinterpret_cast<HGDIOBJ>(context->state.brush);
    case OBJ_PEN:
        return reinterpret_cast<HGDIOBJ>(context->state.pen);
    default:
        return nullptr;
    }
}

// Asks each map in turn and also recognises device contexts; 0 means the handle is not known.
DWORD GetObjectType(HGDIOBJ object)
{
    std::lock_guard guard(Lock());
    Table& table = Objects();
    uintptr_t key = Key(object);
    if (table.fonts.count(key))
        return OBJ_FONT;
    if (table.brushes.count(key))
        return OBJ_BRUSH;
    if (table.pens.count(key))
        return OBJ_PEN;
    if (table.dcs.count(key))
        return OBJ_DC;
    return 0;
}

int GetObject(HGDIOBJ object, int size, void* buffer)
{
    std::lock_guard guard(Lock());
    Table& table = Objects();
    uintptr_t key = Key(object);
    // Follows one rule for each kind: a null buffer asks for the size, a buffer that is too small
    // gets nothing and gives 0, and otherwise the whole structure is copied and its size returned.
    auto copy = [&](const auto& value)
    {
        int needed = int(sizeof(value));
        if (!buffer)
            return needed;
        if (size < needed)
            return 0;
        std::memcpy(buffer, &value, sizeof(value));
        return needed;
    };
    if (auto found = table.fonts.find(key); found != table.fonts.end())
        return copy(found->second.log);
    if (auto found = table.brushes.find(key); found != table.brushes.end())
    {
        LOGBRUSH brush;
        // The paint has only two forms, so a brush is reported either as null or as solid.
        brush.lbStyle = found->second.paint.none ? BS_NULL : BS_SOLID;
        brush.lbColor = found->second.paint.color;
        return copy(brush);
    }
    if (auto found = table.pens.find(key); found != table.pens.end())
    {
        LOGPEN pen;
        pen.lopnStyle = UINT(found->second.paint.style);
        // The width travels in the x part of a POINT; y is not used.
        pen.lopnWidth = {found->second.paint.width, 0};
        pen.lopnColor = found->second.paint.color;
        return copy(pen);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// System colours

DWORD GetSysColor(int index)
{
    // An unknown index gives 0, the same value as black; GetSysColorBrush can tell the two apart
    // by its null.
    return KnownSysColor(index) ? kSysColors[index] : 0;
}

HBRUSH GetSysColorBrush(int index)
{
    // The handle is computed, with neither lock nor lookup, because the table enters a brush for
    // each known colour when it is built.
    return KnownSysColor(index) ? reinterpret_cast<HBRUSH>(kSysBrushBase + uintptr_t(index))
                                : nullptr;
}

// ---------------------------------------------------------------------------------------
// State

namespace
{

// The common body of the setters: stores a value in the state member given by field and returns
// the earlier one, or failure for an unknown context. As it works on the state, SaveDC and
// RestoreDC cover these settings.
template <class T, class Field> T Swap(HDC dc, T value, Field field, T failure)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return failure;
    T previous = context->state.*field;
    context->state.*field = value;
    return previous;
}

// The reading counterpart of Swap, with the same failure value for an unknown context.
template <class T, class Field> T Get(HDC dc, Field field, T failure)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    return context ? context->state.*field : failure;
}

// Serves both origins, setting or shifting the one that field names. The earlier origin is written
// out before the change, and previous may be null.
BOOL SetOrigin(HDC dc, POINT DcState::*field, int x, int y, bool offset, POINT* previous)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return FALSE;
    POINT& origin = context->state.*field;
    if (previous)
        *previous = origin;
    origin = offset ? POINT{origin.x + x, origin.y + y} : POINT{x, y};
    return TRUE;
}

} // namespace

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    // The high byte is dropped, so a stored colour cannot be confused with the CLR_INVALID that
    // reports failure.
    return Swap(dc, COLORREF(color & 0xFFFFFF), &DcState::textColor, CLR_INVALID);
}

COLORREF GetTextColor(HDC dc)
{
    return Get(dc, &DcState::textColor, CLR_INVALID);
}

COLORREF SetBkColor(HDC dc, COLORREF color)
{
    return Swap(dc, COLORREF(color & 0xFFFFFF), &DcState::bkColor, CLR_INVALID);
}

COLORREF GetBkColor(HDC dc)
{
    return Get(dc, &DcState::bkColor, CLR_INVALID);
}

int SetBkMode(HDC dc, int mode)
{
    // Other modes are refused with 0 and leave the current one in place.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return Swap(dc, mode, &DcState::bkMode, 0);
}

int GetBkMode(HDC dc)
{
    return Get(dc, &DcState::bkMode, 0);
}

UINT SetTextAlign(HDC dc, UINT align)
{
    return Swap(dc, align, &DcState::textAlign, GDI_ERROR);
}

UINT GetTextAlign(HDC dc)
{
    return Get(dc, &DcState::textAlign, GDI_ERROR);
}

// Takes effect at the next drawing with the stock DC_BRUSH; other brushes keep their own colour.
COLORREF SetDCBrushColor(HDC dc, COLORREF color)
{
    return Swap(dc, COLORREF(color & 0xFFFFFF), &DcState::dcBrushColor, CLR_INVALID);
}

COLORREF SetDCPenColor(HDC dc, COLORREF color)
{
    return Swap(dc, COLORREF(color & 0xFFFFFF), &DcState::dcPenColor, CLR_INVALID);
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous)
{
    return SetOrigin(dc, &DcState::viewportOrg, x, y, false, previous);
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous)
{
    return SetOrigin(dc, &DcState::viewportOrg, dx, dy, true, previous);
}

BOOL GetViewportOrgEx(HDC dc, POINT* origin)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context || !origin)
        return FALSE;
    *origin = context->state.viewportOrg;
    return TRUE;
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous)
{
    return SetOrigin(dc, &DcState::windowOrg, x, y, false, previous);
}

BOOL GetWindowOrgEx(HDC dc, POINT* origin)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context || !origin)
        return FALSE;
    *origin = context->state.windowOrg;
    return TRUE;
}

BOOL LPtoDP(HDC dc, POINT* points, int count)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    // Null points are accepted when there is nothing to convert.
    if (!context || (!points && count > 0))
        return FALSE;
    // Device points are those of the device context, not of the image under it.
    for (int i = 0; i < count; ++i)
    {
        // ToDevice includes the context's place in the image, so that part is taken off again.
        // With a viewport origin of 20 and a context at 100, logical 10 gives 30, not 130.
        POINT p = ToDevice(*context, points[i]);
        points[i] = {p.x - context->origin.x, p.y - context->origin.y};
    }
    return TRUE;
}

BOOL DPtoLP(HDC dc, POINT* points, int count)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context || (!points && count > 0))
        return FALSE;
    for (int i = 0; i < count; ++i)
        points[i] = ToLogical(
            *context, POINT{points[i].x + context->origin.x, points[i].y + context->origin.y});
    return TRUE;
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return ERROR;
    RECT& clip = context->state.clip;
    // The rectangle is converted at once and the clip kept in device coordinates, so moving an
    // origin later does not move the clip. It can only shrink here; RestoreDC brings a wider one
    // back.
    clip = Intersect(clip, ToDevice(*context, RECT{left, top, right, bottom}));
    return Empty(clip) ? NULLREGION : SIMPLEREGION;
}

int GetClipBox(HDC dc, RECT* rect)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context || !rect)
        return ERROR;
    const RECT& clip = context->state.clip;
    // An empty clip is reported as the zero rectangle without conversion, which would otherwise
    // shift it by the origins.
    if (Empty(clip))
    {
        *rect = {};
        return NULLREGION;
    }
    POINT a = ToLogical(*context, POINT{clip.left, clip.top});
    POINT b = ToLogical(*context, POINT{clip.right, clip.bottom});
    *rect = {a.x, a.y, b.x, b.y};
    return SIMPLEREGION;
}

// ---------------------------------------------------------------------------------------
// Drawing

int FillRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context || !rect)
        return 0;
    // Tested apart from the paint, because an unknown brush is an error while the null brush is
    // valid and merely paints nothing.
    if (!KnownBrush(brush))
        return 0;
    Paint paint = BrushPaint(*context, brush);
    DrawRecord record;
    record.kind = DrawKind::FillRect;
    record.rect = *rect;
    // CLR_INVALID in the record says that the call was made but had no colour to paint.
    record.color = paint.none ? CLR_INVALID : paint.color;
    Record(*context, record);
    if (!paint.none)
        if (cairo_t* cr = BeginDraw(*context))
        {
            FillBox(cr, *rect, paint.color);
            cairo_destroy(cr);
        }
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context || !rect || !KnownBrush(brush))
        return 0;
    Paint paint = BrushPaint(*context, brush);
    DrawRecord record;
    record.kind = DrawKind::FrameRect;
    record.rect = *rect;
    record.color = paint.none ? CLR_INVALID : paint.color;
    Record(*context, record);
    // The record keeps the rectangle as it was given; only the edges used for drawing are limited.
    const RECT r = Tame(*rect);
    if (!paint.none && !Empty(r))
        if (cairo_t* cr = BeginDraw(*context))
        {
            // Four boxes, each one pixel thick and inside the rectangle: top, bottom, left and
            // right. They overlap at the corners, which does not show with an opaque colour.
            FillBox(cr, r.left, r.top, r.right, r.top + 1, paint.color);
            FillBox(cr, r.left, r.bottom - 1, r.right, r.bottom, paint.color);
            FillBox(cr, r.left, r.top, r.left + 1, r.bottom, paint.color);
            FillBox(cr, r.right - 1, r.top, r.right, r.bottom, paint.color);
            cairo_destroy(cr);
        }
    return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return FALSE;
    // Corners may come in any order; they are sorted before anything is recorded or drawn.
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    RECT given{left, top, right, bottom};
    left = Tame(left), top = Tame(top), right = Tame(right), bottom = Tame(bottom);
    PenPaint pen = SelectedPen(*context);
    Paint brush = BrushPaint(*context, context->state.brush);
    DrawRecord record;
    record.kind = DrawKind::Rectangle;
    record.rect = given;
    record.color = pen.none ? CLR_INVALID : pen.color;
    record.background = brush.none ? CLR_INVALID : brush.color;
    Record(*context, record);
    if (cairo_t* cr = BeginDraw(*context))
    {
        // The outline lies inside the rectangle; without a pen the fill stops one pixel
        // short of the right and bottom edges, as the system's does.
        int w = pen.none ? 0 : pen.width;
        if (!brush.none)
        {
            // Without a pen, a rectangle from 0 to 10 fills pixels 0 to 8. With one, the fill
            // begins inside the outline: a pen of width 2 leaves pixels 2 to 7.
            if (pen.none)
                FillBox(cr, left, top, right - 1, bottom - 1, brush.color);
            else
                FillBox(cr, left + w, top + w, right - w, bottom - w, brush.color);
        }
        if (!pen.none)
        {
            // Dashes are drawn only with pens one pixel wide; wider pens give solid bars whatever
            // their style.
            if (pen.style == PS_SOLID || pen.style == PS_INSIDEFRAME || w > 1)
            {
                FillBox(cr, left, top, right, top + w, pen.color);
                FillBox(cr, left, bottom - w, right, bottom, pen.color);
                FillBox(cr, left, top, left + w, bottom, pen.color);
                FillBox(cr, right - w, top, right, bottom, pen.color);
            }
            else
            {
                // Goes round clockwise. Each line leaves out its last pixel and the next one
                // starts there, so each corner is drawn once. The dash pattern starts afresh on
                // each side.
                ThinLine(cr, {left, top}, {right - 1, top}, pen);
                ThinLine(cr, {right - 1, top}, {right - 1, bottom - 1}, pen);
                ThinLine(cr, {right - 1, bottom - 1}, {left, bottom - 1}, pen);
                ThinLine(cr, {left, bottom - 1}, {left, top}, pen);
            }
        }
        cairo_destroy(cr);
    }
    return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return FALSE;
    // Written before the position changes; previous may be null.
    if (previous)
        *previous = context->state.position;
    context->state.position = {x, y};
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return FALSE;
    POINT from = context->state.position;
    POINT to{x, y};
    // The position moves on before any early return, so a chain of lines stays connected even with
    // a null pen or outside the clip.
    context->state.position = to;
    PenPaint pen = SelectedPen(*context);
    DrawRecord record;
    record.kind = DrawKind::Line;
    // Holds start and end rather than a sorted rectangle, so the direction of the line can be read
    // from the record.
    record.rect = {from.x, from.y, to.x, to.y};
    record.color = pen.none ? CLR_INVALID : pen.color;
    Record(*context, record);
    if (pen.none)
        return TRUE;
    if (cairo_t* cr = BeginDraw(*context))
    {
        if (pen.width <= 1)
        {
            ThinLine(cr, from, to, pen);
        }
        else
        {
            // Widened by the pen width so that the cut ends, with their round caps, fall outside
            // the visible area. Cutting also keeps far coordinates away from cairo.
            RECT box = ClipExtents(cr);
            box = {box.left - pen.width, box.top - pen.width, box.right + pen.width,
                   box.bottom + pen.width};
            double ax = from.x, ay = from.y, bx = to.x, by = to.y;
            if (!ClipSegment(ax, ay, bx, by, box))
            {
                cairo_destroy(cr);
                return TRUE;
            }
            from = {LONG(std::lround(ax)), LONG(std::lround(ay))};
            to = {LONG(std::lround(bx)), LONG(std::lround(by))};
            SetColor(cr, pen.color);
            cairo_set_line_width(cr, pen.width);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            // Half a pixel is added because whole coordinates lie on the corners between pixels in
            // cairo, and the line should run through pixel centres.
            cairo_move_to(cr, from.x + 0.5, from.y + 0.5);
            cairo_line_to(cr, to.x + 0.5, to.y + 0.5);
            cairo_stroke(cr);
        }
        cairo_destroy(cr);
    }
    return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context || !rect)
        return FALSE;
    DrawRecord record;
    record.kind = DrawKind::FocusRect;
    record.rect = *rect;
    Record(*context, record);
    // A recording context or an empty rectangle is still recorded, and there are no pixels to
    // change.
    if (!context->image || Empty(*rect))
        return TRUE;
    // Every other pixel of the outline inverted, so that a second call takes it away again.
    Image& image = *context->image;
    RECT area = Intersect(context->state.clip, RECT{0, 0, image.Width(), image.Height()});
    RECT r = ToDevice(*context, Tame(*rect));
    // The pixels are changed directly in memory, so cairo must first finish what it has pending
    // there; marking the surface dirty afterwards tells it to read them again.
    cairo_surface_flush(context->surface);
    // Works in device coordinates. The checkerboard depends only on the pixel's place, so a second
    // call on the same rectangle meets the same pixels.
    auto invert = [&](LONG x, LONG y)
    {
        if (x < area.left || x >= area.right || y < area.top || y >= area.bottom ||
            (x + y) % 2 != 0)
            return;
        uint32_t& pixel = image.Data()[size_t(y) * size_t(image.Width()) + size_t(x)];
        uint32_t alpha = pixel >> 24;
        // Premultiplied: the inverse of a channel c under alpha a is a - c.
        uint32_t inverted = pixel & 0xFF000000;
        // Alpha stays as it is. With alpha 255 a channel of 200 becomes 55, and the next call
        // makes it 200 again.
        for (int shift = 0; shift < 24; shift += 8)
            inverted |= (alpha - ((pixel >> shift) & 0xFF)) << shift;
        pixel = inverted;
    };
    // Only the visible part of the edges is walked, however large the rectangle is.
    for (LONG x = std::max(r.left, area.left); x < std::min(r.right, area.right); ++x)
    {
        invert(x, r.top);
        // In a rectangle one pixel high, top and bottom are the same row, and inverting it twice
        // would cancel the effect. The test for the right edge below has the same reason.
        if (r.bottom - 1 > r.top)
            invert(x, r.bottom - 1);
    }
    // Starts below the top row and ends above the bottom one, because the corners were already
    // inverted there.
    for (LONG y = std::max(r.top + 1, area.top); y < std::min(r.bottom - 1, area.bottom); ++y)
    {
        invert(r.left, y);
        if (r.right - 1 > r.left)
            invert(r.right - 1, y);
    }
    cairo_surface_mark_dirty(context->surface);
    return TRUE;
}

// Multiplies in long long, so the product cannot overflow, and rounds to the nearest, halves away
// from zero: 8 * 96 / 72 is (768 + 36) / 72 = 11. A zero denominator or a result beyond int gives
// -1, which can also be a true result.
int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    long long product = (long long)number * numerator;
    long long half = std::llabs(denominator) / 2;
    // Rounding is done on absolute values and the sign put back afterwards, because integer
    // division cuts towards zero: -7 / 2 gives -((7 + 1) / 2) = -4.
    long long result = (product < 0) == (denominator < 0)
                           ? (std::llabs(product) + half) / std::llabs(denominator)
                           : -((std::llabs(product) + half) / std::llabs(denominator));
    if (result > INT_MAX || result < INT_MIN)
        return -1;
    return int(result);
}

} // namespace win
