// Injected input and the messages it becomes: clicks, double clicks by time and distance,
// pointer leave tracking, capture, keys with their parameters and the key state.
#include "host/win/Input.h"
#include "host/win/Cursor.h"
#include "host/win/Window.h"

#include "tests/host/win/MessageLog.h"
#include "tests/host/win/TestWindows.h"

#include <gtest/gtest.h>

using namespace win;
using namespace test;

namespace
{

// Gives each test a visible borderless popup at (100, 100) and a child at (10, 10) inside it. The
// child therefore covers x 110 to 160 and y 110 to 130 on the screen, and the injected positions
// are chosen against that area.
class Input : public WindowFixture
{
protected:
    void SetUp() override
    {
        // The base resets the window system, so it has to run before the class is registered and
        // the windows are made.
        WindowFixture::SetUp();
        RegisterTestClass();
        top = MakeWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
        child = MakeWindow(WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, top, 5);
        // Takes the messages left over from creation off the queue, so they do not turn up in a
        // test's log.
        PumpMessages();
    }
    HWND top = nullptr;
    HWND child = nullptr;
};

TEST_F(Input, ClickSequenceOnAChild)
{
    // This test verifies a click on a child window: the cursor message before each pointer
    // message, the parent told of the press, and the positions in client coordinates.
    MessageLog log;
    log.Watch(child, "child");
    log.Watch(top, "top");
    // Hit tests accompany the pointer messages and would have to be listed in the table at each
    // step.
    log.Ignore({WM_NCHITTEST});
    InjectClick(115, 118);
    PumpMessages();
    // The move, the press and the release each begin with WM_SETCURSOR to the child, whose default
    // handling passes it on to the parent. Screen point (115, 118) is (5, 8) in the child and (15,
    // 18) in the popup, which is the position WM_PARENTNOTIFY carries.
    const Expect expected[] = {
        {WM_SETCURSOR, sent | wparam | lparam, WPARAM(child), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE),
         "child"},
        {WM_SETCURSOR, sent | lparam, 0, MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), "top"},
        {WM_MOUSEMOVE, posted | wparam | lparam, 0, MAKELPARAM(5, 8), "child"},
        {WM_SETCURSOR, sent | lparam, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN), "child"},
        {WM_SETCURSOR, sent | lparam, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN), "top"},
        {WM_PARENTNOTIFY, sent | wparam | lparam, WM_LBUTTONDOWN, MAKELPARAM(15, 18), "top"},
        {WM_LBUTTONDOWN, posted | wparam | lparam, MK_LBUTTON, MAKELPARAM(5, 8), "child"},
        {WM_SETCURSOR, sent | lparam, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONUP), "child"},
        {WM_SETCURSOR, sent | lparam, 0, MAKELPARAM(HTCLIENT, WM_LBUTTONUP), "top"},
        {WM_LBUTTONUP, posted | wparam | lparam, 0, MAKELPARAM(5, 8), "child"},
    };
    EXPECT_TRUE(log.Matches(expected, "click"));
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p, (POINT{115, 118}));
}

struct DoubleClickCase
{
    // Milliseconds on the virtual clock between the first and the second click.
    DWORD dt;
    int dx;
    int dy;
    bool classWantsThem;
    // The message expected for the second press.
    UINT second;
};

TEST_F(Input, DoubleClickByTimeAndDistance)
{
    // This test verifies when a second press is a double click: within the double-click
    // time, within 2 pixels each way (half of SM_CXDOUBLECLK), on the same window of a
    // class with CS_DBLCLKS.
    const DoubleClickCase cases[] = {
        {100, 0, 0, true, WM_LBUTTONDBLCLK}, {500, 0, 0, true, WM_LBUTTONDBLCLK},
        {501, 0, 0, true, WM_LBUTTONDOWN},   {100, 2, -2, true, WM_LBUTTONDBLCLK},
        {100, 3, 0, true, WM_LBUTTONDOWN},   {100, 0, 3, true, WM_LBUTTONDOWN},
        {100, 0, 0, false, WM_LBUTTONDOWN},
    };
    for (const auto& c : cases)
    {
        const char16_t* name = c.classWantsThem ? u"WantsDoubleClicks" : u"NoDoubleClicks";
        WNDCLASS wc;
        wc.style = c.classWantsThem ? CS_DBLCLKS : 0;
        wc.lpfnWndProc = TestWindowProc;
        wc.lpszClassName = name;
        // The result is not checked, because later cases ask again for a class name that is
        // already registered with the same style.
        RegisterClass(&wc);
        HWND w = CreateWindowEx(0, name, u"", WS_POPUP | WS_VISIBLE, 300, 300, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
        PumpMessages();
        std::vector<UINT> presses;
        // The handler refers to the local presses, so the window is destroyed at the end of the
        // pass. It returns false to let the normal handling go on.
        Handlers()[w] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*)
        {
            if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK)
                presses.push_back(m);
            return false;
        };
        InjectClick(350, 350);
        PumpMessages();
        // Time is virtual here, which makes the limit between 500 and 501 ms exact.
        AdvanceVirtualClock(c.dt);
        InjectClick(350 + c.dx, 350 + c.dy);
        PumpMessages();
        ASSERT_EQ(presses.size(), 2u);
        EXPECT_EQ(presses[1], c.second)
            << "after " << c.dt << " ms, moved " << c.dx << ", " << c.dy;
        // A third press starts a new click.
        InjectClick(350 + c.dx, 350 + c.dy);
        PumpMessages();
        // Checked only after a double click, which uses up both presses. After a plain second
        // press the third one may pair with it: in the 501 ms case it follows at the same place
        // with no time passed.
        if (c.second == WM_LBUTTONDBLCLK)
        {
            EXPECT_EQ(presses.back(), UINT(WM_LBUTTONDOWN));
        }
        DestroyWindow(w);
    }
}

TEST_F(Input, MouseLeaveAfterTrackMouseEvent)
{
    // This test verifies WM_MOUSELEAVE: asked for while over the client area it comes once
    // the pointer leaves (once only); asked for while outside it is posted at once.
    InjectMouseMove(115, 115);
    PumpMessages();
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = child;
    track.dwHoverTime = 1;
    ASSERT_TRUE(TrackMouseEvent(&track));
    // A query fills the structure with the request in force, here the one just made for the child.
    TRACKMOUSEEVENT query;
    query.dwFlags = TME_QUERY;
    TrackMouseEvent(&query);
    EXPECT_EQ(query.hwndTrack, child);
    EXPECT_EQ(query.dwFlags, TME_LEAVE);
    MessageLog log;
    log.Watch(child, "child");
    log.Ignore({WM_NCHITTEST, WM_SETCURSOR});
    // Still inside the child, so no leave message may come.
    InjectMouseMove(118, 116);
    PumpMessages();
    EXPECT_EQ(log.Count(WM_MOUSELEAVE), 0u);
    // Leaves the child, returns and leaves again. The request ends with the first leave, so the
    // second one goes unreported until TrackMouseEvent is called again.
    InjectMouseMove(180, 180);
    InjectMouseMove(115, 115);
    InjectMouseMove(185, 180);
    PumpMessages();
    EXPECT_EQ(log.Count(WM_MOUSELEAVE), 1u) << log.Dump();

    log.Clear();
    // The pointer still rests at (185, 180), outside the child.
    ASSERT_TRUE(TrackMouseEvent(&track));
    PumpMessages();
    EXPECT_EQ(log.Count(WM_MOUSELEAVE), 1u) << "asked for from outside";
    // A value that is no window's handle makes the request fail.
    track.hwndTrack = reinterpret_cast<HWND>(0x4444);
    EXPECT_FALSE(TrackMouseEvent(&track));
}

TEST_F(Input, HoverAfterRestingOnTheWindow)
{
    InjectMouseMove(115, 115);
    PumpMessages();
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_HOVER;
    track.hwndTrack = child;
    track.dwHoverTime = 100;
    ASSERT_TRUE(TrackMouseEvent(&track));
    MessageLog log;
    log.Watch(child, "child");
    // The hover time is 100 ms, so 99 ms give nothing and one more completes it. The virtual clock
    // makes this exact.
    RunMessagesFor(99);
    EXPECT_EQ(log.Count(WM_MOUSEHOVER), 0u);
    RunMessagesFor(1);
    EXPECT_EQ(log.Count(WM_MOUSEHOVER), 1u);
}

TEST_F(Input, CaptureHolderGetsThePointerEverywhere)
{
    SetCapture(child);
    MessageLog log;
    log.Watch(child, "child");
    log.Watch(top, "top");
    // This point lies outside both windows; without the capture neither would get it.
    InjectMouseMove(10, 20);
    InjectMouseButton(VK_LBUTTON, true);
    PumpMessages();
    // The child's origin is (110, 110), so (10, 20) becomes (-100, -90). WORD keeps the low 16
    // bits of each negative value, as they are packed in lParam.
    const Expect expected[] = {
        {WM_MOUSEMOVE, posted | lparam, 0, MAKELPARAM(WORD(-100), WORD(-90)), "child"},
        {WM_LBUTTONDOWN, posted | wparam, MK_LBUTTON, 0, "child"},
    };
    EXPECT_TRUE(log.Matches(expected, "captured")) << "no cursor messages while captured";
    InjectMouseButton(VK_LBUTTON, false);
    PumpMessages();
}

TEST_F(Input, KeysGoToTheFocusWithTheirParameters)
{
    // This test verifies key messages: the focus window gets them, lParam carries the repeat
    // count, scan code, extended bit, previous state and transition, and GetKeyState
    // follows the messages taken from the queue rather than the injection.
    SetFocus(child);
    MessageLog log;
    log.Watch(child, "child");
    // Two presses with no release between them stand for a held key, so the second must report the
    // key as already down.
    InjectKey(VK_LEFT, true);
    InjectKey(VK_LEFT, true);
    InjectKey(VK_LEFT, false);
    // The high bit of the returned short marks a key as down, so a negative value means down and
    // zero or more means up.
    EXPECT_GE(GetAsyncKeyState(VK_LEFT), 0) << "up again by the last injection";
    EXPECT_GE(GetKeyState(VK_LEFT), 0) << "nothing taken from the queue yet";
    MSG msg;
    // Takes just the first press, so the queue's key state lags behind the injected one.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_LT(GetKeyState(VK_LEFT), 0) << "down as of the message taken";
    DispatchMessage(&msg);
    PumpMessages();
    // In 0x014B0001 the low word is the repeat count 1, 4B the scan code and the leading 01 the
    // extended bit. A first byte of 41 adds the previous state, and C1 adds the transition too.
    // The cast through uint32_t keeps the last value from being sign-extended.
    const Expect expected[] = {
        {WM_KEYDOWN, posted | wparam | lparam, VK_LEFT, LPARAM(0x014B0001)},
        {WM_KEYDOWN, posted | wparam | lparam, VK_LEFT, LPARAM(0x414B0001)},
        {WM_KEYUP, posted | wparam | lparam, VK_LEFT, LPARAM(uint32_t(0xC14B0001))},
    };
    EXPECT_TRUE(log.Matches(expected, "left arrow held"));
    EXPECT_GE(GetKeyState(VK_LEFT), 0);

    log.Clear();
    InjectKey(VK_MENU, true);
    // F goes down and up while Alt is held, so both of its messages and its character arrive in
    // their WM_SYS forms.
    InjectKey('F', true);
    InjectKey('F', false);
    InjectKey(VK_MENU, false);
    PumpMessages();
    const Expect alt[] = {
        {WM_SYSKEYDOWN, posted | wparam, VK_MENU}, {WM_SYSKEYDOWN, posted | wparam, 'F'},
        {WM_SYSCHAR, posted | wparam, u'f'},       {WM_SYSKEYUP, posted | wparam, 'F'},
        {WM_SYSKEYUP, posted | wparam, VK_MENU},
    };
    EXPECT_TRUE(log.Matches(alt, "Alt+F"));
}

// A key with its Shift state and the character it types; 0 stands for a key that types none.
struct CharCase
{
    int vk;
    bool shift;
    char16_t ch;
};

TEST_F(Input, TranslatedCharacters)
{
    const CharCase cases[] = {
        {'A', false, u'a'},
        {'A', true, u'A'},
        {'1', false, u'1'},
        {'8', true, u'*'},
        {VK_OEM_PLUS, false, u'='},
        {VK_OEM_PLUS, true, u'+'},
        {VK_OEM_PERIOD, false, u'.'},
        {VK_OEM_COMMA, false, u','},
        {VK_OEM_MINUS, false, u'-'},
        {VK_OEM_2, false, u'/'},
        {VK_SPACE, false, u' '},
        {VK_BACK, false, 8},
        {VK_RETURN, false, 13},
        {VK_NUMPAD5, false, u'5'},
        {VK_DECIMAL, false, u'.'},
        {VK_LEFT, false, 0},
        {VK_F1, false, 0},
    };
    // The last argument is the Caps Lock state, off for the whole table.
    for (const auto& c : cases)
        EXPECT_EQ(CharacterOfKey(c.vk, c.shift, false), c.ch) << "key " << c.vk;
    EXPECT_EQ(CharacterOfKey('A', false, true), u'A') << "Caps Lock";
    // Shift undoes Caps Lock for a letter.
    EXPECT_EQ(CharacterOfKey('A', true, true), u'a');
}

TEST_F(Input, InjectedTextBecomesKeysAndCharacters)
{
    SetFocus(child);
    std::u16string typed;
    // Collects only the characters; the key messages that produce them pass through unrecorded.
    Handlers()[child] = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT*)
    {
        if (m == WM_CHAR)
            typed += char16_t(w);
        return false;
    };
    InjectText(u"Ab1*=2\u00e9");
    PumpMessages();
    EXPECT_EQ(typed, u"Ab1*=2\u00e9") << "é has no key of its own and comes as a character";
    // 'A' and '*' need Shift, which has to be up again once the text is done.
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(Input, ControlCharactersAndModifiersInMouseMessages)
{
    SetFocus(child);
    std::vector<WPARAM> chars;
    WPARAM mouseKeys = 0;
    Handlers()[child] = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT*)
    {
        if (m == WM_CHAR)
            chars.push_back(w);
        if (m == WM_LBUTTONDOWN)
            mouseKeys = w;
        return false;
    };
    // All of the input is injected before anything is pumped. The modifiers seen by the handler
    // must therefore be those held at the time of each event, although both keys are up again by
    // the end of the queue.
    InjectKey(VK_CONTROL, true);
    InjectKey('A', true);
    InjectKey('A', false);
    // Shift goes down only after the letter, so the letter sees Control alone while the click sees
    // both.
    InjectKey(VK_SHIFT, true);
    InjectClick(115, 115);
    InjectKey(VK_SHIFT, false);
    InjectKey(VK_CONTROL, false);
    PumpMessages();
    EXPECT_EQ(chars, (std::vector<WPARAM>{1})) << "Control+A types 1";
    EXPECT_EQ(mouseKeys, MK_LBUTTON | MK_SHIFT | MK_CONTROL);
}

TEST_F(Input, CursorPositionStaysOnTheScreen)
{
    SetScreenSize(800, 600);
    SetCursorPos(900, -5);
    POINT p;
    GetCursorPos(&p);
    // Each coordinate is clamped on its own: 900 becomes 799, the last column of an 800-pixel
    // screen, and -5 becomes 0.
    EXPECT_EQ(p, (POINT{799, 0}));
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    RECT desktop;
    GetClientRect(GetDesktopWindow(), &desktop);
    EXPECT_EQ(desktop, (RECT{0, 0, 800, 600}));
    // Puts the larger size back so that the following tests do not run on an 800 by 600 screen.
    SetScreenSize(1920, 1080);
}

TEST_F(Input, CursorFromTheClassOrTheParent)
{
    // This test verifies DefWindowProc's WM_SETCURSOR: the parent may decide first, then the
    // class cursor shows over the client area.
    HWND edit = CreateWindowEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 80, 10, 50, 20, top, nullptr,
                               nullptr, nullptr);
    // The edit covers x 180 to 230 and y 110 to 130 on the screen, so this point is over its
    // client area.
    InjectMouseMove(190, 115);
    PumpMessages();
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_IBEAM));
    CursorDescription d;
    ASSERT_TRUE(DescribeCursor(GetCursor(), &d));
    EXPECT_EQ(d.name, u"ibeam");
    // The edit's default handling asks the parent first. TRUE in the result says that the cursor
    // is set, which keeps the edit from putting its class cursor back.
    Handlers()[top] = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r)
    {
        if (m != WM_SETCURSOR)
            return false;
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        *r = TRUE;
        return true;
    };
    // Moving by one pixel within the edit brings a new WM_SETCURSOR for the handler to answer.
    InjectMouseMove(191, 115);
    PumpMessages();
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    DestroyWindow(edit);
    // A resource number that names no cursor gives null.
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
}

} // namespace
