// The dialog manager: a dialog made from a template of the properties page's size and
// items, what its creation sends, default focus, tab order and keyboard navigation, and
// the modal loop.
#include "host/win/Dialog.h"
#include "host/win/Debug.h"
#include "host/win/Gdi.h"
#include "host/win/Input.h"
#include "host/win/LastError.h"

#include "tests/host/win/MessageLog.h"
#include "tests/host/win/PageTemplate.h"

#include <gtest/gtest.h>

#include <functional>

using namespace win;
using namespace test;

namespace
{

// The dialog procedure of a test: it records what it gets and may answer through a
// handler.
std::vector<UINT>& Seen()
{
    // A static because the dialog procedure is a plain function pointer and cannot carry a test's
    // state; SetUp empties it.
    static std::vector<UINT> seen;
    return seen;
}
// The handler a test puts in place for the dialog procedure to call. Being empty is a valid state
// and means the default answer.
std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)>& Answer()
{
    static std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> answer;
    return answer;
}

// Each message is recorded before the handler runs, so Seen holds it whatever the handler answers.
// Without a handler the result is nonzero for WM_INITDIALOG alone, which asks the dialog manager
// to set the default focus.
INT_PTR TestDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Seen().push_back(message);
    if (Answer())
        return Answer()(hwnd, message, wParam, lParam);
    return message == WM_INITDIALOG;
}

class Dialog : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        Seen().clear();
        Answer() = nullptr;
    }
    // The handlers capture locals of the test body by reference, and those are gone by now.
    // Clearing the handler first keeps messages sent during the base class's TearDown from calling
    // into them.
    void TearDown() override
    {
        Answer() = nullptr;
        WindowFixture::TearDown();
    }
    // Makes a modeless dialog without an owner. WM_INITDIALOG is sent during the call, so a test
    // that wants to answer it has to set Answer before.
    HWND MakePage(const DialogTemplate& t = kPageTemplate)
    {
        return CreateDialogIndirectParam(nullptr, &t, nullptr, TestDialogProc, 0);
    }
};

// Gives a control's rectangle in the dialog's client coordinates: the client area's origin is
// converted to screen coordinates and subtracted from the control's screen rectangle.
RECT InClient(HWND dialog, HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    POINT o{0, 0};
    ClientToScreen(dialog, &o);
    OffsetRect(&r, -o.x, -o.y);
    return r;
}

struct ItemRect
{
    int id;
    RECT rect;
};

TEST_F(Dialog, PageTemplateBecomesControlsAtTheirPixelRectangles)
{
    // This test verifies the conversion of the page template: the dialog font's base units
    // (the average width of the alphabet and the height of "MS Sans Serif" 8 point, through
    // its stand-in face) turn every item rectangle into pixels, the client area is the
    // template's size, and the items keep their classes, texts and styles.
    HWND page = MakePage();
    ASSERT_TRUE(page);
    const SIZE units = GetDialogBaseUnitsOf(page);
    auto font = reinterpret_cast<HFONT>(SendMessage(page, WM_GETFONT, 0, 0));
    ASSERT_TRUE(font);
    EXPECT_EQ(units, GetDialogFontBaseUnits(font));
    // An assertion that stops the test, because every number in the table below would otherwise
    // fail for this one reason.
    ASSERT_EQ(units, (SIZE{7, 13})) << "the stand-in dialog font's base units changed; the "
                                       "pixel table below follows from them";
    RECT client;
    GetClientRect(page, &client);
    // MulDiv rounds to the nearest whole number: 142 * 7 / 4 = 248.5 gives 249, and 111 * 13 / 8 =
    // 180.375 gives 180.
    EXPECT_EQ(client, (RECT{0, 0, MulDiv(142, 7, 4), MulDiv(111, 13, 8)}));
    EXPECT_EQ(client, (RECT{0, 0, 249, 180}));
    RECT window;
    GetWindowRect(page, &window);
    EXPECT_EQ(window.right - window.left, 249 + 2 * 3) << "a dialog frame of 3 each side";
    EXPECT_EQ(window.bottom - window.top, 180 + 2 * 3 + 19) << "and a caption";

    // Left, top, right and bottom in client pixels. The rows are in template order, since the loop
    // pairs row i with kPageItems[i].
    const ItemRect expected[] = {
        {1000, {7, 10, 242, 23}},     {1004, {16, 46, 83, 62}},   {1002, {98, 44, 231, 64}},
        {1026, {16, 94, 231, 110}},   {1025, {7, 28, 242, 173}},  {1005, {32, 146, 149, 162}},
        {1003, {156, 145, 231, 165}}, {1027, {16, 120, 98, 136}}, {1028, {16, 72, 231, 88}},
    };
    HWND previous = nullptr;
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const ItemRect& e = expected[i];
        const DialogItemTemplate& item = kPageItems[i];
        HWND control = GetDlgItem(page, e.id);
        ASSERT_TRUE(control) << e.id;
        EXPECT_EQ(InClient(page, control), e.rect) << "item " << e.id;
        RECT converted{item.x, item.y, item.x + item.cx, item.y + item.cy};
        // Position and size are rounded separately and then added. With x = 2 and cx = 2 the right
        // edge is 4 + 4 = 8, while converting the edge 4 in one step gives 7.
        RECT mapped{MulDiv(item.x, 7, 4), MulDiv(item.y, 13, 8),
                    MulDiv(item.x, 7, 4) + MulDiv(item.cx, 7, 4),
                    MulDiv(item.y, 13, 8) + MulDiv(item.cy, 13, 8)};
        EXPECT_EQ(e.rect, mapped) << "position and size converted each on its own, item " << e.id;
        MapDialogRect(page, &converted);
        // MapDialogRect converts the right edge as one number, so it may differ by one pixel from
        // the sum of the two rounded parts.
        EXPECT_LE(std::abs(converted.right - e.rect.right), 1) << "MapDialogRect, item " << e.id;
        char16_t cls[32];
        GetClassName(control, cls, 32);
        EXPECT_EQ(std::u16string(cls), item.windowClass);
        EXPECT_EQ(GetWindowTextString(control), item.title);
        // The template leaves WS_CHILD out of the comparison's left part; the dialog manager adds
        // it, and WS_EX_NOPARENTNOTIFY likewise in the extended style.
        EXPECT_EQ(DWORD(GetWindowLong(control, GWL_STYLE)), item.style | WS_CHILD);
        EXPECT_EQ(DWORD(GetWindowLong(control, GWL_EXSTYLE)), item.exStyle | WS_EX_NOPARENTNOTIFY);
        // GW_HWNDPREV gives the sibling above. The first item has none, which is why previous
        // starts as null, and each later item lies directly below the one before it.
        EXPECT_EQ(GetWindow(control, GW_HWNDPREV), previous) << "template order is the z-order";
        previous = control;
    }
    // Visibility is masked out on both sides, so the check covers the remaining style bits.
    EXPECT_EQ(DWORD(GetWindowLong(page, GWL_STYLE)) & ~WS_VISIBLE, 0x80C800C0u & ~WS_VISIBLE);
    EXPECT_TRUE(GetWindowLong(page, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
}

TEST_F(Dialog, CreationSendsFontThenInitDialogAndFocusesTheFirstTabStop)
{
    // This test verifies what the dialog procedure sees (none of the window's creation
    // messages, then WM_SETFONT and WM_INITDIALOG naming the first tab stop) and that a
    // TRUE answer gives that control the focus.
    HWND initFocus = nullptr;
    // For WM_INITDIALOG wParam is the control that is about to get the default focus. It is kept
    // here to be compared with the first tab stop after the creation.
    Answer() = [&](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR
    {
        if (m == WM_INITDIALOG)
        {
            initFocus = reinterpret_cast<HWND>(w);
            return TRUE;
        }
        return FALSE;
    };
    HWND page = MakePage();
    ASSERT_TRUE(page);
    // Stops the test if fewer than two messages came, since the next lines index the first two.
    ASSERT_GE(Seen().size(), 2u);
    EXPECT_EQ(Seen()[0], WM_SETFONT);
    EXPECT_EQ(Seen()[1], WM_INITDIALOG);
    EXPECT_EQ(std::count(Seen().begin(), Seen().end(), WM_CREATE), 0);
    EXPECT_EQ(initFocus, GetDlgItem(page, 1000)) << "the \"On\" box is the first tab stop";
    EXPECT_EQ(GetFocus(), GetDlgItem(page, 1000));
    // The first page goes before the second is made, so the focus check below concerns the second
    // page alone.
    DestroyWindow(page);

    Answer() = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; };
    page = MakePage();
    EXPECT_NE(GetFocus(), GetDlgItem(page, 1000)) << "FALSE: the procedure set the focus itself";
}

TEST_F(Dialog, TabOrderFollowsTheTemplate)
{
    HWND page = MakePage();
    auto item = [page](int id) { return GetDlgItem(page, id); };
    // The list ends with the id it began with, so the last of the six steps checks the wrap from
    // 1028 back to 1000. Items 1004, 1005 and 1025 are absent because the search passes over them.
    const int order[] = {1000, 1002, 1026, 1003, 1027, 1028, 1000};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_EQ(GetNextDlgTabItem(page, item(order[i]), FALSE), item(order[i + 1]))
            << "after " << order[i];
    // TRUE searches backwards, and from the first tab stop this wraps to the last. A null start,
    // in the next line, gives the first tab stop.
    EXPECT_EQ(GetNextDlgTabItem(page, item(1000), TRUE), item(1028));
    EXPECT_EQ(GetNextDlgTabItem(page, nullptr, FALSE), item(1000));
    // The static is no tab stop itself, but the search starts at its place in the order, between
    // 1000 and 1002.
    EXPECT_EQ(GetNextDlgTabItem(page, item(1004), FALSE), item(1002)) << "from a static";
    EnableWindow(item(1002), FALSE);
    EXPECT_EQ(GetNextDlgTabItem(page, item(1000), FALSE), item(1026)) << "disabled ones are passed";
    // A child window of a control counts as the control.
    HWND inner = CreateWindowEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, item(1003),
                                nullptr, nullptr, nullptr);
    // The inner edit's parent is 1003, so the search goes on from 1003 and finds 1027.
    EXPECT_EQ(GetNextDlgTabItem(page, inner, FALSE), item(1027));
}

TEST_F(Dialog, KeyboardNavigationThroughThePump)
{
    // This test verifies IsDialogMessage as the pump applies it: Tab and Shift+Tab move
    // the focus (an edit reached gets its text selected), Enter clicks IDOK and Escape
    // IDCANCEL.
    std::vector<WPARAM> commands;
    Answer() = [&](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR
    {
        if (m == WM_COMMAND)
            commands.push_back(w);
        return m == WM_INITDIALOG;
    };
    // A copy, so that the added WS_VISIBLE does not reach the shared template other tests use.
    DialogTemplate t = kPageTemplate;
    t.style |= WS_VISIBLE;
    HWND page = MakePage(t);
    HWND edit = GetDlgItem(page, 1002);
    SetWindowText(edit, u"0.010");
    // The rest of the test counts its steps from here, so it stops if the focus does not start on
    // the first tab stop.
    ASSERT_EQ(GetFocus(), GetDlgItem(page, 1000));
    InjectKey(VK_TAB, true);
    InjectKey(VK_TAB, false);
    // Injected keys wait as input until the pump takes them out, and the focus moves during this
    // call.
    PumpMessages();
    EXPECT_EQ(GetFocus(), edit);
    DWORD start = 0;
    DWORD end = 0;
    SendMessage(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    EXPECT_EQ(start, 0u);
    // "0.010" has five characters, so a full selection runs from 0 to 5.
    EXPECT_EQ(end, 5u) << "tabbing into an edit selects its text";
    // Shift goes down before Tab and up after it, so it counts as held when the pump handles the
    // Tab.
    InjectKey(VK_SHIFT, true);
    InjectKey(VK_TAB, true);
    InjectKey(VK_TAB, false);
    InjectKey(VK_SHIFT, false);
    PumpMessages();
    EXPECT_EQ(GetFocus(), GetDlgItem(page, 1000));

    // Moving the focus may have sent commands of its own; they are dropped so that the comparison
    // holds just those of Enter and Escape.
    commands.clear();
    InjectKey(VK_RETURN, true);
    InjectKey(VK_RETURN, false);
    InjectKey(VK_ESCAPE, true);
    InjectKey(VK_ESCAPE, false);
    PumpMessages();
    EXPECT_EQ(commands, (std::vector<WPARAM>{MAKEWPARAM(IDOK, BN_CLICKED),
                                             MAKEWPARAM(IDCANCEL, BN_CLICKED)}));
}

TEST_F(Dialog, ControlsAskingForAllKeysKeepTheirTabs)
{
    // A control that answers DLGC_WANTALLKEYS to WM_GETDLGCODE (as the number edit's inner
    // edit does) gets Tab and Enter itself; it moves the focus by WM_NEXTDLGCTL, which the
    // dialog answers nonzero.
    std::vector<WPARAM> commands;
    Answer() = [&](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR
    {
        if (m == WM_COMMAND)
            commands.push_back(w);
        return m == WM_INITDIALOG;
    };
    HWND page = MakePage();
    HWND edit = GetDlgItem(page, 1002);
    // Statics, because the lambda below must turn into a plain WNDPROC and so cannot capture. The
    // keys would survive a repeated run of the test and are cleared for that reason.
    static WNDPROC old = nullptr;
    static std::vector<WPARAM> keys;
    keys.clear();
    // SetWindowLongPtr returns the procedure it replaces; messages the lambda does not answer
    // itself go there through CallWindowProc.
    old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(
        edit, GWLP_WNDPROC,
        LONG_PTR(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT
                 {
                     // The dialog's key handling asks this before it takes a key. DLGC_WANTALLKEYS
                     // makes it leave Tab and Enter to the control, so they arrive as WM_KEYDOWN.
                     if (m == WM_GETDLGCODE)
                         return DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTARROWS;
                     if (m == WM_KEYDOWN)
                     {
                         keys.push_back(w);
                         if (w == VK_TAB)
                         {
                             // With both parameters 0 the message means the next tab stop. Tab
                             // ends here with 0 and is not handed to the edit's own procedure.
                             EXPECT_NE(SendMessage(GetParent(h), WM_NEXTDLGCTL, 0, 0), 0);
                             return 0;
                         }
                     }
                     return CallWindowProc(old, h, m, w, l);
                 })));
    SetFocus(edit);
    InjectKey(VK_RETURN, true);
    InjectKey(VK_RETURN, false);
    InjectKey(VK_TAB, true);
    InjectKey(VK_TAB, false);
    PumpMessages();
    EXPECT_EQ(keys, (std::vector<WPARAM>{VK_RETURN, VK_TAB}));
    // 1026 follows 1002 in the tab order; the control's own message moved the focus there once,
    // which shows that the dialog did not handle the same Tab as well.
    EXPECT_EQ(GetFocus(), GetDlgItem(page, 1026));
    EXPECT_EQ(std::count(commands.begin(), commands.end(), MAKEWPARAM(IDOK, BN_CLICKED)), 0)
        << "Enter clicked nothing";
}

TEST_F(Dialog, ClickOnACheckBoxInsideTheGroupBox)
{
    // The group box lies above "Chamfer" in the z-order; it lets the click through.
    std::vector<WPARAM> commands;
    Answer() = [&](HWND, UINT m, WPARAM w, LPARAM) -> INT_PTR
    {
        if (m == WM_COMMAND)
            commands.push_back(w);
        return m == WM_INITDIALOG;
    };
    DialogTemplate t = kPageTemplate;
    t.style |= WS_VISIBLE;
    HWND page = MakePage(t);
    HWND chamfer = GetDlgItem(page, 1028);
    RECT r;
    GetWindowRect(chamfer, &r);
    // The point is 5 pixels inside the check box, in screen coordinates. In the client area that
    // is (21, 77), which also lies within the group box's rectangle from (7, 28) to (242, 173).
    InjectClick(r.left + 5, r.top + 5);
    PumpMessages();
    EXPECT_EQ(commands, std::vector<WPARAM>{MAKEWPARAM(1028, BN_CLICKED)});
    EXPECT_EQ(SendMessage(chamfer, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(GetFocus(), chamfer);
    EXPECT_EQ(IsDlgButtonChecked(page, 1028), BST_CHECKED);
}

TEST_F(Dialog, FailuresNameWhatWasMissing)
{
    std::u16string debug;
    // The sink writes into the local string, so the previous one has to be put back before this
    // test ends.
    DebugOutputSink previous = SetDebugOutputSink([&](const std::u16string& s) { debug += s; });
    EXPECT_EQ(CreateDialogParam(nullptr, MAKEINTRESOURCE(3000), nullptr, TestDialogProc, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_NE(debug.find(u"no dialog template 3000"), std::u16string::npos);

    // The first item's class does not exist and the second is valid, so the two runs below show
    // whether one bad item ends the whole creation.
    const DialogItemTemplate items[] = {
        {0, 0, WS_VISIBLE, 0, 0, 10, 10, 7, u"NoSuchClass", u""},
        {0, 0, WS_VISIBLE, 0, 0, 10, 10, 8, u"Static", u"kept"},
    };
    DialogTemplate t{.style = WS_POPUP, .cx = 50, .cy = 50, .items = items, .itemCount = 2};
    debug.clear();
    EXPECT_EQ(CreateDialogIndirectParam(nullptr, &t, nullptr, TestDialogProc, 0), nullptr);
    EXPECT_NE(debug.find(u"control 7 of class NoSuchClass"), std::u16string::npos);
    // With DS_NOFAILCREATE the dialog is made without the item that failed: control 7 is missing
    // and control 8 is there.
    t.style |= DS_NOFAILCREATE;
    HWND made = CreateDialogIndirectParam(nullptr, &t, nullptr, TestDialogProc, 0);
    ASSERT_TRUE(made);
    EXPECT_EQ(GetDlgItem(made, 7), nullptr);
    EXPECT_TRUE(GetDlgItem(made, 8));
    SetDebugOutputSink(previous);
}

TEST_F(Dialog, ModalLoopRunsUntilEndDialog)
{
    // This test verifies DialogBoxIndirectParam: the owner is disabled while the loop runs,
    // the virtual clock moves to the procedure's timer, and EndDialog's result comes back.
    HWND owner = CreateWindowEx(0, WC_DIALOG, u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                nullptr, nullptr, nullptr);
    bool ownerDisabled = false;
    // The dialog starts its own timer while it initializes, and the timer ends the loop. The
    // owner's state is read in the timer message because by then the modal loop is running.
    Answer() = [&](HWND h, UINT m, WPARAM, LPARAM) -> INT_PTR
    {
        if (m == WM_INITDIALOG)
            SetTimer(h, 1, 1000, nullptr);
        if (m == WM_TIMER)
        {
            ownerDisabled = !IsWindowEnabled(owner);
            EndDialog(h, 42);
        }
        return m == WM_INITDIALOG;
    };
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kPageTemplate, owner, TestDialogProc, 0), 42);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // The clock has moved to the timer's due time without a real wait of 1000 ms.
    EXPECT_EQ(GetTickCount64(), 2000u);
    // The owner is the first child of the desktop again, so no dialog window is left above it.
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), owner) << "the dialog was destroyed";

    // This procedure sets no timer and does not call EndDialog. With nothing left that could bring
    // a message, the loop gives up with -1 instead of hanging, and the owner is enabled again.
    Answer() = [](HWND, UINT m, WPARAM, LPARAM) -> INT_PTR { return m == WM_INITDIALOG; };
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &kPageTemplate, owner, TestDialogProc, 0), -1)
        << "nothing could ever end it";
    EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(Dialog, ItemHelpers)
{
    HWND page = MakePage();
    // The value travels as a UINT. The TRUE at the end has it written as signed text, "-12", and
    // the cast to int on reading brings the sign back.
    EXPECT_TRUE(SetDlgItemInt(page, 1003, UINT(-12), TRUE));
    BOOL ok = FALSE;
    EXPECT_EQ(int(GetDlgItemInt(page, 1003, &ok, TRUE)), -12);
    EXPECT_TRUE(ok);
    // Letters behind the digits make the conversion fail as a whole; the 12 in front does not
    // count as a result.
    SetDlgItemText(page, 1003, u" 12abc");
    GetDlgItemInt(page, 1003, &ok, TRUE);
    EXPECT_FALSE(ok);
    // 99999999999 is more than 4294967295, the largest value of a 32-bit unsigned number, so ok
    // becomes FALSE.
    SetDlgItemText(page, 1003, u"99999999999");
    GetDlgItemInt(page, 1003, &ok, FALSE);
    EXPECT_FALSE(ok) << "out of range";
    CheckDlgButton(page, 1000, BST_INDETERMINATE);
    EXPECT_EQ(IsDlgButtonChecked(page, 1000), BST_INDETERMINATE);
    // BST_INDETERMINATE is 2. The three-state box 1000 keeps it, while this two-state box takes it
    // as 1, BST_CHECKED.
    CheckDlgButton(page, 1026, BST_INDETERMINATE);
    EXPECT_EQ(IsDlgButtonChecked(page, 1026), BST_CHECKED) << "a two-state box holds 1 at most";
    EXPECT_EQ(SendDlgItemMessage(page, 1000, WM_GETDLGCODE, 0, 0), DLGC_BUTTON);
    EXPECT_EQ(SendDlgItemMessage(page, 1025, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

} // namespace
