// The system's "Button" class: push buttons, check boxes (two and three states, automatic
// or not), radio buttons and group boxes, with their mouse and keyboard behaviour,
// notifications and classic look.
#include "host/win/Dialog.h"
#include "host/win/Gdi.h"
#include "host/win/Input.h"
#include "host/win/Paint.h"
#include "host/win/WindowSystem.h"

#include <algorithm>

namespace win
{

using namespace detail;

namespace
{

// check and pushed change only in BM_SETCHECK and BM_SETSTATE, which also repaint; the mouse and
// keyboard code sends those messages instead of writing the fields.
struct ButtonState
{
    UINT check = BST_UNCHECKED;
    // How the button looks, not whether it is held: dragging the pointer off clears this while
    // pressed stays true.
    bool pushed = false;
    bool focused = false;
    // The left button or the space bar went down on the button and has not come up.
    bool pressed = false;
    HFONT font = nullptr;
};

// Creates the state on first use, so no creation message has to be handled. Null means that Find
// knows no such window.
ButtonState* StateOf(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (!w)
        return nullptr;
    if (!w->control)
        w->control = std::make_shared<ButtonState>();
    return static_cast<ButtonState*>(w->control.get());
}

DWORD TypeOf(HWND hwnd)
{
    return DWORD(GetWindowLong(hwnd, GWL_STYLE)) & BS_TYPEMASK;
}

bool IsCheckType(DWORD type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}

bool IsRadioType(DWORD type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool IsPushType(DWORD type)
{
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_PUSHBOX ||
           type == BS_USERBUTTON || type == BS_OWNERDRAW;
}

// The highest check value the type can hold; BM_SETCHECK clamps to it. Types without a check mark
// answer BST_UNCHECKED.
UINT MaxCheck(DWORD type)
{
    if (type == BS_3STATE || type == BS_AUTO3STATE)
        return BST_INDETERMINATE;
    if (IsCheckType(type) || IsRadioType(type))
        return BST_CHECKED;
    return BST_UNCHECKED;
}

// The parent's WM_COMMAND handler runs before this returns and may destroy the button, so code
// that goes on afterwards has to test IsWindow first.
void Notify(HWND hwnd, WORD code)
{
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(hwnd)), code), LPARAM(hwnd));
}

// Checking an automatic radio button unchecks the others of its group.
void UncheckGroup(HWND hwnd)
{
    HWND parent = GetParent(hwnd);
    if (!parent)
        return;
    HWND start = hwnd;
    for (HWND c = GetNextDlgGroupItem(parent, hwnd, FALSE); c && c != start;
         c = GetNextDlgGroupItem(parent, c, FALSE))
    {
        // A control of another class may have the same style bits, so it must also report itself
        // as a radio button. Sending BST_UNCHECKED starts no further walk, because only
        // BST_CHECKED calls UncheckGroup.
        if (TypeOf(c) == BS_AUTORADIOBUTTON &&
            SendMessage(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
            SendMessage(c, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

// Runs once a press has ended as a click. Automatic types change their check first, so the parent
// reads the new value when BN_CLICKED arrives; the other types only notify and leave any change to
// the parent.
void Click(HWND hwnd)
{
    ButtonState* st = StateOf(hwnd);
    switch (TypeOf(hwnd))
    {
    case BS_AUTOCHECKBOX:
        SendMessage(hwnd, BM_SETCHECK, st->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        break;
    case BS_AUTO3STATE:
        // Unchecked, checked, indeterminate, unchecked again.
        SendMessage(hwnd, BM_SETCHECK,
                    st->check == BST_INDETERMINATE ? BST_UNCHECKED : st->check + 1, 0);
        break;
    case BS_AUTORADIOBUTTON:
        SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
        break;
    default:
        break;
    }
    // BM_SETCHECK can message other controls through UncheckGroup, so the window may be gone by
    // now.
    if (IsWindow(hwnd))
        Notify(hwnd, BN_CLICKED);
}

// Goes through BM_SETSTATE, so that storing, repainting and the highlight notification stay
// together and happen only on a change.
void SetPushed(HWND hwnd, bool pushed)
{
    SendMessage(hwnd, BM_SETSTATE, pushed, 0);
}

// ---------------------------------------------------------------------------------------
// Painting

constexpr int kCheckSize = 13;

UINT TextFormat(DWORD style, DWORD type, bool multiLine)
{
    UINT format = DT_NOCLIP | (multiLine ? DT_WORDBREAK : DT_SINGLELINE);
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it doubles as the mask for both bits;
    // BS_VCENTER does the same for BS_TOP and BS_BOTTOM.
    const DWORD horizontal = style & BS_CENTER;
    if (horizontal == BS_CENTER)
        format |= DT_CENTER;
    else if (horizontal == BS_RIGHT)
        format |= DT_RIGHT;
    else if (horizontal == BS_LEFT || !IsPushType(type))
        format |= DT_LEFT;
    else
        format |= DT_CENTER;
    const DWORD vertical = style & BS_VCENTER;
    // DrawText centres vertically only with DT_SINGLELINE, so a multi-line label starts at the top
    // unless BS_BOTTOM alone is set.
    if (vertical == BS_TOP)
        format |= DT_TOP;
    else if (vertical == BS_BOTTOM)
        format |= DT_BOTTOM;
    else if (!multiLine)
        format |= DT_VCENTER;
    return format;
}

// Draws on a DC from BeginPaint or from the sender of WM_PRINTCLIENT. Group boxes and push types
// return early; check boxes and radio buttons use the rest.
void PaintButton(HWND hwnd, HDC dc)
{
    Window* w = Find(hwnd);
    ButtonState* st = StateOf(hwnd);
    if (!w || !st)
        return;
    const DWORD style = w->style;
    const DWORD type = style & BS_TYPEMASK;
    const bool enabled = !(style & WS_DISABLED);
    RECT client;
    GetClientRect(hwnd, &client);
    const std::u16string text = w->text;
    HWND parent = GetParent(hwnd);

    // The DC may belong to the sender, so each way out below restores its font and colours.
    const int saved = SaveDC(dc);
    SelectObject(dc, st->font ? reinterpret_cast<HGDIOBJ>(st->font) : GetStockObject(SYSTEM_FONT));
    const UINT colourMessage = IsPushType(type) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC;
    HBRUSH brush =
        parent
            ? reinterpret_cast<HBRUSH>(SendMessage(parent, colourMessage, WPARAM(dc), LPARAM(hwnd)))
            : nullptr;
    if (!brush)
        brush = reinterpret_cast<HBRUSH>(
            DefWindowProc(parent ? parent : hwnd, colourMessage, WPARAM(dc), LPARAM(hwnd)));
    // The colour message ran the parent's code; if that destroyed the button, w and st must not be
    // used.
    if (!IsWindow(hwnd))
    {
        RestoreDC(dc, saved);
        return;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));

    if (type == BS_GROUPBOX)
    {
        // The frame runs through the middle of the label's line; the inside stays as the
        // parent painted it.
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        RECT frame = client;
        frame.top += tm.tmHeight / 2;
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
        if (!text.empty())
        {
            // DT_CALCRECT shrinks this to the text without drawing. In a wide box, a text 40 wide
            // gives 7 to 47, and filling 5 to 49 breaks the frame behind it.
            RECT label{client.left + 7, client.top, client.right - 7, client.top + tm.tmHeight};
            DrawText(dc, text.c_str(), int(text.size()), &label,
                     DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
            RECT behind{label.left - 2, label.top, std::min(label.right + 2, client.right - 2),
                        label.bottom};
            FillRect(dc, &behind, brush);
            DrawText(dc, text.c_str(), int(text.size()), &label,
                     DT_SINGLELINE | DT_LEFT | DT_NOCLIP);
        }
        RestoreDC(dc, saved);
        return;
    }

    if (IsPushType(type))
    {
        RECT face = client;
        if (type == BS_DEFPUSHBUTTON)
        {
            FrameRect(dc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&face, -1, -1);
        }
        DrawFrameControl(dc, &face, DFC_BUTTON,
                         DFCS_BUTTONPUSH | (st->pushed ? DFCS_PUSHED : 0) |
                             (enabled ? 0 : DFCS_INACTIVE));
        RECT label = face;
        InflateRect(&label, -2, -2);
        if (st->pushed)
            OffsetRect(&label, 1, 1);
        DrawText(dc, text.c_str(), int(text.size()), &label,
                 TextFormat(style, type, (style & BS_MULTILINE) != 0));
        if (st->focused)
        {
            RECT focus = face;
            InflateRect(&focus, -3, -3);
            DrawFocusRect(dc, &focus);
        }
        RestoreDC(dc, saved);
        return;
    }

    // Check boxes and radio buttons: the box at one side, centred vertically, the label
    // beside it.
    FillRect(dc, &client, brush);
    const bool boxRight = (style & BS_LEFTTEXT) != 0;
    // In a client area 21 high the box runs from 4 to 17.
    const int boxTop = client.top + (client.bottom - client.top - kCheckSize) / 2;
    RECT box{boxRight ? client.right - kCheckSize : client.left, boxTop,
             boxRight ? client.right : client.left + kCheckSize, boxTop + kCheckSize};
    UINT state = IsRadioType(type) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (st->check == BST_CHECKED)
        state |= DFCS_CHECKED;
    else if (st->check == BST_INDETERMINATE)
        state |= DFCS_BUTTON3STATE | DFCS_CHECKED;
    if (st->pushed)
        state |= DFCS_PUSHED;
    if (!enabled)
        state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &box, DFC_BUTTON, state);
    RECT label = client;
    if (boxRight)
        label.right = box.left - 4;
    else
        label.left = box.right + 4;
    const UINT format = TextFormat(style, type, (style & BS_MULTILINE) != 0);
    DrawText(dc, text.c_str(), int(text.size()), &label, format);
    if (st->focused && !text.empty())
    {
        RECT measured = label;
        DrawText(dc, text.c_str(), int(text.size()), &measured,
                 (format & ~DT_NOCLIP) | DT_CALCRECT);
        // The measured box keeps the label's alignment.
        const int width = measured.right - measured.left;
        const int height = measured.bottom - measured.top;
        // Only the measured size is used; the position is worked out again from the alignment. A
        // text 40 wide, centred in a label from 17 to 117, gets a left edge of 17 + 30 = 47.
        RECT focus = label;
        if (format & DT_RIGHT)
            focus.left = focus.right - width;
        else if (format & DT_CENTER)
            focus.left += (label.right - label.left - width) / 2;
        focus.right = focus.left + width;
        if (format & DT_VCENTER)
            focus.top += (label.bottom - label.top - height) / 2;
        focus.bottom = focus.top + height;
        InflateRect(&focus, 1, 1);
        IntersectRect(&focus, &focus, &client);
        DrawFocusRect(dc, &focus);
    }
    RestoreDC(dc, saved);
}

} // namespace

namespace detail
{

// Input cases set pressed and the capture, then change the look through SetPushed; a completed
// press ends in Click. Notifications run the parent's code, hence the repeated IsWindow tests.
LRESULT ButtonWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ButtonState* st = StateOf(hwnd);
    if (!st)
        return 0;
    const DWORD type = TypeOf(hwnd);
    const DWORD style = DWORD(GetWindowLong(hwnd, GWL_STYLE));
    switch (message)
    {
    case WM_GETDLGCODE:
        if (type == BS_GROUPBOX)
            return DLGC_STATIC;
        if (IsRadioType(type))
            return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_DEFPUSHBUTTON)
            return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (IsPushType(type))
            return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        return DLGC_BUTTON;

    case WM_NCHITTEST:
        // Group boxes let the pointer through to the controls inside them.
        if (type == BS_GROUPBOX)
            return HTTRANSPARENT;
        return DefWindowProc(hwnd, message, wParam, lParam);

    case WM_ERASEBKGND:
        // Reports the background as erased: PaintButton fills what it needs and leaves a group
        // box's inside alone.
        return 1;

    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintControlMessage(hwnd, message, wParam, PaintButton);

    case WM_SETTEXT:
    case WM_SETFONT:
    case WM_GETFONT:
        return TextOrFontControlMessage(hwnd, message, wParam, lParam, st->font);
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;

    case WM_LBUTTONDBLCLK:
        // These buttons report a double click instead of a press. For the others the second press
        // is an ordinary one, so rapid clicks each toggle a check box.
        if ((style & BS_NOTIFY) || type == BS_RADIOBUTTON || type == BS_USERBUTTON ||
            type == BS_OWNERDRAW)
        {
            Notify(hwnd, BN_DOUBLECLICKED);
            return 0;
        }
        [[fallthrough]];
    case WM_LBUTTONDOWN:
        // Moving the focus can run other code that destroys this button, hence the test and the
        // fresh StateOf before writing.
        SetFocus(hwnd);
        if (!IsWindow(hwnd))
            return 0;
        SetCapture(hwnd);
        st = StateOf(hwnd);
        st->pressed = true;
        SetPushed(hwnd, true);
        return 0;

    case WM_MOUSEMOVE:
        // While held, the button rises when the pointer leaves and sinks when it returns; only a
        // crossing sends a message.
        if (st->pressed && GetCapture() == hwnd)
        {
            RECT client;
            GetClientRect(hwnd, &client);
            const bool inside =
                PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            if (inside != st->pushed)
                SetPushed(hwnd, inside);
        }
        return 0;

    case WM_LBUTTONUP:
    {
        if (!st->pressed)
            return 0;
        // Cleared before ReleaseCapture, so that the WM_CAPTURECHANGED it causes finds no press to
        // cancel.
        st->pressed = false;
        // Read before SetPushed clears it: a release is a click only if the button was still down.
        const bool wasPushed = st->pushed;
        SetPushed(hwnd, false);
        ReleaseCapture();
        RECT client;
        GetClientRect(hwnd, &client);
        if (IsWindow(hwnd) && wasPushed &&
            PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
            Click(hwnd);
        return 0;
    }

    // Losing the capture in mid-press cancels the press: the button rises and no click follows.
    case WM_CAPTURECHANGED:
        if (st->pressed)
        {
            st->pressed = false;
            if (st->pushed)
                SetPushed(hwnd, false);
        }
        return 0;

    case WM_KEYDOWN:
        // Bit 30 of lParam is set when the key was already down, so auto-repeat starts no new
        // press.
        if (wParam == VK_SPACE && !(lParam & (LPARAM(1) << 30)) && type != BS_GROUPBOX)
        {
            st->pressed = true;
            SetPushed(hwnd, true);
            SetCapture(hwnd);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_KEYUP:
        if (wParam == VK_SPACE && st->pressed)
        {
            st->pressed = false;
            const bool wasPushed = st->pushed;
            SetPushed(hwnd, false);
            ReleaseCapture();
            if (IsWindow(hwnd) && wasPushed)
                Click(hwnd);
            return 0;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);

    case WM_SETFOCUS:
        st->focused = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        if (style & BS_NOTIFY)
            Notify(hwnd, BN_SETFOCUS);
        // A radio button reached by the keyboard is chosen.
        if (IsWindow(hwnd) && IsRadioType(type) && GetCapture() != hwnd &&
            StateOf(hwnd)->check != BST_CHECKED)
            Notify(hwnd, BN_CLICKED);
        return 0;
    case WM_KILLFOCUS:
        st->focused = false;
        // pressed is left set, so that WM_CAPTURECHANGED sees the press and ends it without a
        // click.
        if (st->pressed && GetCapture() == hwnd)
            ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        if (IsWindow(hwnd) && (style & BS_NOTIFY))
            Notify(hwnd, BN_KILLFOCUS);
        return 0;

    case BM_GETCHECK:
        return st->check;
    case BM_SETCHECK:
    {
        // Values above the limit are lowered, not refused: 2 sent to a two-state box stores 1, and
        // a push button stores 0.
        UINT check = std::min(UINT(wParam), MaxCheck(type));
        if (check != st->check)
        {
            st->check = check;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        if (check == BST_CHECKED && type == BS_AUTORADIOBUTTON)
            UncheckGroup(hwnd);
        return 0;
    }
    case BM_GETSTATE:
        // The check value shares the result with flag bits: a checked, focused box answers 1 + 8 =
        // 9.
        return st->check | (st->pushed ? BST_PUSHED : 0) | (st->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
    {
        const bool pushed = wParam != 0;
        if (pushed != st->pushed)
        {
            st->pushed = pushed;
            InvalidateRect(hwnd, nullptr, TRUE);
            if (style & BS_NOTIFY)
                Notify(hwnd, pushed ? BN_HILITE : BN_UNHILITE);
        }
        return 0;
    }
    case BM_SETSTYLE:
        // Only the type bits come from wParam; alignment, BS_NOTIFY and the window styles keep
        // their values.
        SetWindowLong(hwnd, GWL_STYLE,
                      LONG((style & ~BS_TYPEMASK) | (DWORD(wParam) & BS_TYPEMASK)));
        if (lParam)
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case BM_CLICK:
        // Takes the same path as the mouse. The zero lParam is the point 0,0, inside any client
        // area that is not empty, so the release clicks.
        SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        if (IsWindow(hwnd))
            SendMessage(hwnd, WM_LBUTTONUP, 0, 0);
        return 0;

    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace detail

} // namespace win
