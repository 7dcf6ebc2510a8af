// The "Button" class: the click and its messages, check states as the automatic styles cycle
// them, the keyboard, group boxes and radio groups, and what the classic look draws.
#include "host/win/Input.h"
#include "host/win/Paint.h"

#include "tests/host/win/MessageLog.h"
#include "tests/host/win/TestWindows.h"

#include <gtest/gtest.h>

using namespace win;
using namespace test;

namespace
{

// Holds a parent window that records the WM_COMMAND messages it gets, and helpers that create a
// button and click it through injected input. Since the input is queued, results can be read once
// the messages have been pumped, which Click does itself.
class Button : public WindowFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, and the test window class is registered before MakeWindow
        // is called.
        WindowFixture::SetUp();
        RegisterTestClass();
        parent = MakeWindow(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr, 0, 0,
                            [this](HWND, UINT m, WPARAM w, LPARAM, LRESULT*)
                            {
                                if (m == WM_COMMAND)
                                {
                                    commands.push_back(w);
                                    // Asks the button in box, not the sender of the command, so a
                                    // test that reads checkAtNotification must first have stored
                                    // its button there. The query is sent inside the notification,
                                    // which shows whether the state changed before or after the
                                    // parent was told.
                                    checkAtNotification.push_back(
                                        UINT(SendMessage(box, BM_GETCHECK, 0, 0)));
                                }
                                return false;
                            });
    }
    // For a child window the menu argument carries the control id, and the cast through uintptr_t
    // widens the int to pointer size. WS_GROUP is not set, so a radio button made here continues
    // the group of the one created before it.
    HWND Make(DWORD type, int id, int x = 10, int y = 10, LPCWSTR text = u"Box")
    {
        return CreateWindowEx(0, u"Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | type, x, y,
                              100, 20, parent, reinterpret_cast<HMENU>(uintptr_t(id)), nullptr,
                              nullptr);
    }
    // The offsets count from the button's top left corner, and the point is injected in screen
    // coordinates. The default of 5, 5 lies well inside the 100 by 20 button.
    void Click(HWND button, int dx = 5, int dy = 5)
    {
        RECT r;
        GetWindowRect(button, &r);
        InjectClick(r.left + dx, r.top + dy);
        PumpMessages();
        // Far apart in time, so that clicks never make double clicks.
        AdvanceVirtualClock(1000);
    }
    HWND parent = nullptr;
    HWND box = nullptr;
    // Whole wParam values, with the id in the low word and the notification code in the high word,
    // so one comparison checks both. BN_CLICKED is 0, which makes MAKEWPARAM(1000, BN_CLICKED)
    // simply 1000.
    std::vector<WPARAM> commands;
    std::vector<UINT> checkAtNotification;
};

TEST_F(Button, ThreeStateBoxCyclesOnClicks)
{
    // This test verifies an automatic three-state box: each click moves it on (unchecked,
    // checked, indeterminate, unchecked) before the parent hears BN_CLICKED.
    box = Make(BS_AUTO3STATE, 1000);
    // The fourth click shows that the cycle starts again after the unchecked state.
    for (UINT expected : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED})
    {
        Click(box);
        EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), LRESULT(expected));
    }
    EXPECT_EQ(commands, std::vector<WPARAM>(4, MAKEWPARAM(1000, BN_CLICKED)));
    EXPECT_EQ(checkAtNotification,
              (std::vector<UINT>{BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED, BST_CHECKED}))
        << "the state has changed when the parent is told";
}

// Checks the order of one click: focus moves on the press, the pushed look goes on and off, the
// capture is let go, and the check changes before the parent is notified.
TEST_F(Button, ClickSequenceOnACheckBox)
{
    box = Make(BS_AUTOCHECKBOX, 1026);
    MessageLog log;
    log.Watch(box, "box");
    log.Watch(parent, "parent");
    // Hit testing, pointer movement and painting also send messages, which would interleave with
    // the sequence under test.
    log.Ignore({WM_NCHITTEST, WM_SETCURSOR, WM_MOUSEMOVE, WM_PAINT, WM_NCPAINT, WM_ERASEBKGND,
                WM_CTLCOLORSTATIC, WM_PARENTNOTIFY});
    Click(box);
    // The flags say how a message must arrive and which parameters are compared. Where wparam or
    // lparam is not flagged the 0 is a filler: WM_KILLFOCUS really carries the box's handle. The
    // parent has the focus beforehand, hence its handle in WM_SETFOCUS.
    const Expect expected[] = {
        {WM_LBUTTONDOWN, posted | wparam, MK_LBUTTON, 0, "box"},
        {WM_KILLFOCUS, sent, 0, 0, "parent"},
        {WM_SETFOCUS, sent | wparam, WPARAM(parent), 0, "box"},
        {BM_SETSTATE, sent | wparam, TRUE, 0, "box"},
        {WM_LBUTTONUP, posted, 0, 0, "box"},
        {BM_SETSTATE, sent | wparam, FALSE, 0, "box"},
        {WM_CAPTURECHANGED, sent, 0, 0, "box"},
        {BM_SETCHECK, sent | wparam, BST_CHECKED, 0, "box"},
        {WM_COMMAND, sent | wparam | lparam, MAKEWPARAM(1026, BN_CLICKED), LPARAM(box), "parent"},
        // The test's parent asks the state when it is told.
        {BM_GETCHECK, sent, 0, 0, "box"},
    };
    EXPECT_TRUE(log.Matches(expected, "click on a check box"));
}

TEST_F(Button, ReleasedOutsideIsNoClick)
{
    box = Make(BS_AUTOCHECKBOX, 1);
    RECT r;
    GetWindowRect(box, &r);
    InjectMouseMove(r.left + 5, r.top + 5);
    InjectMouseButton(VK_LBUTTON, true);
    // Moves 40 pixels past the right edge with the button still held down.
    InjectMouseMove(r.right + 40, r.top + 5);
    // Pumped before the release, so that the state in the middle of the drag can be read.
    PumpMessages();
    EXPECT_EQ(SendMessage(box, BM_GETSTATE, 0, 0) & BST_PUSHED, 0) << "pushed only while over it";
    // The capture taken on the press sends this release to the box even though the pointer is
    // elsewhere, so the box can end the press without a click.
    InjectMouseButton(VK_LBUTTON, false);
    PumpMessages();
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Button, SpaceBarClicksTheFocusedButton)
{
    box = Make(BS_AUTOCHECKBOX, 3);
    // Keys go to the window with the focus, so it has to be set before they are injected.
    SetFocus(box);
    InjectKey(VK_SPACE, true);
    // The click comes when the space bar is released, so the press alone would not be enough.
    InjectKey(VK_SPACE, false);
    PumpMessages();
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(3, BN_CLICKED)});
}

// One row: the value sent with BM_SETCHECK to a button of the given style, and the one BM_GETCHECK
// must then answer.
struct CheckCase
{
    DWORD type;
    WPARAM set;
    LRESULT got;
};

TEST_F(Button, CheckStatesAreHeldWithinTheStyle)
{
    // The states are 0, 1 and 2. A two-state box turns 2 into 1, a three-state box brings 7 down
    // to 2, and a push button keeps no check, so it stays at 0.
    const CheckCase cases[] = {
        {BS_AUTOCHECKBOX, BST_INDETERMINATE, BST_CHECKED},
        {BS_CHECKBOX, BST_CHECKED, BST_CHECKED},
        {BS_3STATE, BST_INDETERMINATE, BST_INDETERMINATE},
        {BS_AUTO3STATE, 7, BST_INDETERMINATE},
        {BS_PUSHBUTTON, BST_CHECKED, BST_UNCHECKED},
        {BS_RADIOBUTTON, BST_CHECKED, BST_CHECKED},
    };
    int id = 10;
    for (const auto& c : cases)
    {
        // These six buttons lie on top of each other at 10, 10, which does not matter because they
        // are sent messages directly. The box clicked later is placed at y = 60, clear of them.
        HWND b = Make(c.type, id++);
        SendMessage(b, BM_SETCHECK, c.set, 0);
        EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), c.got) << "style " << c.type;
    }
    // A box without the automatic style only tells its parent.
    box = Make(BS_CHECKBOX, 30, 10, 60);
    Click(box);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Exactly one entry also shows that the BM_SETCHECK calls above sent no BN_CLICKED.
    EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(30, BN_CLICKED)});
}

TEST_F(Button, AutomaticRadioButtonsUncheckTheirGroup)
{
    // WS_GROUP starts a group that runs in creation order up to the next window with that style,
    // so a, b and c belong together and the button with id 4 starts another group.
    HWND a =
        CreateWindowEx(0, u"Button", u"a", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON,
                       10, 10, 80, 20, parent, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    HWND b = Make(BS_AUTORADIOBUTTON, 2, 10, 40);
    HWND c = Make(BS_AUTORADIOBUTTON, 3, 10, 70);
    HWND other =
        CreateWindowEx(0, u"Button", u"x", WS_CHILD | WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON,
                       10, 100, 80, 20, parent, reinterpret_cast<HMENU>(4), nullptr, nullptr);
    // Checked in advance, so that it would lose its check if the clicks reached beyond their own
    // group.
    SendMessage(other, BM_SETCHECK, BST_CHECKED, 0);
    Click(a);
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_CHECKED);
    Click(c);
    EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessage(other, BM_GETCHECK, 0, 0), BST_CHECKED) << "another group";
}

TEST_F(Button, GroupBoxLetsThePointerThrough)
{
    HWND group = Make(BS_GROUPBOX, 1025, 5, 5);
    box = Make(BS_AUTOCHECKBOX, 1028, 20, 12);
    // The group box now spans 5, 5 to 205, 105 in the parent and so surrounds the check box at 20,
    // 12 to 120, 32. The click on the box falls inside both windows.
    SetWindowPos(group, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(SendMessage(group, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    Click(box);
    EXPECT_EQ(SendMessage(box, BM_GETCHECK, 0, 0), BST_CHECKED);
    // This is 155, 85 in the parent: inside the group box, clear of the check box.
    Click(group, 150, 80);
    EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(1028, BN_CLICKED)})
        << "a click on the group box itself goes to the parent";
}

// One row: a style, the check and enabled state to give it, and the frame control state that must
// be drawn.
struct LookCase
{
    DWORD type;
    UINT check;
    bool enabled;
    UINT state; // of the DFC_BUTTON frame control drawn
};

TEST_F(Button, ClassicLookOfCheckBoxes)
{
    // This test verifies what a check box draws: the box as a frame control in its state
    // (indeterminate as checked with the three-state flag, grey when disabled) and its text.
    const LookCase cases[] = {
        {BS_AUTOCHECKBOX, BST_UNCHECKED, true, DFCS_BUTTONCHECK},
        {BS_AUTOCHECKBOX, BST_CHECKED, true, DFCS_BUTTONCHECK | DFCS_CHECKED},
        {BS_AUTO3STATE, BST_INDETERMINATE, true,
         DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_BUTTON3STATE},
        {BS_AUTOCHECKBOX, BST_CHECKED, false, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE},
        {BS_AUTORADIOBUTTON, BST_CHECKED, true, DFCS_BUTTONRADIO | DFCS_CHECKED},
    };
    int id = 50;
    for (const auto& c : cases)
    {
        HWND b = Make(c.type, id++, 10, 10, u"Chamfer");
        SendMessage(b, BM_SETCHECK, c.check, 0);
        // Disabling must show twice: as DFCS_INACTIVE on the box and as the grey text colour.
        EnableWindow(b, c.enabled);
        PaintRecorder recorder(b);
        const auto& records = recorder.Repaint();
        auto control =
            std::find_if(records.begin(), records.end(),
                         [](const DrawRecord& r) { return r.kind == DrawKind::FrameControl; });
        // ASSERT leaves the test here, so the end iterator is not dereferenced below.
        ASSERT_NE(control, records.end()) << "style " << c.type;
        EXPECT_EQ(control->flags, DFC_BUTTON);
        EXPECT_EQ(control->state, c.state) << "style " << c.type << " check " << c.check;
        EXPECT_EQ(control->rect.right - control->rect.left, 13);
        auto text = std::find_if(records.begin(), records.end(),
                                 [](const DrawRecord& r) { return r.kind == DrawKind::Text; });
        ASSERT_NE(text, records.end());
        EXPECT_EQ(text->text, u"Chamfer");
        EXPECT_EQ(text->color, GetSysColor(c.enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        // The next button is created at the same place, so this one is removed first.
        DestroyWindow(b);
    }
}

TEST_F(Button, GroupBoxDrawsItsFrameAndLabelOnly)
{
    HWND group = Make(BS_GROUPBOX, 1025, 5, 5, u"Settings");
    SetWindowPos(group, nullptr, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER);
    PaintRecorder recorder(group);
    const auto& records = recorder.Repaint();
    auto edge = std::find_if(records.begin(), records.end(),
                             [](const DrawRecord& r) { return r.kind == DrawKind::Edge; });
    ASSERT_NE(edge, records.end());
    EXPECT_EQ(edge->flags, EDGE_ETCHED);
    // The window was resized to a height of 100, so the etched frame has to reach its bottom edge.
    EXPECT_EQ(edge->rect.bottom, 100);
    for (const auto& r : records)
    {
        // A low fill, such as a strip behind the label, is allowed. One covering the 100 pixel
        // high inside would fail the limit of 30.
        if (r.kind == DrawKind::FillRect)
        {
            EXPECT_LT(r.rect.bottom - r.rect.top, 30) << "the inside is left as the parent drew it";
        }
    }
}

} // namespace
