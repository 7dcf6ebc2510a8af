// Windows and classes: the tree, creation and destruction with their message sequences,
// window fields, geometry, visibility, enabling, focus, activation, capture, hit testing and
// the default window procedure.
#include "host/win/Window.h"

#include "host/win/Cursor.h"
#include "host/win/Dialog.h"
#include "host/win/Input.h"
#include "host/win/LastError.h"
#include "host/win/Module.h"
#include "host/win/Resources.h"
#include "host/win/WideText.h"
#include "host/win/WindowSystem.h"

#include <algorithm>
#include <cstring>

namespace win
{

// A string name, so it is matched through SameName like other class names. ClassArgumentName also
// maps the atom 32770 to it, and RegisterSystemClasses registers the class under that same atom.
const char16_t* const WC_DIALOG = u"#32770";

namespace detail
{

// The thread that first reaches S() constructs the state and so becomes the UI thread. This
// constructor runs while the static in S() is being initialised, so nothing called from here may
// go back into S().
State::State() : uiThread(std::this_thread::get_id())
{
    auto cls = std::make_shared<WindowClass>();
    cls->name = u"#32769";
    cls->system = true;
    // The desktop is put into the handle map but not into topLevel, and top-level windows keep a
    // null parent rather than pointing at it. Functions that take a handle therefore compare
    // against the desktop explicitly.
    desktop = std::make_shared<Window>();
    desktop->handle = reinterpret_cast<HWND>(nextHandle);
    // Handles come from a counter that moves on by 4 and is not wound back, even by
    // ResetWindowSystem. A stale handle thus fails the lookup in Find instead of reaching a newer
    // window.
    nextHandle += 4;
    desktop->cls = cls;
    desktop->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    desktop->rect = RECT{0, 0, screenWidth, screenHeight};
    desktop->client = desktop->rect;
    windows[desktop->handle] = desktop;
}

State& S()
{
    // Never destroyed: modules unloaded at exit may still hold windows and classes.
    static State* s = new State;
    static bool systemClasses = false;
    if (!systemClasses)
    {
        // The flag is set before the call because RegisterSystemClasses itself calls S(). Setting
        // it afterwards would recurse without end.
        systemClasses = true;
        RegisterSystemClasses();
    }
    return *s;
}

bool OnUiThread()
{
    return std::this_thread::get_id() == S().uiThread;
}

// Compares unit by unit after upper-casing, so "BUTTON" finds "Button". Casing maps one unit to
// one unit, which is why differing lengths can be ruled out first.
bool SameName(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToWUpper(a[i]) != ToWUpper(b[i]))
            return false;
    return true;
}

std::u16string TextOf(LPCWSTR text)
{
    return text ? std::u16string(text) : std::u16string();
}

// Turns a handle into a window, or null for a null or dead handle, without touching the last
// error. The raw pointer is good until the next SendMessage or hook call, since a handler may
// destroy the window. Code that goes on using it afterwards takes a Hold first and calls Find
// again to learn whether the window still exists.
Window* Find(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto& windows = S().windows;
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second.get();
}

// Shares ownership, so the Window object outlives its removal from the map. A held window may
// already be destroyed: the pointer stays readable, but only Find tells whether the handle is
// still live.
std::shared_ptr<Window> Hold(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    auto& windows = S().windows;
    auto it = windows.find(hwnd);
    return it == windows.end() ? nullptr : it->second;
}

// Climbs parents and not owners, so an owned popup is its own root. Null in gives null out.
Window* Root(Window* w)
{
    while (w && w->parent)
        w = w->parent;
    return w;
}

// A window counts as its own descendant here. SetParent relies on that to refuse making a window
// its own parent, while IsChild has to exclude the equal case itself.
bool IsDescendant(const Window* ancestor, const Window* w)
{
    for (; w; w = w->parent)
        if (w == ancestor)
            return true;
    return false;
}

// Needs WS_VISIBLE on the window and on every ancestor, so hiding a parent hides its whole subtree
// without changing the children's own bits.
bool IsVisible(const Window* w)
{
    for (; w; w = w->parent)
        if (!(w->style & WS_VISIBLE))
            return false;
    return true;
}

// Both rect and client of a window are kept in the client coordinates of its parent, or in screen
// coordinates for a top-level window. Adding up the client corners along the parents gives the
// screen position: a child client at (10, 10) in a top-level window whose client starts at (104,
// 123) begins at (114, 133).
POINT ClientOrigin(const Window* w)
{
    POINT p{w->client.left, w->client.top};
    for (const Window* a = w->parent; a; a = a->parent)
    {
        p.x += a->client.left;
        p.y += a->client.top;
    }
    return p;
}

// The window rectangle is relative to the parent's client area, so the parent's origin is added
// and not the window's own.
RECT ScreenRect(const Window* w)
{
    RECT r = w->rect;
    if (w->parent)
    {
        POINT o = ClientOrigin(w->parent);
        OffsetRect(&r, o.x, o.y);
    }
    return r;
}

RECT ClientScreenRect(const Window* w)
{
    POINT o = ClientOrigin(w);
    return RECT{o.x, o.y, o.x + (w->client.right - w->client.left),
                o.y + (w->client.bottom - w->client.top)};
}

// Returns border widths, not a rectangle: each member is how far the client area lies inside that
// edge. WM_NCCALCSIZE, AdjustWindowRectEx and the hit test share it, so they agree about where the
// client area is. A WS_CAPTION | WS_THICKFRAME window with WS_VSCROLL gets left 4, top 4 + 19 =
// 23, right 4 + 16 = 20 and bottom 4.
RECT FrameInsets(DWORD style, DWORD exStyle, bool withScrollBars)
{
    int frame = 0;
    // The widest frame wins and the widths do not add up. WS_CAPTION contains the WS_DLGFRAME bit,
    // so a captioned window without a sizing frame lands in the 3-pixel case.
    if (style & WS_THICKFRAME)
        frame = 4;
    else if ((exStyle & WS_EX_DLGMODALFRAME) || (style & WS_DLGFRAME))
        frame = 3;
    else if (style & WS_BORDER)
        frame = 1;
    RECT r{frame, frame, frame, frame};
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so both must be present. Testing for
    // non-zero would give a title bar to plain bordered windows.
    if ((style & WS_CAPTION) == WS_CAPTION)
        r.top += (exStyle & WS_EX_TOOLWINDOW) ? 15 : 19;
    // Edges add to the frame and to each other: client edge and static edge together make 3 more
    // pixels on every side.
    int edge = 0;
    if (exStyle & WS_EX_CLIENTEDGE)
        edge += 2;
    if (exStyle & WS_EX_STATICEDGE)
        edge += 1;
    r.left += edge;
    r.top += edge;
    r.right += edge;
    r.bottom += edge;
    if (withScrollBars)
    {
        if (style & WS_VSCROLL)
            ((exStyle & WS_EX_LEFTSCROLLBAR) ? r.left : r.right) += 16;
        if (style & WS_HSCROLL)
            r.bottom += 16;
    }
    return r;
}

// A class argument is either a string pointer or an atom in the low 16 bits, told apart by the
// bits above them being zero. An unknown atom and a null pointer both give the empty name, which
// callers treat as no class.
std::u16string ClassArgumentName(LPCWSTR name)
{
    if (!name)
        return {};
    uintptr_t value = reinterpret_cast<uintptr_t>(name);
    if ((value >> 16) == 0)
    {
        for (auto& c : S().classes)
            if (c->atom == ATOM(value))
                return c->name;
        // The dialog class is also known by its atom.
        if (value == 32770)
            return WC_DIALOG;
        return {};
    }
    return name;
}

// Searches in three passes: the instance's own classes, then CS_GLOBALCLASS ones from any
// instance, then the system classes. A program can therefore register its own "Button" and get it
// in place of the built-in one. The shared pointer lets a window keep its class data alive.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name, HINSTANCE instance)
{
    // No instance means the program's, as it does when classes are registered.
    if (!instance)
        instance = GetModuleHandle(nullptr);
    std::u16string wanted = ClassArgumentName(name);
    if (wanted.empty())
        return nullptr;
    auto& classes = S().classes;
    for (auto& c : classes)
        if (!c->system && !(c->wc.style & CS_GLOBALCLASS) && c->wc.hInstance == instance &&
            SameName(c->name, wanted))
            return c;
    for (auto& c : classes)
        if (!c->system && (c->wc.style & CS_GLOBALCLASS) && SameName(c->name, wanted))
            return c;
    for (auto& c : classes)
        if (c->system && SameName(c->name, wanted))
            return c;
    return nullptr;
}

void RegisterSystemClasses()
{
    struct SystemClass
    {
        const char16_t* name;
        WNDPROC proc;
        UINT style;
        int extra;
        int cursor;
    };
    const SystemClass list[] = {
        {u"Button", ButtonWindowProc, CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW | CS_PARENTDC, 0, 0},
        {u"Edit", EditWindowProc, CS_DBLCLKS | CS_PARENTDC, 0, 1},
        {u"Static", StaticWindowProc, CS_DBLCLKS | CS_PARENTDC, 0, 0},
        {WC_DIALOG, DefDlgProc, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, 0},
    };
    for (const auto& sc : list)
    {
        auto c = std::make_shared<WindowClass>();
        c->name = sc.name;
        c->system = true;
        // The dialog class needs the fixed atom because CreateWindowEx recognises dialogs by it.
        // The others take the next number from the counter shared with RegisterClass.
        c->atom = sc.proc == DefDlgProc ? ATOM(32770) : S().nextAtom++;
        c->wc.style = sc.style;
        c->wc.lpfnWndProc = sc.proc;
        c->wc.cbWndExtra = sc.extra;
        c->wc.hCursor = LoadCursor(nullptr, sc.cursor ? IDC_IBEAM : IDC_ARROW);
        c->classExtra.clear();
        S().classes.push_back(c);
    }
}

} // namespace detail

using namespace detail;

namespace
{

// Find for the public functions: a bad handle also sets ERROR_INVALID_WINDOW_HANDLE. Queries that
// should stay silent, such as IsWindow and IsWindowVisible, use Find directly.
Window* Checked(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

int Width(const RECT& r)
{
    return r.right - r.left;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}

// Picks the list from the current parent, so it must run before w->parent is changed. Otherwise
// the old list would keep a pointer to a window it no longer holds.
void Unlink(Window* w)
{
    auto& list = w->parent ? w->parent->children : S().topLevel;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

// WM_PARENTNOTIFY goes up the chain as long as the window passing it on is a child
// without WS_EX_NOPARENTNOTIFY.
void NotifyParents(Window* w, WORD event)
{
    // The handle and id of the original window are reported at each level, not those of the
    // ancestor passing the message on.
    HWND about = w->handle;
    WORD id = WORD(w->id);
    auto hold = Hold(w->handle);
    Window* child = w;
    while (child->parent && !(child->exStyle & WS_EX_NOPARENTNOTIFY))
    {
        auto parent = Hold(child->parent->handle);
        SendMessage(parent->handle, WM_PARENTNOTIFY, MAKEWPARAM(event, id), LPARAM(about));
        // A parent that destroyed itself in the handler ends the climb. One that is still
        // registered is owned by the window map, so the raw pointer survives the local hold going
        // out of scope.
        if (!Find(parent->handle))
            break;
        child = parent.get();
    }
}

// Sends WM_DESTROY from the top down, so a parent hears of it while its children still exist.
// Nothing is freed here; FreeWindow does that in a second walk.
void SendDestroyMessages(Window* w)
{
    auto hold = Hold(w->handle);
    w->destroying = true;
    SendMessage(w->handle, WM_DESTROY, 0, 0);
    // The handles are collected after WM_DESTROY, since its handler may have added or destroyed
    // children. Copying them also keeps the loop valid when a child's handler changes the list.
    std::vector<HWND> children;
    for (Window* c : w->children)
        children.push_back(c->handle);
    for (HWND c : children)
        if (Window* cw = Find(c); cw && !cw->destroying)
            SendDestroyMessages(cw);
}

// Frees the subtree from the bottom up: children first, then WM_NCDESTROY to the window itself,
// then every reference to its handle. It sends no WM_DESTROY, so the ordinary path runs
// SendDestroyMessages beforehand.
void FreeWindow(Window* w)
{
    State& s = S();
    auto hold = Hold(w->handle);
    std::vector<HWND> children;
    for (Window* c : w->children)
        children.push_back(c->handle);
    for (HWND c : children)
        if (Window* cw = Find(c))
            FreeWindow(cw);
    SendMessage(w->handle, WM_NCDESTROY, 0, 0);
    // What the last message left behind goes too.
    children.clear();
    for (Window* c : w->children)
        children.push_back(c->handle);
    for (HWND c : children)
        if (Window* cw = Find(c))
            FreeWindow(cw);

    HWND h = w->handle;
    // The state holds bare handles, so each record naming this window is cleared before the map
    // entry goes. Focus, capture and activation are reset without messages, because the window has
    // already had its last one.
    ForgetWindowTimers(h);
    ForgetWindowMessages(h);
    ForgetWindowInput(h);
    ForgetWindowCaret(h);
    if (s.focus == h)
        s.focus = nullptr;
    if (s.capture == h)
        s.capture = nullptr;
    if (s.active == h)
        s.active = nullptr;
    // Surviving windows owned by this one become unowned, so their owner field does not keep a
    // dead handle.
    for (Window* t : s.topLevel)
        if (t->owner == h)
            t->owner = nullptr;
    Unlink(w);
    // Balances the increment in CreateWindowEx. UnregisterClass refuses a class while this count
    // is above zero.
    w->cls->windows--;
    ForgetSurface(w);
    // Drops the map's ownership. The local hold keeps w readable until this function returns.
    s.windows.erase(h);
}

// The next top-level window that may take the activation from w.
HWND NextActivatable(const Window* w)
{
    // topLevel runs from front to back, so this finds the frontmost candidate. Hidden, disabled
    // and dying windows are passed over, and null means nobody can take the activation.
    for (Window* t : S().topLevel)
        if (t != w && !t->destroying && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED))
            return t->handle;
    return nullptr;
}

// Acts only when the focus is in w or somewhere below it. A child's focus goes to its parent and a
// top-level window's focus is cleared; either way SetFocus sends the messages.
void MoveFocusAway(Window* w)
{
    State& s = S();
    Window* focus = Find(s.focus);
    if (!focus || !IsDescendant(w, focus))
        return;
    if (w->parent)
        SetFocus(w->parent->handle);
    else
        SetFocus(nullptr);
}

// Covers the whole subtree: a captured grandchild loses the capture too when w is destroyed.
void ReleaseCaptureIn(Window* w)
{
    Window* capture = Find(S().capture);
    if (capture && IsDescendant(w, capture))
        ReleaseCapture();
}

bool PointIn(const RECT& r, POINT p)
{
    return PtInRect(&r, p) != FALSE;
}

// The window under a screen point inside w (whose window rectangle holds it), with its
// hit-test code; null when everything there is transparent.
Window* FindAt(Window* w, POINT screen, LRESULT* hit)
{
    // Children occupy the client area, so a point on the frame skips them. A disabled window hides
    // its children from the search and is asked for itself.
    if (PointIn(ClientScreenRect(w), screen) && !(w->style & WS_DISABLED))
    {
        // Handles are copied because each WM_NCHITTEST may run code that destroys siblings. The
        // order is front to back, so the first child to accept the point wins.
        std::vector<HWND> children;
        for (Window* c : w->children)
            children.push_back(c->handle);
        for (HWND ch : children)
        {
            Window* c = Find(ch);
            if (!c || !(c->style & WS_VISIBLE) || !PointIn(ScreenRect(c), screen))
                continue;
            // A visible disabled child still covers what lies behind it. The search stops and the
            // point falls to the parent, not to a sibling underneath.
            if (c->style & WS_DISABLED)
                break;
            if (Window* r = FindAt(c, screen, hit))
                return r;
        }
    }
    if (!Find(w->handle))
        return nullptr;
    // Coordinates travel as 16-bit halves and are read back signed, so a screen x of -5 goes out
    // as 0xFFFB and returns as -5. HTTRANSPARENT sends the search on to the next window behind.
    LRESULT code =
        SendMessage(w->handle, WM_NCHITTEST, 0, MAKELPARAM(WORD(screen.x), WORD(screen.y)));
    if (code == HTTRANSPARENT)
        return nullptr;
    *hit = code;
    return w;
}

// Works inwards by elimination: outside, client area, sizing border, caption, scroll bars, and
// HTBORDER for what remains. The client test comes early, so the later ones see only the
// non-client area.
LRESULT DefaultHitTest(Window* w, POINT screen)
{
    RECT window = ScreenRect(w);
    if (!PointIn(window, screen))
        return HTNOWHERE;
    RECT client = ClientScreenRect(w);
    if (PointIn(client, screen))
        return HTCLIENT;
    RECT insets = FrameInsets(w->style, w->exStyle, false);
    if (w->style & WS_THICKFRAME)
    {
        // The border zone is 4 pixels wide, as in FrameInsets, and corners are tested before
        // sides. For a window at (0, 0) sized 100 by 100, the point (2, 2) is HTTOPLEFT and (2,
        // 50) is HTLEFT.
        const bool left = screen.x < window.left + 4;
        const bool right = screen.x >= window.right - 4;
        const bool top = screen.y < window.top + 4;
        const bool bottom = screen.y >= window.bottom - 4;
        if (top && left)
            return HTTOPLEFT;
        if (top && right)
            return HTTOPRIGHT;
        if (bottom && left)
            return HTBOTTOMLEFT;
        if (bottom && right)
            return HTBOTTOMRIGHT;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
        if (top)
            return HTTOP;
        if (bottom)
            return HTBOTTOM;
    }
    if ((w->style & WS_CAPTION) == WS_CAPTION)
    {
        // The caption lies between the frame and the client edge. With a sizing frame insets.top
        // is 4 + 19 = 23, so the title bar covers rows 4 to 22 of the window.
        int frame = (w->style & WS_THICKFRAME) ? 4 : 3;
        RECT caption{window.left + frame, window.top + frame, window.right - frame,
                     window.top + insets.top - ((w->exStyle & WS_EX_CLIENTEDGE) ? 2 : 0)};
        if (PointIn(caption, screen))
            return HTCAPTION;
    }
    if ((w->style & WS_VSCROLL) && screen.x >= client.right && screen.y < client.bottom)
        return HTVSCROLL;
    if ((w->style & WS_HSCROLL) && screen.y >= client.bottom && screen.x < client.right)
        return HTHSCROLL;
    return HTBORDER;
}

// Forces a client rectangle inside its window with left <= right and top <= bottom, whatever a
// window procedure answered. In a window spanning 0 to 10 with insets of 4 and 20, the raw right
// edge is -10 and gets lifted to the left edge 4, giving zero width. The window itself must not be
// inverted, since std::clamp needs its low bound not above the high one.
void NormaliseClient(RECT* client, const RECT& window)
{
    client->left = std::clamp(client->left, window.left, window.right);
    client->top = std::clamp(client->top, window.top, window.bottom);
    client->right = std::clamp(client->right, client->left, window.right);
    client->bottom = std::clamp(client->bottom, client->top, window.bottom);
}

// Reads or swaps a value in the window's extra bytes. On a write, value comes back holding the old
// content. With 30 extra bytes, index 24 works for 4 bytes (28 <= 30) but fails for 8 (32 > 30).
bool AccessExtra(Window* w, int index, size_t size, LONG_PTR* value, bool write)
{
    // The negative check must come first, because the cast would turn a negative index into a huge
    // unsigned number.
    if (index < 0 || size_t(index) + size > w->extra.size())
    {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    if (write)
    {
        LONG_PTR old = 0;
        // Copied bytewise because an index need not be aligned for the type being read.
        std::memcpy(&old, w->extra.data() + index, size);
        std::memcpy(w->extra.data() + index, value, size);
        *value = old;
    }
    else
    {
        *value = 0;
        std::memcpy(value, w->extra.data() + index, size);
    }
    return true;
}

// Both style words go through WM_STYLECHANGING, whose handler may edit styleNew before it is
// stored. Just the field changes here: toggling WS_VISIBLE this way repaints nothing and moves no
// focus, unlike SetWindowPos.
LONG_PTR SetStyle(Window* w, int index, DWORD value)
{
    HWND h = w->handle;
    auto hold = Hold(h);
    DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
    STYLESTRUCT ss{field, value};
    SendMessage(h, WM_STYLECHANGING, WPARAM(index), LPARAM(&ss));
    if (!Find(h))
        return 0;
    // Read again after the message, so a style change made inside the handler is what gets
    // reported as the old value. The hold keeps the field reference valid.
    DWORD old = field;
    field = ss.styleNew;
    SendMessage(h, WM_STYLECHANGED, WPARAM(index), LPARAM(&ss));
    return LONG_PTR(old);
}

// The negative indices name fields and the rest are offsets into the extra bytes. The size matters
// just for those extra bytes, where a 4-byte value is sign-extended.
LONG_PTR GetLong(HWND hwnd, int index, size_t size)
{
    Window* w = Checked(hwnd);
    if (!w)
        return 0;
    switch (index)
    {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->parent ? w->parent->handle : w->owner);
    case GWLP_ID:
        return LONG_PTR(w->id);
    case GWL_STYLE:
        // Goes through the signed LONG first, so a style with the top bit set, such as WS_POPUP,
        // comes back negative in a 64-bit result.
        return LONG_PTR(LONG(w->style));
    case GWL_EXSTYLE:
        return LONG_PTR(LONG(w->exStyle));
    case GWLP_USERDATA:
        return w->userData;
    default:
    {
        LONG_PTR value = 0;
        if (!AccessExtra(w, index, size, &value, false))
            return 0;
        return size == 4 ? LONG_PTR(LONG(value)) : value;
    }
    }
}

// Mirrors GetLong and returns the previous value. A result of 0 can mean either failure or an old
// value of 0.
LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value, size_t size)
{
    Window* w = Checked(hwnd);
    if (!w)
        return 0;
    LONG_PTR old = 0;
    switch (index)
    {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        // Replaces the procedure of this one window and hands back the old one, which a
        // subclassing caller keeps so it can pass messages on.
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT:
        // The owner of a top-level window; a child's parent changes with SetParent only.
        old = reinterpret_cast<LONG_PTR>(w->parent ? w->parent->handle : w->owner);
        if (!w->parent)
        {
            // Ownership is kept between top-level windows, so the given window is replaced by its
            // root. A null or dead handle clears the owner.
            Window* owner = Find(reinterpret_cast<HWND>(value));
            w->owner = owner ? Root(owner)->handle : nullptr;
        }
        return old;
    case GWLP_ID:
        old = LONG_PTR(w->id);
        w->id = UINT_PTR(value);
        return old;
    case GWL_STYLE:
    case GWL_EXSTYLE:
        return SetStyle(w, index, DWORD(value));
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    default:
        // AccessExtra swaps, so after this call value holds the previous content and is what the
        // next line returns.
        if (!AccessExtra(w, index, size, &value, true))
            return 0;
        return size == 4 ? LONG_PTR(LONG(value)) : value;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// Classes

ATOM RegisterClass(const WNDCLASS* wc)
{
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbWndExtra < 0 || wc->cbClsExtra < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A name given as an atom must belong to a class that already exists; an unknown one resolves
    // to the empty name and is rejected.
    std::u16string name = ClassArgumentName(wc->lpszClassName);
    if (name.empty())
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const HINSTANCE instance = wc->hInstance ? wc->hInstance : GetModuleHandle(nullptr);
    // A name is taken when the same instance already has it, or when both the old and the new
    // class are global. System names are not checked, which is what allows a program to shadow
    // them.
    for (auto& c : S().classes)
        if (!c->system && SameName(c->name, name) &&
            (c->wc.hInstance == instance ||
             ((wc->style & CS_GLOBALCLASS) && (c->wc.style & CS_GLOBALCLASS))))
        {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    auto c = std::make_shared<WindowClass>();
    c->name = name;
    // A menu given as a resource number is stored as the empty name, because a number must not be
    // read as a string.
    c->menuName = IS_INTRESOURCE(wc->lpszMenuName) ? std::u16string() : TextOf(wc->lpszMenuName);
    c->atom = S().nextAtom++;
    c->wc = *wc;
    if (!c->wc.hInstance)
        c->wc.hInstance = GetModuleHandle(nullptr);
    // The copied structure would keep pointing at the caller's strings, which may not outlive this
    // call. The class owns its copies in name and menuName, and GetClassInfo points at those.
    c->wc.lpszClassName = nullptr;
    c->wc.lpszMenuName = nullptr;
    c->classExtra.assign(size_t(wc->cbClsExtra), 0);
    S().classes.push_back(c);
    return c->atom;
}

BOOL UnregisterClass(LPCWSTR className, HINSTANCE instance)
{
    if (!instance)
        instance = GetModuleHandle(nullptr);
    // A null or unknown class argument gives an empty name. Registered names are never empty, so
    // it matches nothing and ends in ERROR_CLASS_DOES_NOT_EXIST.
    std::u16string name = ClassArgumentName(className);
    auto& classes = S().classes;
    for (auto it = classes.begin(); it != classes.end(); ++it)
    {
        auto& c = *it;
        if (c->system || !SameName(c->name, name))
            continue;
        if (c->wc.hInstance != instance && !(c->wc.style & CS_GLOBALCLASS))
            continue;
        // Windows read their class on every class query, so the class must stay findable until the
        // last of them is freed.
        if (c->windows > 0)
        {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
        classes.erase(it);
        return TRUE;
    }
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCWSTR className, WNDCLASS* wc)
{
    auto c = FindClass(className, instance);
    if (!c || !wc)
    {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *wc = c->wc;
    // The name stays readable as long as the class exists.
    wc->lpszClassName = c->name.c_str();
    wc->lpszMenuName = c->menuName.empty() ? nullptr : c->menuName.c_str();
    return TRUE;
}

int GetClassName(HWND hwnd, LPWSTR buffer, int size)
{
    Window* w = Checked(hwnd);
    if (!w || !buffer || size <= 0)
        return 0;
    // One unit is kept for the terminator. For "Button" and a size of 4, n is min(6, 3) = 3 and
    // the buffer gets "But" plus the 0.
    int n = std::min(int(w->cls->name.size()), size - 1);
    std::copy_n(w->cls->name.data(), n, buffer);
    buffer[n] = 0;
    return n;
}

// Answers from the class shared by all its windows. Negative indices name fields, while zero and
// above are byte offsets into classExtra that must leave room for a whole pointer-sized value.
uintptr_t GetClassLongPtr(HWND hwnd, int index)
{
    Window* w = Checked(hwnd);
    if (!w)
        return 0;
    const WNDCLASS& wc = w->cls->wc;
    switch (index)
    {
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<uintptr_t>(wc.hbrBackground);
    case GCLP_HCURSOR:
        return reinterpret_cast<uintptr_t>(wc.hCursor);
    case GCLP_HICON:
        return reinterpret_cast<uintptr_t>(wc.hIcon);
    case GCLP_HMODULE:
        return reinterpret_cast<uintptr_t>(wc.hInstance);
    case GCL_CBWNDEXTRA:
        return uintptr_t(wc.cbWndExtra);
    case GCL_CBCLSEXTRA:
        return uintptr_t(wc.cbClsExtra);
    case GCLP_WNDPROC:
        return reinterpret_cast<uintptr_t>(wc.lpfnWndProc);
    case GCL_STYLE:
        return wc.style;
    case GCW_ATOM:
        return w->cls->atom;
    default:
        if (index >= 0 && size_t(index) + sizeof(uintptr_t) <= w->cls->classExtra.size())
        {
            uintptr_t v = 0;
            std::memcpy(&v, w->cls->classExtra.data() + index, sizeof v);
            return v;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

// The change reaches every window of the class. A subset of what can be read can be written: the
// module, the sizes and the atom fall through to the error.
uintptr_t SetClassLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    Window* w = Checked(hwnd);
    if (!w)
        return 0;
    // The old value is fetched before the switch overwrites it.
    uintptr_t old = GetClassLongPtr(hwnd, index);
    WNDCLASS& wc = w->cls->wc;
    switch (index)
    {
    case GCLP_HBRBACKGROUND:
        wc.hbrBackground = reinterpret_cast<HBRUSH>(value);
        break;
    case GCLP_HCURSOR:
        wc.hCursor = reinterpret_cast<HCURSOR>(value);
        break;
    case GCLP_HICON:
        wc.hIcon = reinterpret_cast<HICON>(value);
        break;
    case GCLP_WNDPROC:
        // Existing windows keep their procedure, because CreateWindowEx copied it into each of
        // them. Windows created later get the new one.
        wc.lpfnWndProc = reinterpret_cast<WNDPROC>(value);
        break;
    case GCL_STYLE:
        wc.style = UINT(value);
        break;
    default:
        if (index >= 0 && size_t(index) + sizeof(uintptr_t) <= w->cls->classExtra.size())
        {
            std::memcpy(w->cls->classExtra.data() + index, &value, sizeof value);
            break;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return old;
}

// ---------------------------------------------------------------------------------------
// Creation and destruction

namespace detail
{
// Set by the dialog manager for the one window it is about to create.
bool g_nextWindowIsDialog = false;
} // namespace detail

// Registers the window first and then runs the creation messages: WM_NCCREATE, WM_NCCALCSIZE,
// WM_CREATE, WM_SIZE, WM_MOVE, the parent's notice and, if asked for, the showing. Any handler may
// destroy the window, so Find(h) follows each step and null is returned once it is gone. The
// shared pointer w keeps the object readable in between.
HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parentHandle, HMENU menu, HINSTANCE instance,
                    LPVOID param)
{
    State& s = S();
    const bool isDialog = g_nextWindowIsDialog;
    // Cleared at once, even if creation then fails. Otherwise a window created from a hook or
    // handler during this call would be taken for the dialog.
    g_nextWindowIsDialog = false;
    auto cls = FindClass(className, instance);
    if (!cls)
    {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Window* parent = nullptr;
    HWND owner = nullptr;
    // The desktop counts as no parent. For a WS_CHILD window the handle is the parent; for others
    // it names an owner, raised to its top-level window, so a popup given a button's handle
    // belongs to the window containing that button.
    if (parentHandle && parentHandle != s.desktop->handle)
    {
        Window* p = Checked(parentHandle);
        if (!p)
            return nullptr;
        if (style & WS_CHILD)
            parent = p;
        else
            owner = Root(p)->handle;
    }
    else if (style & WS_CHILD)
    {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }

    // Overlapped windows always have a caption; frames imply the raised window edge.
    if (!(style & (WS_CHILD | WS_POPUP)))
        style |= WS_CLIPSIBLINGS | WS_CAPTION;
    if ((exStyle & WS_EX_DLGMODALFRAME) || (style & (WS_DLGFRAME | WS_THICKFRAME)))
        exStyle |= WS_EX_WINDOWEDGE;
    // The marker in x decides for both coordinates, and likewise the one in width decides for the
    // height. A top-level window then gets 640 by 480 and a child gets an empty size.
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT)
    {
        width = parent ? 0 : 640;
        height = parent ? 0 : 480;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);

    auto w = std::make_shared<Window>();
    HWND h = reinterpret_cast<HWND>(s.nextHandle);
    s.nextHandle += 4;
    w->handle = h;
    w->cls = cls;
    w->parent = parent;
    w->owner = owner;
    // Created hidden whatever the caller asked for. ShowWindow at the end turns the bit on, and
    // would return early without any messages if it were already set.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->rect = RECT{x, y, x + width, y + height};
    w->client = w->rect;
    // For a child the menu argument carries the control id that GetDlgItem later looks for.
    // Top-level windows keep 0.
    w->id = parent ? reinterpret_cast<UINT_PTR>(menu) : 0;
    w->instance = instance ? instance : GetModuleHandle(nullptr);
    w->proc = cls->wc.lpfnWndProc;
    w->extra.assign(size_t(cls->wc.cbWndExtra), 0);
    w->isDialog = isDialog || cls->atom == 32770;
    // Counted before any message or hook runs, so the class cannot be unregistered during
    // creation. Each way out that frees the window lowers the count again.
    cls->windows++;
    s.windows[h] = w;
    // A new child goes behind its siblings, while a new top-level window goes in front of the
    // others.
    if (parent)
        parent->children.push_back(w.get());
    else
        s.topLevel.insert(s.topLevel.begin(), w.get());

    // Carries the caller's own arguments, including the string pointers, so handlers have to copy
    // what they want to keep. The style here still has WS_VISIBLE, although the window does not
    // yet.
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parentHandle;
    cs.cy = height;
    cs.cx = width;
    cs.y = y;
    cs.x = x;
    cs.style = LONG(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    if (HasHooks(WH_CBT))
    {
        CBT_CREATEWND cbt{&cs, HWND_TOP};
        if (CallHooks(WH_CBT, HCBT_CREATEWND, WPARAM(h), LPARAM(&cbt)))
        {
            // Refused before it received anything: it goes without messages.
            ForgetWindowTimers(h);
            Unlink(w.get());
            cls->windows--;
            s.windows.erase(h);
            return nullptr;
        }
    }

    // Sent to top-level windows that can be sized or are overlapped, ahead of WM_NCCREATE. The
    // minimum of 112 by 27 is the one GetSystemMetrics gives for SM_CXMINTRACK and SM_CYMINTRACK.
    if (!parent && ((style & WS_THICKFRAME) || !(style & (WS_POPUP | WS_CHILD))))
    {
        MINMAXINFO mmi;
        mmi.ptMaxSize = POINT{s.screenWidth, s.screenHeight};
        mmi.ptMaxTrackSize = POINT{s.screenWidth + 12, s.screenHeight + 12};
        mmi.ptMinTrackSize = POINT{112, 27};
        SendMessage(h, WM_GETMINMAXINFO, 0, LPARAM(&mmi));
        if (!Find(h))
            return nullptr;
    }
    // Zero refuses the window, which is then freed without WM_DESTROY. DefWindowProc answers TRUE
    // and also stores the title here, so a procedure that handles this message itself has to see
    // to both.
    if (!SendMessage(h, WM_NCCREATE, 0, LPARAM(&cs)))
    {
        if (Window* still = Find(h))
            FreeWindow(still);
        return nullptr;
    }
    if (!Find(h))
        return nullptr;
    // With wParam FALSE the message carries a single rectangle: the window on the way in and the
    // client area on the way out. Until now client equalled the whole window.
    RECT r = w->rect;
    SendMessage(h, WM_NCCALCSIZE, FALSE, LPARAM(&r));
    if (!Find(h))
        return nullptr;
    NormaliseClient(&r, w->rect);
    w->client = r;
    // By now the window has accepted WM_NCCREATE, so a refusal takes the full DestroyWindow path,
    // including WM_DESTROY.
    if (SendMessage(h, WM_CREATE, 0, LPARAM(&cs)) == -1)
    {
        DestroyWindow(h);
        return nullptr;
    }
    if (!Find(h))
        return nullptr;
    // Sent directly because no SetWindowPos has run that would lead DefWindowProc to produce
    // WM_SIZE and WM_MOVE.
    SendMessage(h, WM_SIZE, SIZE_RESTORED,
                MAKELPARAM(WORD(Width(w->client)), WORD(Height(w->client))));
    if (!Find(h))
        return nullptr;
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(WORD(w->client.left), WORD(w->client.top)));
    if (!Find(h))
        return nullptr;
    if (parent)
        NotifyParents(w.get(), WM_CREATE);
    if (!Find(h))
        return nullptr;
    if (style & WS_VISIBLE)
        ShowWindow(h, SW_SHOW);
    return Find(h) ? h : nullptr;
}

// Takes the window down in order: hook, owned windows, parent's notice, hiding, handing on focus,
// capture and activation, then the two message walks. If a handler finishes the job on the way,
// the answer is still TRUE.
BOOL DestroyWindow(HWND hwnd)
{
    State& s = S();
    Window* w = Checked(hwnd);
    if (!w || w == s.desktop.get())
        return FALSE;
    // A second call from within the window's own destruction, for example from WM_DESTROY, ends
    // here and does not free it twice.
    if (w->destroying)
        return FALSE;
    // A non-zero hook answer vetoes the destruction before anything has changed.
    if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_DESTROYWND, WPARAM(hwnd), 0))
        return FALSE;
    auto hold = Hold(hwnd);

    // Owned windows go before their owner. The handles are copied first, because each
    // DestroyWindow alters topLevel.
    std::vector<HWND> owned;
    for (Window* t : s.topLevel)
        if (t->owner == hwnd)
            owned.push_back(t->handle);
    for (HWND o : owned)
        DestroyWindow(o);
    if (!Find(hwnd))
        return TRUE;

    if (w->parent)
        NotifyParents(w, WM_DESTROY);
    // Besides being gone, the window may be in the middle of a nested DestroyWindow started by a
    // handler. That call completes the work.
    if (!Find(hwnd) || w->destroying)
        return TRUE;
    // Hiding through SetWindowPos uncovers the area behind, moves the focus out and passes on the
    // activation while the window is still whole.
    if (w->style & WS_VISIBLE)
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    if (!Find(hwnd) || w->destroying)
        return TRUE;
    // Set ahead of the focus and activation messages, so a handler calling DestroyWindow again is
    // turned away and NextActivatable passes this window over.
    w->destroying = true;
    MoveFocusAway(w);
    ReleaseCaptureIn(w);
    // Hiding has normally moved the activation already. This catches a window that was active
    // without being visible.
    if (s.active == hwnd)
        SetActiveWindow(NextActivatable(w));
    if (!Find(hwnd))
        return TRUE;
    SendDestroyMessages(w);
    if (Window* still = Find(hwnd))
        FreeWindow(still);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    return Find(hwnd) != nullptr;
}

// ---------------------------------------------------------------------------------------
// The tree

HWND GetParent(HWND hwnd)
{
    Window* w = Checked(hwnd);
    if (!w)
        return nullptr;
    if (w->parent)
        return w->parent->handle;
    // An owner is reported for popups alone; an owned overlapped window answers null here.
    // GetWindow with GW_OWNER gives the owner in both cases.
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

// Moves a window within the tree without sending it messages. Its rectangle keeps its numbers and
// is from then on measured from the new parent's client area. The old parent is returned, or the
// desktop for a window that was top-level.
HWND SetParent(HWND child, HWND newParent)
{
    State& s = S();
    Window* w = Checked(child);
    if (!w || w == s.desktop.get())
        return nullptr;
    Window* p = nullptr;
    if (newParent && newParent != s.desktop->handle)
    {
        p = Checked(newParent);
        // Refuses a new parent inside w's own subtree, w included. The loop this would make in the
        // parent chain would keep Root and IsVisible from ending.
        if (!p || IsDescendant(w, p))
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    HWND old = w->parent ? w->parent->handle : s.desktop->handle;
    // The old area is exposed before the unlinking, while w->rect is still relative to the old
    // parent.
    const bool visible = IsVisible(w);
    if (visible)
        ExposeParentArea(w, w->rect);
    Unlink(w);
    w->parent = p;
    w->owner = nullptr;
    if (p)
        p->children.insert(p->children.begin(), w);
    else
        s.topLevel.insert(s.topLevel.begin(), w);
    if (IsVisible(w))
        InvalidateWhole(w, true, true, true);
    return old;
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    State& s = S();
    Window* w = Checked(hwnd);
    if (!w || w == s.desktop.get())
        return nullptr;
    switch (flags)
    {
    case GA_PARENT:
        return w->parent ? w->parent->handle : s.desktop->handle;
    case GA_ROOT:
        return Root(w)->handle;
    case GA_ROOTOWNER:
    {
        Window* r = Root(w);
        // Alternates between owner and root until a root has no live owner. With a dialog owned by
        // a main window, a button in the dialog leads to the main window.
        while (Window* o = Find(r->owner))
            r = Root(o);
        return r->handle;
    }
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetWindow(HWND hwnd, UINT cmd)
{
    State& s = S();
    Window* w = Checked(hwnd);
    if (!w)
        return nullptr;
    if (cmd == GW_CHILD)
    {
        // The desktop has no children list of its own; the top-level windows stand in for it.
        const auto& list = w == s.desktop.get() ? s.topLevel : w->children;
        return list.empty() ? nullptr : list.front()->handle;
    }
    if (cmd == GW_OWNER)
        return w->parent ? nullptr : w->owner;
    if (w == s.desktop.get())
        return nullptr;
    // Siblings run from front to back, so GW_HWNDNEXT is the window behind and GW_HWNDPREV the one
    // in front. The list contains w itself, so front and back are valid.
    const auto& siblings = w->parent ? w->parent->children : s.topLevel;
    auto it = std::find(siblings.begin(), siblings.end(), w);
    switch (cmd)
    {
    case GW_HWNDFIRST:
        return siblings.front()->handle;
    case GW_HWNDLAST:
        return siblings.back()->handle;
    case GW_HWNDNEXT:
        return (it == siblings.end() || it + 1 == siblings.end()) ? nullptr : (*(it + 1))->handle;
    case GW_HWNDPREV:
        return (it == siblings.begin() || it == siblings.end()) ? nullptr : (*(it - 1))->handle;
    case GW_ENABLEDPOPUP:
        return nullptr;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    return GetWindow(hwnd ? hwnd : S().desktop->handle, GW_CHILD);
}

HWND GetDesktopWindow()
{
    return S().desktop->handle;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    Window* p = Find(parent);
    Window* w = Find(hwnd);
    if (!p || !w || p == w)
        return FALSE;
    // Any depth counts, not just direct children. Dead handles give FALSE without setting an
    // error.
    return IsDescendant(p, w);
}

// ---------------------------------------------------------------------------------------
// Window fields

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    return GetLong(hwnd, index, sizeof(LONG_PTR));
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    return SetLong(hwnd, index, value, sizeof(LONG_PTR));
}

LONG GetWindowLong(HWND hwnd, int index)
{
    return LONG(GetLong(hwnd, index, sizeof(LONG)));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value)
{
    return LONG(SetLong(hwnd, index, value, sizeof(LONG)));
}

int GetDlgCtrlID(HWND hwnd)
{
    Window* w = Checked(hwnd);
    // A top-level window answers 0 even if an id was stored in it through SetWindowLongPtr.
    return w && w->parent ? int(w->id) : 0;
}

HWND GetDlgItem(HWND parent, int id)
{
    Window* p = Checked(parent);
    if (!p)
        return nullptr;
    // Looks at direct children alone. With duplicate ids the frontmost one wins, so the answer can
    // change with the z-order.
    for (Window* c : p->children)
        if (int(c->id) == id)
            return c->handle;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

BOOL SetWindowText(HWND hwnd, LPCWSTR text)
{
    if (!Checked(hwnd))
        return FALSE;
    return BOOL(SendMessage(hwnd, WM_SETTEXT, 0, LPARAM(text)));
}

int GetWindowText(HWND hwnd, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Terminated up front, so the caller has a valid empty text even if the handle is bad or the
    // procedure writes nothing.
    buffer[0] = 0;
    if (!Checked(hwnd))
        return 0;
    return int(SendMessage(hwnd, WM_GETTEXT, WPARAM(size), LPARAM(buffer)));
}

int GetWindowTextLength(HWND hwnd)
{
    if (!Checked(hwnd))
        return 0;
    return int(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

std::u16string GetWindowTextString(HWND hwnd)
{
    int length = GetWindowTextLength(hwnd);
    if (length <= 0)
        return {};
    // One more unit than the length makes room for the terminator: 5 characters need a buffer of
    // 6. The clamp below guards against a procedure that reports more than was asked for or a
    // negative count.
    std::u16string text(size_t(length) + 1, u'\0');
    int got = GetWindowText(hwnd, text.data(), length + 1);
    text.resize(size_t(std::clamp(got, 0, length)));
    return text;
}

// ---------------------------------------------------------------------------------------
// Geometry

BOOL GetClientRect(HWND hwnd, RECT* rect)
{
    Window* w = Checked(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = RECT{0, 0, Width(w->client), Height(w->client)};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect)
{
    Window* w = Checked(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = ScreenRect(w);
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point)
{
    Window* w = Checked(hwnd);
    if (!w || !point)
        return FALSE;
    POINT o = ClientOrigin(w);
    point->x += o.x;
    point->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point)
{
    Window* w = Checked(hwnd);
    if (!w || !point)
        return FALSE;
    POINT o = ClientOrigin(w);
    point->x -= o.x;
    point->y -= o.y;
    return TRUE;
}

// Converts points between two client areas, with null standing for the screen. With origins (100,
// 50) and (30, 20) the offset is (70, 30), so the point (5, 5) becomes (75, 35).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    POINT a{0, 0};
    POINT b{0, 0};
    if (from)
    {
        Window* w = Checked(from);
        if (!w)
            return 0;
        a = ClientOrigin(w);
    }
    if (to)
    {
        Window* w = Checked(to);
        if (!w)
            return 0;
        b = ClientOrigin(w);
    }
    const int dx = a.x - b.x;
    const int dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i)
    {
        points[i].x += dx;
        points[i].y += dy;
    }
    // A zero offset returns 0 just as a bad handle does. Clearing the error here lets the caller
    // tell the two apart.
    SetLastError(0);
    return int(MAKELPARAM(WORD(dx), WORD(dy)));
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    // SWP_NOACTIVATE matters: without it SetWindowPos would activate a visible top-level window
    // each time it is moved.
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rect)
        return FALSE;
    // The reverse of WM_NCCALCSIZE, but without scroll bars. A 200 by 100 client area at (0, 0)
    // with WS_CAPTION grows to (-3, -22, 203, 103), and a menu adds 19 more at the top.
    RECT in = FrameInsets(style, exStyle, false);
    rect->left -= in.left;
    rect->top -= in.top + (menu ? 19 : 0);
    rect->right += in.right;
    rect->bottom += in.bottom;
    return TRUE;
}

// The one place where position, size, z-order and visibility change together. It lets the window
// edit the request, works out the new rectangles, stores them, repaints, passes on focus and
// activation, and finally reports with WM_WINDOWPOSCHANGED. The window may vanish at each message,
// hence the hold and the repeated Find.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    State& s = S();
    Window* w = Checked(hwnd);
    if (!w || w == s.desktop.get())
        return FALSE;
    auto hold = Hold(hwnd);

    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    // Fields the flags tell to ignore are filled with the current values, so the
    // WM_WINDOWPOSCHANGING handler sees the real geometry and not the caller's zeros.
    if (flags & SWP_NOMOVE)
    {
        wp.x = w->rect.left;
        wp.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE)
    {
        wp.cx = Width(w->rect);
        wp.cy = Height(w->rect);
    }
    // Requests that would not change the window's own visible bit are dropped before the handler
    // sees them.
    if ((flags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE))
        wp.flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !(w->style & WS_VISIBLE))
        wp.flags &= ~SWP_HIDEWINDOW;
    if (!(wp.flags & SWP_NOSENDCHANGING))
    {
        SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, LPARAM(&wp));
        if (!Find(hwnd))
            return FALSE;
    }
    // The handler may have edited the flags as well as the numbers, so the local copy is refreshed
    // from wp.
    flags = wp.flags;
    wp.cx = std::max(wp.cx, 0);
    wp.cy = std::max(wp.cy, 0);

    const RECT oldRect = w->rect;
    const RECT oldClient = w->client;
    const bool wasVisible = IsVisible(w);
    RECT newRect{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    // SWP_NOMOVE and SWP_NOSIZE are applied again, so numbers a handler wrote have no effect while
    // the matching flag is still set.
    if (flags & SWP_NOMOVE)
        newRect = RECT{oldRect.left, oldRect.top, oldRect.left + wp.cx, oldRect.top + wp.cy};
    if (flags & SWP_NOSIZE)
    {
        newRect.right = newRect.left + Width(oldRect);
        newRect.bottom = newRect.top + Height(oldRect);
    }
    const bool sized = Width(newRect) != Width(oldRect) || Height(newRect) != Height(oldRect);
    const bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;

    // A pure move carries the client area along by the same distance. The window is asked to
    // recompute it just when the size changes or SWP_FRAMECHANGED says that the borders did.
    RECT newClient = oldClient;
    OffsetRect(&newClient, newRect.left - oldRect.left, newRect.top - oldRect.top);
    if (sized || (flags & SWP_FRAMECHANGED))
    {
        // On the way in, the first rectangle is the new window, followed by the old window and the
        // old client area. On the way out the first one is the new client area.
        NCCALCSIZE_PARAMS p;
        p.rgrc[0] = newRect;
        p.rgrc[1] = oldRect;
        p.rgrc[2] = oldClient;
        p.lppos = &wp;
        SendMessage(hwnd, WM_NCCALCSIZE, TRUE, LPARAM(&p));
        if (!Find(hwnd))
            return FALSE;
        newClient = p.rgrc[0];
        NormaliseClient(&newClient, newRect);
    }
    // Stored after WM_NCCALCSIZE, so during that message the window still reports its old
    // geometry.
    w->rect = newRect;
    w->client = newClient;

    if (!(flags & SWP_NOZORDER))
    {
        auto& list = w->parent ? w->parent->children : s.topLevel;
        list.erase(std::remove(list.begin(), list.end(), w), list.end());
        if (insertAfter == HWND_BOTTOM)
            list.push_back(w);
        else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST ||
                 insertAfter == HWND_NOTOPMOST)
            list.insert(list.begin(), w);
        else
        {
            Window* after = Find(insertAfter);
            // Places w directly behind the given sibling. If that handle is dead or belongs to
            // another list, w goes to the front.
            auto it = std::find(list.begin(), list.end(), after);
            list.insert(it == list.end() ? list.begin() : it + 1, w);
        }
    }
    if (flags & SWP_SHOWWINDOW)
        w->style |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW)
        w->style &= ~WS_VISIBLE;
    const bool visible = IsVisible(w);

    if (sized && !w->parent)
        ForgetSurface(w);
    if (!(flags & SWP_NOREDRAW))
    {
        // The old rectangle is what the parent has to repaint, whether the window left it, shrank
        // or was hidden. The window itself is redrawn only if it can now be seen. Even with
        // SWP_NOREDRAW, a window that has just become visible is still invalidated below.
        if (wasVisible && (!visible || sized || moved || (flags & SWP_FRAMECHANGED)))
            ExposeParentArea(w, oldRect);
        if (visible && (!wasVisible || sized || moved || (flags & SWP_FRAMECHANGED)))
            InvalidateWhole(w, true, true, true);
    }
    else if (visible && !wasVisible)
        InvalidateWhole(w, true, true, true);

    if (wasVisible && !visible)
    {
        // A hidden window must not keep the focus or the activation. This runs after the style has
        // changed, so the window no longer counts as visible.
        MoveFocusAway(w);
        if (!w->parent && s.active == hwnd)
            SetActiveWindow(NextActivatable(w));
    }
    if (!Find(hwnd))
        return TRUE;
    // Applies to each call on a visible enabled top-level window without SWP_NOACTIVATE, not just
    // to those that show it.
    if (!w->parent && visible && !(flags & SWP_NOACTIVATE) && !(w->style & WS_DISABLED))
        SetActiveWindow(hwnd);
    if (!Find(hwnd))
        return TRUE;

    // These flags tell DefWindowProc which of WM_SIZE and WM_MOVE to send. Moving a window without
    // resizing it sets SWP_NOCLIENTSIZE, so only WM_MOVE follows. A procedure that keeps
    // WM_WINDOWPOSCHANGED to itself gets neither from there.
    if (Width(newClient) == Width(oldClient) && Height(newClient) == Height(oldClient))
        wp.flags |= SWP_NOCLIENTSIZE;
    if (newClient.left == oldClient.left && newClient.top == oldClient.top)
        wp.flags |= SWP_NOCLIENTMOVE;
    wp.x = newRect.left;
    wp.y = newRect.top;
    wp.cx = Width(newRect);
    wp.cy = Height(newRect);
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, LPARAM(&wp));
    return TRUE;
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
    Window* w = Checked(hwnd);
    if (!w)
        return FALSE;
    auto hold = Hold(hwnd);
    // Looks at the window's own bit, not its ancestors'. Asking for the state it already has ends
    // early, with no messages and no activation.
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    const bool show = cmd != SW_HIDE;
    if (show == wasVisible)
        return wasVisible;
    SendMessage(hwnd, WM_SHOWWINDOW, show, 0);
    if (!Find(hwnd))
        return wasVisible;
    // Children are not activated, and the show commands outside this list reveal a window without
    // activating it.
    const bool activate = !w->parent && show &&
                          (cmd == SW_SHOW || cmd == SW_SHOWNORMAL || cmd == SW_SHOWDEFAULT ||
                           cmd == SW_RESTORE || cmd == SW_SHOWMAXIMIZED);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) |
                     (activate ? 0 : SWP_NOACTIVATE));
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd)
{
    Window* w = Find(hwnd);
    return w && IsVisible(w);
}

// ---------------------------------------------------------------------------------------
// Enabling, focus, activation and capture

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    State& s = S();
    Window* w = Checked(hwnd);
    if (!w)
        return FALSE;
    auto hold = Hold(hwnd);
    // The result is whether the window was disabled before, not whether the call succeeded.
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable && wasDisabled)
    {
        w->style &= ~WS_DISABLED;
        SendMessage(hwnd, WM_ENABLE, TRUE, 0);
    }
    else if (!enable && !wasDisabled)
    {
        // Comes first so the window can break off a drag or menu while it is still enabled.
        // DefWindowProc releases the capture in answer to it.
        SendMessage(hwnd, WM_CANCELMODE, 0, 0);
        if (!Find(hwnd))
            return FALSE;
        // Set before the focus and capture are taken away, so their handlers already see the
        // window as disabled.
        w->style |= WS_DISABLED;
        if (s.focus == hwnd)
            SetFocus(nullptr);
        if (s.capture == hwnd)
            ReleaseCapture();
        if (Find(hwnd))
            SendMessage(hwnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    Window* w = Find(hwnd);
    return w && !(w->style & WS_DISABLED);
}

HWND SetFocus(HWND hwnd)
{
    State& s = S();
    HWND previous = s.focus;
    if (!hwnd)
    {
        if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_SETFOCUS, 0, LPARAM(previous)))
            return nullptr;
        // Cleared before WM_KILLFOCUS goes out, so GetFocus already answers null inside that
        // handler.
        s.focus = nullptr;
        if (previous && Find(previous))
            SendMessage(previous, WM_KILLFOCUS, 0, 0);
        return previous;
    }
    Window* w = Checked(hwnd);
    if (!w || w == s.desktop.get())
        return nullptr;
    if (hwnd == previous)
        return previous;
    Window* root = Root(w);
    // Focus is refused inside a disabled or minimised top-level window. The target's own disabled
    // bit is not looked at.
    if (root->style & (WS_DISABLED | WS_MINIMIZE))
        return nullptr;
    if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_SETFOCUS, WPARAM(hwnd), LPARAM(previous)))
        return nullptr;
    auto hold = Hold(hwnd);
    // The focus belongs inside the active window, so its root is activated first.
    if (s.active != root->handle)
    {
        SetActiveWindow(root->handle);
        if (!Find(hwnd))
            return nullptr;
    }
    // Read again because activation can move the focus: DefWindowProc answers WM_ACTIVATE with
    // SetFocus on the root. A handler may even have put it on hwnd already, and then nothing is
    // left to send.
    previous = s.focus;
    if (previous == hwnd)
        return previous;
    s.focus = hwnd;
    if (previous && Find(previous))
    {
        SendMessage(previous, WM_KILLFOCUS, WPARAM(hwnd), 0);
        // A focus changed again by the old window wins.
        if (s.focus != hwnd || !Find(hwnd))
            return previous;
    }
    SendMessage(hwnd, WM_SETFOCUS, WPARAM(previous), 0);
    return previous;
}

HWND GetFocus()
{
    return S().focus;
}

// Activates the top-level window holding hwnd, or none for null. The old window is told first,
// then the new one, and the previous handle is returned. A hook veto or a bad handle gives null.
HWND SetActiveWindow(HWND hwnd)
{
    State& s = S();
    HWND previous = s.active;
    Window* w = nullptr;
    if (hwnd)
    {
        w = Checked(hwnd);
        if (!w || w == s.desktop.get())
            return nullptr;
        w = Root(w);
        hwnd = w->handle;
    }
    if (hwnd == previous)
        return previous;
    if (HasHooks(WH_CBT) && CallHooks(WH_CBT, HCBT_ACTIVATE, WPARAM(hwnd), 0))
        return nullptr;
    // Stored before the messages. SetFocus, called from the WM_ACTIVATE handling, then finds its
    // root active and does not come back here.
    s.active = hwnd;
    if (previous && Find(previous))
    {
        SendMessage(previous, WM_NCACTIVATE, FALSE, 0);
        if (Find(previous))
            SendMessage(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), LPARAM(hwnd));
    }
    // A handler of the old window may have activated another one. That choice stands, and the new
    // window gets no messages for an activation it has lost.
    if (s.active != hwnd)
        return previous;
    if (hwnd && Find(hwnd))
    {
        SendMessage(hwnd, WM_NCACTIVATE, TRUE, 0);
        if (Find(hwnd))
            SendMessage(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), LPARAM(previous));
    }
    else if (!hwnd && s.focus)
        SetFocus(nullptr);
    return previous;
}

HWND GetActiveWindow()
{
    return S().active;
}

HWND GetForegroundWindow()
{
    return S().active;
}

BOOL SetForegroundWindow(HWND hwnd)
{
    if (!Checked(hwnd))
        return FALSE;
    SetActiveWindow(hwnd);
    return TRUE;
}

HWND SetCapture(HWND hwnd)
{
    State& s = S();
    if (hwnd && !Checked(hwnd))
        return nullptr;
    HWND previous = s.capture;
    // The new owner is stored before the old one hears of it. Setting the same window again sends
    // nothing, and null simply gives the capture up.
    s.capture = hwnd;
    if (previous && previous != hwnd && Find(previous))
        SendMessage(previous, WM_CAPTURECHANGED, 0, LPARAM(hwnd));
    return previous;
}

BOOL ReleaseCapture()
{
    State& s = S();
    HWND previous = s.capture;
    s.capture = nullptr;
    if (previous && Find(previous))
        SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return S().capture;
}

// ---------------------------------------------------------------------------------------
// Hit testing

namespace detail
{
// Climbs by the same rule as NotifyParents, but passes a position and an id of 0. The point is
// converted anew for each level: screen (110, 60) reaches a parent whose client area starts at
// (100, 40) as (10, 20).
void NotifyParentsOfPointer(Window* w, WORD event, POINT screen)
{
    auto hold = Hold(w->handle);
    Window* child = w;
    while (child->parent && !(child->exStyle & WS_EX_NOPARENTNOTIFY))
    {
        auto parent = Hold(child->parent->handle);
        POINT o = ClientOrigin(parent.get());
        SendMessage(parent->handle, WM_PARENTNOTIFY, MAKEWPARAM(event, 0),
                    MAKELPARAM(WORD(screen.x - o.x), WORD(screen.y - o.y)));
        if (!Find(parent->handle))
            break;
        child = parent.get();
    }
}

HWND WindowFromPointWithHit(POINT point, LRESULT* hit)
{
    State& s = S();
    *hit = HTNOWHERE;
    // A copy, because the hit-test messages sent by FindAt may destroy or reorder windows. A
    // top-level window that is transparent at the point lets the next one behind be tried.
    std::vector<HWND> tops;
    for (Window* t : s.topLevel)
        tops.push_back(t->handle);
    for (HWND th : tops)
    {
        Window* t = Find(th);
        if (!t || !(t->style & WS_VISIBLE) || !PointIn(ScreenRect(t), point))
            continue;
        if (Window* r = FindAt(t, point, hit))
            return r->handle;
    }
    // Nothing took the point, so the desktop is returned and hit is still HTNOWHERE.
    return s.desktop->handle;
}
} // namespace detail

HWND WindowFromPoint(POINT point)
{
    LRESULT hit = 0;
    return WindowFromPointWithHit(point, &hit);
}

// Takes client coordinates of the parent and looks one level deep, without asking the windows
// themselves. A point outside the client area gives null; one inside it that no child covers gives
// the parent.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags)
{
    Window* p = Checked(parent);
    if (!p)
        return nullptr;
    RECT client{0, 0, Width(p->client), Height(p->client)};
    if (!PointIn(client, point))
        return nullptr;
    for (Window* c : p->children)
    {
        if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE))
            continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED))
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT))
            continue;
        // Child rectangles are stored relative to the parent's client area, so the point needs no
        // conversion.
        if (PointIn(c->rect, point))
            return c->handle;
    }
    return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point)
{
    return ChildWindowFromPointEx(parent, point, CWP_ALL);
}

// ---------------------------------------------------------------------------------------
// The default window procedure

namespace detail
{
LRESULT DefaultSetCursor(HWND hwnd, WPARAM wParam, LPARAM lParam);
LRESULT DefaultPaintMessage(Window* w, UINT message, WPARAM wParam, LPARAM lParam, bool* handled);
} // namespace detail

// Supplies the standard answers that window procedures fall back on. Several messages arise here
// from others: WM_MOVE and WM_SIZE from WM_WINDOWPOSCHANGED, the focus from WM_ACTIVATE, and
// destruction from WM_CLOSE.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(hwnd);
    if (!w)
        return 0;
    bool handled = false;
    // The paint messages get the first look. The separate flag is needed because 0 is also a valid
    // result.
    LRESULT painted = DefaultPaintMessage(w, message, wParam, lParam, &handled);
    if (handled)
        return painted;
    switch (message)
    {
    case WM_NCCREATE:
    {
        // The title passed to CreateWindowEx is stored here without a WM_SETTEXT, so a procedure
        // that does not pass this message on starts with an empty text.
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName))
            w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE:
    {
        // A non-zero wParam means the three-rectangle structure, whose first entry is converted.
        // Otherwise lParam is a plain rectangle. Either way the window goes in and the client area
        // comes out.
        RECT* r = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                         : reinterpret_cast<RECT*>(lParam);
        if (r)
        {
            // Scroll bars are counted here, so they lie outside the client area.
            // AdjustWindowRectEx leaves them out.
            RECT in = FrameInsets(w->style, w->exStyle, true);
            RECT window = *r;
            r->left += in.left;
            r->top += in.top;
            r->right -= in.right;
            r->bottom -= in.bottom;
            NormaliseClient(r, window);
        }
        return 0;
    }
    case WM_NCHITTEST:
        return DefaultHitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCACTIVATE:
        if (w->style & WS_CAPTION)
            RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
        return TRUE;
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
        if ((w->style & WS_CAPTION) == WS_CAPTION)
            RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
        return TRUE;
    case WM_GETTEXT:
    {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        // wParam counts the terminator, so at most wParam - 1 units of text are copied. The zero
        // check above keeps this subtraction from wrapping round.
        size_t n = std::min(w->text.size(), size_t(wParam) - 1);
        std::copy_n(w->text.data(), n, buffer);
        buffer[n] = 0;
        return LRESULT(n);
    }
    case WM_GETTEXTLENGTH:
        return LRESULT(w->text.size());
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SETCURSOR:
        return DefaultSetCursor(hwnd, wParam, lParam);
    case WM_MOUSEACTIVATE:
        if (w->parent)
        {
            // The parent is asked first and any non-zero answer from it is final, so an outer
            // window can decide for all its children.
            LRESULT r = SendMessage(w->parent->handle, WM_MOUSEACTIVATE, wParam, lParam);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        // Gives the focus to the window being activated, which then raises WM_SETFOCUS. A
        // minimised window gets none.
        if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE))
            SetFocus(hwnd);
        return 0;
    case WM_WINDOWPOSCHANGED:
    {
        auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (!wp)
            return 0;
        if (!(wp->flags & SWP_NOCLIENTMOVE))
            SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(WORD(w->client.left), WORD(w->client.top)));
        // Checked again because the WM_MOVE handler may have destroyed the window.
        if (Find(hwnd) && !(wp->flags & SWP_NOCLIENTSIZE))
            SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                        MAKELPARAM(WORD(Width(w->client)), WORD(Height(w->client))));
        return 0;
    }
    case WM_CANCELMODE:
        if (S().capture == hwnd)
            ReleaseCapture();
        return 0;
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
        // Passed from parent to parent until a procedure deals with it, so a wheel turn over a
        // plain control can reach the scrolling window around it.
        if (w->parent)
            return SendMessage(w->parent->handle, message, wParam, lParam);
        return 0;
    // Turning drawing off borrows the WS_VISIBLE bit without the messages, focus moves or exposure
    // of a real hide. Pending paint of the whole subtree is dropped first, while the window still
    // counts as visible. Turning it on again invalidates nothing, so the caller has to ask for a
    // redraw.
    case WM_SETREDRAW:
        if (wParam)
            w->style |= WS_VISIBLE;
        else
        {
            RedrawWindow(hwnd, nullptr, nullptr, RDW_ALLCHILDREN | RDW_VALIDATE);
            w->style &= ~WS_VISIBLE;
        }
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------
// Metrics

int GetSystemMetrics(int index)
{
    // The widths repeat those built into FrameInsets: scroll bars 16, captions 19 and 15, frames
    // 1, 3 and 4, client edge 2. The two have to change together, or layouts computed from metrics
    // will not match the real client areas. An unknown index gives 0.
    State& s = S();
    switch (index)
    {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
        return s.screenWidth;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
        return s.screenHeight;
    case SM_CYFULLSCREEN:
        // The screen less one caption of 19: a height of 600 gives 581.
        return s.screenHeight - 19;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
        return 0;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
        return 16;
    case SM_CYCAPTION:
    case SM_CYMENU:
        return 19;
    case SM_CXSIZE:
    case SM_CYSIZE:
        return 18;
    case SM_CYSMCAPTION:
        return 15;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    case SM_CXMIN:
        return 112;
    case SM_CYMIN:
        return 27;
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMINTRACK:
        return 27;
    case SM_MOUSEPRESENT:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_SWAPBUTTON:
        return 0;
    case SM_CMONITORS:
        return 1;
    default:
        return 0;
    }
}

void SetScreenSize(int width, int height)
{
    State& s = S();
    // At least one pixel each way, so the desktop rectangle is not empty. Existing windows are
    // neither moved nor resized here.
    s.screenWidth = std::max(width, 1);
    s.screenHeight = std::max(height, 1);
    s.desktop->rect = RECT{0, 0, s.screenWidth, s.screenHeight};
    s.desktop->client = s.desktop->rect;
    POINT p;
    // The cursor is set to its own position once more, so SetCursorPos runs against the new screen
    // size.
    GetCursorPos(&p);
    SetCursorPos(p.x, p.y);
}

// ---------------------------------------------------------------------------------------
// Tests

void ResetWindowSystem()
{
    // Returns to an empty desktop but keeps the state object, the desktop window, the system
    // classes and the handle counter. Windows go first and through the normal path, so their
    // procedures and hooks still run against intact state.
    State& s = S();
    std::vector<HWND> tops;
    for (Window* t : s.topLevel)
        tops.push_back(t->handle);
    for (HWND t : tops)
        DestroyWindow(t);
    // Windows whose procedures refused to go are freed all the same.
    while (!s.topLevel.empty())
        FreeWindow(s.topLevel.front());
    s.timers.clear();
    s.hooks.clear();
    s.hookDepth = 0;
    {
        // The posted messages and the quit state share this mutex and are cleared together under
        // it.
        std::lock_guard lock(s.queueMutex);
        s.posted.clear();
        s.quit = false;
        s.quitCode = 0;
    }
    s.focus = s.active = s.capture = nullptr;
    s.lastMessage = MSG{};
    ResetInput();
    ResetCaret();
    SetCursor(nullptr);
    auto& classes = s.classes;
    // Runs last, when the windows that counted against their classes are gone. System classes
    // stay, because S() registers them just once.
    classes.erase(std::remove_if(classes.begin(), classes.end(),
                                 [](const std::shared_ptr<WindowClass>& c)
                                 { return !c->system && c->windows == 0; }),
                  classes.end());
}

} // namespace win
