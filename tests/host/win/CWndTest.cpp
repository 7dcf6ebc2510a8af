// The class library's window: creation attaching the object from the first message,
// message maps with base maps, commands and reflected notifications, subclassing and its
// undoing, and the object's end with its window.
#include "host/win/Input.h"
#include "host/win/afx/Afx.h"

#include "tests/host/win/MessageLog.h"
#include "tests/host/win/TestWindows.h"

#include <gtest/gtest.h>

using namespace win;
using namespace test;

namespace
{

// The log shared by the window classes below and the tests. Handlers append to it in the order
// they run, so comparing the whole vector checks both which handlers ran and their order.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

class CBaseWnd : public CWnd
{
public:
    UINT registered = RegisterWindowMessage(u"CWndTest registered");
    // Static so that the message map can name it without an object. Registering the same text
    // again yields the same message number.
    static inline UINT s_registered = RegisterWindowMessage(u"CWndTest registered");

protected:
    // The entry goes in before the base call, and the base result is handed back because a return
    // of -1 from WM_CREATE makes the creation fail.
    afx_msg int OnCreate(LPCREATESTRUCT cs)
    {
        Calls().push_back("base create");
        return CWnd::OnCreate(cs);
    }
    afx_msg void OnTimer(UINT_PTR id) { Calls().push_back("base timer " + std::to_string(id)); }
    // Returning w + 1 shows that both the parameter and the result travel through the map: 41 sent
    // comes back as 42.
    afx_msg LRESULT OnUser(WPARAM w, LPARAM)
    {
        Calls().push_back("base user");
        return LRESULT(w + 1);
    }
    afx_msg LRESULT OnRegistered(WPARAM, LPARAM)
    {
        Calls().push_back("registered");
        return 7;
    }
    // Logs whether the handle is already a live window when this hook runs; "presubclass 1" means
    // that m_hWnd was attached before the call.
    void PreSubclassWindow() override
    {
        Calls().push_back("presubclass " + std::to_string(IsWindow(m_hWnd)));
    }
    void PostNcDestroy() override { Calls().push_back("postncdestroy"); }
    DECLARE_MESSAGE_MAP()
};

// Entries are matched here first; a message without one is looked up in CWnd's map. OnTimer and
// the other handlers are not virtual, so the maps alone decide which class's handler runs.
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
ON_WM_CREATE()
ON_WM_TIMER()
ON_MESSAGE(WM_USER, OnUser)
ON_REGISTERED_MESSAGE(CBaseWnd::s_registered, OnRegistered)
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd
{
protected:
    // This map entry hides the base class's timer handler, which runs just when called by name.
    // Timer 2 is passed on and timer 1 is not, so the log tells the two cases apart.
    afx_msg void OnTimer(UINT_PTR id)
    {
        Calls().push_back("derived timer " + std::to_string(id));
        if (id == 2)
            CBaseWnd::OnTimer(id);
    }
    afx_msg LRESULT OnUserPlusOne(WPARAM, LPARAM)
    {
        Calls().push_back("derived user+1");
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// WM_CREATE, WM_USER and the registered message have no entry here and fall through to CBaseWnd's
// map.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
ON_WM_TIMER()
ON_MESSAGE(WM_USER + 1, OnUserPlusOne)
END_MESSAGE_MAP()

class CWndFixture : public WindowFixture
{
protected:
    // The log is a static that outlives a test, so it is emptied before each one. The window class
    // must be registered before any test calls CreateEx with its name.
    void SetUp() override
    {
        WindowFixture::SetUp();
        RegisterTestClass();
        Calls().clear();
    }
};

using CWndTest = CWndFixture;

TEST_F(CWndTest, CreateAttachesTheObjectFromTheFirstMessage)
{
    // This test verifies Create: the object is attached before WM_NCCREATE (so WM_CREATE
    // reaches its map), PreSubclassWindow runs first, and the object lets go of the window
    // with WM_NCDESTROY.
    CDerivedWnd wnd;
    RECT r{0, 0, 100, 50};
    ASSERT_TRUE(wnd.CreateEx(0, kTestClass, u"w", WS_POPUP, r, nullptr, 0));
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"presubclass 1", "base create"}));
    // After creation the window carries the class library's procedure, which is what leads its
    // messages to the object and its maps.
    EXPECT_EQ(GetWindowLongPtr(wnd.m_hWnd, GWLP_WNDPROC), LONG_PTR(AfxGetAfxWndProc()));
    // Destroying the window sets m_hWnd to null, so the handle is kept here to ask about the
    // window afterwards.
    HWND hwnd = wnd.m_hWnd;
    // Drops the creation entries so that the next comparison sees the destruction alone.
    Calls().clear();
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(Calls(), std::vector<std::string>{"postncdestroy"});
}

TEST_F(CWndTest, MessageMapsChainToTheirBaseMaps)
{
    CDerivedWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, kTestClass, u"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    Calls().clear();
    EXPECT_EQ(wnd.SendMessage(WM_USER, 41), 42) << "handled by the base class's map";
    EXPECT_EQ(wnd.SendMessage(WM_USER + 1), 0);
    EXPECT_EQ(wnd.SendMessage(CBaseWnd::s_registered), 7);
    // In 15 ms each timer fires once: timer 1 at 10, its next turn being at 20, and timer 2 at 15.
    // This fixes the order of the last three log entries.
    wnd.SetTimer(1, 10);
    wnd.SetTimer(2, 15);
    RunMessagesFor(15);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"base user", "derived user+1", "registered",
                                        "derived timer 1", "derived timer 2", "base timer 2"}));
    // A message no entry handles goes to the window's procedure from before.
    wnd.SetWindowText(u"kept");
    // The text was stored and is read back although no map here has an entry for either message.
    CString text;
    wnd.GetWindowText(text);
    EXPECT_EQ(text, u"kept");
}

// A check box that handles its own click notification and lets the test choose, through passOn,
// whether the parent hears of it too.
class CClickBox : public CButton
{
public:
    bool passOn = false;
    int clicks = 0;

protected:
    afx_msg BOOL OnClicked()
    {
        ++clicks;
        // For a reflected _EX handler TRUE ends the handling at the control, while FALSE lets the
        // notification go on to the parent's map.
        return passOn ? FALSE : TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClickBox, CButton)
ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

class CPlainBox : public CButton
{
public:
    int clicks = 0;

protected:
    // The form without _EX has no result to pass on with, so the notification ends at the control.
    afx_msg void OnClicked() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPlainBox, CButton)
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

class CParentWnd : public CWnd
{
public:
    // The ids of the commands that reached the parent, in order; an empty vector means that the
    // controls kept them.
    std::vector<int> commands;

protected:
    // A BN_CLICKED handler gets no argument, so it records its id as a constant, while the range
    // handler below is given the id.
    afx_msg void OnBox() { commands.push_back(1000); }
    afx_msg void OnPlain() { commands.push_back(1028); }
    afx_msg void OnRange(UINT id) { commands.push_back(int(id)); }
    DECLARE_MESSAGE_MAP()
};

// Ids 1000 and 1028 match the ids the test gives its two boxes. The range 2000 to 2010 includes
// both ends.
BEGIN_MESSAGE_MAP(CParentWnd, CWnd)
ON_BN_CLICKED(1000, OnBox)
ON_BN_CLICKED(1028, OnPlain)
ON_COMMAND_RANGE(2000, 2010, OnRange)
END_MESSAGE_MAP()

TEST_F(CWndTest, NotificationsAreReflectedToTheControl)
{
    // This test verifies reflection: the button's own ON_CONTROL_REFLECT entry takes its
    // BN_CLICKED, and the parent's entry runs only when the _EX form passes it on.
    CParentWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, kTestClass, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 100},
                                nullptr, 0));
    CClickBox box;
    ASSERT_TRUE(
        box.Create(u"On", WS_VISIBLE | BS_AUTO3STATE, CRect(10, 10, 110, 30), &parent, 1000));
    CPlainBox plain;
    ASSERT_TRUE(plain.Create(u"Chamfer", WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 40, 110, 60),
                             &parent, 1028));
    box.Click();
    plain.Click();
    EXPECT_EQ(box.clicks, 1);
    EXPECT_EQ(plain.clicks, 1);
    EXPECT_TRUE(parent.commands.empty()) << "the controls took their notifications";
    // The box steps its own check state whether or not the parent is told. An automatic
    // three-state box goes from unchecked to checked on the first click and to indeterminate on
    // the second.
    EXPECT_EQ(box.GetCheck(), BST_CHECKED);
    box.passOn = true;
    box.Click();
    EXPECT_EQ(box.clicks, 2);
    EXPECT_EQ(parent.commands, std::vector<int>{1000});
    EXPECT_EQ(box.GetCheck(), BST_INDETERMINATE);
    // With an lParam of 0 the command names no control to reflect to, so it goes straight to the
    // parent's map, where 2005 falls in the range.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(2005, BN_CLICKED), 0);
    EXPECT_EQ(parent.commands, (std::vector<int>{1000, 2005}));
}

// A window that takes over a window of another class, as the number edit takes over an
// edit of a dialog: its PreSubclassWindow puts the default procedure in, so the class
// library chains to that instead of the edit's.
class CTakeOver : public CWnd
{
public:
    // Every message that comes through WindowProc, in order, whether or not a map entry handles
    // it.
    std::vector<UINT> seen;

protected:
    // The hook runs before the class library puts its own procedure in. DefWindowProc, set here,
    // is therefore what the library finds as the former procedure, chains to, and puts back on
    // unsubclassing.
    void PreSubclassWindow() override
    {
        CWnd::PreSubclassWindow();
        ModifyStyle(WS_BORDER, 0);
        ModifyStyleEx(0, WS_EX_CLIENTEDGE);
        SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&::win::DefWindowProc));
    }
    // Overriding WindowProc sees a message before the message maps do; the base call then searches
    // them and chains on.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        seen.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(CWndTest, SubclassingTakesOverAndGivesBack)
{
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 200, 100);
    HWND edit = CreateWindowEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 80, 20,
                               top, reinterpret_cast<HMENU>(1002), nullptr, nullptr);
    // Read before the takeover, so that the last check can show that the edit really had another
    // procedure than DefWindowProc. Without it the restored value would prove little.
    const LONG_PTR editProc = GetWindowLongPtr(edit, GWLP_WNDPROC);
    CTakeOver wnd;
    ASSERT_TRUE(wnd.SubclassWindow(edit));
    EXPECT_EQ(GetWindowLongPtr(edit, GWLP_WNDPROC), LONG_PTR(AfxGetAfxWndProc()));
    EXPECT_FALSE(wnd.GetStyle() & WS_BORDER);
    EXPECT_TRUE(wnd.GetExStyle() & WS_EX_CLIENTEDGE);
    // DefWindowProc answers 0 to WM_GETDLGCODE, where an edit would report the keys it wants.
    EXPECT_EQ(wnd.SendMessage(WM_GETDLGCODE), 0) << "the edit's own answer is gone";
    EXPECT_EQ(wnd.seen.back(), UINT(WM_GETDLGCODE));
    CTakeOver second;
    EXPECT_FALSE(second.SubclassWindow(edit)) << "a window has one object";
    EXPECT_EQ(wnd.UnsubclassWindow(), edit);
    EXPECT_EQ(GetWindowLongPtr(edit, GWLP_WNDPROC), LONG_PTR(&::win::DefWindowProc))
        << "the procedure from after PreSubclassWindow";
    // Unsubclassing also takes the window out of the permanent map, while the window itself lives
    // on.
    EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
    EXPECT_NE(editProc, LONG_PTR(&::win::DefWindowProc));
}

TEST_F(CWndTest, DestroyingTheObjectDestroysItsWindow)
{
    // Declared outside the block because wnd's destructor runs at the closing brace and the handle
    // is checked after it.
    HWND hwnd = nullptr;
    {
        CDerivedWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, kTestClass, u"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
        hwnd = wnd.m_hWnd;
    }
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(CWndTest, TemporaryWrappersForWindowsWithoutObjects)
{
    HWND top = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    // The first call makes a wrapper and the second finds the same one. The permanent lookup does
    // not report it, since that map holds objects which were attached themselves.
    CWnd* first = CWnd::FromHandle(top);
    ASSERT_TRUE(first);
    EXPECT_EQ(CWnd::FromHandle(top), first);
    EXPECT_EQ(CWnd::FromHandlePermanent(top), nullptr);
    EXPECT_EQ(first->m_hWnd, top);
    DestroyWindow(top);
    EXPECT_EQ(CWnd::FromHandle(top), nullptr) << "no wrapper for a window that is gone";
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
}

class CPainted : public CWnd
{
public:
    int paints = 0;

protected:
    afx_msg void OnPaint()
    {
        // CPaintDC calls BeginPaint and EndPaint, which validate the update region. Without it the
        // window would stay invalid and WM_PAINT would come again with each pump.
        CPaintDC dc(this);
        ++paints;
        CRect r;
        GetClientRect(&r);
        dc.FillSolidRect(&r, RGB(255, 160, 0));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPainted, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(CWndTest, PaintHandlerDrawsIntoTheWindowsPicture)
{
    CPainted wnd;
    ASSERT_TRUE(
        wnd.CreateEx(0, kTestClass, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 20, 10}, nullptr, 0));
    PumpMessages();
    EXPECT_EQ(wnd.paints, 1);
    PumpMessages();
    EXPECT_EQ(wnd.paints, 1) << "CPaintDC validated the window";
    Image picture = SnapshotWindow(wnd.m_hWnd);
    ASSERT_EQ(picture.Width(), 20);
    // The popup has no border, so its client area is the whole 20 by 10 picture and (5, 5) lies
    // within the filled part.
    EXPECT_EQ(picture.Pixel(5, 5), (RGBA{255, 160, 0, 255}));
}

TEST_F(CWndTest, WaitCursorNestsAndRestores)
{
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    SetCursor(arrow);
    {
        CWaitCursor outer;
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
        {
            CWaitCursor inner;
            // Stands for other code changing the cursor during a wait; Restore puts the wait
            // cursor back without changing the nesting depth.
            SetCursor(arrow);
            inner.Restore();
            EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
        }
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT)) << "until the outermost ends";
        EXPECT_EQ(AfxGetWaitCursorDepth(), 1);
    }
    EXPECT_EQ(GetCursor(), arrow);
    // The depth is 0 after both scopes, and a further decrement leaves it there instead of going
    // to -1, which would spoil the count for the next wait.
    AfxDoWaitCursor(-1);
    EXPECT_EQ(AfxGetWaitCursorDepth(), 0) << "an end without a begin does nothing";
}

// An application that posts its quit message during InitInstance, so the message loop finds it at
// once and AfxWinMain returns its code, 7.
class CCountingApp : public CWinApp
{
public:
    int inits = 0;
    BOOL InitInstance() override
    {
        CWinApp::InitInstance();
        ++inits;
        PostQuitMessage(7);
        // TRUE lets the run go on to the message loop; FALSE would end the application without
        // entering it.
        return TRUE;
    }
};

TEST_F(CWndTest, ApplicationObjectRunsUntilQuit)
{
    EXPECT_EQ(AfxWinMain(), -1) << "no application object yet";
    {
        // Constructing the object makes it the current application and its destructor clears that
        // again, so the block sets how long AfxGetApp has something to return.
        CCountingApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(app.m_hInstance, AfxGetInstanceHandle());
        EXPECT_EQ(AfxWinMain(), 7) << "the quit code";
        EXPECT_EQ(app.inits, 1);
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
}

} // namespace
