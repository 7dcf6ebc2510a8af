// The X display back end: X windows for the top-level windows, their pictures put with
// XPutImage, X events turned into injected input, and the pump's wait on the connection.
#include "host/win/X11Display.h"

#include "host/win/Input.h"
#include "host/win/Utf8.h"
#include "host/win/WindowSystem.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace win
{

using namespace detail;

namespace
{

// Protocol errors are expected now and then (a window destroyed by the server's client
// before our request reached it); Xlib's default handler would end the process.
int g_lastXError = 0;

// Installed for the whole process by Open. Xlib ignores what the handler returns, so simply
// returning lets the program go on after a failed request.
int KeepXError(Display*, XErrorEvent* event)
{
    g_lastXError = event->error_code;
    return 0;
}

// Where one colour lies in a pixel word: the position of its lowest bit and its width in bits. A
// width of 0 means there is no such channel.
struct Channel
{
    int shift = 0;
    int bits = 0;
};

// Expects the mask's bits to be adjacent: 0xFF00 gives shift 8 and bits 8. A zero mask keeps both
// at 0, because counting its trailing zeros would give the full word width, which is no valid
// shift.
Channel ChannelOf(unsigned long mask)
{
    Channel c;
    if (mask)
    {
        c.shift = std::countr_zero(mask);
        c.bits = std::popcount(mask);
    }
    return c;
}

// The keypad symbols form one run, with Enter, the arrows and the operators inside it. HandleKey
// uses this to keep them off the character path, so that keypad 5 becomes VK_NUMPAD5 and not the 5
// of the main row.
bool IsKeypad(KeySym sym)
{
    return sym >= XK_KP_Space && sym <= XK_KP_9;
}

// The character a key symbol stands for: Latin-1 symbols are their code points, the
// Unicode range carries its own, keypad symbols their digit or operator; 0 for none.
uint32_t CharacterOfKeysym(KeySym sym)
{
    // The gap from 0x7F to 0x9F is left out because those code points are control characters.
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF))
        return uint32_t(sym);
    // For example 0x1000416 becomes U+0416.
    if (sym >= 0x1000100 && sym <= 0x110FFFF)
        return uint32_t(sym - 0x1000000);
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return uint32_t('0' + (sym - XK_KP_0));
    switch (sym)
    {
    case XK_KP_Space:
        return ' ';
    case XK_KP_Multiply:
        return '*';
    case XK_KP_Add:
        return '+';
    case XK_KP_Separator:
        return ',';
    case XK_KP_Subtract:
        return '-';
    case XK_KP_Decimal:
        return '.';
    case XK_KP_Divide:
        return '/';
    default:
        return 0;
    }
}

// The key of a US keyboard that types ch in the given state, 0 for none.
int UsKeyTyping(uint32_t ch, bool shift, bool capsLock)
{
    // A US keyboard types only ASCII, so é (0xE9) is turned away before the scan.
    if (ch == 0 || ch > 0x7E)
        return 0;
    // The scan runs upwards and the first match wins, so for a digit the main row (0x30 to 0x39)
    // is tried ahead of the keypad (0x60 to 0x69).
    for (int vk = 0x20; vk <= 0xDF; ++vk)
        if (CharacterOfKey(vk, shift, capsLock) == char16_t(ch))
            return vk;
    return 0;
}

// InjectChar takes one UTF-16 unit, so a code point above 0xFFFF goes in as a surrogate pair, high
// half first. U+1F600 less 0x10000 is 0xF600, which gives 0xD800 + 0x3D = 0xD83D and 0xDC00 +
// 0x200 = 0xDE00.
void InjectCodePoint(uint32_t cp)
{
    if (cp < 0x10000)
        InjectChar(char16_t(cp));
    else
    {
        cp -= 0x10000;
        InjectChar(char16_t(0xD800 + (cp >> 10)));
        InjectChar(char16_t(0xDC00 + (cp & 0x3FF)));
    }
}

// X counts left, middle, right as 1, 2, 3 while the virtual keys are 1, 4, 2, so passing the
// number through would turn a middle click into a right click.
int ButtonKey(unsigned int button)
{
    switch (button)
    {
    case Button1:
        return VK_LBUTTON;
    case Button2:
        return VK_MBUTTON;
    case Button3:
        return VK_RBUTTON;
    default:
        return 0; // wheels and extra buttons have no injected form
    }
}

// What the X server was last told about one top-level window. Present compares it with the live
// window and sends only the differences.
struct Shown
{
    ::Window xid = 0;
    // The whole window rectangle in screen coordinates, frame included, as last sent to the server
    // or reported by it in size.
    RECT rect;
    bool mapped = false;
    // False forces a Put at the next Present even when nothing was drawn since, as after an
    // Expose, a move or an unmap.
    bool havePicture = false;
    // The number SurfacePicture gave at the last Put; another number now means the window may have
    // been drawn into.
    uint64_t generation = 0;
    std::u16string title;
    HWND owner = nullptr;
};

// Holds one connection at a time and can be opened again after Close. Nothing here takes a lock:
// the X connection and the maps belong to the thread that pumps, and Wake, the one method meant
// for other threads, touches nothing but m_wake.
class X11BackEnd final : public DisplayBackEnd
{
public:
    // The descriptor is made here and not in Open, so it exists before the back end is published
    // and outlasts Close. It does not block, so neither the write in Wake nor the read in Wait can
    // hang.
    X11BackEnd() : m_wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

    bool Open(const char* name, std::string* error);
    void Close();
    bool IsOpen() const { return m_display != nullptr; }
    ::Window XWindowOf(HWND hwnd);
    Image Screenshot(HWND hwnd, std::string* error);

    void ReadEvents() override;
    void Present() override;
    void Wait(int timeoutMs) override;
    void Wake() override;

private:
    void Handle(XEvent& event);
    void HandleKey(XKeyEvent& event);
    HWND WindowOf(::Window xid) const;
    POINT ScreenPoint(HWND hwnd, int x, int y) const;
    void Create(Window* w, Shown& shown);
    void SetSizeHints(Window* w, const Shown& shown);
    void Put(Window* w, Shown& shown);

    // Null while closed; the other methods test it before they use the connection.
    Display* m_display = nullptr;
    int m_screen = 0;
    Visual* m_visual = nullptr;
    int m_depth = 0;
    Channel m_red, m_green, m_blue;
    bool m_nativeLayout = false;
    Atom m_deleteWindow = 0;
    Atom m_protocols = 0;
    Atom m_netWmName = 0;
    Atom m_utf8String = 0;
    int m_wake;
    bool m_reading = false;
    // Keyed by handle and not by Window pointer, since a window can be destroyed between two
    // Presents; Find then tells that it is gone.
    std::map<HWND, Shown> m_shown;
    std::map<unsigned int, int> m_keysDown; // X key code -> the virtual key injected
    // The caret as the last Present saw it, kept to notice a change.
    CaretState m_caret;
};

// The members are set only after the last check has passed, so a failed call leaves the back end
// closed and Open can be tried again. The reason goes to error when that is not null.
bool X11BackEnd::Open(const char* name, std::string* error)
{
    const std::string label = name && *name            ? std::string(name)
                              : std::getenv("DISPLAY") ? std::string(std::getenv("DISPLAY"))
                                                       : std::string("(DISPLAY not set)");
    auto fail = [&](const std::string& why)
    {
        if (error)
            *error = "cannot use X display " + label + ": " + why;
        return false;
    };
    if (m_display)
        return fail("a display is already open");
    if (m_wake < 0)
        return fail(std::string("cannot make a wake-up descriptor: ") + std::strerror(errno));
    // Null makes Xlib take the name from DISPLAY; an empty name is treated the same way.
    Display* display = XOpenDisplay(name && *name ? name : nullptr);
    if (!display)
        return fail("the connection failed (is the server running and may we connect?)");
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    // Put builds each pixel as a 32-bit word from the channel masks. That fits a true colour
    // visual of these depths, while a palette visual would need its colours looked up.
    if (visual->c_class != TrueColor || (depth != 24 && depth != 32))
    {
        XCloseDisplay(display);
        return fail("the default visual is not 24-bit true colour (depth " + std::to_string(depth) +
                    ")");
    }
    XSetErrorHandler(KeepXError);
    m_display = display;
    m_screen = screen;
    m_visual = visual;
    m_depth = depth;
    m_red = ChannelOf(visual->red_mask);
    m_green = ChannelOf(visual->green_mask);
    m_blue = ChannelOf(visual->blue_mask);
    // cairo's words are 0xAARRGGBB, which the server takes as they are when its masks agree.
    m_nativeLayout =
        visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF;
    m_deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    m_protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    m_netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    m_utf8String = XInternAtom(display, "UTF8_STRING", False);
    // A held key repeats as presses alone, as the system's keyboard does.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    m_caret = CaretState{};
    SetScreenSize(DisplayWidth(display, screen), DisplayHeight(display, screen));
    // Published last: from here on other threads may call Wake through this pointer and the pump
    // may call the rest, so everything they use has to be in place.
    S().display.store(this);
    return true;
}

void X11BackEnd::Close()
{
    if (!m_display)
        return;
    // Withdrawn before anything is torn down, so that the pump no longer finds a display whose
    // connection is going away.
    S().display.store(nullptr);
    for (auto& [hwnd, shown] : m_shown)
        if (shown.xid)
            XDestroyWindow(m_display, shown.xid);
    m_shown.clear();
    m_keysDown.clear();
    XCloseDisplay(m_display);
    m_display = nullptr;
}

// Gives null for an X window already dropped from the map. Its events can still be queued, and
// Handle discards them on that answer.
HWND X11BackEnd::WindowOf(::Window xid) const
{
    for (const auto& [hwnd, shown] : m_shown)
        if (shown.xid == xid)
            return hwnd;
    return nullptr;
}

// Event coordinates count from the X window's corner, which is the corner of the window rectangle
// and not of the client area. With the window at (100, 50), an event at (10, 5) becomes (110, 55).
POINT X11BackEnd::ScreenPoint(HWND hwnd, int x, int y) const
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return POINT{r.left + x, r.top + y};
}

void X11BackEnd::ReadEvents()
{
    // A handler that pumps from inside one of the messages below must not read again.
    if (!m_display || m_reading)
        return;
    m_reading = true;
    // The connection is tested again in each round because handling an event can run window code,
    // and that code may close the display.
    while (m_display && XPending(m_display) > 0)
    {
        XEvent event;
        XNextEvent(m_display, &event);
        Handle(event);
    }
    m_reading = false;
}

void X11BackEnd::Handle(XEvent& event)
{
    const HWND hwnd = WindowOf(event.xany.window);
    if (!hwnd)
        return;
    // The map can still hold a window destroyed since the last Present; its input has nowhere to
    // go.
    Window* w = Find(hwnd);
    if (!w)
        return;
    switch (event.type)
    {
    case MotionNotify:
    {
        const POINT p = ScreenPoint(hwnd, event.xmotion.x, event.xmotion.y);
        InjectMouseMove(p.x, p.y);
        break;
    }
    case ButtonPress:
    case ButtonRelease:
    {
        const int button = ButtonKey(event.xbutton.button);
        if (!button)
            break;
        const POINT p = ScreenPoint(hwnd, event.xbutton.x, event.xbutton.y);
        // The move goes in first so that the press or release happens at the event's own position,
        // even if no motion event led up to it.
        InjectMouseMove(p.x, p.y);
        InjectMouseButton(button, event.type == ButtonPress);
        break;
    }
    case KeyPress:
    case KeyRelease:
        HandleKey(event.xkey);
        break;
    case FocusIn:
        // Focus changes caused by a keyboard grab are passing ones, and NotifyPointer only reports
        // that the pointer is inside. Neither makes this window active. The test for the window
        // already being active avoids activating it twice.
        if (event.xfocus.mode != NotifyGrab && event.xfocus.mode != NotifyUngrab &&
            event.xfocus.detail != NotifyPointer && GetActiveWindow() != hwnd &&
            !(w->style & WS_DISABLED))
            SetActiveWindow(hwnd);
        break;
    case Expose:
        // Only marked here, so a burst of Expose events costs a single Put at the next Present.
        m_shown[hwnd].havePicture = false;
        break;
    case ConfigureNotify:
    {
        Shown& shown = m_shown[hwnd];
        const int width = event.xconfigure.width;
        const int height = event.xconfigure.height;
        // This event also follows plain moves and Present's own XMoveResizeWindow. Present records
        // its rectangle before sending it, so the echo of its resize matches here and goes no
        // further.
        if (width == shown.rect.right - shown.rect.left &&
            height == shown.rect.bottom - shown.rect.top)
            break;
        // The user (or the window manager) sized the window: the window follows and paints
        // itself anew at its new size.
        shown.rect.right = shown.rect.left + width;
        shown.rect.bottom = shown.rect.top + height;
        // The record already holds the new size, so the next Present finds it equal to the window
        // and sends no resize back. If the window settles on some other size, Present sends that
        // one.
        SetWindowPos(hwnd, nullptr, 0, 0, width, height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RedrawWindow(hwnd, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        break;
    }
    case ClientMessage:
        // Create signs up for this message, so the window manager asks instead of cutting the
        // connection. The close is posted, not sent: the window procedure gets it from the queue
        // later and may refuse.
        if (event.xclient.message_type == m_protocols && event.xclient.format == 32 &&
            Atom(event.xclient.data.l[0]) == m_deleteWindow)
            PostMessage(hwnd, WM_CLOSE, 0, 0);
        break;
    case DestroyNotify:
        // Reached when the X window went away without Present destroying it, since Present erases
        // its entry at once. If the window still exists and is visible, the next Present makes a
        // new X window.
        m_shown.erase(hwnd);
        break;
    default:
        break;
    }
}

void X11BackEnd::HandleKey(XKeyEvent& event)
{
    const bool down = event.type == KeyPress;
    if (!down)
    {
        // The key released is the one remembered from the press, not one worked out again, because
        // the modifiers may have changed. On a German layout Shift+2 types a double quote and
        // presses the US quote key; with Shift let go first, the same X key now means 2, and the
        // quote key would stay down. A release without an entry is dropped.
        auto found = m_keysDown.find(event.keycode);
        if (found != m_keysDown.end())
        {
            InjectKey(found->second, false);
            m_keysDown.erase(found);
        }
        return;
    }
    char buffer[16];
    KeySym sym = NoSymbol;
    // Only the symbol is used. Shift and Caps Lock are already applied to it, but Control is not:
    // Ctrl+C still gives c here, while the buffer receives a control code.
    XLookupString(&event, buffer, sizeof buffer, &sym, nullptr);
    const bool shift = (event.state & ShiftMask) != 0;
    const bool capsLock = (event.state & LockMask) != 0;
    const uint32_t ch = CharacterOfKeysym(sym);
    // A character goes through the US key that types it in this state, so that accelerators
    // and WM_KEYDOWN handlers see the key; one a US keyboard lacks in this state (another
    // layout's) is typed as its character alone rather than as a wrong key.
    int vk = ch && !IsKeypad(sym) ? UsKeyTyping(ch, shift, capsLock) : VirtualKeyOfKeysym(sym);
    if (vk)
    {
        InjectKey(vk, true);
        // An automatic repeat is a further press of the same X key and overwrites its entry, so
        // one release still ends it.
        m_keysDown[event.keycode] = vk;
    }
    // A key found by UsKeyTyping types ch by definition, so the second test matters for keypad
    // keys alone. An é has no US key and arrives here with vk 0, as a character only; F5 has a key
    // but no character and is finished above.
    if (ch && (!vk || CharacterOfKey(vk, shift, capsLock) != char16_t(ch)))
        InjectCodePoint(ch);
}

void X11BackEnd::Create(Window* w, Shown& shown)
{
    const RECT r = ScreenRect(w);
    XSetWindowAttributes attributes{};
    // No background: the window's own picture covers it, and clearing first would flicker.
    attributes.background_pixmap = None;
    // Keeps the old contents at the top left when the size changes, instead of discarding them
    // until the next Put.
    attributes.bit_gravity = NorthWestGravity;
    // StructureNotifyMask brings the ConfigureNotify and DestroyNotify events that Handle relies
    // on.
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | PointerMotionMask | StructureNotifyMask |
                            FocusChangeMask;
    // The border is 0, so the X window covers exactly the window rectangle. X refuses a width or
    // height of 0, hence the minimum of 1. The window starts unmapped; Present maps it.
    shown.xid =
        XCreateWindow(m_display, RootWindow(m_display, m_screen), r.left, r.top,
                      unsigned(std::max(1L, long(r.right - r.left))),
                      unsigned(std::max(1L, long(r.bottom - r.top))), 0, m_depth, InputOutput,
                      m_visual, CWBackPixmap | CWBitGravity | CWEventMask, &attributes);
    shown.rect = r;
    XSetWMProtocols(m_display, shown.xid, &m_deleteWindow, 1);
    SetSizeHints(w, shown);
}

void X11BackEnd::SetSizeHints(Window* w, const Shown& shown)
{
    XSizeHints* hints = XAllocSizeHints();
    if (!hints)
        return;
    // The US flags mark position and size as chosen by the user, which asks the window manager to
    // keep them rather than place the window itself.
    hints->flags = USPosition | USSize;
    hints->x = shown.rect.left;
    hints->y = shown.rect.top;
    hints->width = shown.rect.right - shown.rect.left;
    hints->height = shown.rect.bottom - shown.rect.top;
    // Only a sizing frame lets the user change the size.
    if (!(w->style & WS_THICKFRAME))
    {
        // Equal minimum and maximum pin the size, so these hints have to be renewed whenever the
        // program resizes the window.
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = hints->width;
        hints->min_height = hints->max_height = hints->height;
    }
    XSetWMNormalHints(m_display, shown.xid, hints);
    XFree(hints);
}

void X11BackEnd::Put(Window* w, Shown& shown)
{
    // A value of its own, because the caret is drawn into it while the picture returned is const.
    // The call also records the generation being shown, which Present compares next time.
    Image picture = SurfacePicture(w, &shown.generation);
    InvertCaret(picture, w);
    const int width = picture.Width();
    const int height = picture.Height();
    if (width <= 0 || height <= 0)
        return;
    // Declared outside the branch because data may point into it until XPutImage has run.
    std::vector<uint32_t> converted;
    uint32_t* data = picture.Data();
    if (!m_nativeLayout)
    {
        converted.resize(size_t(width) * size_t(height));
        // Widens or narrows an 8-bit value to the channel and moves it into place. With red in the
        // lowest byte and blue in the third, 0x336699 becomes 0x996633; a 5-bit channel would get
        // 0xFF >> 3 = 31. The top byte, alpha, is dropped.
        auto scale = [](uint32_t v, const Channel& c)
        { return c.bits >= 8 ? (v << (c.bits - 8)) << c.shift : (v >> (8 - c.bits)) << c.shift; };
        for (size_t i = 0; i < converted.size(); ++i)
        {
            const uint32_t p = data[i];
            converted[i] = scale((p >> 16) & 0xFF, m_red) | scale((p >> 8) & 0xFF, m_green) |
                           scale(p & 0xFF, m_blue);
        }
        data = converted.data();
    }
    // Lives on the stack and borrows the pixels, so it must not be given to XDestroyImage, which
    // would free both.
    XImage image{};
    image.width = width;
    image.height = height;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(data);
    // The words are in this machine's byte order; Xlib swaps for a server that differs.
    image.byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = 32;
    image.depth = m_depth;
    // The rows must follow one another without padding, in picture as in converted.
    image.bytes_per_line = width * 4;
    image.bits_per_pixel = 32;
    image.red_mask = m_visual->red_mask;
    image.green_mask = m_visual->green_mask;
    image.blue_mask = m_visual->blue_mask;
    // Checks the layout set above and fills in the function table through which Xlib works on an
    // image.
    if (!XInitImage(&image))
        return;
    XPutImage(m_display, shown.xid, DefaultGC(m_display, m_screen), &image, 0, 0, 0, 0,
              unsigned(width), unsigned(height));
    shown.havePicture = true;
}

// Brings the server in line with the window tree in two passes: first X windows whose window is
// gone are destroyed, then each top-level window is created, moved, titled, mapped and painted as
// far as its record differs. With no difference, no window request is sent.
void X11BackEnd::Present()
{
    if (!m_display)
        return;
    State& s = S();
    CaretState caret;
    // Without a caret the default state stands in, so two Presents without one compare equal.
    if (!GetCaretState(&caret))
        caret = CaretState{};
    const bool caretMoved = caret.owner != m_caret.owner || caret.visible != m_caret.visible ||
                            caret.position.x != m_caret.position.x ||
                            caret.position.y != m_caret.position.y ||
                            caret.size.cx != m_caret.size.cx || caret.size.cy != m_caret.size.cy;
    m_caret = caret;

    // Windows gone or no longer top-level lose their X windows.
    for (auto it = m_shown.begin(); it != m_shown.end();)
    {
        Window* w = Find(it->first);
        if (w && !w->parent &&
            std::find(s.topLevel.begin(), s.topLevel.end(), w) != s.topLevel.end())
        {
            ++it;
            continue;
        }
        if (it->second.xid)
            XDestroyWindow(m_display, it->second.xid);
        it = m_shown.erase(it);
    }

    for (Window* w : s.topLevel)
    {
        const RECT r = ScreenRect(w);
        // An empty window counts as hidden, since X has no windows of zero size.
        const bool visible = IsVisible(w) && r.right > r.left && r.bottom > r.top;
        auto found = m_shown.find(w->handle);
        if (!visible)
        {
            if (found != m_shown.end() && found->second.mapped)
            {
                // Unmapped but not destroyed, so showing it again reuses the X window. The server
                // need not keep the contents of an unmapped window, so its picture has to be put
                // again.
                XUnmapWindow(m_display, found->second.xid);
                found->second.mapped = false;
                found->second.havePicture = false;
            }
            continue;
        }
        Shown& shown = m_shown[w->handle];
        if (!shown.xid)
            Create(w, shown);
        else if (!EqualRect(&shown.rect, &r))
        {
            shown.rect = r;
            // Sent before the resize: for a window of fixed size the old hints still pin the old
            // size, and the window manager could hold it to that.
            SetSizeHints(w, shown);
            XMoveResizeWindow(m_display, shown.xid, r.left, r.top, unsigned(r.right - r.left),
                              unsigned(r.bottom - r.top));
            shown.havePicture = false;
        }
        // The test for an unmapped window also covers an empty title, which equals the record's
        // initial value and would otherwise not be set.
        if (shown.title != w->text || !shown.mapped)
        {
            shown.title = w->text;
            const std::string title = ToUtf8(w->text);
            // The name is set twice: the old property for window managers that know no other, and
            // _NET_WM_NAME, which is declared as UTF-8. The length of the latter is in bytes, not
            // characters.
            XStoreName(m_display, shown.xid, title.c_str());
            XChangeProperty(m_display, shown.xid, m_netWmName, m_utf8String, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()),
                            int(title.size()));
        }
        if (shown.owner != w->owner)
        {
            shown.owner = w->owner;
            auto owner = m_shown.find(w->owner);
            // Tells the window manager which window this one belongs to, so that it can keep it
            // above its owner.
            XSetTransientForHint(m_display, shown.xid,
                                 owner != m_shown.end() ? owner->second.xid : None);
        }
        // Mapped only after size hints, title and owner are set, because the window manager reads
        // them when the window is mapped.
        if (!shown.mapped)
        {
            XMapWindow(m_display, shown.xid);
            shown.mapped = true;
        }
        // A local number, so that the record keeps that of the last Put for the comparison below.
        uint64_t generation = 0;
        SurfacePicture(w, &generation);
        // The caret is not in the picture, so a caret that moved, showed or hid means
        // putting again (a window or two: cheap against tracking whose tree it was in).
        if (!shown.havePicture || generation != shown.generation || caretMoved)
            Put(w, shown);
    }
    // Xlib buffers requests; without this they could wait there while the program is busy
    // elsewhere.
    XFlush(m_display);
}

void X11BackEnd::Wait(int timeoutMs)
{
    if (!m_display)
        return;
    // Requests still in the buffer would otherwise stay unsent for as long as the thread sleeps.
    XFlush(m_display);
    // Events Xlib has already read from the socket sit in its own queue, where poll cannot see
    // them; sleeping now would leave them unhandled.
    if (XQLength(m_display) > 0)
        return;
    pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_wake, POLLIN, 0}};
    // The result is not needed: after a timeout, a signal or an event alike, the caller gets
    // control back. If poll fails, revents keep their initial 0 and nothing is read.
    poll(fds, 2, timeoutMs);
    if (fds[1].revents & POLLIN)
    {
        uint64_t count = 0;
        // One read sets the counter back to 0, so several Wakes together end one Wait. A Wake that
        // came before the Wait has left the counter above 0, and poll returns at once.
        [[maybe_unused]] ssize_t read = ::read(m_wake, &count, sizeof count);
    }
}

void X11BackEnd::Wake()
{
    if (m_wake < 0)
        return;
    const uint64_t one = 1;
    // Adds to the counter atomically, so no lock is needed. The write is refused when the counter
    // is full, but then the descriptor is readable anyway and the Wait still ends.
    [[maybe_unused]] ssize_t written = ::write(m_wake, &one, sizeof one);
}

::Window X11BackEnd::XWindowOf(HWND hwnd)
{
    if (!m_display)
        return 0;
    // Presents first, so that a window shown a moment ago has its X window even if the pump has
    // not run since.
    Present();
    auto found = m_shown.find(hwnd);
    return found == m_shown.end() || !found->second.mapped ? 0 : found->second.xid;
}

// Reads the pixels back from the server instead of using the window's own picture, so the result
// has been through Put and the display. A failure gives an empty Image and a reason in error.
Image X11BackEnd::Screenshot(HWND hwnd, std::string* error)
{
    auto fail = [&](const std::string& why)
    {
        if (error)
            *error = "cannot take a screenshot of window " +
                     std::to_string(reinterpret_cast<uintptr_t>(hwnd)) + ": " + why;
        return Image();
    };
    if (!m_display)
        return fail("no X display is open");
    const ::Window xid = XWindowOf(hwnd);
    if (!xid)
        return fail("it is not shown on the display");
    // Waits until the server has carried out what was sent, the mapping and the picture included.
    XSync(m_display, False);
    XWindowAttributes attributes;
    // A window manager may take its time to map the window, so this can fail just after showing it
    // and succeed later.
    if (!XGetWindowAttributes(m_display, xid, &attributes) || attributes.map_state != IsViewable)
        return fail("its X window is not viewable yet");
    XImage* image = XGetImage(m_display, xid, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    // XGetImage is refused, for example, when part of the window lies off the screen. KeepXError
    // lets the program live through that, and the null result is reported here.
    if (!image)
        return fail("XGetImage failed");
    const Channel red = ChannelOf(image->red_mask);
    const Channel green = ChannelOf(image->green_mask);
    const Channel blue = ChannelOf(image->blue_mask);
    // The reverse of scale in Put: wide channels lose their low bits, narrow ones are stretched to
    // the full range. In 5 bits, 31 gives 255 and 16 gives 16 * 255 / 31 = 131.
    auto take = [](unsigned long pixel, const Channel& c)
    {
        const unsigned long v = (pixel >> c.shift) & ((1UL << c.bits) - 1);
        return uint8_t(c.bits >= 8 ? v >> (c.bits - 8) : v * 255 / ((1UL << c.bits) - 1));
    };
    Image picture(attributes.width, attributes.height);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            // XGetPixel allows for the image's byte order and pixel size, so this loop need not
            // know them.
            const unsigned long p = XGetPixel(image, x, y);
            picture.SetPixel(x, y, RGBA{take(p, red), take(p, green), take(p, blue), 255});
        }
    // Frees the pixels together with the structure.
    XDestroyImage(image);
    return picture;
}

// Made once and never destroyed: posting threads may still wake it as it closes.
X11BackEnd& BackEnd()
{
    static auto* backEnd = new X11BackEnd;
    return *backEnd;
}

} // namespace

bool OpenX11Display(const char* name, std::string* error)
{
    return BackEnd().Open(name, error);
}

void CloseX11Display()
{
    BackEnd().Close();
}

bool IsX11DisplayOpen()
{
    return BackEnd().IsOpen();
}

unsigned long X11WindowOf(HWND hwnd)
{
    return BackEnd().XWindowOf(hwnd);
}

Image X11Screenshot(HWND hwnd, std::string* error)
{
    return BackEnd().Screenshot(hwnd, error);
}

// HandleKey comes here for keypad symbols and for those that stand for no character. The result 0
// means no key, and none is injected.
int VirtualKeyOfKeysym(unsigned long keysym)
{
    // Virtual keys for letters are the capitals' codes in either case: a (0x61) and A both give
    // 0x41.
    if (keysym >= XK_a && keysym <= XK_z)
        return int('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z)
        return int(keysym);
    if (keysym >= XK_0 && keysym <= XK_9)
        return int(keysym);
    // Both sets of function keys are numbered without gaps, so F5 is VK_F1 + 4.
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return int(VK_F1 + (keysym - XK_F1));
    // These symbols arrive when Num Lock applies. Without it the same keys send the navigation
    // symbols below, such as XK_KP_Home for 7.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return int(VK_NUMPAD0 + (keysym - XK_KP_0));
    switch (keysym)
    {
    case XK_BackSpace:
        return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab: // Shift+Tab
        return VK_TAB;
    case XK_Return:
    case XK_KP_Enter:
        return VK_RETURN;
    case XK_Escape:
        return VK_ESCAPE;
    case XK_space:
        return VK_SPACE;
    case XK_Delete:
    case XK_KP_Delete:
        return VK_DELETE;
    case XK_Insert:
    case XK_KP_Insert:
        return VK_INSERT;
    case XK_Home:
    case XK_KP_Home:
        return VK_HOME;
    case XK_End:
    case XK_KP_End:
        return VK_END;
    case XK_Prior:
    case XK_KP_Prior:
        return VK_PRIOR;
    case XK_Next:
    case XK_KP_Next:
        return VK_NEXT;
    case XK_Left:
    case XK_KP_Left:
        return VK_LEFT;
    case XK_Up:
    case XK_KP_Up:
        return VK_UP;
    case XK_Right:
    case XK_KP_Right:
        return VK_RIGHT;
    case XK_Down:
    case XK_KP_Down:
        return VK_DOWN;
    // The keypad's 5 without Num Lock.
    case XK_KP_Begin:
        return VK_CLEAR;
    case XK_KP_Multiply:
        return VK_MULTIPLY;
    case XK_KP_Add:
        return VK_ADD;
    case XK_KP_Separator:
        return VK_SEPARATOR;
    case XK_KP_Subtract:
        return VK_SUBTRACT;
    case XK_KP_Decimal:
        return VK_DECIMAL;
    case XK_KP_Divide:
        return VK_DIVIDE;
    case XK_Shift_L:
        return VK_LSHIFT;
    case XK_Shift_R:
        return VK_RSHIFT;
    case XK_Control_L:
        return VK_LCONTROL;
    case XK_Control_R:
        return VK_RCONTROL;
    case XK_Alt_L:
    // Some keyboard maps report the Alt keys as Meta, so both names lead to the same key.
    case XK_Meta_L:
        return VK_LMENU;
    case XK_Alt_R:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift: // AltGr
        return VK_RMENU;
    case XK_Super_L:
        return VK_LWIN;
    case XK_Super_R:
        return VK_RWIN;
    case XK_Menu:
        return VK_APPS;
    case XK_Caps_Lock:
        return VK_CAPITAL;
    case XK_Num_Lock:
        return VK_NUMLOCK;
    case XK_Scroll_Lock:
        return VK_SCROLL;
    case XK_Pause:
        return VK_PAUSE;
    case XK_Print:
        return VK_SNAPSHOT;
    default:
        return 0;
    }
}

} // namespace win
