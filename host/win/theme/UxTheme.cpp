// The themed-drawing module: flat, rounded parts with soft gradients and antialiased
// glyphs, told apart from the classic bevelled look at a glance, with a colour for each
// state (normal grey, hot and pressed blue, disabled pale).
#include "host/win/Gdi.h"
#include "host/win/Theme.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <unordered_set>

using namespace win;

namespace
{

// Hands out theme handles for spin, edit and button controls and paints their parts with cairo
// from a part and state number. OpenThemeData enters a handle in a set guarded by one mutex, and
// CloseThemeData takes it out. A drawing call first turns the handle into a ThemeClass, then
// checks the state against StateCount, and only then goes on to GdiPaint with a record and a
// callback, or to GdiDrawTextAs for text. The DrawSpin, DrawEdit and DrawButton helpers rely on
// that check and do no range checking of their own. The lock is held for the lookup, not while
// painting.
enum class ThemeClass
{
    Spin,
    Edit,
    Button,
};

// The object behind an HTHEME: the handle is simply its address. OpenThemeData allocates it, the
// Themes() set tracks it, and CloseThemeData deletes it.
struct ThemeData
{
    ThemeClass themeClass;
};

// One table serves two uses: OpenThemeData matches requested names against it, and the drawing
// calls put the result in their records. The strings are literals, so the pointers stay valid for
// the life of the program.
const char16_t* ClassName(ThemeClass c)
{
    switch (c)
    {
    case ThemeClass::Spin:
        return u"spin";
    case ThemeClass::Edit:
        return u"edit";
    default:
        return u"button";
    }
}

// Open themes; a handle is valid only while it is in here.
std::mutex& ThemesLock()
{
    static std::mutex lock;
    return lock;
}

// Hold ThemesLock() around every use of this set; the function itself takes no lock.
std::unordered_set<ThemeData*>& Themes()
{
    static std::unordered_set<ThemeData*> themes;
    return themes;
}

// Turns a handle into its class, or returns false and leaves the output untouched.
bool Find(HTHEME theme, ThemeClass* themeClass)
{
    std::lock_guard guard(ThemesLock());
    auto* data = reinterpret_cast<ThemeData*>(theme);
    // The set is searched by address alone, so a null, foreign or closed handle is turned down
    // before anything is read through it. The class is copied out under the lock, which lets
    // callers carry on without keeping the object alive.
    if (!Themes().count(data))
        return false;
    *themeClass = data->themeClass;
    return true;
}

// Compares without regard to case for A to Z only, so "BUTTON" matches "button"; other characters
// must be identical.
bool SameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The states each part knows, from 1.
int StateCount(ThemeClass c, int part)
{
    // The result is the highest state number, since states run without gaps from 1. A part that is
    // not drawn gives 0, which makes the callers' range check fail for every state.
    switch (c)
    {
    case ThemeClass::Spin:
        return part >= SPNP_UP && part <= SPNP_DOWNHORZ ? 4 : 0;
    case ThemeClass::Edit:
        return part == EP_EDITTEXT ? ETS_ASSIST : 0;
    case ThemeClass::Button:
        switch (part)
        {
        case BP_PUSHBUTTON:
            return PBS_DEFAULTED;
        case BP_RADIOBUTTON:
            return RBS_CHECKEDDISABLED;
        case BP_CHECKBOX:
            return CBS_MIXEDDISABLED;
        case BP_GROUPBOX:
            return GBS_DISABLED;
        default:
            return 0;
        }
    }
    return 0;
}

// Expects a part and state that already passed the StateCount check. It decides the ink in
// DrawButton and the text colour in DrawThemeText.
bool Disabled(ThemeClass c, int part, int state)
{
    switch (c)
    {
    case ThemeClass::Spin:
        return state == UPS_DISABLED;
    case ThemeClass::Edit:
        return state == ETS_DISABLED;
    case ThemeClass::Button:
        if (part == BP_GROUPBOX)
            return state == GBS_DISABLED;
        if (part == BP_PUSHBUTTON)
            return state == PBS_DISABLED;
        // Radio buttons and check boxes number their states in blocks of four (normal, hot,
        // pressed, disabled), one block for each of unchecked, checked and mixed. The last of each
        // block is disabled: 4, 8 and, for check boxes, 12.
        return state % 4 == 0;
    }
    return false;
}

struct Rgb
{
    double r, g, b;
};

// Splits 0xRRGGBB into cairo's 0 to 1 range: 0x3C7FB1 has bytes 60, 127 and 177, giving about
// 0.24, 0.50 and 0.69.
constexpr Rgb Hex(unsigned v)
{
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}

void Source(cairo_t* cr, Rgb c)
{
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// The look of one state of a control face: border, gradient top and bottom, glyph.
struct Look
{
    Rgb border, top, bottom, glyph;
};

// 1 normal, 2 hot, 3 pressed, 4 disabled.
Look FaceLook(int kind)
{
    switch (kind)
    {
    case 2:
        return {Hex(0x3C7FB1), Hex(0xEAF6FD), Hex(0xBEE6FD), Hex(0x1C5180)};
    case 3:
        return {Hex(0x2C628B), Hex(0xC4E5F6), Hex(0x98D1EF), Hex(0x0E3A5F)};
    case 4:
        // Top and bottom are equal, so the gradient comes out as a flat fill.
        return {Hex(0xBFBFBF), Hex(0xF4F4F4), Hex(0xF4F4F4), Hex(0xADB2B5)};
    default:
        return {Hex(0x8A8A8A), Hex(0xF6F6F6), Hex(0xD8D8D8), Hex(0x404040)};
    }
}

// Adds a closed rounded rectangle to the current path; the caller fills or strokes it. Cairo joins
// the four corner arcs with the straight sides by itself, because each arc starts with a line from
// the current point.
void RoundedPath(cairo_t* cr, double x, double y, double w, double h, double radius)
{
    // A radius over half of either side would make the corner arcs overlap, so a 4 pixel wide box
    // gets at most 2.
    radius = std::min({radius, w / 2, h / 2});
    const double pi = 3.14159265358979323846;
    // Without a new sub-path, cairo would draw a line from any earlier current point to the first
    // arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - radius, y + radius, radius, -pi / 2, 0);
    cairo_arc(cr, x + w - radius, y + h - radius, radius, 0, pi / 2);
    cairo_arc(cr, x + radius, y + h - radius, radius, pi / 2, pi);
    cairo_arc(cr, x + radius, y + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// A rounded face filling r, its border on the pixel centres of r's outermost pixels.
void Face(cairo_t* cr, const RECT& r, const Look& look, double radius)
{
    // A one pixel line is sharp only when centred on a pixel. For left 0 and right 20, x is 0.5
    // and w is 19, so the stroke covers pixels 0 and 19 exactly and stays inside r. A rectangle
    // one pixel wide or high leaves nothing to draw.
    double x = r.left + 0.5, y = r.top + 0.5;
    double w = r.right - r.left - 1.0, h = r.bottom - r.top - 1.0;
    if (w <= 0 || h <= 0)
        return;
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, r.top, 0, r.bottom);
    cairo_pattern_add_color_stop_rgb(gradient, 0, look.top.r, look.top.g, look.top.b);
    cairo_pattern_add_color_stop_rgb(gradient, 1, look.bottom.r, look.bottom.g, look.bottom.b);
    RoundedPath(cr, x, y, w, h, radius);
    cairo_set_source(cr, gradient);
    // The path is kept so that the border stroke below follows the same outline. The stroke then
    // clears it, leaving callers an empty path.
    cairo_fill_preserve(cr);
    // The context holds its own reference to the pattern, so this drops only ours.
    cairo_pattern_destroy(gradient);
    Source(cr, look.border);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

// A chevron pointing up, down, left or right, centred in r.
void Chevron(cairo_t* cr, const RECT& r, int direction, Rgb color)
{
    // Dividing by 2.0 keeps the half pixel when a side is odd.
    double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    // The glyph scales with the shorter side but never goes under 2. In a 16 by 10 box, size is
    // 2.2, so an upward chevron runs from (5.8, 6.1) over (8, 3.9) to (10.2, 6.1), twice as wide
    // as it is high.
    double size = std::max(2.0, std::min(r.right - r.left, r.bottom - r.top) * 0.22);
    double a = size, b = size / 2;
    cairo_new_path(cr);
    switch (direction)
    {
    case 0:
        cairo_move_to(cr, cx - a, cy + b);
        cairo_line_to(cr, cx, cy - b);
        cairo_line_to(cr, cx + a, cy + b);
        break;
    case 1:
        cairo_move_to(cr, cx - a, cy - b);
        cairo_line_to(cr, cx, cy + b);
        cairo_line_to(cr, cx + a, cy - b);
        break;
    case 2:
        cairo_move_to(cr, cx + b, cy - a);
        cairo_line_to(cr, cx - b, cy);
        cairo_line_to(cr, cx + b, cy + a);
        break;
    default:
        cairo_move_to(cr, cx - b, cy - a);
        cairo_line_to(cr, cx + b, cy);
        cairo_line_to(cr, cx - b, cy + a);
        break;
    }
    Source(cr, color);
    cairo_set_line_width(cr, 1.6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

// The largest centred square that fits r, with sides of at most the given length. For a 20 by 16
// box at the origin and a limit of 13 it is {3, 1, 16, 14}; an odd pixel left over goes to the
// right or bottom.
RECT Square(const RECT& r, LONG largest)
{
    LONG size = std::min({r.right - r.left, r.bottom - r.top, largest});
    LONG left = r.left + (r.right - r.left - size) / 2;
    LONG top = r.top + (r.bottom - r.top - size) / 2;
    return {left, top, left + size, top + size};
}

void DrawSpin(cairo_t* cr, const RECT& r, int part, int state)
{
    // Spin states 1 to 4 are in the same order as FaceLook's kinds, so the state is passed
    // straight through.
    Look look = FaceLook(state);
    Face(cr, r, look, 2.5);
    // For the horizontal pair, up points right and down points left.
    int direction = part == SPNP_UP ? 0 : part == SPNP_DOWN ? 1 : part == SPNP_UPHORZ ? 3 : 2;
    Chevron(cr, r, direction, look.glyph);
}

void DrawEdit(cairo_t* cr, const RECT& r, int state)
{
    Rgb border = Hex(0xABADB3);
    Rgb fill = Hex(0xFFFFFF);
    // States not listed, such as normal and assist, keep the two colours set above. Read-only
    // changes the fill but keeps the normal border.
    switch (state)
    {
    case ETS_HOT:
        border = Hex(0x7EB4EA);
        break;
    case ETS_SELECTED:
    case ETS_FOCUSED:
        border = Hex(0x569DE5);
        break;
    case ETS_DISABLED:
        border = Hex(0xD9D9D9);
        fill = Hex(0xF0F0F0);
        break;
    case ETS_READONLY:
        fill = Hex(0xF0F0F0);
        break;
    default:
        break;
    }
    double w = r.right - r.left - 1.0, h = r.bottom - r.top - 1.0;
    if (w <= 0 || h <= 0)
        return;
    cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, w, h);
    Source(cr, fill);
    cairo_fill_preserve(cr);
    Source(cr, border);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void DrawButton(cairo_t* cr, const RECT& r, int part, int state)
{
    bool disabled = Disabled(ThemeClass::Button, part, state);
    Rgb ink = disabled ? Hex(0xBCBCBC) : Hex(0x333333);
    // For radio buttons and check boxes this strips the checked or mixed block from the state: a
    // checked, pressed box is 7, and (7 - 1) % 4 + 1 gives 3, pressed.
    int look = disabled ? 4 : part == BP_PUSHBUTTON ? std::min(state, 4) : (state - 1) % 4 + 1;
    switch (part)
    {
    case BP_PUSHBUTTON:
    {
        Face(cr, r, FaceLook(look), 3);
        if (state == PBS_DEFAULTED)
        {
            // A second ring, one pixel inside the border, marks the default button. It is stroked
            // with the line width that Face set.
            RoundedPath(cr, r.left + 1.5, r.top + 1.5, r.right - r.left - 3.0,
                        r.bottom - r.top - 3.0, 2);
            Source(cr, Hex(0x3C7FB1));
            cairo_stroke(cr);
        }
        break;
    }
    case BP_CHECKBOX:
    {
        // The box is at most 13 pixels and sits in the middle of r, however large r is.
        RECT box = Square(r, 13);
        Look face = FaceLook(look);
        // The check box borrows the face colours but starts from a lighter top, so it reads as a
        // field rather than a raised button.
        face.top = look == 4 ? Hex(0xF4F4F4) : Hex(0xFFFFFF);
        if (look == 1)
            face.bottom = Hex(0xEDEDED);
        Face(cr, box, face, 1.5);
        double s = box.right - box.left;
        double x = box.left, y = box.top;
        if (state >= CBS_CHECKEDNORMAL && state <= CBS_CHECKEDDISABLED)
        {
            cairo_move_to(cr, x + s * 0.22, y + s * 0.52);
            cairo_line_to(cr, x + s * 0.42, y + s * 0.72);
            cairo_line_to(cr, x + s * 0.78, y + s * 0.28);
            Source(cr, ink);
            cairo_set_line_width(cr, std::max(1.5, s / 6.5));
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_stroke(cr);
        }
        else if (state >= CBS_MIXEDNORMAL)
        {
            // The mixed mark is a centred square: 0.27 on either side plus 0.46 makes up the whole
            // side.
            cairo_rectangle(cr, x + s * 0.27, y + s * 0.27, s * 0.46, s * 0.46);
            Source(cr, ink);
            cairo_fill(cr);
        }
        break;
    }
    case BP_RADIOBUTTON:
    {
        RECT box = Square(r, 13);
        double s = box.right - box.left;
        double cx = box.left + s / 2, cy = box.top + s / 2;
        // Half a pixel less than the half side keeps the outline inside the box: at 13 pixels the
        // radius is 6 and the stroke reaches 6.5.
        cairo_arc(cr, cx, cy, s / 2 - 0.5, 0, 2 * 3.14159265358979323846);
        Source(cr, look == 4 ? Hex(0xF4F4F4) : Hex(0xFFFFFF));
        cairo_fill_preserve(cr);
        Source(cr, FaceLook(look).border);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        if (state >= RBS_CHECKEDNORMAL)
        {
            // The stroke above cleared the path, so this arc starts afresh and no line joins the
            // dot to the ring.
            cairo_arc(cr, cx, cy, s * 0.22, 0, 2 * 3.14159265358979323846);
            Source(cr, ink);
            cairo_fill(cr);
        }
        break;
    }
    default:
    { // BP_GROUPBOX
        // Only the outline is stroked, so whatever lies inside the group stays visible. Both
        // states give the same frame.
        RoundedPath(cr, r.left + 0.5, r.top + 0.5, r.right - r.left - 1.0, r.bottom - r.top - 1.0,
                    3);
        Source(cr, Hex(0xDCDCDC));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
    }
    }
}

} // namespace

extern "C"
{

    // Opens the first name in a semicolon-separated list that is known here, so "Explorer; Button"
    // gives a button theme. Each success is a new handle that needs its own CloseThemeData; a null
    // list or one without a known name gives null.
    __attribute__((visibility("default"))) HTHEME OpenThemeData(HWND, const char16_t* classList)
    {
        if (!classList)
            return nullptr;
        std::u16string_view list(classList);
        size_t start = 0;
        // A start equal to the size is allowed: substr then yields an empty name, which matches
        // nothing. This covers an empty list and a trailing semicolon.
        while (start <= list.size())
        {
            // When no semicolon is left, find returns npos and min cuts it to the end of the list;
            // start then becomes size + 1 and the loop ends.
            size_t end = std::min(list.find(u';', start), list.size());
            std::u16string_view name = list.substr(start, end - start);
            while (!name.empty() && name.front() == u' ')
                name.remove_prefix(1);
            while (!name.empty() && name.back() == u' ')
                name.remove_suffix(1);
            for (ThemeClass c : {ThemeClass::Spin, ThemeClass::Edit, ThemeClass::Button})
                if (SameName(name, ClassName(c)))
                {
                    std::lock_guard guard(ThemesLock());
                    auto* data = new ThemeData{c};
                    Themes().insert(data);
                    return reinterpret_cast<HTHEME>(data);
                }
            start = end + 1;
        }
        return nullptr;
    }

    __attribute__((visibility("default"))) HRESULT CloseThemeData(HTHEME theme)
    {
        std::lock_guard guard(ThemesLock());
        auto* data = reinterpret_cast<ThemeData*>(theme);
        // Erasing by address tells whether the handle was open without reading through it, so
        // closing it a second time returns E_HANDLE. Find reads the object under the same lock, so
        // none of its reads can overlap the delete.
        if (!Themes().erase(data))
            return E_HANDLE;
        delete data;
        return S_OK;
    }

    __attribute__((visibility("default"))) BOOL IsThemeActive()
    {
        return TRUE;
    }

    __attribute__((visibility("default"))) HRESULT DrawThemeBackground(HTHEME theme, HDC dc,
                                                                       int part, int state,
                                                                       const RECT* rect,
                                                                       const RECT* clip)
    {
        ThemeClass themeClass;
        if (!Find(theme, &themeClass))
            return E_HANDLE;
        // This also rejects unknown parts, whose state count is 0. The drawing helpers depend on
        // it, as their default branches would otherwise draw something for any number.
        if (!rect || state < 1 || state > StateCount(themeClass, part))
            return E_INVALIDARG;
        DrawRecord record;
        record.kind = DrawKind::ThemeBackground;
        record.rect = *rect;
        record.themeClass = ClassName(themeClass);
        record.part = part;
        record.state = UINT(state);
        RECT r = *rect;
        RECT limit = clip ? *clip : RECT{};
        // Kept apart from the rectangle so that a null clip, meaning no limit, is not confused
        // with an empty one, which hides everything.
        bool clipped = clip != nullptr;
        // The callback captures locals by reference, so it may run only while this call is still
        // active.
        BOOL done = GdiPaint(dc, record,
                             [&](cairo_t* cr)
                             {
                                 if (clipped)
                                 {
                                     // The edges become double before the subtraction, so a clip
                                     // with extreme coordinates cannot overflow LONG.
                                     cairo_rectangle(cr, limit.left, limit.top,
                                                     double(limit.right) - limit.left,
                                                     double(limit.bottom) - limit.top);
                                     cairo_clip(cr);
                                 }
                                 switch (themeClass)
                                 {
                                 case ThemeClass::Spin:
                                     DrawSpin(cr, r, part, state);
                                     break;
                                 case ThemeClass::Edit:
                                     DrawEdit(cr, r, state);
                                     break;
                                 case ThemeClass::Button:
                                     DrawButton(cr, r, part, state);
                                     break;
                                 }
                             });
        return done ? S_OK : E_INVALIDARG;
    }

#ifndef CALVORA_THEME_LACKS_DRAW_THEME_TEXT
    __attribute__((visibility("default"))) HRESULT DrawThemeText(HTHEME theme, HDC dc, int part,
                                                                 int state, const char16_t* text,
                                                                 int count, DWORD flags, DWORD,
                                                                 const RECT* rect)
    {
        ThemeClass themeClass;
        if (!Find(theme, &themeClass))
            return E_HANDLE;
        if (!rect || !text || state < 1 || state > StateCount(themeClass, part))
            return E_INVALIDARG;
        // Checked before SaveDC, so a bad handle is turned away before any drawing state is
        // changed.
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(dc)) != OBJ_DC)
            return E_INVALIDARG;
        DrawRecord record;
        record.kind = DrawKind::ThemeText;
        record.themeClass = ClassName(themeClass);
        record.part = part;
        record.state = UINT(state);
        // The background mode and text colour set below belong to the caller's DC; saving here and
        // restoring after the text puts them back.
        int saved = SaveDC(dc);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, Disabled(themeClass, part, state) ? RGB(109, 109, 109) : RGB(0, 0, 0));
        // The text call takes a pointer to a rectangle it may write to, so it gets a copy and the
        // caller's const one stays as it was.
        RECT box = *rect;
        GdiDrawTextAs(dc, record, text, count, &box, flags);
        RestoreDC(dc, saved);
        return S_OK;
    }
#endif
}
