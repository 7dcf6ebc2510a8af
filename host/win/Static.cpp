// The system's "Static" class: text labels, filled and framed rectangles and etched lines.
// Statics let the pointer through to what lies under them unless they have SS_NOTIFY.
#include "host/win/Gdi.h"
#include "host/win/Paint.h"
#include "host/win/WindowSystem.h"

namespace win
{

using namespace detail;

namespace
{

// Per-window data kept in Window::control. The font slot is what TextOrFontControlMessage is given
// for WM_SETFONT and WM_GETFONT, and what PaintStatic draws with; null stands for the stock system
// font.
struct StaticState
{
    HFONT font = nullptr;
};

// Creates the state on first use, so no message has to arrive first to set it up; null means the
// handle names no window. The cast is unchecked: nothing else may put another type into control
// for a window of this class.
StaticState* StateOf(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (!w)
        return nullptr;
    if (!w->control)
        w->control = std::make_shared<StaticState>();
    return static_cast<StaticState*>(w->control.get());
}

// Packs the control's ID in the low word and the code in the high word. SendMessage runs the
// parent's handler before returning, and that handler may destroy this control, so callers touch
// nothing of the window afterwards.
void Notify(HWND hwnd, WORD code)
{
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(hwnd)), code), LPARAM(hwnd));
}

void PaintStatic(HWND hwnd, HDC dc)
{
    Window* w = Find(hwnd);
    StaticState* st = StateOf(hwnd);
    if (!w || !st)
        return;
    const DWORD style = w->style;
    // The types are values of one masked field, not separate bits, so they are compared whole.
    const DWORD type = style & SS_TYPEMASK;
    const bool enabled = !(style & WS_DISABLED);
    RECT client;
    GetClientRect(hwnd, &client);
    // Undoes the font, colour and background mode set below, including what the parent's handler
    // changes in the device context. Each case must therefore leave by break, not return.
    const int saved = SaveDC(dc);
    switch (type)
    {
    case SS_BLACKRECT:
    case SS_GRAYRECT:
    case SS_WHITERECT:
        FillRect(dc, &client,
                 GetSysColorBrush(type == SS_BLACKRECT  ? COLOR_3DDKSHADOW
                                  : type == SS_GRAYRECT ? COLOR_3DSHADOW
                                                        : COLOR_3DHILIGHT));
        break;
    case SS_BLACKFRAME:
    case SS_GRAYFRAME:
    case SS_WHITEFRAME:
        FrameRect(dc, &client,
                  GetSysColorBrush(type == SS_BLACKFRAME  ? COLOR_3DDKSHADOW
                                   : type == SS_GRAYFRAME ? COLOR_3DSHADOW
                                                          : COLOR_3DHILIGHT));
        break;
    case SS_ETCHEDHORZ:
        DrawEdge(dc, &client, EDGE_ETCHED, BF_TOP);
        break;
    case SS_ETCHEDVERT:
        DrawEdge(dc, &client, EDGE_ETCHED, BF_LEFT);
        break;
    case SS_ETCHEDFRAME:
        DrawEdge(dc, &client, EDGE_ETCHED, BF_RECT);
        break;
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
    {
        // Selected before the parent is asked, so its WM_CTLCOLORSTATIC handler sees the device
        // context with the control's font.
        SelectObject(dc,
                     st->font ? reinterpret_cast<HGDIOBJ>(st->font) : GetStockObject(SYSTEM_FONT));
        HWND parent = GetParent(hwnd);
        HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(SendMessage(parent, WM_CTLCOLORSTATIC,
                                                                     WPARAM(dc), LPARAM(hwnd)))
                              : nullptr;
        // A parent that answers no brush gets the default colours; a static without a parent asks
        // on its own behalf.
        if (!brush)
            brush = reinterpret_cast<HBRUSH>(
                DefWindowProc(parent ? parent : hwnd, WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(hwnd)));
        // The parent's handler may have destroyed the control, and w must not be read after that.
        if (!IsWindow(hwnd))
            break;
        FillRect(dc, &client, brush);
        // Comes after the parent's handler so that grey wins over any text colour it chose.
        if (!enabled)
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        SetBkMode(dc, TRANSPARENT);
        // SS_LEFTNOWORDWRAP matches no branch below and keeps just this flag: left-aligned, tabs
        // expanded, no wrapping. SS_SIMPLE assigns instead of adding, so it loses tab expansion.
        UINT format = DT_EXPANDTABS;
        if (type == SS_CENTER)
            format |= DT_CENTER | DT_WORDBREAK;
        else if (type == SS_RIGHT)
            format |= DT_RIGHT | DT_WORDBREAK;
        else if (type == SS_LEFT)
            format |= DT_LEFT | DT_WORDBREAK;
        else if (type == SS_SIMPLE)
            format = DT_LEFT | DT_SINGLELINE;
        if (style & SS_NOPREFIX)
            format |= DT_NOPREFIX;
        // DrawText centres vertically only single-line text, so wrapping has to go. SS_CENTER with
        // SS_CENTERIMAGE ends as DT_EXPANDTABS, DT_CENTER, DT_SINGLELINE and DT_VCENTER.
        if (style & SS_CENTERIMAGE)
            format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
        DrawText(dc, w->text.c_str(), int(w->text.size()), &client, format);
        break;
    }
    default:
        break;
    }
    RestoreDC(dc, saved);
}

} // namespace

namespace detail
{

LRESULT StaticWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    StaticState* st = StateOf(hwnd);
    if (!st)
        return 0;
    const DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    switch (message)
    {
    case WM_NCCREATE:
        // A sunken static is one with the static edge.
        if (style & SS_SUNKEN)
            SetWindowLong(hwnd, GWL_EXSTYLE,
                          GetWindowLong(hwnd, GWL_EXSTYLE) | LONG(WS_EX_STATICEDGE));
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NCHITTEST:
        if (style & SS_NOTIFY)
            return DefWindowProc(hwnd, message, wParam, lParam);
        // Tells the system to try the window underneath in the same thread.
        return HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_ERASEBKGND:
        // Everything is painted in WM_PAINT.
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintControlMessage(hwnd, message, wParam, PaintStatic);
    case WM_SETTEXT:
    case WM_SETFONT:
    case WM_GETFONT:
        return TextOrFontControlMessage(hwnd, message, wParam, lParam, st->font);
    case WM_ENABLE:
        // The text colour depends on WS_DISABLED, so a change needs a repaint. It is requested
        // before the parent is notified, while the window surely still exists.
        InvalidateRect(hwnd, nullptr, TRUE);
        if (style & SS_NOTIFY)
            Notify(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
        return 0;
    case WM_LBUTTONDOWN:
        if (style & SS_NOTIFY)
            Notify(hwnd, STN_CLICKED);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (style & SS_NOTIFY)
            Notify(hwnd, STN_DBLCLK);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace detail

} // namespace win
