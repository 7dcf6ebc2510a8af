// The X display back end against a real X server (Xvfb, started here): windows shown and
// kept in step, clicks and typing sent through XTest reaching the controls, screenshots
// that match the headless pictures, resizing and closing from the display's side, and the
// pump waking for display events and posts.
#include "host/win/X11Display.h"
#include <gtest/gtest.h>

#include "host/win/Clock.h"
#include "host/win/Dialog.h"
#include "host/win/Input.h"
#include "host/win/Paint.h"

#include "tests/host/win/TestWindows.h"
#include "tests/host/win/XvfbServer.h"

// Xlib's macros (None, Bool, Status, ...) last, after every header that might use the names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace win;

namespace
{

// The low word of WM_COMMAND's wParam carries these identifiers back, which is how the form tells
// its button from its edit.
constexpr int kButtonId = 101;
constexpr int kEditId = 102;

// Pumps on the real clock until done() holds or a generous deadline passes (the server
// answers in milliseconds; the deadline only keeps a broken build from hanging).
bool PumpUntil(const std::function<bool()>& done)
{
    // The condition is tested before the deadline and before any pumping, so one that already
    // holds returns at once. Otherwise messages run in slices of 10 ms between tests.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        RunMessagesFor(10);
    }
    return true;
}

// One server serves the whole suite, while each test opens the back end and a second connection,
// m_user, afresh. Both connections belong to this process, so what is sent on m_user reaches the
// controls only once the test pumps messages.
class X11Display : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<test::XvfbServer>();
        // A server that fails to start leaves the pointer null and the reason in s_why; SetUp then
        // skips each test instead of failing it.
        if (!s_server->Start(&s_why))
            s_server.reset();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        if (!s_server)
            GTEST_SKIP() << "no X server for these tests: " << s_why;
        ResetWindowSystem();
        UseRealClock();
        test::RegisterTestClass();
        std::string error;
        ASSERT_TRUE(OpenX11Display(s_server->Name().c_str(), &error)) << error;
        // The test's own connection plays the user: XTest input and the window manager's
        // requests.
        m_user = XOpenDisplay(s_server->Name().c_str());
        ASSERT_NE(m_user, nullptr);
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even after SetUp skipped, and in that case nothing was opened.
        if (!s_server)
            return;
        // Null when SetUp stopped before or at the second connection; XCloseDisplay must not be
        // given a null display.
        if (m_user)
            XCloseDisplay(m_user);
        CloseX11Display();
        ResetWindowSystem();
        // Leaves a fixed screen size for whatever test runs next, rather than one that depends on
        // the server's 1280 by 1024 screen.
        SetScreenSize(1920, 1080);
    }

    // A top-level window at (40, 30) holding a push button and an edit; WM_COMMAND from
    // them is counted.
    HWND MakeForm()
    {
        // The handler captures the fixture, so the form must not receive commands once the fixture
        // is gone. Returning false for other messages marks them as not handled here.
        m_form = test::MakeWindow(WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, 40, 30,
                                  320, 160, nullptr, 0, 0,
                                  [this](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r)
                                  {
                                      if (m != WM_COMMAND)
                                          return false;
                                      // The edit's notifications arrive here too. They are
                                      // answered with 0 like the button's, but leave the count
                                      // alone.
                                      if (LOWORD(w) == kButtonId && HIWORD(w) == BN_CLICKED)
                                          ++m_clicks;
                                      *r = 0;
                                      return true;
                                  });
        SetWindowText(m_form, u"X form");
        // For a child window the menu argument holds its identifier; going through uintptr_t
        // widens the int to pointer size first.
        m_button =
            CreateWindowEx(0, u"Button", u"Apply", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10,
                           90, 26, m_form, HMENU(uintptr_t(kButtonId)), nullptr, nullptr);
        m_edit =
            CreateWindowEx(WS_EX_CLIENTEDGE, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10,
                           50, 200, 24, m_form, HMENU(uintptr_t(kEditId)), nullptr, nullptr);
        return m_form;
    }

    bool Viewable(HWND hwnd)
    {
        // Zero means the window has no X window to show, and is tested first so that the server is
        // never asked about window 0. IsViewable needs the window and all its ancestors mapped, so
        // it is stricter than being mapped.
        const ::Window xid = X11WindowOf(hwnd);
        XWindowAttributes a;
        return xid && XGetWindowAttributes(m_user, xid, &a) && a.map_state == IsViewable;
    }

    // The X window is on the screen and shows what the window system painted.
    void WaitShown(HWND hwnd)
    {
        ASSERT_TRUE(PumpUntil([&] { return Viewable(hwnd); })) << "the window never showed";
        // Being viewable says nothing about the contents yet; pumping once more lets pending paint
        // work run before a test takes a screenshot.
        PumpMessages();
    }

    // Screen position of a child's client point (no window manager: X windows sit where
    // the window system placed them).
    POINT At(HWND child, int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(child, &p);
        return p;
    }

    void Click(POINT p)
    {
        // The last argument of the XTest calls is a delay in milliseconds, and CurrentTime is 0,
        // so the events follow at once. The pointer has to move first because a button event
        // carries no position of its own.
        XTestFakeMotionEvent(m_user, 0, p.x, p.y, CurrentTime);
        XTestFakeButtonEvent(m_user, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_user, 1, False, CurrentTime);
        // Waits until the server has processed the requests. The controls still see nothing until
        // the caller pumps messages.
        XSync(m_user, False);
    }

    void Key(KeySym sym, bool shift = false)
    {
        // A key code names a physical key, not a character: XK_exclam and XK_1 share one on a US
        // keyboard. The caller therefore has to pass shift for capitals and upper symbols.
        const KeyCode shiftCode = XKeysymToKeycode(m_user, XK_Shift_L);
        const KeyCode code = XKeysymToKeycode(m_user, sym);
        ASSERT_NE(code, 0) << "the server's keyboard has no key for symbol " << sym;
        if (shift)
            XTestFakeKeyEvent(m_user, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(m_user, code, True, CurrentTime);
        XTestFakeKeyEvent(m_user, code, False, CurrentTime);
        // Shift goes up after the key, so it is down for the whole stroke and cannot leak into the
        // next one.
        if (shift)
            XTestFakeKeyEvent(m_user, shiftCode, False, CurrentTime);
        XSync(m_user, False);
    }

    static std::unique_ptr<test::XvfbServer> s_server;
    static std::string s_why;
    Display* m_user = nullptr;
    HWND m_form = nullptr;
    HWND m_button = nullptr;
    HWND m_edit = nullptr;
    // Button clicks only, counted by the form's handler while messages are dispatched.
    int m_clicks = 0;
};

std::unique_ptr<test::XvfbServer> X11Display::s_server;
std::string X11Display::s_why;

TEST_F(X11Display, ShowsTheWindowAsTheHeadlessPictureWithItsTitleAndPlace)
{
    MakeForm();
    SetWindowText(m_edit, u"0.125");
    WaitShown(m_form);

    const ::Window xid = X11WindowOf(m_form);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(m_user, xid, &a));
    ::Window child;
    int x = 0, y = 0;
    // Maps the window's own origin to root coordinates, since the attributes give a position
    // relative to the parent.
    XTranslateCoordinates(m_user, xid, a.root, 0, 0, &x, &y, &child);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(a.width, 320);
    EXPECT_EQ(a.height, 160);
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(m_user, xid, &name));
    EXPECT_STREQ(name, "X form");
    // XFetchName allocates the string, and the caller must release it with XFree.
    XFree(name);

    std::string error;
    const Image shown = X11Screenshot(m_form, &error);
    ASSERT_FALSE(shown.Empty()) << error;
    const Image headless = SnapshotWindow(m_form);
    // The form has 320 x 160 = 51200 pixels, so a share below 0.001 allows at most 51 of them to
    // differ.
    EXPECT_LT(DifferingPixelShare(shown, headless, 8), 0.001)
        << "the display does not show what the window system painted";
}

TEST_F(X11Display, ClicksAndTypingSentThroughTheServerReachTheControls)
{
    MakeForm();
    WaitShown(m_form);

    // The middle of the 90 by 26 button.
    Click(At(m_button, 45, 13));
    ASSERT_TRUE(PumpUntil([&] { return m_clicks == 1; })) << "the button never saw the click";

    Click(At(m_edit, 20, 10));
    ASSERT_TRUE(PumpUntil([&] { return GetFocus() == m_edit; })) << "the edit never took the focus";
    // No window manager is there to hand out the X keyboard focus, so the test gives it to the
    // form. The click before it settled which control inside the form receives the keys.
    XSetInputFocus(m_user, X11WindowOf(m_form), RevertToParent, CurrentTime);
    // Shifted letters, digits, punctuation that needs Shift on a US keyboard, Backspace.
    Key(XK_a, true);
    Key(XK_b);
    Key(XK_1);
    Key(XK_period);
    Key(XK_5);
    Key(XK_exclam, true);
    Key(XK_x);
    Key(XK_BackSpace);
    // The x is typed and then removed by Backspace, so a lost Backspace would leave "Ab1.5!x". The
    // whole text is awaited because the keys arrive one by one.
    ASSERT_TRUE(PumpUntil([&] { return GetWindowTextString(m_edit) == u"Ab1.5!"; }))
        << "the edit holds \""
        << std::string(GetWindowTextString(m_edit).begin(), GetWindowTextString(m_edit).end())
        << "\"";

    // What the display shows follows: the typed text and the caret.
    PumpMessages();
    const Image shown = X11Screenshot(m_form);
    EXPECT_LT(DifferingPixelShare(shown, SnapshotWindow(m_form), 8), 0.001);
}

TEST_F(X11Display, TheWindowFollowsASizeTheUserGivesAndClosesOnTheManagersRequest)
{
    MakeForm();
    WaitShown(m_form);
    const ::Window xid = X11WindowOf(m_form);

    // The request comes from the test's connection, so the window system can learn of the new size
    // only from the display's events.
    XResizeWindow(m_user, xid, 400, 220);
    XSync(m_user, False);
    RECT r{};
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            // The rectangle of the whole window is compared, caption and frame included, because
            // the X window covers all of it.
            GetWindowRect(m_form, &r);
            return r.right - r.left == 400 && r.bottom - r.top == 220;
        }));
    PumpMessages();
    EXPECT_LT(DifferingPixelShare(X11Screenshot(m_form), SnapshotWindow(m_form), 8), 0.001)
        << "the window was not painted anew at its new size";

    // A close request is a client message of type WM_PROTOCOLS whose first item is the
    // WM_DELETE_WINDOW atom. With format 32, Xlib takes the items as longs even where a long has
    // 64 bits.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = xid;
    close.xclient.message_type = XInternAtom(m_user, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(m_user, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, here the back end's connection.
    XSendEvent(m_user, xid, False, NoEventMask, &close);
    XSync(m_user, False);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(m_form); })) << "WM_CLOSE never came";
    PumpMessages();
    XWindowAttributes a;
    EXPECT_FALSE(XGetWindowAttributes(m_user, xid, &a)) << "the X window outlived its window";
}

TEST_F(X11Display, HiddenWindowsAreUnmappedAndShownAgain)
{
    MakeForm();
    WaitShown(m_form);
    // Kept from before the hiding, since X11WindowOf answers 0 for a hidden window.
    const ::Window xid = X11WindowOf(m_form);
    ShowWindow(m_form, SW_HIDE);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            XWindowAttributes a;
            return XGetWindowAttributes(m_user, xid, &a) && a.map_state == IsUnmapped;
        }));
    EXPECT_EQ(X11WindowOf(m_form), 0u);
    EXPECT_TRUE(X11Screenshot(m_form).Empty());
    ShowWindow(m_form, SW_SHOW);
    WaitShown(m_form);
    // The same X window is mapped again; hiding did not replace it.
    EXPECT_EQ(X11WindowOf(m_form), xid);
}

TEST_F(X11Display, GetMessageWaitsOnTheConnectionAndOnPostsFromOtherThreads)
{
    MakeForm();
    WaitShown(m_form);

    // A click arriving while the pump sleeps in GetMessage wakes it.
    Click(At(m_button, 45, 13));
    MSG msg;
    // The count is tested first, so the loop does not go back to sleep after the click. GetMessage
    // gives 0 for WM_QUIT and a negative value on error, and both end the loop.
    while (m_clicks == 0 && GetMessage(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    EXPECT_EQ(m_clicks, 1);

    // So does a post from another thread, though no X event comes.
    const UINT ping = RegisterWindowMessage(u"X11DisplayTest.ping");
    std::thread poster(
        [&]
        {
            // Gives this test's main thread time to fall asleep in GetMessage, so that the post
            // has to wake it rather than be found waiting.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            PostMessage(m_form, ping, 7, 0);
        });
    bool pinged = false;
    // Messages are only inspected here, not dispatched; wParam 7 shows that the payload came
    // across with the post.
    while (!pinged && GetMessage(&msg, nullptr, 0, 0) > 0)
        pinged = msg.message == ping && msg.wParam == 7;
    // The thread uses locals by reference and must end before they go; destroying a std::thread
    // that is still joinable would also terminate the program.
    poster.join();
    EXPECT_TRUE(pinged);
}

TEST_F(X11Display, ASecondOpenIsRefusedAndTheWindowsStayHeadlessAfterClosing)
{
    MakeForm();
    WaitShown(m_form);
    std::string error;
    EXPECT_FALSE(OpenX11Display(s_server->Name().c_str(), &error));
    EXPECT_NE(error.find("already open"), std::string::npos) << error;

    // Read before closing, because afterwards the form, though still a window, has no X window to
    // ask for.
    const ::Window xid = X11WindowOf(m_form);
    CloseX11Display();
    EXPECT_FALSE(IsX11DisplayOpen());
    XSync(m_user, False);
    XWindowAttributes a;
    EXPECT_FALSE(XGetWindowAttributes(m_user, xid, &a));
    EXPECT_TRUE(IsWindow(m_form));
    EXPECT_FALSE(SnapshotWindow(m_form).Empty());
    EXPECT_EQ(X11WindowOf(m_form), 0u);
}

// Without a server: opening fails with a message naming the display.
TEST(X11DisplayOpen, AnUnreachableDisplayIsAClearError)
{
    std::string error;
    EXPECT_FALSE(OpenX11Display(":4093", &error));
    EXPECT_NE(error.find(":4093"), std::string::npos) << error;
    EXPECT_FALSE(IsX11DisplayOpen());
}

TEST(X11DisplayKeys, KeySymbolsBecomeTheirVirtualKeys)
{
    const struct
    {
        KeySym sym;
        // Zero stands for a symbol without a virtual key here, as for the period and the accented
        // letter. Both letter cases give the capital's code, and the keypad's 3 and End stay apart
        // although they share a key.
        int vk;
    } cases[] = {
        {XK_a, 'A'},
        {XK_Z, 'Z'},
        {XK_7, '7'},
        {XK_F1, VK_F1},
        {XK_F12, VK_F12},
        {XK_Return, VK_RETURN},
        {XK_KP_Enter, VK_RETURN},
        {XK_Tab, VK_TAB},
        {XK_ISO_Left_Tab, VK_TAB},
        {XK_BackSpace, VK_BACK},
        {XK_Delete, VK_DELETE},
        {XK_Home, VK_HOME},
        {XK_End, VK_END},
        {XK_Left, VK_LEFT},
        {XK_Up, VK_UP},
        {XK_Prior, VK_PRIOR},
        {XK_Next, VK_NEXT},
        {XK_Escape, VK_ESCAPE},
        {XK_KP_3, VK_NUMPAD3},
        {XK_KP_Decimal, VK_DECIMAL},
        {XK_KP_End, VK_END},
        {XK_Shift_L, VK_LSHIFT},
        {XK_Shift_R, VK_RSHIFT},
        {XK_Control_R, VK_RCONTROL},
        {XK_Alt_L, VK_LMENU},
        {XK_Caps_Lock, VK_CAPITAL},
        {XK_period, 0},
        {XK_eacute, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyOfKeysym(c.sym), c.vk) << "key symbol " << std::hex << c.sym;
}

} // namespace
