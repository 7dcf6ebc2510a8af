// The single-line "Edit" class: typing, selection by keys and the mouse, deleting, the
// notifications and their order, limits and styles, and what it draws.
#include "host/win/Input.h"
#include "host/win/Paint.h"

#include "tests/host/win/MessageLog.h"
#include "tests/host/win/TestWindows.h"

#include <gtest/gtest.h>

using namespace win;
using namespace test;

namespace
{

// Every test starts with a visible popup holding one focused edit. The parent's message hook
// gathers notification codes, so a test sees both the edit's state, asked for by messages, and
// what the edit told its parent.
class Edit : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        RegisterTestClass();
        // In WM_COMMAND the high word is the notification code and the low word the control's id.
        // Only the code is kept, so further edits made by a test report into the same list.
        parent = MakeWindow(WS_POPUP | WS_VISIBLE, 100, 100, 300, 100, nullptr, 0, 0,
                            [this](HWND, UINT m, WPARAM w, LPARAM, LRESULT*)
                            {
                                if (m == WM_COMMAND)
                                    notifications.push_back(HIWORD(w));
                                return false;
                            });
        edit = MakeEdit(ES_AUTOHSCROLL);
        SetFocus(edit);
        PumpMessages();
        // Taking the focus has already sent a notification, so the list is emptied to let a test
        // compare it whole.
        notifications.clear();
    }
    // ES_AUTOHSCROLL is left to the caller because one test needs an edit without it. For a child
    // window the menu argument carries the id, which comes back in the low word of WM_COMMAND.
    HWND MakeEdit(DWORD style, int id = 1002)
    {
        return CreateWindowEx(WS_EX_CLIENTEDGE, u"Edit", u"",
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10, 150, 22, parent,
                              reinterpret_cast<HMENU>(uintptr_t(id)), nullptr, nullptr);
    }
    // Messages are pumped once, after the last key, so a modifier injected before the call still
    // counts as held for all these keys.
    void Keys(std::initializer_list<int> keys)
    {
        for (int k : keys)
        {
            InjectKey(k, true);
            InjectKey(k, false);
        }
        PumpMessages();
    }
    // Keys pumps while Shift is down. The release needs its own pump, or it would still be queued
    // when the test goes on.
    void Shifted(int key)
    {
        InjectKey(VK_SHIFT, true);
        Keys({key});
        InjectKey(VK_SHIFT, false);
        PumpMessages();
    }
    void Type(std::u16string_view text)
    {
        InjectText(text);
        PumpMessages();
    }
    // The answer is in ascending order and does not tell which end holds the caret; tests find
    // that out by moving it with Shift.
    std::pair<DWORD, DWORD> Selection() const
    {
        DWORD start = 0;
        DWORD end = 0;
        SendMessage(edit, EM_GETSEL, WPARAM(&start), LPARAM(&end));
        return {start, end};
    }
    std::u16string Text() const { return GetWindowTextString(edit); }

    HWND parent = nullptr;
    HWND edit = nullptr;
    std::vector<WORD> notifications;
};

using Sel = std::pair<DWORD, DWORD>;

TEST_F(Edit, TypingInsertsAtTheCaretAndNotifiesEachChange)
{
    Type(u"1.25");
    EXPECT_EQ(Text(), u"1.25");
    EXPECT_EQ(Selection(), (Sel{4, 4}));
    EXPECT_EQ(notifications, (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE,
                                                EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
    EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
    // Two steps left take the caret from 4 to 2, between "1." and "25", so the typed 0 gives
    // "1.025" with the caret at 3.
    Keys({VK_LEFT, VK_LEFT});
    Type(u"0");
    EXPECT_EQ(Text(), u"1.025");
    EXPECT_EQ(Selection(), (Sel{3, 3}));
}

TEST_F(Edit, ShiftSelectionThenTypingReplacesIt)
{
    // This test verifies selection by Shift with Home, End and the arrows (from an anchor
    // to the caret) and that typing or Backspace replaces a selection.
    Type(u"0.010");
    // The caret stands at 5 after typing, so 5 becomes the anchor and Home carries the caret to 0.
    Shifted(VK_HOME);
    EXPECT_EQ(Selection(), (Sel{0, 5}));
    Type(u"7");
    EXPECT_EQ(Text(), u"7");
    // The caret is behind the 7, so the text becomes "725". The selection left after the three
    // shifted arrows covers just the 7, and Backspace leaves "25".
    Type(u"25");
    Keys({VK_HOME});
    Shifted(VK_RIGHT);
    Shifted(VK_RIGHT);
    EXPECT_EQ(Selection(), (Sel{0, 2}));
    Shifted(VK_LEFT);
    EXPECT_EQ(Selection(), (Sel{0, 1})) << "the caret end moves, the anchor stays";
    Keys({VK_BACK});
    EXPECT_EQ(Text(), u"25");
    Keys({VK_END});
    Shifted(VK_LEFT);
    EXPECT_EQ(Selection(), (Sel{1, 2}));
    Keys({VK_RIGHT});
    EXPECT_EQ(Selection(), (Sel{2, 2})) << "an arrow without Shift drops the selection";
}

// The anchor and caret go to EM_SETSEL in that order; equal values mean a bare caret. After the
// key no selection may remain, so one number describes both ends.
struct DeleteCase
{
    const char16_t* text;
    int anchor;
    int caret;
    int key;
    const char16_t* result;
    DWORD caretAfter;
};

TEST_F(Edit, BackspaceAndDelete)
{
    // Backspace at the start and Delete at the end change nothing. With a selection either key
    // removes just the selection, whichever end the caret is at: 1 to 3 of "abcd" leaves "ad" and
    // the caret at 1.
    const DeleteCase cases[] = {
        {u"abc", 3, 3, VK_BACK, u"ab", 2},   {u"abc", 0, 0, VK_BACK, u"abc", 0},
        {u"abc", 1, 1, VK_DELETE, u"ac", 1}, {u"abc", 3, 3, VK_DELETE, u"abc", 3},
        {u"abcd", 1, 3, VK_BACK, u"ad", 1},  {u"abcd", 3, 1, VK_DELETE, u"ad", 1},
    };
    for (const auto& c : cases)
    {
        SetWindowText(edit, c.text);
        SendMessage(edit, EM_SETSEL, c.anchor, c.caret);
        Keys({c.key});
        // The pointer difference is the row's index, which works only because the loop binds c by
        // reference.
        EXPECT_EQ(Text(), c.result) << "case " << (&c - cases);
        EXPECT_EQ(Selection(), (Sel{c.caretAfter, c.caretAfter})) << "case " << (&c - cases);
    }
}

TEST_F(Edit, SelectionMessages)
{
    SetWindowText(edit, u"12345");
    EXPECT_EQ(Selection(), (Sel{0, 0})) << "new text starts with the caret at its start";
    // An end of -1 reaches to the end of the text.
    SendMessage(edit, EM_SETSEL, 0, -1);
    EXPECT_EQ(Selection(), (Sel{0, 5}));
    // Without pointers the range comes back only in the result, start in the low word and end in
    // the high word.
    EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), LRESULT(MAKELPARAM(0, 5)));
    // The first number is the anchor and the second the caret, so Shift+Left below moves 2 to 1
    // while 4 stays.
    SendMessage(edit, EM_SETSEL, 4, 2);
    EXPECT_EQ(Selection(), (Sel{2, 4})) << "answered in order, whatever the caret's end";
    Shifted(VK_LEFT);
    EXPECT_EQ(Selection(), (Sel{1, 4})) << "the caret was at the given end, 2";
    SendMessage(edit, EM_SETSEL, WPARAM(-1), 0);
    EXPECT_EQ(Selection(), (Sel{1, 1})) << "-1 drops the selection at the caret";
    // An end beyond the five characters is cut to 5, so the replacement that follows swaps out the
    // whole text.
    SendMessage(edit, EM_SETSEL, 0, 99);
    EXPECT_EQ(Selection(), (Sel{0, 5}));
    SendMessage(edit, EM_REPLACESEL, 0, LPARAM(u"ab"));
    EXPECT_EQ(Text(), u"ab");
}

TEST_F(Edit, FocusNotificationsAndSetTextNotifies)
{
    HWND other = MakeEdit(0, 1003);
    notifications.clear();
    MessageLog log;
    log.Watch(edit, "edit");
    log.Watch(other, "other");
    log.Watch(parent, "parent");
    // Painting and dialog-code queries may come in between and would break the exact sequence
    // compared below.
    log.Ignore({WM_PAINT, WM_NCPAINT, WM_ERASEBKGND, WM_CTLCOLOREDIT, WM_GETDLGCODE});
    SetFocus(other);
    // The edit losing the focus is told first, and its parent hears of it before the other edit
    // gets WM_SETFOCUS. Each focus message names the opposite window in wParam.
    const Expect expected[] = {
        {WM_KILLFOCUS, sent | wparam, WPARAM(other), 0, "edit"},
        {WM_COMMAND, sent | wparam, MAKEWPARAM(1002, EN_KILLFOCUS), 0, "parent"},
        {WM_SETFOCUS, sent | wparam, WPARAM(edit), 0, "other"},
        {WM_COMMAND, sent | wparam, MAKEWPARAM(1003, EN_SETFOCUS), 0, "parent"},
    };
    EXPECT_TRUE(log.Matches(expected, "focus from one edit to another"));
    CaretState caret;
    ASSERT_TRUE(GetCaretState(&caret));
    EXPECT_EQ(caret.owner, other);
    EXPECT_TRUE(caret.visible);

    // Text set by the program notifies like typing, but leaves the modified flag clear.
    notifications.clear();
    SetWindowText(edit, u"text");
    EXPECT_EQ(notifications, (std::vector<WORD>{EN_UPDATE, EN_CHANGE}));
    EXPECT_FALSE(SendMessage(edit, EM_GETMODIFY, 0, 0)) << "set by the program";
}

TEST_F(Edit, StylesAndLimits)
{
    HWND number = MakeEdit(ES_NUMBER | ES_AUTOHSCROLL, 5);
    SetFocus(number);
    InjectText(u"1a2.3");
    PumpMessages();
    EXPECT_EQ(GetWindowTextString(number), u"123") << "ES_NUMBER takes digits only";

    SetFocus(edit);
    SendMessage(edit, EM_LIMITTEXT, 3, 0);
    notifications.clear();
    // Characters four and five are refused, and each refusal sends its own EN_MAXTEXT, hence two.
    Type(u"12345");
    EXPECT_EQ(Text(), u"123");
    EXPECT_EQ(std::count(notifications.begin(), notifications.end(), EN_MAXTEXT), 2);

    SendMessage(edit, EM_SETREADONLY, TRUE, 0);
    Keys({VK_BACK});
    Type(u"x");
    EXPECT_EQ(Text(), u"123") << "read-only";
    SendMessage(edit, EM_SETREADONLY, FALSE, 0);

    // How many digits fit depends on the font, so the test asks only that some of the thirteen
    // were refused.
    HWND narrow = MakeEdit(0, 6);
    SetWindowPos(narrow, nullptr, 0, 0, 30, 22, SWP_NOMOVE | SWP_NOZORDER);
    SetFocus(narrow);
    Type(u"1234567890123");
    EXPECT_LT(GetWindowTextString(narrow).size(), 13u)
        << "without automatic scrolling the text ends at the edge";
    HWND upper = MakeEdit(ES_UPPERCASE | ES_AUTOHSCROLL, 7);
    SetFocus(upper);
    Type(u"mix");
    EXPECT_EQ(GetWindowTextString(upper), u"MIX");
}

TEST_F(Edit, MouseSetsTheCaretAndDragsTheSelection)
{
    SetWindowText(edit, u"0123456789");
    const LRESULT at5 = SendMessage(edit, EM_POSFROMCHAR, 5, 0);
    const LRESULT at8 = SendMessage(edit, EM_POSFROMCHAR, 8, 0);
    // The reply is the character's top left corner in client coordinates. Three pixels down lies
    // within the line, and injected mouse input needs screen coordinates.
    POINT p5{GET_X_LPARAM(at5), GET_Y_LPARAM(at5) + 3};
    POINT p8{GET_X_LPARAM(at8), GET_Y_LPARAM(at8) + 3};
    ClientToScreen(edit, &p5);
    ClientToScreen(edit, &p8);
    InjectMouseMove(p5.x, p5.y);
    InjectMouseButton(VK_LBUTTON, true);
    InjectMouseMove(p8.x, p8.y);
    InjectMouseButton(VK_LBUTTON, false);
    PumpMessages();
    EXPECT_EQ(Selection(), (Sel{5, 8}));
    // The low word of the reply is the character index and the high word the line, 0 here, so the
    // whole result equals 5.
    EXPECT_EQ(SendMessage(edit, EM_CHARFROMPOS, 0, MAKELPARAM(WORD(GET_X_LPARAM(at5)), 3)), 5);
    // The long wait keeps the next press from pairing with the drag's press as a double click; the
    // wait of 100 further down is short enough to pair.
    AdvanceVirtualClock(1000);
    InjectMouseMove(p5.x, p5.y);
    InjectMouseButton(VK_LBUTTON, true);
    InjectMouseButton(VK_LBUTTON, false);
    AdvanceVirtualClock(100);
    InjectMouseButton(VK_LBUTTON, true);
    InjectMouseButton(VK_LBUTTON, false);
    PumpMessages();
    EXPECT_EQ(Selection(), (Sel{0, 10})) << "a double click selects the word";
}

TEST_F(Edit, CutCopyAndPaste)
{
    Type(u"2,5");
    SendMessage(edit, EM_SETSEL, 0, -1);
    SendMessage(edit, WM_CUT, 0, 0);
    EXPECT_EQ(Text(), u"");
    // Each paste leaves the caret behind the inserted text, so the second one follows the first.
    SendMessage(edit, WM_PASTE, 0, 0);
    SendMessage(edit, WM_PASTE, 0, 0);
    EXPECT_EQ(Text(), u"2,52,5");
    InjectKey(VK_CONTROL, true);
    Keys({'A'});
    InjectKey(VK_CONTROL, false);
    PumpMessages();
    EXPECT_EQ(Selection(), (Sel{0, 6})) << "Control+A";
}

TEST_F(Edit, DrawsTextAndTheFocusedSelection)
{
    SetWindowText(edit, u"abc");
    SendMessage(edit, EM_SETSEL, 1, 2);
    PaintRecorder recorder(edit);
    const auto& records = recorder.Repaint();
    // The edit may draw the selected part separately, so the pieces are joined in drawing order
    // before comparing.
    std::u16string drawn;
    bool highlighted = false;
    for (const auto& r : records)
    {
        if (r.kind == DrawKind::Text)
            drawn += r.text;
        if (r.kind == DrawKind::FillRect && r.color == GetSysColor(COLOR_HIGHLIGHT))
            highlighted = true;
    }
    EXPECT_EQ(drawn, u"abc");
    EXPECT_TRUE(highlighted);
    // The selection itself stays at 1 to 2; only the focus changes between the two repaints.
    SetFocus(parent);
    const auto& unfocused = recorder.Repaint();
    EXPECT_FALSE(std::any_of(unfocused.begin(), unfocused.end(),
                             [](const DrawRecord& r) {
                                 return r.kind == DrawKind::FillRect &&
                                        r.color == GetSysColor(COLOR_HIGHLIGHT);
                             }))
        << "the selection hides without the focus";
}

} // namespace
