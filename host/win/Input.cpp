// Injected input and what it becomes: the raw events wait in order until the pump takes
// them, and each is turned into its message only then, because the target window, the
// cursor messages and double clicks depend on the state at that moment, as on the system.
#include "host/win/Input.h"

#include "host/win/Clock.h"
#include "host/win/LastError.h"
#include "host/win/WindowSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace win
{

using namespace detail;

namespace
{

// One injected event, held until the pump reaches it. It names no window, because the target is
// chosen only when the event is cooked. The key and button flags are captured at injection, so
// later input can't change what this event reports.
struct RawEvent
{
    enum class Kind
    {
        Move,
        Button,
        Key,
        Char
    } kind = Kind::Move;
    POINT pt;
    int vk = 0; // the button, or the physical key (left or right form)
    bool down = false;
    // Whether the key was already down before this event. A second press without a release in
    // between carries true, which is how KeyParam marks a repeat.
    bool wasDown = false;
    // Alt and Control as they stand after this event, so a release of Alt itself carries false
    // here. CookKey allows for that.
    bool alt = false;
    bool control = false;
    WPARAM mouseKeys = 0; // MK_ flags after the event
    char16_t ch = 0;
    DWORD time = 0;
};

// A finished message together with the event it came from. The event is kept because the
// synchronous key state changes only when the message is actually removed from the queue.
struct Cooked
{
    MSG msg;
    RawEvent raw;
};

// Everything input has to remember between calls. There are two key tables of 256 bytes, with 0x80
// for down and 0x01 for toggled: async changes at injection, sync when the message is taken. One
// injected key can therefore be down in async and still up in sync.
struct InputState
{
    std::deque<RawEvent> raw;
    std::deque<Cooked> cooked;
    // Set while CookNext runs. Cooking sends messages, and a handler that pumps messages itself
    // would otherwise start cooking the next event before the current one is finished.
    bool cooking = false;
    POINT cursor{0, 0};
    BYTE async[256] = {};
    BYTE sync[256] = {};

    struct Click
    {
        HWND hwnd = nullptr;
        int button = 0;
        DWORD time = 0;
        POINT pt;
        // False before the first press, after a double click and once the window is forgotten, so
        // the next press can't pair with an old one.
        bool valid = false;
    } lastClick;
    UINT doubleClickTime = 500;

    // At most one window is tracked for leaving and one for hovering; null means none. The hover
    // time, start and due time count only while hoverTrack is set.
    HWND leaveTrack = nullptr;
    HWND hoverTrack = nullptr;
    DWORD hoverTime = 0;
    POINT hoverStart;
    ULONGLONG hoverDue = 0;

    HWND caretOwner = nullptr;
    POINT caretPos;
    SIZE caretSize;
    // A count rather than a flag: the caret shows at 0, and each HideCaret needs its own
    // ShowCaret.
    int caretHidden = 0;
};

// The state is created on first use and not destroyed, so it remains usable while other static
// objects are torn down at exit.
InputState& I()
{
    static InputState* state = new InputState;
    return *state;
}

bool Down(const BYTE* state, int vk)
{
    return (state[vk & 0xFF] & 0x80) != 0;
}

WPARAM MouseKeys(const BYTE* state)
{
    WPARAM keys = 0;
    if (Down(state, VK_LBUTTON))
        keys |= MK_LBUTTON;
    if (Down(state, VK_RBUTTON))
        keys |= MK_RBUTTON;
    if (Down(state, VK_MBUTTON))
        keys |= MK_MBUTTON;
    if (Down(state, VK_SHIFT))
        keys |= MK_SHIFT;
    if (Down(state, VK_CONTROL))
        keys |= MK_CONTROL;
    return keys;
}

// Folds the left and right forms of a modifier into the one that key messages carry in wParam.
// Other keys pass through unchanged.
int GenericKey(int vk)
{
    switch (vk)
    {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

int PhysicalKey(int vk)
{
    switch (vk)
    {
    case VK_SHIFT:
        return VK_LSHIFT;
    case VK_CONTROL:
        return VK_LCONTROL;
    case VK_MENU:
        return VK_LMENU;
    default:
        return vk;
    }
}

// A key press goes into both the physical key and its generic form, and toggles them.
void ApplyKey(BYTE* state, int physical, bool down)
{
    // The generic byte must agree with both sides. With both Shift keys down, releasing the left
    // one clears only VK_LSHIFT; VK_SHIFT stays down until the right one is released too.
    const int generic = GenericKey(physical);
    if (down)
    {
        state[physical] = BYTE((state[physical] | 0x80) ^ 0x01);
        if (generic != physical)
            state[generic] = BYTE((state[generic] | 0x80) ^ 0x01);
    }
    else
    {
        state[physical] &= BYTE(~0x80);
        if (generic != physical)
        {
            const int left = generic == VK_SHIFT     ? VK_LSHIFT
                             : generic == VK_CONTROL ? VK_LCONTROL
                                                     : VK_LMENU;
            // Each right form directly follows its left form in the virtual key numbering, so left
            // + 1 is the right key. The released side was cleared above, so this finds only a side
            // that is still held.
            const bool other = Down(state, left) || Down(state, left + 1);
            if (!other)
                state[generic] &= BYTE(~0x80);
        }
    }
}

// Set 1 scan codes of a US keyboard, and whether the key is an extended one.
struct Scan
{
    BYTE code;
    bool extended;
};

Scan ScanOf(int vk)
{
    static const char* const letters = "\x1E\x30\x2E\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32\x31"
                                       "\x18\x19\x10\x13\x1F\x14\x16\x2F\x11\x2D\x15\x2C";
    // Letters need a lookup because their scan codes follow the rows of the keyboard, not the
    // alphabet. Digits 1 to 9 and F1 to F10 run in sequence and are computed: '5' gives 0x02 + 4 =
    // 0x06. The '0' key comes after '9' and so has its own case.
    if (vk >= 'A' && vk <= 'Z')
        return {BYTE(letters[vk - 'A']), false};
    if (vk >= '1' && vk <= '9')
        return {BYTE(0x02 + (vk - '1')), false};
    if (vk >= VK_F1 && vk <= VK_F10)
        return {BYTE(0x3B + (vk - VK_F1)), false};
    switch (vk)
    {
    case '0':
        return {0x0B, false};
    case VK_ESCAPE:
        return {0x01, false};
    case VK_OEM_MINUS:
        return {0x0C, false};
    case VK_OEM_PLUS:
        return {0x0D, false};
    case VK_BACK:
        return {0x0E, false};
    case VK_TAB:
        return {0x0F, false};
    case VK_OEM_4:
        return {0x1A, false};
    case VK_OEM_6:
        return {0x1B, false};
    case VK_RETURN:
        return {0x1C, false};
    case VK_LCONTROL:
    case VK_CONTROL:
        return {0x1D, false};
    case VK_RCONTROL:
        return {0x1D, true};
    case VK_OEM_1:
        return {0x27, false};
    case VK_OEM_7:
        return {0x28, false};
    case VK_OEM_3:
        return {0x29, false};
    case VK_LSHIFT:
    case VK_SHIFT:
        return {0x2A, false};
    case VK_OEM_5:
        return {0x2B, false};
    case VK_OEM_COMMA:
        return {0x33, false};
    case VK_OEM_PERIOD:
        return {0x34, false};
    case VK_OEM_2:
        return {0x35, false};
    case VK_RSHIFT:
        return {0x36, false};
    case VK_MULTIPLY:
        return {0x37, false};
    case VK_LMENU:
    case VK_MENU:
        return {0x38, false};
    case VK_RMENU:
        return {0x38, true};
    case VK_SPACE:
        return {0x39, false};
    case VK_CAPITAL:
        return {0x3A, false};
    case VK_NUMLOCK:
        return {0x45, false};
    case VK_SCROLL:
        return {0x46, false};
    // The keypad shares its codes with the navigation keys further down; only the extended flag
    // separates them. VK_NUMPAD7 and VK_HOME are both 0x47, the latter extended.
    case VK_NUMPAD7:
        return {0x47, false};
    case VK_NUMPAD8:
        return {0x48, false};
    case VK_NUMPAD9:
        return {0x49, false};
    case VK_SUBTRACT:
        return {0x4A, false};
    case VK_NUMPAD4:
        return {0x4B, false};
    case VK_NUMPAD5:
        return {0x4C, false};
    case VK_NUMPAD6:
        return {0x4D, false};
    case VK_ADD:
        return {0x4E, false};
    case VK_NUMPAD1:
        return {0x4F, false};
    case VK_NUMPAD2:
        return {0x50, false};
    case VK_NUMPAD3:
        return {0x51, false};
    case VK_NUMPAD0:
        return {0x52, false};
    case VK_DECIMAL:
        return {0x53, false};
    case VK_F11:
        return {0x57, false};
    case VK_F12:
        return {0x58, false};
    case VK_HOME:
        return {0x47, true};
    case VK_UP:
        return {0x48, true};
    case VK_PRIOR:
        return {0x49, true};
    case VK_LEFT:
        return {0x4B, true};
    case VK_RIGHT:
        return {0x4D, true};
    case VK_END:
        return {0x4F, true};
    case VK_DOWN:
        return {0x50, true};
    case VK_NEXT:
        return {0x51, true};
    case VK_INSERT:
        return {0x52, true};
    case VK_DELETE:
        return {0x53, true};
    case VK_DIVIDE:
        return {0x35, true};
    default:
        // A key without an entry reports scan code 0; its message is still sent.
        return {0, false};
    }
}

// Packs lParam as the system lays it out: repeat count 1, scan code from bit 16, extended in bit
// 24, Alt in bit 29, previous state in bit 30, release in bit 31. Releasing the right Control key
// gives 0xC11D0001.
LPARAM KeyParam(const RawEvent& e)
{
    Scan scan = ScanOf(e.vk);
    LPARAM l = 1 | (LPARAM(scan.code) << 16);
    if (scan.extended)
        l |= LPARAM(1) << 24;
    if (e.alt)
        l |= LPARAM(1) << 29;
    // A release implies that the key was down, so this bit is set for each release, whatever
    // wasDown says.
    if (e.wasDown || !e.down)
        l |= LPARAM(1) << 30;
    if (!e.down)
        l |= LPARAM(1) << 31;
    return LPARAM(uint32_t(l));
}

void PushEvent(RawEvent e)
{
    // The time is taken at injection, not when the pump gets to the event, so a slow pump doesn't
    // stretch the gap between two clicks. The queue is woken only after the event is in place, so
    // a waiting pump finds it.
    e.time = GetTickCount();
    I().raw.push_back(e);
    WakeQueue();
}

// Keeps the pointer on the last valid pixel: on a 1024 by 768 screen, (2000, -3) becomes (1023,
// 0). std::clamp needs a lower bound no greater than the upper, so the screen must be at least 1
// by 1.
POINT ClampToScreen(int x, int y)
{
    State& s = S();
    return POINT{std::clamp(x, 0, s.screenWidth - 1), std::clamp(y, 0, s.screenHeight - 1)};
}

// Moving onto the window's own frame or onto one of its children counts as leaving, since either
// the hit code or the window differs. Tracking ends before the message is posted, so each request
// yields one WM_MOUSELEAVE.
void CheckLeave(HWND under, LRESULT hit)
{
    InputState& in = I();
    if (in.leaveTrack && (under != in.leaveTrack || hit != HTCLIENT))
    {
        HWND tracked = in.leaveTrack;
        in.leaveTrack = nullptr;
        PostMessage(tracked, WM_MOUSELEAVE, 0, 0);
    }
}

// The wait restarts only when the pointer is more than 2 pixels from where it began. Starting at x
// = 100, a move to 102 keeps the due time and 103 sets a new one. The start point stays put during
// small moves, so a slow drift also restarts the wait in the end.
void RestartHover(POINT pt)
{
    InputState& in = I();
    if (in.hoverTrack &&
        (std::abs(pt.x - in.hoverStart.x) > 2 || std::abs(pt.y - in.hoverStart.y) > 2))
    {
        in.hoverStart = pt;
        in.hoverDue = GetTickCount64() + in.hoverTime;
    }
}

// Relies on the numbering of the messages: for each button, up is down + 1 and double click is
// down + 2, and the non-client messages keep the same spacing. A right release outside the client
// area is 0x205 - 0x201 + 0xA1 = 0xA5, WM_NCRBUTTONUP.
UINT ButtonMessage(int button, bool down, bool doubleClick, bool client)
{
    UINT base = button == VK_LBUTTON   ? WM_LBUTTONDOWN
                : button == VK_RBUTTON ? WM_RBUTTONDOWN
                                       : WM_MBUTTONDOWN;
    UINT m = down ? (doubleClick ? base + 2 : base) : base + 1;
    if (!client)
        m = m - WM_LBUTTONDOWN + WM_NCLBUTTONDOWN;
    return m;
}

void Emit(const MSG& msg, const RawEvent& e)
{
    I().cooked.push_back(Cooked{msg, e});
}

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, const RawEvent& e)
{
    MSG m;
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = e.time;
    // Key and character events carry no position, so they take the pointer's place at the moment
    // of cooking.
    m.pt = e.kind == RawEvent::Kind::Move || e.kind == RawEvent::Kind::Button ? e.pt : I().cursor;
    return m;
}

// Turns a move or button event into at most one queued message. On the way it sends messages
// directly, and their handlers may activate, disable or destroy windows, so the target is looked
// up again after each stage.
void CookMouse(const RawEvent& e)
{
    State& s = S();
    InputState& in = I();
    LRESULT hit = HTNOWHERE;
    HWND under = WindowFromPointWithHit(e.pt, &hit);
    // The desktop counts as no window: without a capture the event ends below, but a tracked
    // window still learns that the pointer has left it.
    if (under == s.desktop->handle)
        under = nullptr;
    const bool isMove = e.kind == RawEvent::Kind::Move;
    if (isMove)
    {
        CheckLeave(under, hit);
        RestartHover(e.pt);
    }
    HWND capture = s.capture && Find(s.capture) ? s.capture : nullptr;
    HWND target = capture ? capture : under;
    Window* tw = Find(target);
    if (!tw)
        return;
    const UINT plain = isMove ? WM_MOUSEMOVE : ButtonMessage(e.vk, e.down, false, true);

    // A press on an inactive top-level window first asks the target whether to activate.
    // MA_ACTIVATEANDEAT activates and swallows the press; MA_NOACTIVATEANDEAT only swallows it.
    bool eat = false;
    if (!isMove && e.down && !capture)
    {
        Window* top = Root(tw);
        if (top->handle != s.active)
        {
            LRESULT ma = SendMessage(target, WM_MOUSEACTIVATE, WPARAM(top->handle),
                                     MAKELPARAM(WORD(hit), WORD(plain)));
            if (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT)
                SetActiveWindow(top->handle);
            eat = ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT;
        }
    }
    // This comes before the disabled check, so a disabled window still gets WM_SETCURSOR although
    // it receives no mouse message.
    if (!capture && Find(under))
        SendMessage(under, WM_SETCURSOR, WPARAM(under), MAKELPARAM(WORD(hit), WORD(plain)));
    // The handlers above may have destroyed the window, which would leave the earlier pointer
    // dangling.
    tw = Find(target);
    if (eat || !tw || (tw->style & WS_DISABLED))
        return;

    // A capture holder gets client messages wherever the pointer is, so coordinates may be
    // negative. WORD keeps the low 16 bits: -5 travels as 0xFFFB, and the receiver must read it
    // back as signed.
    const bool client = capture || hit == HTCLIENT;
    if (isMove)
    {
        if (client)
        {
            POINT c = e.pt;
            ScreenToClient(target, &c);
            Emit(MakeMsg(target, WM_MOUSEMOVE, e.mouseKeys, MAKELPARAM(WORD(c.x), WORD(c.y)), e),
                 e);
        }
        else
            Emit(MakeMsg(target, WM_NCMOUSEMOVE, WPARAM(hit),
                         MAKELPARAM(WORD(e.pt.x), WORD(e.pt.y)), e),
                 e);
        return;
    }

    if (e.down && !capture && tw->parent)
    {
        NotifyParentsOfPointer(tw, WORD(ButtonMessage(e.vk, true, false, true)), e.pt);
        tw = Find(target);
        if (!tw)
            return;
    }
    // The press is compared with the last one recorded. Outside the client area no class style is
    // needed. After a double click the record is invalidated, so three quick presses give down,
    // double click, down.
    bool doubleClick = false;
    if (e.down)
    {
        auto& last = in.lastClick;
        const bool classWants = (tw->cls->wc.style & CS_DBLCLKS) || !client;
        const int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2;
        const int cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        // The subtraction of unsigned times stays correct when the tick count wraps around between
        // the two presses.
        doubleClick = classWants && last.valid && last.hwnd == target && last.button == e.vk &&
                      e.time - last.time <= in.doubleClickTime &&
                      std::abs(e.pt.x - last.pt.x) <= cx && std::abs(e.pt.y - last.pt.y) <= cy;
        if (doubleClick)
            last.valid = false;
        else
            last = InputState::Click{target, e.vk, e.time, e.pt, true};
    }
    const UINT message = ButtonMessage(e.vk, e.down, doubleClick, client);
    if (client)
    {
        POINT c = e.pt;
        ScreenToClient(target, &c);
        Emit(MakeMsg(target, message, e.mouseKeys, MAKELPARAM(WORD(c.x), WORD(c.y)), e), e);
    }
    else
        Emit(MakeMsg(target, message, WPARAM(hit), MAKELPARAM(WORD(e.pt.x), WORD(e.pt.y)), e), e);
}

// Picks the target at cooking time, so a focus change made while handling an earlier key applies
// to the next one. With neither a focus nor an active window, the event yields no message.
void CookKey(const RawEvent& e)
{
    State& s = S();
    HWND target = s.focus && Find(s.focus) ? s.focus : s.active;
    if (!Find(target))
        return;
    if (e.kind == RawEvent::Kind::Char)
    {
        // The character has no key behind it, so its scan code is 0 and lParam is simply 1.
        Scan scan{0, false};
        Emit(MakeMsg(target, WM_CHAR, WPARAM(e.ch), 1 | (LPARAM(scan.code) << 16), e), e);
        return;
    }
    const int generic = GenericKey(e.vk);
    // Alt is tested on its own because the alt flag is already false when Alt itself is released;
    // that release must still be WM_SYSKEYUP. Control together with Alt gives ordinary key
    // messages, except for F10.
    const bool system =
        (e.alt && !e.control) || generic == VK_F10 || (generic == VK_MENU && !e.control);
    UINT message =
        system ? (e.down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (e.down ? WM_KEYDOWN : WM_KEYUP);
    Emit(MakeMsg(target, message, WPARAM(generic), KeyParam(e), e), e);
}

// Cooks just enough events to have one message ready. Some events yield none, such as a move over
// the desktop, so it goes on until a message appears or the raw events run out. Cooking further
// ahead would fix targets too early.
void CookNext()
{
    InputState& in = I();
    if (in.cooking)
        return;
    in.cooking = true;
    while (in.cooked.empty() && !in.raw.empty())
    {
        RawEvent e = in.raw.front();
        in.raw.pop_front();
        if (e.kind == RawEvent::Kind::Move || e.kind == RawEvent::Kind::Button)
            CookMouse(e);
        else
            CookKey(e);
    }
    in.cooking = false;
}

// Brings the synchronous state up to the message being taken. Buttons have no left or right forms
// and are set directly; moves and characters change no key.
void ApplyToSyncState(const RawEvent& e)
{
    InputState& in = I();
    switch (e.kind)
    {
    case RawEvent::Kind::Button:
        if (e.down)
            in.sync[e.vk] = BYTE((in.sync[e.vk] | 0x80) ^ 0x01);
        else
            in.sync[e.vk] &= BYTE(~0x80);
        break;
    case RawEvent::Kind::Key:
        ApplyKey(in.sync, e.vk, e.down);
        break;
    default:
        break;
    }
}

// A window filter also lets through messages for its descendants. A range of 0 to 0 means no limit
// on the message number.
bool Matches(const MSG& m, HWND filter, UINT filterMin, UINT filterMax)
{
    if (filter && m.hwnd != filter && !IsChild(filter, m.hwnd))
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return m.message >= filterMin && m.message <= filterMax;
}

// Characters of a US keyboard: unshifted and shifted.
struct KeyChar
{
    int vk;
    char16_t plain;
    char16_t shifted;
};
// Read in both directions: InjectText looks up a key by its character, CharacterOfKey a character
// by its key. Letters and keypad digits are missing because both functions compute letters and
// CharacterOfKey computes the digits.
const KeyChar kKeyChars[] = {
    {'0', u'0', u')'},
    {'1', u'1', u'!'},
    {'2', u'2', u'@'},
    {'3', u'3', u'#'},
    {'4', u'4', u'$'},
    {'5', u'5', u'%'},
    {'6', u'6', u'^'},
    {'7', u'7', u'&'},
    {'8', u'8', u'*'},
    {'9', u'9', u'('},
    {VK_SPACE, u' ', u' '},
    {VK_RETURN, u'\r', u'\r'},
    {VK_BACK, 8, 8},
    {VK_TAB, 9, 9},
    {VK_ESCAPE, 27, 27},
    {VK_OEM_1, u';', u':'},
    {VK_OEM_PLUS, u'=', u'+'},
    {VK_OEM_COMMA, u',', u'<'},
    {VK_OEM_MINUS, u'-', u'_'},
    {VK_OEM_PERIOD, u'.', u'>'},
    {VK_OEM_2, u'/', u'?'},
    {VK_OEM_3, u'`', u'~'},
    {VK_OEM_4, u'[', u'{'},
    {VK_OEM_5, u'\\', u'|'},
    {VK_OEM_6, u']', u'}'},
    {VK_OEM_7, u'\'', u'"'},
    {VK_MULTIPLY, u'*', u'*'},
    {VK_ADD, u'+', u'+'},
    {VK_SUBTRACT, u'-', u'-'},
    {VK_DECIMAL, u'.', u'.'},
    {VK_DIVIDE, u'/', u'/'},
};

} // namespace

// ---------------------------------------------------------------------------------------
// Internals used by the queue

namespace detail
{

// Only the oldest message is considered. If it doesn't match the filter the answer is false, even
// when a later one would match, which keeps input in order. Without remove, the message stays
// ready and the key state is untouched, so a repeated peek sees the same one.
bool TakeInputMessage(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove)
{
    InputState& in = I();
    CookNext();
    if (in.cooked.empty())
        return false;
    Cooked& front = in.cooked.front();
    // The window may have been destroyed since its message was cooked; such a message is dropped
    // and the next one tried.
    if (!Find(front.msg.hwnd))
    {
        in.cooked.pop_front();
        return TakeInputMessage(msg, filter, filterMin, filterMax, remove);
    }
    if (!Matches(front.msg, filter, filterMin, filterMax))
        return false;
    *msg = front.msg;
    if (remove)
    {
        ApplyToSyncState(front.raw);
        in.cooked.pop_front();
    }
    return true;
}

// True also for raw events that may turn out to yield no message, so a following TakeInputMessage
// can still answer false.
bool HasPendingInput()
{
    return !I().raw.empty() || !I().cooked.empty();
}

// Removes each reference to the window from the messages, the tracking and the click record. Raw
// events need no filtering, since they name no window yet.
void ForgetWindowInput(HWND hwnd)
{
    InputState& in = I();
    in.cooked.erase(std::remove_if(in.cooked.begin(), in.cooked.end(),
                                   [hwnd](const Cooked& c) { return c.msg.hwnd == hwnd; }),
                    in.cooked.end());
    if (in.leaveTrack == hwnd)
        in.leaveTrack = nullptr;
    if (in.hoverTrack == hwnd)
        in.hoverTrack = nullptr;
    if (in.lastClick.hwnd == hwnd)
        in.lastClick.valid = false;
}

// Back to the starting state. The remaining hover fields may keep old values because they are read
// only while hoverTrack is set. The caret is not touched; ResetCaret does that.
void ResetInput()
{
    InputState& in = I();
    in.raw.clear();
    in.cooked.clear();
    in.cooking = false;
    in.cursor = POINT{0, 0};
    std::memset(in.async, 0, sizeof in.async);
    std::memset(in.sync, 0, sizeof in.sync);
    in.lastClick = InputState::Click{};
    in.doubleClickTime = 500;
    in.leaveTrack = nullptr;
    in.hoverTrack = nullptr;
}

// Ends the request before checking the pointer, so it fires at most once. If the pointer is by
// then over another window or the frame, no message is posted.
void CheckMouseHover()
{
    InputState& in = I();
    if (!in.hoverTrack || GetTickCount64() < in.hoverDue)
        return;
    HWND tracked = in.hoverTrack;
    in.hoverTrack = nullptr;
    LRESULT hit = HTNOWHERE;
    if (WindowFromPointWithHit(in.cursor, &hit) != tracked || hit != HTCLIENT)
        return;
    POINT c = in.cursor;
    ScreenToClient(tracked, &c);
    PostMessage(tracked, WM_MOUSEHOVER, MouseKeys(in.async), MAKELPARAM(WORD(c.x), WORD(c.y)));
}

ULONGLONG NextHoverDue()
{
    // The largest value stands for no hover pending, so a caller taking the earliest of several
    // due times can use the answer as it is.
    return I().hoverTrack ? I().hoverDue : ~ULONGLONG(0);
}

void ResetCaret()
{
    InputState& in = I();
    in.caretOwner = nullptr;
    in.caretHidden = 0;
}

void ForgetWindowCaret(HWND hwnd)
{
    if (I().caretOwner == hwnd)
        ResetCaret();
}

} // namespace detail

// ---------------------------------------------------------------------------------------
// Injection

void InjectMouseMove(int x, int y)
{
    // The pointer moves at once, so GetCursorPos and later button events see the new place even
    // before the pump runs.
    InputState& in = I();
    in.cursor = ClampToScreen(x, y);
    RawEvent e;
    e.kind = RawEvent::Kind::Move;
    e.pt = in.cursor;
    e.mouseKeys = MouseKeys(in.async);
    PushEvent(e);
}

void InjectMouseButton(int button, bool down)
{
    if (button != VK_LBUTTON && button != VK_RBUTTON && button != VK_MBUTTON)
        return;
    InputState& in = I();
    // The state changes before the MK_ flags are read, so they describe the moment after the
    // event: a left press includes MK_LBUTTON, its release doesn't.
    if (down)
        in.async[button] = BYTE((in.async[button] | 0x80) ^ 0x01);
    else
        in.async[button] &= BYTE(~0x80);
    RawEvent e;
    e.kind = RawEvent::Kind::Button;
    e.pt = in.cursor;
    e.vk = button;
    e.down = down;
    e.mouseKeys = MouseKeys(in.async);
    PushEvent(e);
}

void InjectClick(int x, int y)
{
    InjectMouseMove(x, y);
    InjectMouseButton(VK_LBUTTON, true);
    InjectMouseButton(VK_LBUTTON, false);
}

void InjectKey(int vk, bool down)
{
    if (vk <= 0 || vk > 0xFE)
        return;
    InputState& in = I();
    if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON)
    {
        InjectMouseButton(vk, down);
        return;
    }
    const int physical = PhysicalKey(vk);
    RawEvent e;
    e.kind = RawEvent::Kind::Key;
    e.vk = physical;
    e.down = down;
    // The order matters: the previous state must be read before ApplyKey changes it, and the
    // modifiers after, so that a modifier's own event includes itself.
    e.wasDown = Down(in.async, physical);
    ApplyKey(in.async, physical, down);
    e.alt = Down(in.async, VK_MENU);
    e.control = Down(in.async, VK_CONTROL);
    PushEvent(e);
}

void InjectChar(char16_t ch)
{
    RawEvent e;
    e.kind = RawEvent::Kind::Char;
    e.ch = ch;
    PushEvent(e);
}

// For 'A' this queues four events: Shift down, A down, A up, Shift up. Nothing is typed until the
// pump takes them and TranslateMessage makes the characters.
void InjectText(std::u16string_view text)
{
    for (char16_t ch : text)
    {
        int vk = 0;
        bool shift = false;
        if (ch >= u'a' && ch <= u'z')
            vk = 'A' + (ch - u'a');
        else if (ch >= u'A' && ch <= u'Z')
        {
            vk = ch;
            shift = true;
        }
        else
            for (const KeyChar& k : kKeyChars)
            {
                // The main keyboard's keys come first in the table, so '+' and '*' are typed
                // as Shift with '=' and '8', as a user would.
                if (k.plain == ch && k.vk < VK_NUMPAD0)
                {
                    vk = k.vk;
                    break;
                }
                if (k.shifted == ch && k.vk < VK_NUMPAD0)
                {
                    vk = k.vk;
                    shift = true;
                    break;
                }
            }
        if (!vk)
        {
            InjectChar(ch);
            continue;
        }
        // A Shift that is already held is neither pressed again nor released afterwards, so the
        // caller's own Shift survives the text.
        const bool pressShift = shift && !Down(I().async, VK_SHIFT);
        if (pressShift)
            InjectKey(VK_SHIFT, true);
        InjectKey(vk, true);
        InjectKey(vk, false);
        if (pressShift)
            InjectKey(VK_SHIFT, false);
    }
}

// ---------------------------------------------------------------------------------------
// Key and pointer state

SHORT GetKeyState(int vk)
{
    BYTE b = I().sync[vk & 0xFF];
    // A pressed key sets the sign bit, so callers can test for a negative result; bit 0 is the
    // toggle. A key both down and toggled gives 0xFF81.
    return SHORT(((b & 0x80) ? 0xFF80 : 0) | (b & 0x01));
}

SHORT GetAsyncKeyState(int vk)
{
    BYTE b = I().async[vk & 0xFF];
    // Reports only whether the key is down; the toggle bit is left out.
    return SHORT((b & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* state)
{
    if (!state)
        return FALSE;
    std::memcpy(state, I().sync, 256);
    return TRUE;
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    *point = I().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    InjectMouseMove(x, y);
    return TRUE;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track)
{
    if (!track || track->cbSize != sizeof(TRACKMOUSEEVENT))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    InputState& in = I();
    // A query comes before the window check because the caller need not name a window. When both
    // kinds are tracked, hwndTrack names the hover window.
    if (track->dwFlags & TME_QUERY)
    {
        track->dwFlags = 0;
        track->hwndTrack = nullptr;
        track->dwHoverTime = 0;
        if (in.leaveTrack)
        {
            track->dwFlags |= TME_LEAVE;
            track->hwndTrack = in.leaveTrack;
        }
        if (in.hoverTrack)
        {
            track->dwFlags |= TME_HOVER;
            track->hwndTrack = in.hoverTrack;
            track->dwHoverTime = in.hoverTime;
        }
        return TRUE;
    }
    HWND hwnd = track->hwndTrack;
    if (!IsWindow(hwnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (track->dwFlags & TME_CANCEL)
    {
        if ((track->dwFlags & TME_LEAVE) && in.leaveTrack == hwnd)
            in.leaveTrack = nullptr;
        if ((track->dwFlags & TME_HOVER) && in.hoverTrack == hwnd)
            in.hoverTrack = nullptr;
        return TRUE;
    }
    if (track->dwFlags & (TME_LEAVE | TME_HOVER))
    {
        LRESULT hit = HTNOWHERE;
        // Uses the injected pointer position, which may be ahead of the moves the pump has taken
        // so far.
        const bool over = WindowFromPointWithHit(in.cursor, &hit) == hwnd && hit == HTCLIENT;
        if (track->dwFlags & TME_LEAVE)
        {
            if (over)
                in.leaveTrack = hwnd;
            else
            {
                if (in.leaveTrack == hwnd)
                    in.leaveTrack = nullptr;
                PostMessage(hwnd, WM_MOUSELEAVE, 0, 0);
            }
        }
        // A hover request made while the pointer is elsewhere is ignored and still answers TRUE.
        // An accepted one replaces any earlier request, whichever window made it.
        if ((track->dwFlags & TME_HOVER) && over)
        {
            in.hoverTrack = hwnd;
            in.hoverTime = track->dwHoverTime == HOVER_DEFAULT ? 400 : track->dwHoverTime;
            in.hoverStart = in.cursor;
            in.hoverDue = GetTickCount64() + in.hoverTime;
        }
    }
    return TRUE;
}

UINT GetDoubleClickTime()
{
    return I().doubleClickTime;
}

BOOL SetDoubleClickTime(UINT ms)
{
    // Zero restores the default of 500 milliseconds.
    I().doubleClickTime = ms == 0 ? 500 : ms;
    return TRUE;
}

char16_t CharacterOfKey(int vk, bool shift, bool capsLock)
{
    // Shift and Caps Lock cancel each other out: either alone gives 'Q', both or neither 'q'. Caps
    // Lock affects only letters.
    if (vk >= 'A' && vk <= 'Z')
        return char16_t((shift != capsLock) ? vk : vk - 'A' + 'a');
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return char16_t(u'0' + (vk - VK_NUMPAD0));
    for (const KeyChar& k : kKeyChars)
        if (k.vk == vk)
            return shift ? k.shifted : k.plain;
    return 0;
}

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    // The modifiers come from the synchronous state, so they match the key message just taken even
    // when later keys have already been injected.
    const int vk = int(msg->wParam);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    const bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    char16_t ch = 0;
    // Control without Alt types control characters: Ctrl+C gives 'C' - 'A' + 1 = 3. Control with
    // Alt takes neither branch and types nothing. Alt alone types the plain character, posted as
    // WM_SYSCHAR.
    if (control && !alt)
    {
        // Control characters, as a US keyboard types them.
        if (vk >= 'A' && vk <= 'Z')
            ch = char16_t(vk - 'A' + 1);
        else if (vk == VK_OEM_4)
            ch = 27;
        else if (vk == VK_OEM_5)
            ch = 28;
        else if (vk == VK_OEM_6)
            ch = 29;
        else if (vk == VK_BACK)
            ch = 0x7F;
        else if (vk == VK_RETURN)
            ch = u'\n';
        else if (vk == VK_SPACE)
            ch = u' ';
    }
    else if (!control)
        ch = CharacterOfKey(vk, shift, caps);
    if (!ch)
        return FALSE;
    PostMessage(msg->hwnd, msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, WPARAM(ch),
                msg->lParam);
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Caret

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height)
{
    // A new caret replaces any earlier one. It starts hidden, so one ShowCaret is needed before it
    // shows. A size of zero or less becomes 1, and the bitmap is not used.
    if (!IsWindow(hwnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    InputState& in = I();
    in.caretOwner = hwnd;
    in.caretPos = POINT{0, 0};
    in.caretSize = SIZE{width > 0 ? width : 1, height > 0 ? height : 1};
    in.caretHidden = 1;
    return TRUE;
}

BOOL DestroyCaret()
{
    if (!I().caretOwner)
        return FALSE;
    // The position and size may stay as they are, since CreateCaret sets both again and they are
    // read only while there is an owner.
    ResetCaret();
    return TRUE;
}

BOOL ShowCaret(HWND hwnd)
{
    InputState& in = I();
    // Null stands for whichever window owns the caret. Showing a visible caret fails, so the count
    // can't fall below 0. After CreateCaret and one HideCaret the count is 2, and two calls are
    // needed.
    if (!in.caretOwner || (hwnd && hwnd != in.caretOwner) || in.caretHidden == 0)
        return FALSE;
    --in.caretHidden;
    return TRUE;
}

BOOL HideCaret(HWND hwnd)
{
    InputState& in = I();
    if (!in.caretOwner || (hwnd && hwnd != in.caretOwner))
        return FALSE;
    ++in.caretHidden;
    return TRUE;
}

BOOL SetCaretPos(int x, int y)
{
    InputState& in = I();
    if (!in.caretOwner)
        return FALSE;
    in.caretPos = POINT{x, y};
    return TRUE;
}

BOOL GetCaretPos(POINT* point)
{
    InputState& in = I();
    if (!point || !in.caretOwner)
        return FALSE;
    *point = in.caretPos;
    return TRUE;
}

UINT GetCaretBlinkTime()
{
    return 530;
}

bool GetCaretState(CaretState* state)
{
    InputState& in = I();
    // On failure nothing is written to the caller's structure.
    if (!state || !in.caretOwner)
        return false;
    state->owner = in.caretOwner;
    state->position = in.caretPos;
    state->size = in.caretSize;
    state->visible = in.caretHidden == 0;
    return true;
}

} // namespace win
