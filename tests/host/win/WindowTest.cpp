// The window tree: what creation, focus changes, subclassing and destruction send, in
// order, and the window fields, geometry and hit testing they rest on.
#include "host/win/Window.h"
#include "host/win/Input.h"
#include "host/win/LastError.h"

#include "tests/host/win/MessageLog.h"
#include "tests/host/win/TestWindows.h"

#include <gtest/gtest.h>

using namespace win;
using namespace test;

namespace
{

// Adds the test window class to the base fixture. The base SetUp goes first, because the class has
// to be registered after any reset of the window system. Registering also drops handlers left by
// an earlier test, whose captured references would no longer be valid.
class WindowTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        RegisterTestClass();
    }
};

constexpr WPARAM kSizeFlags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;

TEST_F(WindowTest, CreateVisibleChildSendsTheSystemSequence)
{
    // This test verifies the messages a visible child gets from CreateWindowEx, in the
    // system's order, and that it carries WS_VISIBLE only once shown.
    HWND parent = MakeWindow(WS_POPUP | WS_VISIBLE, 10, 10, 200, 100);
    // Starts as true, so the test also fails if WM_CREATE never reaches the handler.
    bool visibleAtCreate = true;
    MessageLog log;
    log.Watch(parent, "parent");
    // The handler is set here and the window made with CreateWindowEx, because MakeWindow would
    // replace the handler with its own argument and passes an empty title, while the text is
    // checked below.
    NextHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*)
    {
        if (m == WM_CREATE)
            visibleAtCreate = (GetWindowLong(h, GWL_STYLE) & WS_VISIBLE) != 0;
        // Answering false passes the message on to DefWindowProc, which creation needs: its
        // WM_NCCREATE stores the window text.
        return false;
    };
    // There is no handle to watch yet, and the first messages arrive before CreateWindowEx
    // returns.
    log.WatchNext("child");
    HWND child = CreateWindowEx(0, kTestClass, u"child", WS_CHILD | WS_VISIBLE, 5, 6, 50, 20,
                                parent, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_TRUE(child);
    // The flags say which parameters are compared; with sent alone the zeros are only fillers. The
    // child has no frame, so WM_SIZE carries the full 50 by 20 and WM_MOVE the position (5, 6) it
    // was created at. The parent's notification holds the child's identifier, 7, in its high word.
    const Expect expected[] = {
        {WM_NCCREATE, sent, 0, 0, "child"},
        {WM_NCCALCSIZE, sent | wparam, FALSE, 0, "child"},
        {WM_CREATE, sent, 0, 0, "child"},
        {WM_SIZE, sent | wparam | lparam, SIZE_RESTORED, MAKELPARAM(50, 20), "child"},
        {WM_MOVE, sent | lparam, 0, MAKELPARAM(5, 6), "child"},
        {WM_PARENTNOTIFY, sent | wparam | lparam, MAKEWPARAM(WM_CREATE, 7), LPARAM(child),
         "parent"},
        {WM_SHOWWINDOW, sent | wparam, TRUE, 0, "child"},
        {WM_WINDOWPOSCHANGING, sent, 0, 0, "child"},
        {WM_WINDOWPOSCHANGED, sent, 0, 0, "child"},
    };
    EXPECT_TRUE(log.Matches(expected, "create a visible child"));
    EXPECT_FALSE(visibleAtCreate) << "WS_VISIBLE is set by the show that follows WM_CREATE";
    EXPECT_TRUE(GetWindowLong(child, GWL_STYLE) & WS_VISIBLE);
    EXPECT_EQ(GetWindowTextString(child), u"child") << "DefWindowProc's WM_NCCREATE sets the text";
    EXPECT_EQ(GetDlgCtrlID(child), 7);
    EXPECT_EQ(GetParent(child), parent);
}

TEST_F(WindowTest, CreateTopLevelActivatesAndTakesTheFocus)
{
    // This test verifies that showing a new top-level window activates it and DefWindowProc's
    // WM_ACTIVATE gives it the focus.
    MessageLog log;
    log.WatchNext("top");
    HWND top = MakeWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
    ASSERT_TRUE(top);
    // Activation happens inside the show, so WM_NCACTIVATE, WM_ACTIVATE and WM_SETFOCUS stand
    // between WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED. The 0 with WM_SETFOCUS says that no
    // window had the focus before.
    const Expect expected[] = {
        {WM_GETMINMAXINFO, sent},
        {WM_NCCREATE, sent},
        {WM_NCCALCSIZE, sent | wparam, FALSE},
        {WM_CREATE, sent},
        {WM_SIZE, sent},
        {WM_MOVE, sent},
        {WM_SHOWWINDOW, sent | wparam, TRUE},
        {WM_WINDOWPOSCHANGING, sent},
        {WM_NCACTIVATE, sent | wparam, TRUE},
        {WM_ACTIVATE, sent | wparam, WA_ACTIVE},
        {WM_SETFOCUS, sent | wparam, 0},
        {WM_WINDOWPOSCHANGED, sent},
    };
    EXPECT_TRUE(log.Matches(expected, "create an overlapped window"));
    EXPECT_EQ(GetActiveWindow(), top);
    EXPECT_EQ(GetFocus(), top);
    // WS_CAPTION consists of two bits, one of them WS_BORDER. Comparing with the whole value makes
    // sure that both are set, where a test for non-zero would accept a border alone.
    EXPECT_EQ(GetWindowLong(top, GWL_STYLE) & WS_CAPTION, LONG(WS_CAPTION));
}

TEST_F(WindowTest, CreationFailsCleanly)
{
    // This test verifies the refusals of CreateWindowEx: the error codes, and a window whose
    // WM_CREATE answers -1 being destroyed with its messages.
    EXPECT_EQ(CreateWindowEx(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                             nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    // A WS_CHILD window needs a parent, and MakeWindow passes none by default.
    EXPECT_EQ(MakeWindow(WS_CHILD, 0, 0, 1, 1), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_TLW_WITH_WSCHILD);

    std::vector<UINT> seen;
    HWND made = MakeWindow(WS_POPUP, 0, 0, 10, 10, nullptr, 0, 0,
                           [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r)
                           {
                               seen.push_back(m);
                               made = h;
                               // The -1 makes CreateWindowEx destroy the half-made window and
                               // answer null. Answering true keeps DefWindowProc from giving its
                               // own result for WM_CREATE.
                               if (m == WM_CREATE)
                               {
                                   *r = -1;
                                   return true;
                               }
                               return false;
                           });
    EXPECT_EQ(made, nullptr);
    // At the least WM_CREATE, WM_DESTROY and WM_NCDESTROY must have come. The check is fatal
    // because back() needs a vector that is not empty.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.back(), WM_NCDESTROY);
    EXPECT_NE(std::find(seen.begin(), seen.end(), WM_DESTROY), seen.end());
}

TEST_F(WindowTest, FocusChangeSequence)
{
    // This test verifies the focus moving between two children: WM_KILLFOCUS to the old
    // one (with GetFocus already answering the new one), then WM_SETFOCUS to the new one.
    HWND parent = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND a = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent, 1);
    HWND focusDuringKill = nullptr;
    HWND b = MakeWindow(WS_CHILD | WS_VISIBLE, 60, 0, 50, 20, parent, 2);
    // The window exists already, so its handler is put straight into the map under its handle. It
    // samples GetFocus while WM_KILLFOCUS is being handled, which cannot be seen once SetFocus has
    // returned.
    Handlers()[a] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*)
    {
        if (m == WM_KILLFOCUS)
            focusDuringKill = GetFocus();
        return false;
    };
    // Showing the popup gave it the focus, so the parent is the former holder. This first change
    // is made before the log starts and stays out of the expected list.
    ASSERT_EQ(SetFocus(a), parent);
    MessageLog log;
    log.Watch(a, "a");
    log.Watch(b, "b");
    log.Watch(parent, "parent");
    EXPECT_EQ(SetFocus(b), a);
    // Each message names the other window: a is told that b gets the focus, and b is told that a
    // had it.
    const Expect expected[] = {
        {WM_KILLFOCUS, sent | wparam, WPARAM(b), 0, "a"},
        {WM_SETFOCUS, sent | wparam, WPARAM(a), 0, "b"},
    };
    EXPECT_TRUE(log.Matches(expected, "focus from a to b"));
    EXPECT_EQ(focusDuringKill, b);
    EXPECT_EQ(GetFocus(), b);
    log.Clear();
    EXPECT_EQ(SetFocus(b), b) << "focusing the focus window again sends nothing";
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(WindowTest, FocusIsRefusedInADisabledTopLevelWindow)
{
    // Only the top-level window is disabled. The child is enabled, so the refusal must come from
    // the window above it.
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE | WS_DISABLED, 0, 0, 100, 100);
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 1);
    EXPECT_EQ(SetFocus(child), nullptr);
    EXPECT_NE(GetFocus(), child);
}

TEST_F(WindowTest, DestroySequenceParentsFirstThenChildrenFirst)
{
    // This test verifies the destruction order: the window is hidden and loses the focus,
    // WM_DESTROY goes to it and then its descendants, WM_NCDESTROY to the descendants first;
    // children are still windows while their parent's WM_DESTROY runs; afterwards every
    // handle is stale and calls on it fail safely.
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND a = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, 1);
    HWND b = MakeWindow(WS_CHILD | WS_VISIBLE, 60, 0, 50, 20, top, 2);
    HWND grandChild = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, a, 3);
    // The focus and a timer are placed inside the tree so that the checks after DestroyWindow can
    // show that both are given up with their windows.
    SetFocus(grandChild);
    SetTimer(a, 1, 100, nullptr);
    bool childAliveDuringDestroy = false;
    // The answer has to be taken while WM_DESTROY runs, since after DestroyWindow every one of
    // these handles is stale.
    Handlers()[top] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*)
    {
        if (m == WM_DESTROY)
            childAliveDuringDestroy = IsWindow(a) && IsWindow(grandChild);
        return false;
    };
    MessageLog log;
    log.Watch(top, "top");
    log.Watch(a, "a");
    log.Watch(b, "b");
    log.Watch(grandChild, "g");
    // Focus and activation messages are left out so that the list below shows the order of
    // destruction alone.
    log.Ignore({WM_NCACTIVATE, WM_ACTIVATE, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_KILLFOCUS,
                WM_SETFOCUS});
    ASSERT_TRUE(DestroyWindow(top));
    // The tree is top with the children a and b, and g under a. WM_DESTROY visits a window before
    // its children, giving top, a, g, b. WM_NCDESTROY visits it after them, giving g, a, b, top.
    const Expect expected[] = {
        {WM_DESTROY, sent, 0, 0, "top"}, {WM_DESTROY, sent, 0, 0, "a"},
        {WM_DESTROY, sent, 0, 0, "g"},   {WM_DESTROY, sent, 0, 0, "b"},
        {WM_NCDESTROY, sent, 0, 0, "g"}, {WM_NCDESTROY, sent, 0, 0, "a"},
        {WM_NCDESTROY, sent, 0, 0, "b"}, {WM_NCDESTROY, sent, 0, 0, "top"},
    };
    EXPECT_TRUE(log.Matches(expected, "destroy a tree"));
    EXPECT_TRUE(childAliveDuringDestroy);
    for (HWND h : {top, a, b, grandChild})
        EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    // A result of 0 could also be the length of an empty text, so the last error tells the failure
    // apart. It is cleared first to make sure that the code read afterwards comes from this call.
    SetLastError(0);
    EXPECT_EQ(SendMessage(a, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(KillTimer(a, 1)) << "the timer went with its window";
    EXPECT_FALSE(DestroyWindow(a));
}

TEST_F(WindowTest, DestroyingAChildMovesTheFocusToItsParent)
{
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, 1);
    // The popup took the focus when it was shown. It has to move to the child first, or the check
    // at the end would hold without any change of focus.
    SetFocus(child);
    DestroyWindow(child);
    EXPECT_EQ(GetFocus(), top);
}

TEST_F(WindowTest, DestroyedInsideItsOwnMessage)
{
    // This test verifies that a window may destroy itself while one of its messages runs:
    // the rest of that message still reads valid memory (the sanitizer build checks it).
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // DestroyWindow erases this handler from the map while it is still running. TestWindowProc
    // calls a copy, so the running function outlives its map entry.
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, 1, 0,
                            [](HWND h, UINT m, WPARAM, LPARAM, LRESULT*)
                            {
                                if (m == WM_USER)
                                {
                                    DestroyWindow(h);
                                    // Still answered, from a window that is gone.
                                    EXPECT_FALSE(IsWindow(h));
                                    EXPECT_EQ(GetWindowTextLength(h), 0);
                                }
                                // Answering false sends WM_USER on to DefWindowProc with a handle
                                // that is already stale, which is the case under test.
                                return false;
                            });
    SendMessage(child, WM_USER, 0, 0);
    EXPECT_FALSE(IsWindow(child));
    // Posting only queues the message. The window is destroyed before the queue is pumped, so
    // nothing may be left to dispatch.
    PostMessage(top, WM_USER, 0, 0);
    DestroyWindow(top);
    EXPECT_EQ(PumpMessages(), 0) << "messages posted to a destroyed window are dropped";
}

TEST_F(WindowTest, SubclassingReplacesAndChainsTheProcedure)
{
    // This test verifies SetWindowLongPtr(GWLP_WNDPROC): it answers the old procedure, the
    // new one gets every message from then on, and chains with CallWindowProc.
    HWND top = MakeWindow(WS_POPUP, 0, 0, 100, 100);
    // A lambda converts to a plain WNDPROC only if it captures nothing, so what it uses has to be
    // static. The list would keep its contents if the test ran again in the same process, hence
    // the clear.
    static WNDPROC old = nullptr;
    static std::vector<UINT> seenBySubclass;
    seenBySubclass.clear();
    WNDPROC subclass = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT
    {
        seenBySubclass.push_back(m);
        if (m == WM_USER + 1)
            return 42;
        return CallWindowProc(old, h, m, w, l);
    };
    // The former procedure has to be stored before the next message arrives, because the subclass
    // calls it for everything it does not answer itself.
    old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(top, GWLP_WNDPROC, LONG_PTR(subclass)));
    EXPECT_EQ(old, &TestWindowProc);
    EXPECT_EQ(GetWindowLongPtr(top, GWLP_WNDPROC), LONG_PTR(subclass));
    EXPECT_EQ(SendMessage(top, WM_USER + 1, 0, 0), 42);
    SetWindowText(top, u"chained");
    // SetWindowText travels as one WM_SETTEXT through the subclass to TestWindowProc and from
    // there to DefWindowProc, which stores the text.
    EXPECT_EQ(GetWindowTextString(top), u"chained") << "the old procedure still keeps the text";
    EXPECT_EQ(seenBySubclass.front(), WM_USER + 1);
    EXPECT_EQ(std::count(seenBySubclass.begin(), seenBySubclass.end(), WM_SETTEXT), 1);
    // Back to the old one: the subclass sees no more.
    SetWindowLongPtr(top, GWLP_WNDPROC, LONG_PTR(old));
    // The list is emptied after the procedure is put back, so messages sent by that change itself
    // do not count.
    seenBySubclass.clear();
    SendMessage(top, WM_USER + 1, 0, 0);
    EXPECT_TRUE(seenBySubclass.empty());
}

TEST_F(WindowTest, SetWindowPosSendsSizeAndMoveThroughDefWindowProc)
{
    // This test verifies that WM_SIZE and WM_MOVE after a move come from DefWindowProc's
    // WM_WINDOWPOSCHANGED, and only for what changed.
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // The border is 1 thick, which sets the client area apart from the window rectangle in the
    // numbers below.
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 40, 30, top, 1);
    MessageLog log;
    log.Watch(child, "child");
    MoveWindow(child, 20, 10, 40, 30, TRUE);
    // WM_MOVE carries the client origin and not the window's: the window goes to (20, 10) and the
    // border adds 1 each way, giving (21, 11). The size is unchanged, so neither WM_NCCALCSIZE nor
    // WM_SIZE comes.
    const Expect moved[] = {
        {WM_WINDOWPOSCHANGING, sent},
        {WM_WINDOWPOSCHANGED, sent},
        {WM_MOVE, sent | lparam, 0, MAKELPARAM(21, 11)},
    };
    EXPECT_TRUE(log.Matches(moved, "move only"));
    log.Clear();
    MoveWindow(child, 20, 10, 60, 30, TRUE);
    // The window is now 60 by 30, and a border on both sides leaves a client area of 58 by 28. The
    // position is the same as before, so no WM_MOVE comes.
    const Expect sized[] = {
        {WM_WINDOWPOSCHANGING, sent},
        {WM_NCCALCSIZE, sent | wparam, TRUE},
        {WM_WINDOWPOSCHANGED, sent},
        {WM_SIZE, sent | lparam, SIZE_RESTORED, MAKELPARAM(58, 28)},
    };
    EXPECT_TRUE(log.Matches(sized, "size only"));
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r, (RECT{20, 10, 80, 40})) << "the top-level window is at the screen's origin";
}

// One combination of styles and the client area it leaves. The rectangle is in screen coordinates,
// which for a window at (0, 0) are also the distances from its corner.
struct FrameCase
{
    DWORD style;
    DWORD exStyle;
    RECT client; // of a 100 by 60 window at (0, 0)
};

TEST_F(WindowTest, ClientRectangleFollowsTheFrameStyles)
{
    // This test verifies the frame thicknesses: border 1, dialog frame 3, sizing frame 4,
    // caption 19, client edge 2, static edge 1, scroll bars 16, and that AdjustWindowRectEx
    // gives back the window for the client.
    const FrameCase cases[] = {
        {WS_POPUP, 0, {0, 0, 100, 60}},
        {WS_POPUP | WS_BORDER, 0, {1, 1, 99, 59}},
        {WS_POPUP, WS_EX_CLIENTEDGE, {2, 2, 98, 58}},
        {WS_POPUP, WS_EX_STATICEDGE, {1, 1, 99, 59}},
        {WS_POPUP, WS_EX_DLGMODALFRAME, {3, 3, 97, 57}},
        {WS_POPUP | WS_CAPTION, 0, {3, 22, 97, 57}},
        {WS_POPUP | WS_THICKFRAME | WS_CAPTION, WS_EX_CLIENTEDGE, {6, 25, 94, 54}},
        {WS_POPUP | WS_VSCROLL | WS_HSCROLL, 0, {0, 0, 84, 44}},
    };
    // The thicknesses add up. WS_CAPTION alone brings the dialog frame of 3 and the caption of 19,
    // so the client starts at (3, 22). With a sizing frame and a client edge the sides take 4 + 2
    // = 6 and the top 4 + 19 + 2 = 25.
    for (const auto& c : cases)
    {
        HWND w = MakeWindow(c.style, 0, 0, 100, 60, nullptr, 0, c.exStyle);
        RECT client;
        GetClientRect(w, &client);
        // GetClientRect answers a rectangle that starts at (0, 0), so only the mapped origin shows
        // where the frame puts the client area.
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        RECT placed{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
        EXPECT_EQ(placed, c.client) << "style " << std::hex << c.style << " ex " << c.exStyle;
        // AdjustWindowRectEx leaves no room for scroll bars, so those cases cannot lead back to
        // the full window.
        if (!(c.style & (WS_VSCROLL | WS_HSCROLL)))
        {
            RECT adjusted = c.client;
            // The styles are read back from the window, so the calculation uses those it really
            // has and not merely those asked for.
            AdjustWindowRectEx(&adjusted, GetWindowLong(w, GWL_STYLE), FALSE,
                               GetWindowLong(w, GWL_EXSTYLE));
            EXPECT_EQ(adjusted, (RECT{0, 0, 100, 60})) << "style " << std::hex << c.style;
        }
        DestroyWindow(w);
    }
}

TEST_F(WindowTest, StyleChangesKeepTheFrameUntilFrameChanged)
{
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 40, 20, top, 1);
    MessageLog log;
    log.Watch(child, "child");
    // Two separate calls, one for each style word, each send their own WM_STYLECHANGING and
    // WM_STYLECHANGED pair. Neither moves the client area.
    SetWindowLong(child, GWL_STYLE, GetWindowLong(child, GWL_STYLE) & ~LONG(WS_BORDER));
    SetWindowLong(child, GWL_EXSTYLE, WS_EX_CLIENTEDGE);
    const Expect expected[] = {
        {WM_STYLECHANGING, sent | wparam, WPARAM(GWL_STYLE)},
        {WM_STYLECHANGED, sent | wparam, WPARAM(GWL_STYLE)},
        {WM_STYLECHANGING, sent | wparam, WPARAM(GWL_EXSTYLE)},
        {WM_STYLECHANGED, sent | wparam, WPARAM(GWL_EXSTYLE)},
    };
    EXPECT_TRUE(log.Matches(expected, "style changes"));
    RECT client;
    GetClientRect(child, &client);
    // 40 by 20 less the old border of 1 on each side is 38 by 18. After the recalculation below,
    // the client edge of 2 takes its place and leaves 36 by 16.
    EXPECT_EQ(client, (RECT{0, 0, 38, 18}))
        << "the old frame stays until the frame is recalculated";
    // The flags make the call ignore the zeros for position, size and order, so recalculating the
    // frame is all it does.
    SetWindowPos(child, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    GetClientRect(child, &client);
    EXPECT_EQ(client, (RECT{0, 0, 36, 16}));
}

TEST_F(WindowTest, EnableAndShowTakeTheFocusAndCaptureAway)
{
    // This test verifies what disabling sends (WM_CANCELMODE, the lost focus and capture,
    // WM_ENABLE) and that hiding a focused child gives its parent the focus.
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND child = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, 1);
    // The child must hold both the focus and the capture, or disabling it would have nothing to
    // take away and would send fewer messages.
    SetFocus(child);
    SetCapture(child);
    MessageLog log;
    log.Watch(child, "child");
    EXPECT_FALSE(EnableWindow(child, FALSE)) << "answers whether it was disabled";
    // The 0 with WM_KILLFOCUS says that no window receives the focus. This differs from hiding,
    // further down, where the parent gets it.
    const Expect disabled[] = {
        {WM_CANCELMODE, sent},
        {WM_CAPTURECHANGED, sent | lparam, 0, 0},
        {WM_KILLFOCUS, sent | wparam, 0},
        {WM_ENABLE, sent | wparam, FALSE},
    };
    EXPECT_TRUE(log.Matches(disabled, "disable"));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(IsWindowEnabled(child));
    log.Clear();
    // The answer tells the state before the call, so it is true here and was false for the first
    // call.
    EXPECT_TRUE(EnableWindow(child, TRUE));
    const Expect enabled[] = {{WM_ENABLE, sent | wparam, TRUE}};
    EXPECT_TRUE(log.Matches(enabled, "enable"));

    // Enabling does not give back the focus that disabling took, so it is set again before the
    // child is hidden.
    SetFocus(child);
    EXPECT_TRUE(ShowWindow(child, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child));
    EXPECT_EQ(GetFocus(), top);
    EXPECT_FALSE(ShowWindow(child, SW_HIDE)) << "it was hidden already";
}

TEST_F(WindowTest, CaptureChangesAreAnnounced)
{
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND a = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, 1);
    HWND b = MakeWindow(WS_CHILD | WS_VISIBLE, 60, 0, 50, 20, top, 2);
    MessageLog log;
    log.Watch(a, "a");
    log.Watch(b, "b");
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(SetCapture(b), a);
    ReleaseCapture();
    // The message goes to the window that loses the capture, and its lparam names the new holder:
    // b when a loses it, 0 after the release. A window that gains the capture is not told, so b
    // has no entry for its own SetCapture.
    const Expect expected[] = {
        {WM_CAPTURECHANGED, sent | lparam, 0, LPARAM(b), "a"},
        {WM_CAPTURECHANGED, sent | lparam, 0, 0, "b"},
    };
    EXPECT_TRUE(log.Matches(expected, "capture from a to b to nobody"));
}

TEST_F(WindowTest, RegisteredMessagesShareNumbersByName)
{
    const UINT a = RegisterWindowMessage(u"Ulx number edit changed message");
    EXPECT_GE(a, WM_REGISTERED_FIRST);
    EXPECT_LE(a, WM_REGISTERED_LAST);
    EXPECT_EQ(RegisterWindowMessage(u"ULX NUMBER EDIT CHANGED MESSAGE"), a) << "names ignore case";
    EXPECT_NE(RegisterWindowMessage(u"another message"), a);
    // Registered numbers lie in the range checked above, so 0 is free to report a refused name.
    EXPECT_EQ(RegisterWindowMessage(u""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST_F(WindowTest, WindowFieldsAndExtraBytes)
{
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    // 12 bytes are used up exactly by the values below: 8 bytes at offset 0 and 4 bytes at offset
    // 8.
    wc.cbWndExtra = 12;
    wc.lpszClassName = u"WithExtra";
    ASSERT_TRUE(RegisterClass(&wc));
    EXPECT_EQ(RegisterClass(&wc), 0) << "the same name again in the same module";
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    HWND w = CreateWindowEx(0, u"withextra", u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                            nullptr);
    ASSERT_TRUE(w) << "class names ignore case";
    // Setting a field answers its former value, and the extra bytes of a new window are zero.
    EXPECT_EQ(SetWindowLongPtr(w, 0, 0x1122334455667788), 0);
    EXPECT_EQ(GetWindowLongPtr(w, 0), 0x1122334455667788);
    EXPECT_EQ(SetWindowLong(w, 8, 77), 0);
    EXPECT_EQ(GetWindowLong(w, 8), 77);
    // 0 is also a valid field value, so the error is cleared first and then read to tell the
    // refusal apart.
    SetLastError(0);
    EXPECT_EQ(GetWindowLongPtr(w, 8), 0) << "8 bytes from offset 8 pass the end of 12";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    EXPECT_EQ(GetWindowLong(w, -100), 0);
    EXPECT_EQ(SetWindowLongPtr(w, GWLP_USERDATA, 5), 0);
    EXPECT_EQ(GetWindowLongPtr(w, GWLP_USERDATA), 5);
    // A class cannot be removed while a window of it exists. The same call succeeds once the
    // window is destroyed.
    EXPECT_FALSE(UnregisterClass(u"WithExtra", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass(u"WithExtra", nullptr));
}

TEST_F(WindowTest, TextThroughMessages)
{
    HWND w = MakeWindow(WS_POPUP, 0, 0, 1, 1);
    SetWindowText(w, u"Softening:");
    EXPECT_EQ(GetWindowTextLength(w), 10);
    char16_t small[5];
    // A buffer of 5 holds 4 characters and the terminating zero, and the answer counts the
    // characters only.
    EXPECT_EQ(GetWindowText(w, small, 5), 4) << "cut to the buffer, terminated";
    EXPECT_EQ(std::u16string(small), u"Soft");
    SetWindowText(w, nullptr);
    EXPECT_EQ(GetWindowTextString(w), u"");
}

TEST_F(WindowTest, HitTestingPassesOverTransparentAndDisabledWindows)
{
    // This test verifies WindowFromPoint: a window answering HTTRANSPARENT (as group boxes
    // do) lets the sibling under it be found, and a disabled child leaves the point to its
    // parent.
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 100, 100, 200, 100);
    // This child covers the whole client area and comes before its siblings, so each point inside
    // top meets it first.
    HWND transparent = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, top, 1, 0,
                                  [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r)
                                  {
                                      if (m != WM_NCHITTEST)
                                          return false;
                                      *r = HTTRANSPARENT;
                                      return true;
                                  });
    HWND below = MakeWindow(WS_CHILD | WS_VISIBLE, 10, 10, 50, 20, top, 2);
    HWND disabled = MakeWindow(WS_CHILD | WS_VISIBLE | WS_DISABLED, 100, 10, 50, 20, top, 3);
    ASSERT_TRUE(transparent && below && disabled);
    // The points are on the screen and top stands at (100, 100), so (115, 115) is (15, 15) inside
    // it, within below. (205, 115) is (105, 15), within the disabled child, and goes to top. (190,
    // 190) meets only the transparent child and also goes to top. (5, 5) lies outside every test
    // window.
    EXPECT_EQ(WindowFromPoint(POINT{115, 115}), below);
    EXPECT_EQ(WindowFromPoint(POINT{205, 115}), top);
    EXPECT_EQ(WindowFromPoint(POINT{190, 190}), top);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), GetDesktopWindow());
    // These two calls take client coordinates and do not ask windows with WM_NCHITTEST, so
    // HTTRANSPARENT plays no part and the first child containing the point is found.
    EXPECT_EQ(ChildWindowFromPoint(top, POINT{15, 15}), transparent) << "the geometric lookup";
    // CWP_SKIPDISABLED passes over disabled windows only, and the transparent child is enabled.
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{105, 15}, CWP_SKIPDISABLED), transparent);
}

TEST_F(WindowTest, TreeNavigation)
{
    HWND top = MakeWindow(WS_POPUP, 0, 0, 100, 100);
    HWND first = MakeWindow(WS_CHILD, 0, 0, 1, 1, top, 1);
    HWND second = MakeWindow(WS_CHILD, 0, 0, 1, 1, top, 2);
    EXPECT_EQ(GetWindow(top, GW_CHILD), first) << "children stay in creation order";
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDPREV), first);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetDlgItem(top, 2), second);
    EXPECT_EQ(GetDlgItem(top, 9), nullptr);
    EXPECT_TRUE(IsChild(top, second));
    EXPECT_FALSE(IsChild(second, top));
    EXPECT_EQ(GetAncestor(second, GA_ROOT), top);
    EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());
    // The window passed as parent is a child. A popup is not placed in the child tree, so its
    // owner becomes the top-level window above first.
    HWND popup = MakeWindow(WS_POPUP, 0, 0, 1, 1, first);
    EXPECT_EQ(GetParent(popup), top) << "a popup is owned by the top-level window";
    EXPECT_EQ(GetWindow(popup, GW_OWNER), top);
    // Only top is destroyed here; the popup has to go with it because top owns it.
    DestroyWindow(top);
    EXPECT_FALSE(IsWindow(popup)) << "owned windows go first";
}

} // namespace
