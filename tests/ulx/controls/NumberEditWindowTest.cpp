// The number edit's window: its class, taking over a template edit, the inner edit, resizing,
// enabling, dialogs and the setters.
#include "NumberEditFixture.h"

#include "host/win/Dialog.h"
#include "host/win/Resources.h"

#include <string>

namespace test
{
namespace
{

// The inner edit's rectangle in client coordinates of the control, so that the expected numbers
// don't depend on where the parent lies on the screen. The window rectangle comes in screen
// coordinates, and a RECT is mapped as its two corner points, hence the count of 2.
win::RECT InnerRect(CUlxNumberEdit& edit)
{
    win::RECT r;
    win::GetWindowRect(edit.GetInnerEdit()->GetSafeHwnd(), &r);
    win::MapWindowPoints(nullptr, edit.GetSafeHwnd(), reinterpret_cast<win::POINT*>(&r), 2);
    return r;
}

// Compares the sides one by one, so a failure names the side that is off; the text says which
// rectangle was meant.
void ExpectRect(const win::RECT& got, const win::RECT& expected, const char* what)
{
    EXPECT_EQ(got.left, expected.left) << what;
    EXPECT_EQ(got.top, expected.top) << what;
    EXPECT_EQ(got.right, expected.right) << what;
    EXPECT_EQ(got.bottom, expected.bottom) << what;
}

TEST_F(NumberEditTest, RegistersItsClassOnce)
{
    // Constructing the object is enough to register the class; no window is created in this test.
    CUlxRealNumberEdit first;
    win::WNDCLASS wc;
    ASSERT_TRUE(win::GetClassInfo(win::AfxGetInstanceHandle(), u"QjUlxNumberEdit", &wc));
    // With these styles a change of width or height invalidates the whole client area, not just
    // the part that was uncovered.
    EXPECT_EQ(wc.style, win::CS_VREDRAW | win::CS_HREDRAW);
    EXPECT_EQ(wc.lpfnWndProc, &win::DefWindowProc);
    EXPECT_EQ(wc.hCursor, nullptr);
    EXPECT_EQ(wc.hIcon, nullptr);
    // Without a class brush the default erase handling paints nothing, and the background is left
    // to the control's own painting.
    EXPECT_EQ(wc.hbrBackground, nullptr);
    // A second object meets a class that is already registered and must cope with that.
    CUlxIntegerNumberEdit second;
    EXPECT_TRUE(win::GetClassInfo(win::AfxGetInstanceHandle(), u"QjUlxNumberEdit", &wc));
    // The system gives the same number for the same string, so a parent can register the string
    // itself and compare.
    EXPECT_EQ(CUlxNumberEdit::ChangedMessage(),
              win::RegisterWindowMessage(u"Ulx number edit changed message"));
    // Registered messages lie in the range from 0xC000 to 0xFFFF.
    EXPECT_GE(CUlxNumberEdit::ChangedMessage(), 0xC000u);
}

TEST_F(NumberEditTest, TakesOverATemplateEdit)
{
    CUlxRealNumberEdit edit;
    Attach(edit);
    const win::HWND hwnd = edit.GetSafeHwnd();
    // The flat border of the template is traded for the sunken client edge.
    EXPECT_EQ(win::GetWindowLong(hwnd, win::GWL_STYLE) & win::WS_BORDER, 0u);
    EXPECT_NE(win::GetWindowLong(hwnd, win::GWL_EXSTYLE) & win::WS_EX_CLIENTEDGE, 0u);
    // The sunken edge takes two pixels a side at once.
    win::RECT client;
    win::GetClientRect(hwnd, &client);
    // What is left inside the sunken edge. The inner edit and the spin halves are laid out in
    // these 96 by 16 pixels.
    EXPECT_EQ(client.right, 96);
    EXPECT_EQ(client.bottom, 16);

    ASSERT_NE(edit.GetInnerEdit(), nullptr);
    const win::HWND inner = edit.GetInnerEdit()->GetSafeHwnd();
    // The inner edit has an id of its own; the template's id stays with the control, which is the
    // window the parent knows.
    EXPECT_EQ(win::GetDlgCtrlID(inner), CUlxNumberEdit::kInnerEditId);
    EXPECT_EQ(win::GetParent(inner), hwnd);
    // Centred, right-aligned and automatic scroll come from the template; nothing else does.
    EXPECT_EQ(win::DWORD(win::GetWindowLong(inner, win::GWL_STYLE)) &
                  ~(win::WS_CHILD | win::WS_VISIBLE),
              win::ES_AUTOHSCROLL);
    // One pixel inside the text area on each side. The spin halves begin at 96 - 15 = 81, so the
    // right side is at 80.
    ExpectRect(InnerRect(edit), {1, 1, 80, 15}, "inner edit");
    EXPECT_EQ(reinterpret_cast<win::HFONT>(win::SendMessage(inner, win::WM_GETFONT, 0, 0)),
              reinterpret_cast<win::HFONT>(win::GetStockObject(win::DEFAULT_GUI_FONT)))
        << "neither the control nor its parent has a font";

    // The template edit's own behaviour is gone: the window keeps no caret and no text of
    // its own typing; characters go nowhere.
    win::SendMessage(hwnd, win::WM_CHAR, u'7', 0);
    EXPECT_EQ(Text(edit), u"");
    // A real edit would ask the dialog for characters and a selection here; the outer window wants
    // nothing, as the inner edit does the typing.
    EXPECT_EQ(win::SendMessage(hwnd, win::WM_GETDLGCODE, 0, 0), 0);

    // The value was 0, below the new minimum, so it is clamped to 0.01 and shown with three
    // decimals at once.
    edit.SetOptions(0.01, 1e300, 0.01, 3, u"", false);
    EXPECT_EQ(Text(edit), u"0.010");
    EXPECT_EQ(InnerText(edit), u"0.010");
}

// Takes over an edit that already has text and an alignment, 16 pixels high instead of the usual
// 20.
TEST_F(NumberEditTest, AStyledTemplatePassesItsAlignmentOn)
{
    const win::HWND item =
        win::CreateWindowEx(0, u"Edit", u"5", 0x50810080 | win::ES_RIGHT, 10, 10, 100, 16, m_parent,
                            reinterpret_cast<win::HMENU>(uintptr_t(kEditId)), nullptr, nullptr);
    CUlxIntegerNumberEdit edit;
    ASSERT_TRUE(edit.SubclassWindow(item));
    ASSERT_NE(edit.GetInnerEdit(), nullptr);
    EXPECT_EQ(InnerText(edit), u"5") << "the template's text is copied";
    // The low 16 bits hold the styles particular to a window class; the common window styles above
    // them are masked out.
    EXPECT_EQ(win::DWORD(win::GetWindowLong(edit.GetInnerEdit()->GetSafeHwnd(), win::GWL_STYLE)) &
                  0xFFFFu,
              win::ES_AUTOHSCROLL | win::ES_RIGHT);
    // 12 pixels of client height: no room to spare above and below the inner edit.
    ExpectRect(InnerRect(edit), {1, 0, 80, 12}, "inner edit of a low control");
}

TEST_F(NumberEditTest, TheControlsOwnOrItsParentsFontGoesToTheInnerEdit)
{
    const win::HFONT font =
        win::CreateFont(-15, 0, 0, 0, win::FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"DejaVu Sans");
    // Set before the control is created, since the inner edit gets its font when it is made. The
    // control has no font of its own here, so the parent's is the next choice.
    win::SendMessage(m_parent, win::WM_SETFONT, reinterpret_cast<win::WPARAM>(font), 0);
    CUlxRealNumberEdit edit;
    Create(edit);
    EXPECT_EQ(reinterpret_cast<win::HFONT>(
                  win::SendMessage(edit.GetInnerEdit()->GetSafeHwnd(), win::WM_GETFONT, 0, 0)),
              font);
    win::DeleteObject(font);
}

// The typed 17 is not committed when the size changes. The old inner edit goes away with the text
// in it, so the control has to take the number first or fall back to 42.
TEST_F(NumberEditTest, ResizingMakesTheInnerEditAfreshWithTheText)
{
    CUlxIntegerNumberEdit edit;
    edit.SetOptions(-100, 100, 1, u"");
    Create(edit);
    edit.SetInt(42, true);
    Type(edit, u"17");
    // Inside the sunken edge 146 by 26 pixels remain. The spin halves start at 146 - 15 = 131, so
    // the new inner edit ends at 130 and 25.
    win::MoveWindow(edit.GetSafeHwnd(), 10, 10, 150, 30, win::TRUE);
    win::PumpMessages();
    ASSERT_NE(edit.GetInnerEdit(), nullptr);
    ExpectRect(InnerRect(edit), {1, 1, 130, 25}, "inner edit after resizing");
    // What was typed was taken as the old inner edit went.
    EXPECT_EQ(edit.GetInt(), 17);
    EXPECT_EQ(InnerText(edit), u"17");
}

TEST_F(NumberEditTest, ADisabledControlHasNoInnerEditUntilEnabled)
{
    CUlxRealNumberEdit edit;
    // Created disabled, in contrast to the end of this test, where an existing inner edit is
    // disabled along with the control.
    Create(edit, win::WS_DISABLED);
    EXPECT_EQ(edit.GetInnerEdit(), nullptr);
    edit.SetNumber(2.5, true);
    EXPECT_EQ(Text(edit), u"2.5");
    // Neither the focus nor a pointer move may make an inner edit as long as the control is
    // disabled.
    win::SetFocus(edit.GetSafeHwnd());
    MoveTo(TextArea(edit));
    EXPECT_EQ(edit.GetInnerEdit(), nullptr);

    win::EnableWindow(edit.GetSafeHwnd(), win::TRUE);
    // The next pointer move over it makes the inner edit.
    MoveTo(UpHalf(edit));
    ASSERT_NE(edit.GetInnerEdit(), nullptr);
    EXPECT_EQ(InnerText(edit), u"2.5");
    EXPECT_TRUE(win::IsWindowEnabled(edit.GetInnerEdit()->GetSafeHwnd()));

    // Disabling later keeps the inner edit but passes the state on, so that it takes no input
    // either.
    win::EnableWindow(edit.GetSafeHwnd(), win::FALSE);
    EXPECT_FALSE(win::IsWindowEnabled(edit.GetInnerEdit()->GetSafeHwnd()));
}

TEST_F(NumberEditTest, SettersWithoutAWindowOnlyStore)
{
    CUlxRealNumberEdit edit;
    edit.SetOptions(0, 10, 0.5, 2, u" mm", false);
    // Clamped to the maximum of 10 right away, not when a window is attached.
    edit.SetNumber(20, true);
    edit.SetVaries(true);
    EXPECT_EQ(edit.GetNumber(), 10);
    EXPECT_EQ(edit.GetStep(), 0.5);
    EXPECT_EQ(edit.GetDecimals(), 2);
    EXPECT_TRUE(edit.IsVaries());
    EXPECT_EQ(edit.GetSuffix(), u" mm");
    EXPECT_EQ(edit.GetSafeHwnd(), nullptr);
    // With no text to read, the stored number is returned, even in the varies state.
    EXPECT_EQ(edit.GetTextValue(), 10) << "the text value follows the value even without a window";
}

TEST_F(NumberEditTest, SuffixDecimalsAndPercentageShowAtOnce)
{
    CUlxRealNumberEdit edit;
    Create(edit);
    edit.SetDouble(0.125, true);
    EXPECT_EQ(Text(edit), u"0.125");
    // Each setter renews the text of the control without a further call to set the number.
    edit.SetSuffix(u" m");
    EXPECT_EQ(Text(edit), u"0.125 m");
    edit.SetDecimals(2);
    // The binary 0.125 is an exact half; the C library rounds it to even.
    EXPECT_EQ(Text(edit), u"0.12 m");
    // The number stays 0.125; it is multiplied by 100 for display alone. The two decimals apply to
    // the percentage.
    edit.SetPercent(true);
    EXPECT_EQ(Text(edit), u"12.50%") << "a percentage shows no suffix";
    EXPECT_EQ(InnerText(edit), u"12.50%");
    edit.SetDecimals(6);
    edit.SetDouble(0.25, true);
    EXPECT_EQ(Text(edit), u"25.000025%");
    // Empties the text but keeps the number, which is why ending the state brings the same text
    // back.
    edit.SetVaries(true);
    EXPECT_EQ(Text(edit), u"");
    edit.SetVaries(false);
    EXPECT_EQ(Text(edit), u"25.000025%");
}

TEST_F(NumberEditTest, RangesNormaliseAndClamp)
{
    // A fresh real edit spans -1e300 to 1e300, which stands for no limit.
    CUlxRealNumberEdit real;
    EXPECT_EQ(real.GetMinimum(), -1e300);
    EXPECT_EQ(real.GetMaximum(), 1e300);
    EXPECT_EQ(real.GetStep(), 0.1);
    // An upper limit of 1000000000 is taken as no limit as well and reads back as 1e300.
    real.SetRange(0, 1000000000);
    EXPECT_EQ(real.GetMaximum(), 1e300);
    real.SetRange(0.01, 1e300);
    EXPECT_EQ(real.GetMinimum(), 0.01);
    EXPECT_EQ(real.GetNumber(), 0.01) << "the value 0 is clamped";

    CUlxIntegerNumberEdit integer;
    EXPECT_EQ(integer.GetMinimum(), -99999999);
    EXPECT_EQ(integer.GetMaximum(), 99999999);
    EXPECT_EQ(integer.GetStep(), 1);
    integer.SetRange(-100, 100);
    EXPECT_EQ(integer.GetMinimum(), -100);
    EXPECT_EQ(integer.GetMaximum(), 100);
    // Limits that don't fit an int are replaced by the integer edit's widest range.
    integer.SetRange(-5e9, 5e9);
    EXPECT_EQ(integer.GetMinimum(), -99999999);
    EXPECT_EQ(integer.GetMaximum(), 99999999);
    // A fraction is cut, but a number a hair below a whole one counts as that whole one:
    // 2.9999999999 gives 3, while 2.6 gives 2.
    integer.SetNumber(2.9999999999, true);
    EXPECT_EQ(integer.GetInt(), 3);
    integer.SetNumber(2.6, true);
    EXPECT_EQ(integer.GetInt(), 2);

    // A step of 0 falls back to what the format shows.
    real.SetOptions(-10, 10, 0, 3, u"", false);
    // One unit of the last decimal shown: three decimals give 0.001. With -1 there is no fixed
    // last decimal, and the step is 1, as for an integer.
    EXPECT_EQ(real.StepSize(), 0.001);
    real.SetDecimals(-1);
    EXPECT_EQ(real.StepSize(), 1);
    integer.SetStep(0);
    EXPECT_EQ(integer.StepSize(), 1);
}

// A value that is not a number is refused wherever it comes from.
TEST_F(NumberEditTest, NotANumberIsNoValue)
{
    CUlxRealNumberEdit edit;
    Create(edit);
    edit.SetDouble(5, true);
    // Both ways in are tried: the direct one says no through its result, the setter just leaves
    // number and text as they were.
    EXPECT_FALSE(edit.ApplyValue(std::numeric_limits<double>::quiet_NaN(), true));
    edit.SetDouble(std::numeric_limits<double>::quiet_NaN(), true);
    EXPECT_EQ(edit.GetNumber(), 5);
    EXPECT_EQ(Text(edit), u"5");
}

TEST_F(NumberEditTest, ChangeHookRunsForChangesAndEntries)
{
    // Counts the calls of the hook by overriding it; the checks look at the running total.
    struct Hooked : CUlxRealNumberEdit
    {
        void OnChangeApplied() override { ++applied; }
        int applied = 0;
    } edit;
    Create(edit);
    edit.SetNumber(1, true);
    EXPECT_EQ(edit.applied, 1);
    // 1e-7 away from 1 counts as the same number, so the total stays at 1.
    edit.SetNumber(1 + 1e-7, true);
    EXPECT_EQ(edit.applied, 1) << "a change within the tolerance";
    // Typing the number that is already there runs the hook all the same: an evaluated entry
    // counts, changed or not.
    Type(edit, u"1");
    Enter();
    EXPECT_EQ(edit.applied, 2) << "every evaluated entry";
    // In the varies state the relative entry goes to the parent and the control's own number is
    // not touched, so there is nothing applied to tell of.
    edit.SetVaries(true);
    Type(edit, u"*=3");
    Enter();
    EXPECT_EQ(edit.applied, 2) << "not a relative entry in varies";
}

TEST_F(NumberEditTest, TheContextMenuIsOfferedToTheOwnerFirst)
{
    CUlxRealNumberEdit edit;
    Create(edit);
    const win::HWND inner = edit.GetInnerEdit()->GetSafeHwnd();
    Log().Clear();
    // Sent to the inner edit, where a right click would arrive. The parent has to hear of it with
    // the inner edit's window and the unchanged position.
    win::SendMessage(inner, win::WM_CONTEXTMENU, reinterpret_cast<win::WPARAM>(inner),
                     win::MAKELPARAM(150, 130));
    // Asserted, because the last report is read next.
    ASSERT_EQ(Log().Count(Report::ContextMenu), 1);
    EXPECT_EQ(Log().reports.back().window, inner);
    // The log keeps the horizontal position in id and the vertical one in operand for this kind of
    // report.
    EXPECT_EQ(Log().reports.back().id, 150);
    EXPECT_EQ(Log().reports.back().operand, 130);
}

// In a dialog the inner edit keeps Enter and the arrows, and passes Tab on.
TEST_F(NumberEditTest, InADialogTabMovesOnAndEnterStays)
{
    // An edit to be taken over and a default button. The default button is what Enter would press
    // if the dialog got the key.
    const win::DialogItemTemplate items[] = {
        {0, 0, 0x50810080, 4, 4, 60, 12, 1002, u"Edit", u""},
        {0, 0, win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | win::BS_DEFPUSHBUTTON, 4, 20, 40,
         12, win::IDOK, u"Button", u"OK"},
    };
    win::DialogTemplate dialog;
    dialog.style = win::WS_POPUP | win::WS_VISIBLE | win::DS_SETFONT;
    dialog.cx = 80;
    dialog.cy = 40;
    dialog.pointSize = 8;
    dialog.typeface = u"MS Sans Serif";
    // The template points to the array, so the array has to live until the dialog has been
    // created.
    dialog.items = items;
    dialog.itemCount = 2;
    int okClicks = 0;
    // The dialog procedure is a plain function pointer, so its lambda can't capture the counter
    // and reaches it through this static pointer.
    static int* clicks;
    clicks = &okClicks;
    const win::HWND hwnd = win::CreateDialogIndirectParam(
        nullptr, &dialog, m_parent,
        [](win::HWND, win::UINT m, win::WPARAM w, win::LPARAM) -> win::INT_PTR
        {
            if (m == win::WM_COMMAND && win::LOWORD(w) == win::IDOK)
                ++*clicks;
            // TRUE for WM_INITDIALOG lets the dialog choose the first focus; FALSE for the rest
            // leaves the message to the default handling.
            return m == win::WM_INITDIALOG;
        },
        0);
    ASSERT_NE(hwnd, nullptr);
    CUlxIntegerNumberEdit edit;
    // Has to follow the creation of the dialog, as it looks the edit up by its id.
    ASSERT_TRUE(edit.SubclassDlgItem(1002, win::CWnd::FromHandle(hwnd)));
    edit.SetOptions(-100, 100, 1, u"");
    // Tab from the button comes round to the number edit, which hands the focus on inside.
    win::SetFocus(win::GetDlgItem(hwnd, win::IDOK));
    Key(win::VK_TAB);
    // Asserted, since the keys injected below go to whatever window has the focus.
    ASSERT_EQ(win::GetFocus(), edit.GetInnerEdit()->GetSafeHwnd());

    win::InjectText(u"7");
    Key(win::VK_RETURN);
    EXPECT_EQ(edit.GetInt(), 7);
    EXPECT_EQ(okClicks, 0) << "the dialog took Enter";
    // One step of 1 up from 7. In the dialog's hands the arrow would have moved the focus instead.
    Key(win::VK_UP);
    EXPECT_EQ(edit.GetInt(), 8) << "the dialog took the arrow";
    Key(win::VK_TAB);
    EXPECT_EQ(win::GetFocus(), win::GetDlgItem(hwnd, win::IDOK));
    // Done while the edit object and the click counter still exist, as messages may reach both
    // during destruction.
    win::DestroyWindow(hwnd);
}

} // namespace
} // namespace test
