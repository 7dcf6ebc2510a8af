// The queue on the virtual clock: timers, the order of what the pump delivers, painting, and
// waiting for messages.
#include "host/win/Clock.h"
#include "host/win/Paint.h"
#include "host/win/Window.h"

#include "tests/host/win/MessageLog.h"
#include "tests/host/win/TestWindows.h"

#include <gtest/gtest.h>

using namespace win;
using namespace test;

namespace
{

class QueueTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        RegisterTestClass();
    }
};

using Timer = QueueTest;
using Paint = QueueTest;
using MessageQueue = QueueTest;

// Records the clock at each WM_TIMER of a window.
Handler TimerTimes(std::vector<ULONGLONG>* times, std::vector<UINT_PTR>* ids = nullptr)
{
    return [times, ids](HWND, UINT m, WPARAM w, LPARAM, LRESULT*)
    {
        if (m == WM_TIMER)
        {
            times->push_back(GetTickCount64());
            if (ids)
                ids->push_back(w);
        }
        return false;
    };
}

TEST_F(Timer, FiresEveryIntervalOnTheVirtualClock)
{
    // This test verifies that a timer comes due elapse milliseconds after it was set and
    // again after each firing, at exact virtual times.
    std::vector<ULONGLONG> times;
    HWND w = MakeWindow(WS_POPUP, 0, 0, 10, 10, nullptr, 0, 0, TimerTimes(&times));
    ASSERT_EQ(SetTimer(w, 8172, 100, nullptr), 8172u);
    RunMessagesFor(99);
    EXPECT_TRUE(times.empty());
    RunMessagesFor(251);
    EXPECT_EQ(times, (std::vector<ULONGLONG>{1100, 1200, 1300}));
    EXPECT_TRUE(KillTimer(w, 8172));
    RunMessagesFor(1000);
    EXPECT_EQ(times.size(), 3u);
    EXPECT_FALSE(KillTimer(w, 8172));
}

TEST_F(Timer, SettingAgainRestartsAndChangesTheInterval)
{
    // This test verifies the burst pattern of a refresh request: killing and setting the
    // same timer again and again gives one firing, the given time after the last request.
    std::vector<ULONGLONG> times;
    HWND w = MakeWindow(WS_POPUP, 0, 0, 10, 10, nullptr, 0, 0, TimerTimes(&times));
    for (int i = 0; i < 5; ++i)
    {
        KillTimer(w, 8172);
        SetTimer(w, 8172, 10, nullptr);
        RunMessagesFor(3);
    }
    EXPECT_TRUE(times.empty());
    RunMessagesFor(10);
    EXPECT_EQ(times, (std::vector<ULONGLONG>{1022}));
    SetTimer(w, 8172, 50, nullptr);
    times.clear();
    RunMessagesFor(120);
    EXPECT_EQ(times, (std::vector<ULONGLONG>{1075, 1125})) << "set at 1025";
}

TEST_F(Timer, ShortIntervalsAreRaisedToTheMinimum)
{
    std::vector<ULONGLONG> times;
    HWND w = MakeWindow(WS_POPUP, 0, 0, 10, 10, nullptr, 0, 0, TimerTimes(&times));
    SetTimer(w, 259, 1, nullptr);
    RunMessagesFor(35);
    EXPECT_EQ(times, (std::vector<ULONGLONG>{1010, 1020, 1030}));
}

TEST_F(Timer, TimersOfSeveralWindowsInDueOrder)
{
    std::vector<ULONGLONG> times;
    std::vector<UINT_PTR> ids;
    HWND a = MakeWindow(WS_POPUP, 0, 0, 10, 10, nullptr, 0, 0, TimerTimes(&times, &ids));
    SetTimer(a, 1, 30, nullptr);
    SetTimer(a, 2, 20, nullptr);
    RunMessagesFor(60);
    // At 1060 both are due; the one set first goes first.
    EXPECT_EQ(ids, (std::vector<UINT_PTR>{2, 1, 2, 1, 2}));
    EXPECT_EQ(times, (std::vector<ULONGLONG>{1020, 1030, 1040, 1060, 1060}));
}

TEST_F(Timer, ProcedureTimersAndThreadTimers)
{
    static int calls = 0;
    static HWND seen = nullptr;
    calls = 0;
    TIMERPROC proc = [](HWND h, UINT m, UINT_PTR, DWORD)
    {
        EXPECT_EQ(m, WM_TIMER);
        seen = h;
        ++calls;
    };
    std::vector<ULONGLONG> windowTimes;
    HWND w = MakeWindow(WS_POPUP, 0, 0, 10, 10, nullptr, 0, 0, TimerTimes(&windowTimes));
    SetTimer(w, 5, 10, proc);
    RunMessagesFor(25);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seen, w);
    EXPECT_TRUE(windowTimes.empty()) << "the procedure is called instead of the window's";
    KillTimer(w, 5);

    const UINT_PTR first = SetTimer(nullptr, 0, 10, proc);
    const UINT_PTR second = SetTimer(nullptr, 0, 10, proc);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second) << "timers without a window get ids of their own";
    calls = 0;
    RunMessagesFor(10);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(KillTimer(nullptr, first));
    EXPECT_TRUE(KillTimer(nullptr, second));
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x12345678), 1, 10, nullptr), 0u);
}

TEST_F(MessageQueue, PostedThenTimersThenPaint)
{
    // This test verifies the pump's order: posted messages first, then due timers, then
    // WM_PAINT once nothing else is pending.
    HWND w = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    SetTimer(w, 1, 10, nullptr);
    PumpMessages();
    MessageLog log;
    log.Watch(w, "w");
    log.Ignore({WM_NCPAINT, WM_ERASEBKGND});
    AdvanceVirtualClock(10);
    InvalidateRect(w, nullptr, TRUE);
    PostMessage(w, WM_USER, 1, 2);
    PostMessage(w, WM_USER + 1, 0, 0);
    EXPECT_EQ(PumpMessages(), 4);
    const Expect expected[] = {
        {WM_USER, posted | wparam | lparam, 1, 2},
        {WM_USER + 1, posted},
        {WM_TIMER, posted | wparam, 1},
        {WM_PAINT, posted},
    };
    EXPECT_TRUE(log.Matches(expected, "one pump"));
}

TEST_F(MessageQueue, QuitAndWaiting)
{
    // This test verifies GetMessage: WM_QUIT comes after the posted messages and answers 0;
    // on the virtual clock a wait moves the clock to the next timer, and with nothing that
    // could ever come it fails instead of hanging.
    HWND w = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    PostMessage(w, WM_USER, 0, 0);
    PostQuitMessage(3);
    MSG msg;
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_USER);
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);

    SetTimer(w, 1, 500, nullptr);
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(GetTickCount64(), 1500u);
    KillTimer(w, 1);
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), -1);
}

TEST_F(MessageQueue, PeekFiltersAndKeeps)
{
    HWND a = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    HWND b = MakeWindow(WS_POPUP, 0, 0, 10, 10);
    PostMessage(a, WM_USER, 0, 0);
    PostMessage(b, WM_USER + 5, 0, 0);
    MSG msg;
    EXPECT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 5u);
    EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b);
    EXPECT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(0x7777), WM_USER, 0, 0));
}

TEST_F(MessageQueue, SleepMovesTheVirtualClock)
{
    EXPECT_EQ(GetTickCount(), 1000u);
    Sleep(50);
    EXPECT_EQ(GetTickCount(), 1050u);
}

TEST_F(Paint, ParentsPaintBeforeChildrenAndValidateOnce)
{
    // This test verifies that invalidating a window without WS_CLIPCHILDREN repaints its
    // children too, the parent first, and that a validated window is not painted again.
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    HWND a = MakeWindow(WS_CHILD | WS_VISIBLE, 0, 0, 40, 40, top, 1);
    HWND b = MakeWindow(WS_CHILD | WS_VISIBLE, 50, 50, 40, 40, top, 2);
    PumpMessages();
    MessageLog log;
    log.Watch(top, "top");
    log.Watch(a, "a");
    log.Watch(b, "b");
    log.Ignore({WM_NCPAINT, WM_ERASEBKGND, WM_CTLCOLORSTATIC});
    RECT part{0, 0, 45, 45};
    InvalidateRect(top, &part, TRUE);
    PumpMessages();
    const Expect expected[] = {
        {WM_PAINT, posted, 0, 0, "top"},
        {WM_PAINT, posted, 0, 0, "a"},
    };
    EXPECT_TRUE(log.Matches(expected, "invalidate the corner over a"));
    log.Clear();
    PumpMessages();
    EXPECT_TRUE(log.Entries().empty()) << log.Dump();

    SetWindowLong(top, GWL_STYLE, GetWindowLong(top, GWL_STYLE) | LONG(WS_CLIPCHILDREN));
    log.Clear();
    InvalidateRect(top, &part, TRUE);
    PumpMessages();
    // The parent paints alone; its children are then painted over it again.
    const Expect clipping[] = {
        {WM_PAINT, posted, 0, 0, "top"},
        {WM_PAINT, posted, 0, 0, "a"},
    };
    EXPECT_TRUE(log.Matches(clipping, "a parent clipping its children"));
}

TEST_F(Paint, UpdateRegionAndEraseFlag)
{
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    PumpMessages();
    RECT a{10, 10, 20, 20};
    RECT b{30, 5, 40, 15};
    InvalidateRect(top, &a, FALSE);
    InvalidateRect(top, &b, FALSE);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(top, &update, FALSE));
    EXPECT_EQ(update, (RECT{10, 5, 40, 20})) << "kept as the bounding rectangle";
    bool erased = false;
    RECT painted{};
    Handlers()[top] = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*)
    {
        if (m == WM_ERASEBKGND)
            erased = true;
        if (m != WM_PAINT)
            return false;
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        painted = ps.rcPaint;
        EndPaint(h, &ps);
        return true;
    };
    PumpMessages();
    EXPECT_FALSE(erased) << "InvalidateRect without erasing";
    EXPECT_EQ(painted, (RECT{10, 5, 40, 20}));
    EXPECT_FALSE(GetUpdateRect(top, &update, FALSE));
    InvalidateRect(top, nullptr, TRUE);
    UpdateWindow(top);
    EXPECT_TRUE(erased);
    EXPECT_EQ(painted, (RECT{0, 0, 100, 100}));
    ShowWindow(top, SW_HIDE);
    InvalidateRect(top, nullptr, TRUE);
    EXPECT_FALSE(GetUpdateRect(top, &update, FALSE)) << "a hidden window is not invalidated";
}

TEST_F(Paint, AProcedureThatNeverValidatesCannotMakeThePumpSpin)
{
    int paints = 0;
    HWND top = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, 0, 0,
                          [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*)
                          {
                              if (m != WM_PAINT)
                                  return false;
                              ++paints;
                              return true;
                          });
    PumpMessages();
    EXPECT_EQ(paints, 1);
    PumpMessages();
    EXPECT_EQ(paints, 2) << "the window still needs painting, once per pump";
    ValidateRect(top, nullptr);
    PumpMessages();
    EXPECT_EQ(paints, 2);
}

} // namespace
