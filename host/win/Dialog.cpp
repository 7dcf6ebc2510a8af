/*
 * Creates dialog windows from templates, runs modal loops and supplies the default behaviour and
 * keyboard navigation of dialogs. The modal and resource-based entry points funnel into
 * CreateDialogIndirectParam, which attaches a DialogInfo to the new window, builds its controls
 * and then sends WM_INITDIALOG. Messages go through DefDlgProc, which asks the dialog procedure
 * first and falls back to DefaultDialogHandling. The DialogInfo carries the font, base units,
 * default button, saved focus and end state between these calls. Sending a message or moving the
 * focus can run handlers that destroy the dialog, so a handle or DialogInfo has to be looked up
 * again afterwards.
 */
#include "host/win/Dialog.h"

#include "host/win/Gdi.h"
#include "host/win/Input.h"
#include "host/win/LastError.h"
#include "host/win/Paint.h"
#include "host/win/WideText.h"
#include "host/win/WindowSystem.h"

#include <algorithm>
#include <climits>
#include <string>

namespace win
{

using namespace detail;

namespace
{

struct DialogInfo
{
    DLGPROC proc = nullptr;
    HFONT font = nullptr;
    // True only for a font created here from the template. Stock fonts and fonts handed in through
    // WM_SETFONT belong to others and must not be deleted.
    bool ownsFont = false;
    SIZE baseUnits{0, 0};
    // May name a control that has since been destroyed, hidden or disabled, so RestoreFocus checks
    // it before use.
    HWND savedFocus = nullptr;
    // Zero means no default button; Enter then falls back to IDOK.
    WORD defaultId = 0;
    // Set by EndDialog and polled by the modal loop. The window still exists at that point.
    bool ended = false;
    INT_PTR result = 0;

    ~DialogInfo()
    {
        if (ownsFont && font)
            DeleteObject(font);
    }
};

// Answers null for a dead handle and for a window that carries no dialog state, so callers must
// cope with null.
DialogInfo* InfoOf(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (!w || !w->dialog)
        return nullptr;
    return static_cast<DialogInfo*>(w->dialog.get());
}

// The packed answer holds the character width in the low word and the height in the high word. The
// 8 by 16 fallback keeps a zero unit from collapsing every converted size to nothing.
SIZE SystemBaseUnits()
{
    LONG units = GetDialogBaseUnits();
    SIZE s{LOWORD(uintptr_t(units)), HIWORD(uintptr_t(units))};
    if (s.cx <= 0 || s.cy <= 0)
        s = SIZE{8, 16};
    return s;
}

SIZE UnitsOf(HWND hwnd)
{
    DialogInfo* info = InfoOf(hwnd);
    if (info && info->baseUnits.cx > 0 && info->baseUnits.cy > 0)
        return info->baseUnits;
    return SystemBaseUnits();
}

// Template class names may be the system's ordinals.
LPCWSTR ItemClass(LPCWSTR name)
{
    // An ordinal is a small number stored in the pointer itself and must not be read as a string.
    // Unknown ordinals pass through unchanged.
    if (!IS_INTRESOURCE(name))
        return name;
    switch (reinterpret_cast<uintptr_t>(name))
    {
    case 0x0080:
        return u"Button";
    case 0x0081:
        return u"Edit";
    case 0x0082:
        return u"Static";
    case 0x0083:
        return u"ListBox";
    case 0x0084:
        return u"ScrollBar";
    case 0x0085:
        return u"ComboBox";
    default:
        return name;
    }
}

// Makes a class or resource name printable: null becomes "(none)" and an ordinal its decimal
// digits, which are ASCII and can be widened one by one.
std::u16string Describe(LPCWSTR name)
{
    if (!name)
        return u"(none)";
    if (IS_INTRESOURCE(name))
    {
        std::string n = std::to_string(reinterpret_cast<uintptr_t>(name));
        return std::u16string(n.begin(), n.end());
    }
    return name;
}

void Report(const std::u16string& text)
{
    OutputDebugString((text + u"\n").c_str());
}

// Tab order: the children in z-order, looking into control parents.
void CollectControls(Window* parent, std::vector<Window*>* list)
{
    // A visible, enabled control parent is replaced in the list by its own children. A hidden or
    // disabled one is listed itself; since it then fails IsStop and IsGroupMember, its whole
    // subtree is skipped.
    for (Window* c : parent->children)
    {
        if ((c->exStyle & WS_EX_CONTROLPARENT) && (c->style & WS_VISIBLE) &&
            !(c->style & WS_DISABLED))
            CollectControls(c, list);
        else
            list->push_back(c);
    }
}

bool IsStop(const Window* w)
{
    return (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) && (w->style & WS_TABSTOP);
}

// Unlike IsStop this ignores WS_TABSTOP, so the arrows can reach radio buttons that Tab passes
// over.
bool IsGroupMember(const Window* w)
{
    return (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// The entry of the list holding control (control itself or one of its ancestors).
int IndexOf(const std::vector<Window*>& list, Window* control)
{
    // Climbs the parents until one is listed, so focus in the inner edit field of a combo box
    // counts as the combo box. Answers -1 when nothing matches, which callers treat like having no
    // control.
    for (Window* w = control; w; w = w->parent)
    {
        auto it = std::find(list.begin(), list.end(), w);
        if (it != list.end())
            return int(it - list.begin());
    }
    return -1;
}

void SetDialogFocus(HWND control)
{
    if (!IsWindow(control))
        return;
    // Controls that ask for it get their whole text selected, 0 to INT_MAX covering any length, so
    // that typing replaces it.
    if (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessage(control, EM_SETSEL, 0, INT_MAX);
    SetFocus(control);
}

// Falls back to the first tab stop when the saved control can no longer take the focus. It calls
// SetFocus directly rather than SetDialogFocus, so coming back to the dialog does not reselect the
// text.
void RestoreFocus(HWND hwnd)
{
    DialogInfo* info = InfoOf(hwnd);
    HWND focus = info ? info->savedFocus : nullptr;
    if (!focus || !IsChild(hwnd, focus) || !IsWindowVisible(focus) || !IsWindowEnabled(focus))
        focus = GetNextDlgTabItem(hwnd, nullptr, FALSE);
    if (focus)
        SetFocus(focus);
}

// Messages whose answer a dialog procedure gives as its own result rather than through
// DWLP_MSGRESULT.
bool AnswersDirectly(UINT message)
{
    // A colour message is answered with a brush handle, and the answer to WM_INITDIALOG decides
    // whether the focus is set, so these values must reach the sender unchanged.
    switch (message)
    {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return true;
    default:
        return false;
    }
}

// Runs for messages the dialog procedure left unhandled. info is null for a window without dialog
// state, so each case checks it before use.
LRESULT DefaultDialogHandling(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogInfo* info = InfoOf(hwnd);
    switch (message)
    {
    case WM_ERASEBKGND:
    {
        HDC dc = reinterpret_cast<HDC>(wParam);
        // The dialog asks itself for the brush, which gives its procedure the chance to choose the
        // background through WM_CTLCOLORDLG.
        auto brush =
            reinterpret_cast<HBRUSH>(SendMessage(hwnd, WM_CTLCOLORDLG, wParam, LPARAM(hwnd)));
        if (!brush)
            brush = GetSysColorBrush(COLOR_3DFACE);
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(dc, &r, brush);
        return 1;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
        {
            // Remembered only when the focus is inside this dialog; otherwise the earlier saved
            // control stays.
            HWND focus = GetFocus();
            if (info && focus && IsChild(hwnd, focus))
                info->savedFocus = focus;
        }
        else
            RestoreFocus(hwnd);
        return 0;
    case WM_SETFOCUS:
        RestoreFocus(hwnd);
        return 0;
    case WM_KILLFOCUS:
        return 0;
    case WM_SHOWWINDOW:
        // A zero wParam means the window is being hidden, so the focus control is noted for the
        // next activation.
        if (!wParam && info)
        {
            HWND focus = GetFocus();
            if (focus && IsChild(hwnd, focus))
                info->savedFocus = focus;
        }
        return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_NEXTDLGCTL:
    {
        // With a nonzero low word in lParam, wParam is the control to focus. Otherwise wParam is a
        // direction: zero moves to the next tab stop, nonzero to the previous one.
        HWND target = LOWORD(uintptr_t(lParam)) ? reinterpret_cast<HWND>(wParam)
                                                : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
        if (target)
        {
            SetDialogFocus(target);
            if (info)
                info->savedFocus = target;
        }
        // Handled: a control passing the request up its ancestors stops here.
        return 1;
    }
    case DM_GETDEFID:
        if (info && info->defaultId)
            return LRESULT(MAKELPARAM(info->defaultId, DC_HASDEFID));
        return 0;
    case DM_SETDEFID:
        if (info)
        {
            // The old button must be found before defaultId is overwritten. Each control is
            // restyled only if its WM_GETDLGCODE answer says it is a push button in the opposite
            // state, so other controls keep their style.
            HWND old = info->defaultId ? GetDlgItem(hwnd, info->defaultId) : nullptr;
            info->defaultId = WORD(wParam);
            HWND now = GetDlgItem(hwnd, int(wParam));
            if (old && old != now && (SendMessage(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
                SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            if (now && (SendMessage(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
                SendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
        return TRUE;
    case WM_SETFONT:
        if (info)
        {
            // Creation sends WM_SETFONT with the very font stored here. Without the comparison
            // that message would delete the font it is setting.
            if (info->ownsFont && info->font && info->font != reinterpret_cast<HFONT>(wParam))
            {
                DeleteObject(info->font);
                info->ownsFont = false;
            }
            info->font = reinterpret_cast<HFONT>(wParam);
        }
        return 0;
    case WM_GETFONT:
        return info ? reinterpret_cast<LRESULT>(info->font) : 0;
    case WM_CLOSE:
    {
        // A disabled cancel button blocks closing, while a dialog without one still gets the
        // command, with a zero lParam. The command is posted, so WM_CLOSE has returned before the
        // dialog reacts.
        HWND cancel = GetDlgItem(hwnd, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
            PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(cancel));
        return 0;
    }
    case WM_GETDLGCODE:
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

POINT DialogPosition(const DialogTemplate& t, DWORD style, SIZE units, HWND parent,
                     const RECT& frame, int width, int height)
{
    // A quarter of the character width and an eighth of its height make one unit: with 8 by 16
    // units, x 10 and y 10 become 20 and 20 pixels. A child dialog uses this directly as its
    // window position.
    POINT pos{MulDiv(t.x, units.cx, 4), MulDiv(t.y, units.cy, 8)};
    if (style & WS_CHILD)
        return pos;
    if (style & DS_CENTER)
    {
        // Centres on the parent's top-level window, or on the screen without a parent. On a 1920
        // pixel wide screen a 400 pixel wide dialog starts at 760.
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (parent)
            GetWindowRect(GetAncestor(parent, GA_ROOT), &area);
        return POINT{area.left + (area.right - area.left - width) / 2,
                     area.top + (area.bottom - area.top - height) / 2};
    }
    // A popup's template position is that of its client area, in its owner's client
    // coordinates unless DS_ABSALIGN.
    if (parent && !(style & DS_ABSALIGN))
        ClientToScreen(parent, &pos);
    // frame was grown outwards from a client area at 0,0, so its left and top are the usually
    // negative offsets from client corner to window corner. With a left of -3, a client x of 20
    // gives a window x of 17.
    pos.x += frame.left;
    pos.y += frame.top;
    return pos;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Creation

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND parent,
                               DLGPROC proc, LPARAM initParam)
{
    if (!dialog)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const DialogTemplate& t = *dialog;
    DWORD style = t.style;
    DWORD exStyle = t.exStyle;
    if (style & DS_MODALFRAME)
        exStyle |= WS_EX_DLGMODALFRAME;
    if (style & DS_CONTROL)
    {
        // A dialog that lives inside another one: no frame of its own, tab stops shared.
        style &= ~(WS_CAPTION | WS_SYSMENU);
        style |= WS_CHILD;
        exStyle |= WS_EX_CONTROLPARENT;
    }

    // This local reference keeps the state alive until creation returns, even if a handler
    // destroys the window halfway through.
    auto info = std::make_shared<DialogInfo>();
    info->proc = proc;
    if (style & DS_SETFONT)
    {
        // This size selects the stock GUI font, which is shared, so ownsFont stays false.
        if (t.pointSize == 0x7FFF)
            info->font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        else
        {
            LOGFONT lf;
            // A negative height asks for the character height rather than the cell height. At 96
            // dots per inch, 8 points become -11.
            lf.lfHeight = -MulDiv(t.pointSize, 96, 72);
            lf.lfWeight = t.weight;
            lf.lfItalic = t.italic;
            lf.lfCharSet = t.charset;
            const char16_t* face = t.typeface ? t.typeface : u"";
            // Longer names are cut, keeping the last element for the terminator.
            size_t n = std::min(WcsLen(face), size_t(LF_FACESIZE - 1));
            std::copy_n(face, n, lf.lfFaceName);
            info->font = CreateFontIndirect(&lf);
            info->ownsFont = info->font != nullptr;
        }
        info->baseUnits = GetDialogFontBaseUnits(info->font);
    }
    // Also taken without DS_SETFONT, because baseUnits starts out as zero.
    if (info->baseUnits.cx <= 0 || info->baseUnits.cy <= 0)
        info->baseUnits = SystemBaseUnits();
    const SIZE units = info->baseUnits;

    // The template gives the size of the client area, so the frame is added around it. A 200 by
    // 100 template with 8 by 16 units has a client area of 400 by 200 pixels.
    RECT frame{0, 0, MulDiv(t.cx, units.cx, 4), MulDiv(t.cy, units.cy, 8)};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const POINT pos = DialogPosition(t, style, units, parent, frame, width, height);

    LPCWSTR cls = t.windowClass ? t.windowClass : WC_DIALOG;
    // Raised for this one call only. It has to be down again before the controls are made, since
    // they go through CreateWindowEx too.
    g_nextWindowIsDialog = true;
    // Created hidden even when the template says visible, so the dialog does not appear before its
    // controls exist and WM_INITDIALOG has run. ShowWindow near the end makes up for it.
    HWND hwnd = CreateWindowEx(exStyle, cls, t.title ? t.title : u"", style & ~WS_VISIBLE, pos.x,
                               pos.y, width, height, parent, nullptr, instance,
                               reinterpret_cast<LPVOID>(initParam));
    g_nextWindowIsDialog = false;
    if (!hwnd)
    {
        Report(u"CreateDialog: the dialog window of class " + Describe(cls) +
               u" cannot be created");
        return nullptr;
    }
    Window* w = Find(hwnd);
    // Until this point InfoOf answers null for the window and the procedure is not stored, so
    // messages sent during CreateWindowEx cannot reach the dialog procedure through DefDlgProc.
    w->dialog = info;
    // A custom window class may reserve too few extra bytes for this slot; DefDlgProc then takes
    // the procedure from the DialogInfo.
    if (w->extra.size() >= size_t(DWLP_DLGPROC) + sizeof(void*))
        SetWindowLongPtr(hwnd, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (info->font)
        SendMessage(hwnd, WM_SETFONT, WPARAM(info->font), 0);

    // Messages sent while controls are made may destroy the dialog, so its handle is tested before
    // each item.
    for (size_t i = 0; i < t.itemCount && IsWindow(hwnd); ++i)
    {
        const DialogItemTemplate& item = t.items[i];
        LPCWSTR itemClass = ItemClass(item.windowClass);
        HWND control = CreateWindowEx(
            item.exStyle | WS_EX_NOPARENTNOTIFY, itemClass, item.title ? item.title : u"",
            item.style | WS_CHILD, MulDiv(item.x, units.cx, 4), MulDiv(item.y, units.cy, 8),
            MulDiv(item.cx, units.cx, 4), MulDiv(item.cy, units.cy, 8), hwnd,
            reinterpret_cast<HMENU>(uintptr_t(item.id)), instance, nullptr);
        if (!control)
        {
            // With DS_NOFAILCREATE a control that cannot be made is left out. Otherwise the whole
            // dialog is given up, and the error is set after DestroyWindow so that the teardown
            // cannot overwrite it.
            if (style & DS_NOFAILCREATE)
                continue;
            Report(u"CreateDialog: control " + Describe(MAKEINTRESOURCE(WORD(item.id))) +
                   u" of class " + Describe(itemClass) + u" cannot be created");
            DestroyWindow(hwnd);
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        if (info->font)
            SendMessage(control, WM_SETFONT, WPARAM(info->font), 0);
        // The first control that reports itself as a default push button wins; later ones do not
        // replace it.
        if (!info->defaultId && (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
            info->defaultId = WORD(item.id);
    }
    if (!IsWindow(hwnd))
        return nullptr;

    HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
    // A zero answer means the procedure has dealt with the focus itself. An embedded DS_CONTROL
    // dialog that is not visible must not pull the focus away from the dialog around it.
    if (SendMessage(hwnd, WM_INITDIALOG, WPARAM(first), initParam) && IsWindow(hwnd) &&
        (!(t.style & DS_CONTROL) || (t.style & WS_VISIBLE)))
    {
        // The procedure may have changed the tab order: look again.
        HWND focus = GetNextDlgTabItem(hwnd, nullptr, FALSE);
        if (!focus)
            focus = GetNextDlgGroupItem(hwnd, nullptr, FALSE);
        if (focus)
        {
            SetDialogFocus(focus);
            // Moving the focus runs handlers that may destroy the dialog, hence the fresh lookup.
            if (DialogInfo* still = InfoOf(hwnd))
                still->savedFocus = focus;
        }
    }
    // The WM_INITDIALOG handler may already have shown the window, in which case it is left as it
    // is.
    if (IsWindow(hwnd) && (t.style & WS_VISIBLE) && !(GetWindowLong(hwnd, GWL_STYLE) & WS_VISIBLE))
        ShowWindow(hwnd, SW_SHOWNORMAL);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

HWND CreateDialogParam(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                       LPARAM initParam)
{
    const DialogTemplate* t = FindDialogTemplate(instance, templateName);
    if (!t)
    {
        Report(u"CreateDialog: no dialog template " + Describe(templateName) +
               u" in the module's resources");
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return CreateDialogIndirectParam(instance, t, parent, proc, initParam);
}

INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND parent,
                               DLGPROC proc, LPARAM initParam)
{
    if (!dialog)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // Works on a copy because the caller's template is const and a modal dialog has to be a popup
    // rather than a child.
    DialogTemplate modal = *dialog;
    modal.style &= ~WS_CHILD;
    modal.style |= WS_POPUP;
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    HWND hwnd = CreateDialogIndirectParam(instance, &modal, owner, proc, initParam);
    if (!hwnd)
        return -1;
    // Remembers whether the owner was enabled, so that a dialog opened over an already disabled
    // owner does not enable it on leaving. Disabling comes after creation, so a failed creation
    // leaves the owner untouched.
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner)
        EnableWindow(owner, FALSE);
    DialogInfo* info = InfoOf(hwnd);
    // A modal dialog is shown even if its template is not visible, unless EndDialog was already
    // called during WM_INITDIALOG.
    if (info && !info->ended && !(GetWindowLong(hwnd, GWL_STYLE) & WS_VISIBLE))
        ShowWindow(hwnd, SW_SHOWNORMAL);
    INT_PTR result = -1;
    MSG msg;
    // Looked up again each round because any message may destroy the dialog. If that happens
    // without EndDialog, the loop stops and the result stays -1.
    while ((info = InfoOf(hwnd)) && !info->ended)
    {
        BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == 0)
        {
            // The quit stays for the loop outside.
            PostQuitMessage(int(msg.wParam));
            break;
        }
        if (got == -1)
            break;
        DeliverMessage(&msg);
    }
    if ((info = InfoOf(hwnd)) && info->ended)
        result = info->result;
    // The owner is enabled before the dialog goes away; with the owner still disabled, activation
    // would pass to some other window.
    if (disableOwner && IsWindow(owner))
        EnableWindow(owner, TRUE);
    if (IsWindow(hwnd))
        DestroyWindow(hwnd);
    return result;
}

INT_PTR DialogBoxParam(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                       LPARAM initParam)
{
    const DialogTemplate* t = FindDialogTemplate(instance, templateName);
    if (!t)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    return DialogBoxIndirectParam(instance, t, parent, proc, initParam);
}

// Only records the result and hides the window. For a modal dialog the loop in
// DialogBoxIndirectParam destroys it afterwards, so a handler can call this and still use the
// dialog.
BOOL EndDialog(HWND dialog, INT_PTR result)
{
    DialogInfo* info = InfoOf(dialog);
    if (!info)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Stored before hiding, since SetWindowPos can run handlers; info is not touched after that.
    info->ended = true;
    info->result = result;
    SetWindowPos(dialog, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
    // Wakes a modal loop waiting for messages.
    PostMessage(dialog, WM_NULL, 0, 0);
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// The dialog procedure

LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(hwnd);
    if (!w)
        return 0;
    // The window's own slot comes first, so a procedure replaced with SetWindowLongPtr takes
    // effect.
    DLGPROC proc = nullptr;
    if (w->extra.size() >= size_t(DWLP_DLGPROC) + sizeof(void*))
        proc = reinterpret_cast<DLGPROC>(GetWindowLongPtr(hwnd, DWLP_DLGPROC));
    else if (DialogInfo* info = InfoOf(hwnd))
        proc = info->proc;
    if (proc)
    {
        // Cleared so that a handler which answers TRUE without setting a result yields 0 instead
        // of a value left by an earlier message. A nested message to the same dialog clears it
        // too, so a handler should set its result last.
        if (w->extra.size() >= sizeof(LRESULT))
            SetWindowLongPtr(hwnd, DWLP_MSGRESULT, 0);
        INT_PTR handled = proc(hwnd, message, wParam, lParam);
        // The procedure may have destroyed the window, and w must not be used after that.
        if (!IsWindow(hwnd))
            return 0;
        if (handled)
        {
            if (AnswersDirectly(message))
                return handled;
            return w->extra.size() >= sizeof(LRESULT) ? GetWindowLongPtr(hwnd, DWLP_MSGRESULT)
                                                      : handled;
        }
    }
    return DefaultDialogHandling(hwnd, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------
// Keyboard navigation

BOOL IsDialogMessage(HWND dialog, MSG* msg)
{
    if (!msg || !IsWindow(dialog))
        return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))
        return FALSE;
    switch (msg->message)
    {
    case WM_KEYDOWN:
    {
        // The target control is asked first, with the message itself. Wherever a control claims
        // the key, the break leads to the normal translate and dispatch at the end.
        const LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, LPARAM(msg));
        if (code & DLGC_WANTMESSAGE)
            break;
        switch (msg->wParam)
        {
        case VK_TAB:
            if (code & DLGC_WANTTAB)
                break;
            // A negative key state means Shift is down, which requests the previous tab stop.
            SendMessage(dialog, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, 0);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        {
            if (code & DLGC_WANTARROWS)
                break;
            HWND focus = GetFocus();
            HWND next =
                GetNextDlgGroupItem(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
            // Arrows stay within the group. Landing on a radio button also clicks it, so the
            // selection follows the focus; a group with no other usable member swallows the key.
            if (next && next != focus)
            {
                const LRESULT nextCode = SendMessage(next, WM_GETDLGCODE, msg->wParam, LPARAM(msg));
                SetDialogFocus(next);
                if (nextCode & DLGC_RADIOBUTTON)
                    SendMessage(next, BM_CLICK, 0, 0);
            }
            return TRUE;
        }
        case VK_ESCAPE:
        case VK_CANCEL:
            // Sent even when the dialog has no IDCANCEL control; lParam is then zero.
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                        LPARAM(GetDlgItem(dialog, IDCANCEL)));
            return TRUE;
        case VK_RETURN:
        case VK_EXECUTE:
        {
            HWND focus = GetFocus();
            // A focused push button takes precedence over the default one. If it is disabled,
            // Enter is swallowed without a command.
            if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && msg->hwnd == focus)
            {
                if (IsWindowEnabled(focus))
                    SendMessage(dialog, WM_COMMAND,
                                MAKEWPARAM(WORD(GetDlgCtrlID(focus)), BN_CLICKED), LPARAM(focus));
                return TRUE;
            }
            LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
            // The answer holds the id in its low word and DC_HASDEFID in its high word. An answer
            // of 0 fails the test and gives IDOK.
            WORD id = HIWORD(uintptr_t(def)) == DC_HASDEFID ? LOWORD(uintptr_t(def)) : WORD(IDOK);
            HWND button = GetDlgItem(dialog, id);
            if (!button || IsWindowEnabled(button))
                SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(button));
            return TRUE;
        }
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    Window* d = Find(dialog);
    if (!d)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::vector<Window*> list;
    CollectControls(d, &list);
    if (list.empty())
        return nullptr;
    const int n = int(list.size());
    // A control outside the list is treated like null, so the search starts from the first or last
    // entry.
    int start = control ? IndexOf(list, Find(control)) : -1;
    if (start < 0)
    {
        for (int k = 0; k < n; ++k)
        {
            Window* c = list[size_t(previous ? n - 1 - k : k)];
            if (IsStop(c))
                return c->handle;
        }
        return nullptr;
    }
    // Adding n before the second remainder keeps the index from going negative: with 4 entries,
    // stepping back from 0 gives -1, then 3. The last step, k equal to n, comes back to the start
    // itself.
    for (int k = 1; k <= n; ++k)
    {
        int i = ((start + (previous ? -k : k)) % n + n) % n;
        if (IsStop(list[size_t(i)]))
            return list[size_t(i)]->handle;
    }
    // Without any tab stop the starting entry is the answer, so null is returned only for a bad
    // dialog, an empty list or a search without a valid start.
    return list[size_t(start)]->handle;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    Window* d = Find(dialog);
    if (!d)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::vector<Window*> list;
    CollectControls(d, &list);
    if (list.empty())
        return nullptr;
    const int n = int(list.size());
    int at = control ? IndexOf(list, Find(control)) : -1;
    // Without a starting control the first usable child is taken whatever the direction. Dialog
    // creation relies on this when there is no tab stop.
    if (at < 0)
    {
        for (Window* c : list)
            if (IsGroupMember(c))
                return c->handle;
        return nullptr;
    }
    // The group runs from first up to but not including last. The search for its end begins after
    // the control, so a WS_GROUP on the control itself does not end its own group.
    int first = at;
    while (first > 0 && !(list[size_t(first)]->style & WS_GROUP))
        --first;
    int last = at + 1;
    while (last < n && !(list[size_t(last)]->style & WS_GROUP))
        ++last;
    const int size = last - first;
    for (int k = 1; k < size; ++k)
    {
        // Wraps inside the group. With groups starting at 2 and 5, a control at 4 has first 2 and
        // size 3, so the next index is 2 + (2 + 1) % 3, which is 2.
        int i = first + (((at - first) + (previous ? -k : k)) % size + size) % size;
        if (IsGroupMember(list[size_t(i)]))
            return list[size_t(i)]->handle;
    }
    return list[size_t(at)]->handle;
}

// ---------------------------------------------------------------------------------------
// Dialog units and items

BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    if (!rect || !IsWindow(dialog))
        return FALSE;
    SIZE u = UnitsOf(dialog);
    // With 8 by 16 units a right edge of 50 becomes 100 and a bottom edge of 14 becomes 28.
    rect->left = MulDiv(rect->left, u.cx, 4);
    rect->right = MulDiv(rect->right, u.cx, 4);
    rect->top = MulDiv(rect->top, u.cy, 8);
    rect->bottom = MulDiv(rect->bottom, u.cy, 8);
    return TRUE;
}

SIZE GetDialogBaseUnitsOf(HWND dialog)
{
    return UnitsOf(dialog);
}

BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowText(item, text) : FALSE;
}

UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int size)
{
    // Emptied first so the caller gets a valid empty string when the item does not exist.
    if (buffer && size > 0)
        buffer[0] = 0;
    HWND item = GetDlgItem(dialog, id);
    return item ? UINT(GetWindowText(item, buffer, size)) : 0;
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    // The same bits print differently: 0xFFFFFFFF gives "-1" when signed and "4294967295" when
    // not.
    std::string text = isSigned ? std::to_string(int(value)) : std::to_string(value);
    return SetDlgItemText(dialog, id, std::u16string(text.begin(), text.end()).c_str());
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    // Cleared up front so that every early return reports failure; a returned 0 alone could also
    // be a real zero.
    if (translated)
        *translated = FALSE;
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return 0;
    std::u16string text = GetWindowTextString(item);
    size_t i = 0;
    while (i < text.size() && IsWSpace(text[i]))
        ++i;
    bool negative = false;
    // A sign is accepted only for signed reads, so "-5" read as unsigned stops at the minus and
    // fails for lack of digits.
    if (isSigned && i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    const size_t digits = i;
    unsigned long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    {
        value = value * 10 + unsigned(text[i] - u'0');
        // Checked after each digit, so even a very long number cannot overflow the 64-bit value.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    if (i == digits)
        return 0;
    while (i < text.size() && IsWSpace(text[i]))
        ++i;
    if (i != text.size())
        return 0;
    // The negative range reaches one further: "-2147483648" is accepted, "2147483648" is not.
    if (isSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return 0;
    if (translated)
        *translated = TRUE;
    // Negated in 64 bits, where even the lowest value fits. "-5" comes back as 4294967291, which
    // the caller casts to int.
    return negative ? UINT(-int64_t(value)) : UINT(value);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item)
        return FALSE;
    SendMessage(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? UINT(SendMessage(item, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId)
{
    Window* d = Find(dialog);
    if (!d)
        return FALSE;
    // Looks at direct children only. The range includes both ends, and a checkId outside it clears
    // every button in the range.
    for (Window* c : d->children)
    {
        const int id = int(c->id);
        if (id >= firstId && id <= lastId)
            SendMessage(c->handle, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}

// Answers 0 when the item does not exist, which cannot be told apart from a control answering 0.
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SendMessage(item, message, wParam, lParam) : 0;
}

} // namespace win
