// The system's "Edit" class, single-line: the text, a selection from an anchor to the caret,
// typing, deleting, moving and extending with the keys and the mouse, horizontal scrolling
// to keep the caret in view, cut, copy and paste, and the EN_ notifications to the parent.
// A multi-line style is kept but the text is laid out as one line.
#include "host/win/Gdi.h"
#include "host/win/Input.h"
#include "host/win/Paint.h"
#include "host/win/WideText.h"
#include "host/win/WindowSystem.h"

#include <algorithm>
#include <climits>

namespace win
{

using namespace detail;

namespace
{

// Runs a single-line text box as a window procedure over per-window state that is attached to the
// window when a message first needs it. The text itself stays in the window; the state holds the
// selection, scroll offset, margins and font. Typing, deleting, cutting and pasting all end in
// Replace, which edits the text, scrolls the caret into view and notifies the parent, while keys
// and mouse that only move go through SetSelection and then ScrollCaret. Layout is not cached:
// painting, hit testing and caret placement each measure the shown text again. A notification runs
// the parent's code, which may destroy the control, so several paths ask IsWindow before going on.
struct EditState
{
    // Both are offsets in UTF-16 units from 0 to the text length. The anchor stays put while the
    // caret moves, so either may be the larger; SelStart and SelEnd put them in order, and equal
    // values mean no selection.
    int anchor = 0;
    int caret = 0;
    // Checked in Replace only, so text set with WM_SETTEXT may be longer.
    size_t limit = 0x7FFF;
    HFONT font = nullptr;
    bool focused = false;
    bool modified = false;
    bool selecting = false; // the left button is down and drags the selection
    int scroll = 0;         // pixels of text scrolled out at the left
    int leftMargin = 1;
    int rightMargin = 1;
    char16_t passwordChar = 0;
};

// What the edit controls of the process cut and copy.
std::u16string& Clipboard()
{
    // Allocated once and not freed, so it has no destructor that could run at exit while a control
    // still uses it.
    static auto* text = new std::u16string;
    return *text;
}

// Creates the state on first use and leaves it owned by the window, so the pointer lasts no longer
// than the window does. Null means the handle is no longer known. The cast is unchecked: nothing
// else may store its own data in the control slot of an edit window.
EditState* StateOf(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (!w)
        return nullptr;
    if (!w->control)
        w->control = std::make_shared<EditState>();
    return static_cast<EditState*>(w->control.get());
}

// The handle must belong to a living window, since the lookup is not checked here. The reference
// goes to the window's own text, so a write through it changes the control's content.
std::u16string& TextRef(HWND hwnd)
{
    return Find(hwnd)->text;
}

DWORD StyleOf(HWND hwnd)
{
    return DWORD(GetWindowLong(hwnd, GWL_STYLE));
}

// Sends WM_COMMAND with the control id in the low word and the code in the high word; without a
// parent nothing is sent. The handler runs before this returns and may destroy the control, so
// callers that go on afterwards check IsWindow first.
void Notify(HWND hwnd, WORD code)
{
    HWND parent = GetParent(hwnd);
    if (parent)
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(WORD(GetDlgCtrlID(hwnd)), code), LPARAM(hwnd));
}

int SelStart(const EditState& st)
{
    return std::min(st.anchor, st.caret);
}

int SelEnd(const EditState& st)
{
    return std::max(st.anchor, st.caret);
}

// What shows: the text, or as many password characters.
std::u16string Shown(HWND hwnd, const EditState& st)
{
    const std::u16string& text = TextRef(hwnd);
    // One password character stands for each UTF-16 unit, so an index into the shown string is
    // also an index into the text.
    if (st.passwordChar)
        return std::u16string(text.size(), st.passwordChar);
    return text;
}

// ---------------------------------------------------------------------------------------
// Layout: measured with the control's font on a device context that only records.

class Measure
{
public:
    // The font stays selected in the context for as long as this object lives, and DeleteObject
    // refuses a font that a context has selected. Instances are therefore kept local to one
    // calculation.
    explicit Measure(const EditState& st) : m_dc(CreateRecordingDC())
    {
        SelectObject(m_dc,
                     st.font ? reinterpret_cast<HGDIOBJ>(st.font) : GetStockObject(SYSTEM_FONT));
        GetTextMetrics(m_dc, &m_tm);
    }
    ~Measure() { DeleteDC(m_dc); }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    // At least 1, so that the caret and the format rectangle have a height whatever the font
    // reports.
    int LineHeight() const { return std::max(int(m_tm.tmHeight), 1); }
    // Width of the first count characters, measured as one run from the start of the text. A count
    // of zero or less gives 0.
    int Width(const std::u16string& text, int count) const
    {
        if (count <= 0)
            return 0;
        SIZE size{0, 0};
        GetTextExtentPoint32(m_dc, text.c_str(), count, &size);
        return size.cx;
    }

private:
    HDC m_dc;
    TEXTMETRIC m_tm;
};

// The client area less the margins, one line high. A client height of 20 with a line of 16 gives
// top 2 and bottom 18; a line taller than the client starts at 0 and runs over the bottom. Margins
// wider than the client leave an empty width, not a negative one.
RECT FormatRect(HWND hwnd, const EditState& st, const Measure& m)
{
    RECT r;
    GetClientRect(hwnd, &r);
    r.left += st.leftMargin;
    r.right -= st.rightMargin;
    if (r.right < r.left)
        r.right = r.left;
    // One line, in the middle of the client area.
    const int line = m.LineHeight();
    r.top = std::max(LONG(0), LONG((r.bottom - r.top - line) / 2));
    r.bottom = r.top + line;
    return r;
}

// Where the text starts, aligned in the format rectangle when it fits.
int TextOrigin(HWND hwnd, const EditState& st, const Measure& m, const RECT& format)
{
    const std::u16string shown = Shown(hwnd, st);
    const int width = m.Width(shown, int(shown.size()));
    const int room = format.right - format.left;
    const DWORD style = StyleOf(hwnd);
    int offset = 0;
    // Alignment counts only while the text is narrower than the room: 40 pixels of text in 100
    // start at 60 with ES_RIGHT and at 30 with ES_CENTER. From equal width on, the scroll offset
    // decides instead. ScrollCaret uses the same comparison, and the two must stay in step.
    if (width < room)
    {
        if (style & ES_RIGHT)
            offset = room - width;
        else if (style & ES_CENTER)
            offset = (room - width) / 2;
        return format.left + offset;
    }
    return format.left - st.scroll;
}

// The left edge of the character at index in client coordinates. An index equal to the text length
// gives the end of the text.
int XOfChar(HWND hwnd, const EditState& st, const Measure& m, int index)
{
    RECT format = FormatRect(hwnd, st, m);
    const std::u16string shown = Shown(hwnd, st);
    return TextOrigin(hwnd, st, m, format) + m.Width(shown, index);
}

// Finds the gap between characters that is nearest to x by comparing with the middle of each
// character. With edges at 0, 8 and 16, x = 3 gives 0, x = 4 gives 1 and x = 12 gives 2. Points
// left of the text give 0, points right of it the length.
int CharAtX(HWND hwnd, const EditState& st, const Measure& m, int x)
{
    const std::u16string shown = Shown(hwnd, st);
    const int origin = XOfChar(hwnd, st, m, 0);
    int previous = origin;
    for (int i = 1; i <= int(shown.size()); ++i)
    {
        const int edge = origin + m.Width(shown, i);
        if (x < (previous + edge) / 2)
            return i - 1;
        previous = edge;
    }
    return int(shown.size());
}

// Does nothing without the focus, since the caret then belongs to some other window or to none.
void PlaceCaret(HWND hwnd, EditState& st)
{
    if (!st.focused)
        return;
    Measure m(st);
    RECT format = FormatRect(hwnd, st, m);
    SetCaretPos(XOfChar(hwnd, st, m, st.caret), format.top);
}

// Keeps the caret inside the format rectangle.
void ScrollCaret(HWND hwnd, EditState& st)
{
    Measure m(st);
    RECT format = FormatRect(hwnd, st, m);
    const std::u16string shown = Shown(hwnd, st);
    const int width = m.Width(shown, int(shown.size()));
    const int room = format.right - format.left;
    const int oldScroll = st.scroll;
    if (width < room)
        st.scroll = 0;
    else
    {
        // The scroll changes only when the caret would leave the room, and then by a quarter of
        // the room extra, so that it does not move again with the next key. With room 100, scroll
        // 0 and the caret at 150, the new scroll is 150 - 100 + 1 + 25 = 76.
        const int caretX = m.Width(shown, st.caret);
        if (caretX - st.scroll < 0)
            st.scroll = std::max(0, caretX - room / 4);
        else if (caretX - st.scroll > room - 1)
            st.scroll = caretX - room + 1 + room / 4;
        // Stops at the end of the text, with one pixel left over for the caret. In the same
        // example a text of 160 pixels limits the scroll to 61, which shows the caret at 89.
        st.scroll = std::clamp(st.scroll, 0, std::max(0, width - room + 1));
    }
    if (st.scroll != oldScroll)
        InvalidateRect(hwnd, nullptr, TRUE);
    PlaceCaret(hwnd, st);
}

// Clamps both ends to the text, so callers may pass positions outside it. An unchanged selection
// returns early and causes no repaint. The view is not scrolled here; callers that want the caret
// visible call ScrollCaret afterwards.
void SetSelection(HWND hwnd, EditState& st, int anchor, int caret)
{
    const int length = int(TextRef(hwnd).size());
    anchor = std::clamp(anchor, 0, length);
    caret = std::clamp(caret, 0, length);
    if (anchor == st.anchor && caret == st.caret)
        return;
    st.anchor = anchor;
    st.caret = caret;
    InvalidateRect(hwnd, nullptr, TRUE);
    PlaceCaret(hwnd, st);
}

// Replaces the selection; answers false (and notifies EN_MAXTEXT) when the result would
// exceed the limit or, without automatic scrolling, the width.
bool Replace(HWND hwnd, EditState& st, std::u16string_view insert, bool notify)
{
    std::u16string& text = TextRef(hwnd);
    const int start = SelStart(st);
    const int end = SelEnd(st);
    // A copy, because the case conversion and the cut to the limit below change it.
    std::u16string inserted(insert);
    const DWORD style = StyleOf(hwnd);
    if (style & ES_UPPERCASE)
        for (auto& c : inserted)
            c = ToWUpper(c);
    else if (style & ES_LOWERCASE)
        for (auto& c : inserted)
            c = ToWLower(c);
    // What remains of the text once the selection is gone; the selected characters make room for
    // the new ones.
    const size_t kept = text.size() - size_t(end - start);
    if (kept + inserted.size() > st.limit)
    {
        if (kept >= st.limit)
        {
            Notify(hwnd, EN_MAXTEXT);
            return false;
        }
        // Takes as much as still fits and goes on: with 8 characters kept, a limit of 10 and 5 to
        // insert, 2 go in and the parent still hears EN_MAXTEXT.
        inserted.resize(st.limit - kept);
        Notify(hwnd, EN_MAXTEXT);
        if (!IsWindow(hwnd))
            return false;
    }
    std::u16string result = text.substr(0, size_t(start)) + inserted + text.substr(size_t(end));
    // Without ES_AUTOHSCROLL the line may not grow wider than the format rectangle, so the
    // finished result is measured before anything is stored. Pure deletions skip the test.
    if (!(style & ES_AUTOHSCROLL) && !inserted.empty())
    {
        Measure m(st);
        RECT format = FormatRect(hwnd, st, m);
        std::u16string shown =
            st.passwordChar ? std::u16string(result.size(), st.passwordChar) : result;
        if (m.Width(shown, int(shown.size())) > format.right - format.left)
        {
            Notify(hwnd, EN_MAXTEXT);
            return false;
        }
    }
    // Nothing selected and nothing inserted, as with Backspace at the start: no change, no
    // notification, and the modified flag stays. A selection replaced by identical text goes on,
    // because it still has to collapse.
    if (result == text && start == end)
        return true;
    text = std::move(result);
    // The selection collapses behind the inserted text. This is set before ScrollCaret, which
    // measures up to the caret.
    st.anchor = st.caret = start + int(inserted.size());
    st.modified = true;
    InvalidateRect(hwnd, nullptr, TRUE);
    ScrollCaret(hwnd, st);
    if (notify)
    {
        // EN_UPDATE goes out before EN_CHANGE, and its handler may already have destroyed the
        // control.
        Notify(hwnd, EN_UPDATE);
        if (IsWindow(hwnd))
            Notify(hwnd, EN_CHANGE);
    }
    return true;
}

bool IsWordChar(char16_t c)
{
    return !IsWSpace(c);
}

// Skips blanks to the left first and then the word before them: from the end of "one two  " it
// stops at 4, in front of "two".
int WordLeft(const std::u16string& text, int from)
{
    int i = from;
    while (i > 0 && !IsWordChar(text[size_t(i - 1)]))
        --i;
    while (i > 0 && IsWordChar(text[size_t(i - 1)]))
        --i;
    return i;
}

// Skips the rest of the word and then the blanks behind it, so it stops at the start of the next
// word: from 1 in "one two" it gives 4.
int WordRight(const std::u16string& text, int from)
{
    int i = from;
    const int n = int(text.size());
    while (i < n && IsWordChar(text[size_t(i)]))
        ++i;
    while (i < n && !IsWordChar(text[size_t(i)]))
        ++i;
    return i;
}

bool ReadOnly(HWND hwnd)
{
    return (StyleOf(hwnd) & ES_READONLY) != 0;
}

void Copy(HWND hwnd, const EditState& st)
{
    // Password text is not handed out, and an empty selection leaves the earlier clipboard content
    // in place.
    if (st.passwordChar || SelStart(st) == SelEnd(st))
        return;
    Clipboard() = TextRef(hwnd).substr(size_t(SelStart(st)), size_t(SelEnd(st) - SelStart(st)));
}

// ---------------------------------------------------------------------------------------
// Painting

void PaintEdit(HWND hwnd, HDC dc)
{
    EditState* st = StateOf(hwnd);
    Window* w = Find(hwnd);
    if (!st || !w)
        return;
    const DWORD style = w->style;
    const bool enabled = !(style & WS_DISABLED);
    RECT client;
    GetClientRect(hwnd, &client);
    // The parent's colour handler and the code below change font, colours and clip, so the
    // caller's context is put back on both ways out.
    const int saved = SaveDC(dc);
    SelectObject(dc, st->font ? reinterpret_cast<HGDIOBJ>(st->font) : GetStockObject(SYSTEM_FONT));
    // Read-only and disabled edits take the colours of statics.
    const UINT colourMessage =
        (enabled && !(style & ES_READONLY)) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC;
    // The parent chooses the background brush and may set the text colour on the context while it
    // handles the message. When it gives no brush, the default procedure supplies one.
    HWND parent = GetParent(hwnd);
    HBRUSH brush =
        parent
            ? reinterpret_cast<HBRUSH>(SendMessage(parent, colourMessage, WPARAM(dc), LPARAM(hwnd)))
            : nullptr;
    if (!brush)
        brush = reinterpret_cast<HBRUSH>(
            DefWindowProc(parent ? parent : hwnd, colourMessage, WPARAM(dc), LPARAM(hwnd)));
    // The parent's handler may have destroyed the control, in which case the state pointer is gone
    // too.
    if (!IsWindow(hwnd))
    {
        RestoreDC(dc, saved);
        return;
    }
    // Covers the whole client area, which is why WM_ERASEBKGND has nothing to do.
    FillRect(dc, &client, brush);
    // Comes after the parent's handler, so grey wins over a colour chosen there.
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    const COLORREF textColour = GetTextColor(dc);

    Measure m(*st);
    RECT format = FormatRect(hwnd, *st, m);
    IntersectClipRect(dc, format.left, client.top, format.right, client.bottom);
    const std::u16string shown = Shown(hwnd, *st);
    const int origin = TextOrigin(hwnd, *st, m, format);
    const bool showSelection =
        (st->focused || (style & ES_NOHIDESEL)) && SelStart(*st) != SelEnd(*st);
    // Without a visible selection both bounds are the text length, so the first piece is the whole
    // text and the others are empty. A selection from 2 to 5 in 8 characters gives the pieces 0 to
    // 2, 2 to 5 and 5 to 8.
    const int a = showSelection ? SelStart(*st) : int(shown.size());
    const int b = showSelection ? SelEnd(*st) : int(shown.size());
    SetBkMode(dc, TRANSPARENT);
    // Each piece starts at the measured width of everything before it, the same measure that
    // places the caret and the highlight.
    auto piece = [&](int from, int to)
    {
        if (to > from)
            TextOut(dc, origin + m.Width(shown, from), format.top, shown.c_str() + from, to - from);
    };
    piece(0, a);
    if (b > a)
    {
        RECT highlight{origin + m.Width(shown, a), format.top, origin + m.Width(shown, b),
                       format.bottom};
        FillRect(dc, &highlight, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        piece(a, b);
        SetTextColor(dc, textColour);
    }
    piece(b, int(shown.size()));
    RestoreDC(dc, saved);
}

} // namespace

namespace detail
{

LRESULT EditWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    EditState* st = StateOf(hwnd);
    if (!st)
        return 0;
    switch (message)
    {
    // The password character is taken from the style once, at creation; later it changes only
    // through EM_SETPASSWORDCHAR.
    case WM_NCCREATE:
        if (StyleOf(hwnd) & ES_PASSWORD)
            st->passwordChar = u'*';
        return DefWindowProc(hwnd, message, wParam, lParam);

    case WM_GETDLGCODE:
    {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (StyleOf(hwnd) & ES_MULTILINE)
            code |= DLGC_WANTALLKEYS;
        return code;
    }

    // The default procedure stores the text. The old selection and scroll belong to the old text,
    // so they are reset before the caret is placed and before the parent, which may query the
    // control, is told.
    case WM_SETTEXT:
    {
        DefWindowProc(hwnd, message, wParam, lParam);
        st = StateOf(hwnd);
        st->anchor = st->caret = 0;
        st->scroll = 0;
        st->modified = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        PlaceCaret(hwnd, *st);
        Notify(hwnd, EN_UPDATE);
        if (IsWindow(hwnd))
            Notify(hwnd, EN_CHANGE);
        return TRUE;
    }

    case WM_CHAR:
    {
        const char16_t ch = char16_t(wParam);
        const bool control = GetKeyState(VK_CONTROL) < 0;
        // Control+C arrives as character 3. It is handled before the read-only test, so text can
        // be copied from a read-only control.
        if (ch == 3)
        {
            SendMessage(hwnd, WM_COPY, 0, 0);
            return 0;
        }
        if (ReadOnly(hwnd))
            return 0;
        switch (ch)
        {
        case 8:
            // With nothing selected, the character before the caret is selected first, so that
            // Replace has one way of deleting.
            if (SelStart(*st) == SelEnd(*st) && st->caret > 0)
                st->anchor = st->caret - 1;
            Replace(hwnd, *st, u"", true);
            return 0;
        case 0x7F:
            // Control+Backspace deletes the word before the caret.
            if (SelStart(*st) == SelEnd(*st))
                st->anchor = WordLeft(TextRef(hwnd), st->caret);
            Replace(hwnd, *st, u"", true);
            return 0;
        case 1:
            SetSelection(hwnd, *st, 0, int(TextRef(hwnd).size()));
            return 0;
        case 0x16:
            SendMessage(hwnd, WM_PASTE, 0, 0);
            return 0;
        case 0x18:
            SendMessage(hwnd, WM_CUT, 0, 0);
            return 0;
        default:
            break;
        }
        // Other control characters (Enter, Tab, Escape, ...) are not text in one line.
        if (ch < 0x20 || (control && ch < 0x20))
            return 0;
        // Applies to typed characters only; pasted text does not pass through here.
        if ((StyleOf(hwnd) & ES_NUMBER) && (ch < u'0' || ch > u'9'))
            return 0;
        Replace(hwnd, *st, std::u16string_view(&ch, 1), true);
        return 0;
    }

    case WM_KEYDOWN:
    {
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        const bool control = GetKeyState(VK_CONTROL) < 0;
        const std::u16string& text = TextRef(hwnd);
        const int length = int(text.size());
        // With Shift the anchor stays and the selection grows or shrinks; without it both ends go
        // to the target and the selection collapses.
        auto move = [&](int to)
        {
            SetSelection(hwnd, *st, shift ? st->anchor : to, to);
            ScrollCaret(hwnd, *st);
        };
        switch (wParam)
        {
        case VK_LEFT:
        case VK_UP:
            move(control ? WordLeft(text, st->caret) : std::max(st->caret - 1, 0));
            return 0;
        case VK_RIGHT:
        case VK_DOWN:
            move(control ? WordRight(text, st->caret) : std::min(st->caret + 1, length));
            return 0;
        case VK_HOME:
            move(0);
            return 0;
        case VK_END:
            move(length);
            return 0;
        case VK_DELETE:
            if (ReadOnly(hwnd))
                return 0;
            if (shift)
                SendMessage(hwnd, WM_CUT, 0, 0);
            else
            {
                if (SelStart(*st) == SelEnd(*st))
                {
                    if (st->caret >= length)
                        return 0;
                    // Selects the character after the caret, or with Control everything up to the
                    // next word, and lets Replace delete it.
                    st->anchor = control ? WordRight(text, st->caret) : st->caret + 1;
                }
                Replace(hwnd, *st, u"", true);
            }
            return 0;
        case VK_INSERT:
            if (shift)
                SendMessage(hwnd, WM_PASTE, 0, 0);
            else if (control)
                SendMessage(hwnd, WM_COPY, 0, 0);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
        }
    }

    case WM_COPY:
        Copy(hwnd, *st);
        return 0;
    case WM_CUT:
        if (ReadOnly(hwnd))
            return 0;
        Copy(hwnd, *st);
        // Copy does nothing for a password, so the text is not deleted either; otherwise it would
        // be lost without reaching the clipboard.
        if (!st->passwordChar)
            Replace(hwnd, *st, u"", true);
        return 0;
    case WM_CLEAR:
        if (!ReadOnly(hwnd))
            Replace(hwnd, *st, u"", true);
        return 0;
    case WM_PASTE:
        if (!ReadOnly(hwnd))
        {
            // One line: the clipboard's text up to its first line break.
            std::u16string text = Clipboard();
            // The local string is a copy, so cutting it at the line break leaves the clipboard
            // whole for the next paste.
            size_t end = text.find_first_of(u"\r\n");
            if (end != std::u16string::npos && !(StyleOf(hwnd) & ES_MULTILINE))
                text.resize(end);
            Replace(hwnd, *st, text, true);
        }
        return 0;

    case WM_SETFOCUS:
    {
        // Set before PlaceCaret, which returns at once while the control counts as unfocused.
        st->focused = true;
        Measure m(*st);
        CreateCaret(hwnd, nullptr, 1, m.LineHeight());
        PlaceCaret(hwnd, *st);
        ShowCaret(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, EN_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS:
    {
        st->focused = false;
        CaretState caret;
        // Another window may already have made its own caret, so it is destroyed only while this
        // control still owns it.
        if (GetCaretState(&caret) && caret.owner == hwnd)
            DestroyCaret();
        // Ends a drag that is still running, so that the mouse does not stay captured by a control
        // without the focus.
        if (st->selecting && GetCapture() == hwnd)
            ReleaseCapture();
        st = StateOf(hwnd);
        if (st && !(StyleOf(hwnd) & ES_NOHIDESEL))
            InvalidateRect(hwnd, nullptr, TRUE);
        Notify(hwnd, EN_KILLFOCUS);
        return 0;
    }

    case WM_LBUTTONDOWN:
    {
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        // SetFocus leads to EN_SETFOCUS, and the parent may destroy the control in its handler.
        // The state is therefore fetched again afterwards.
        if (!IsWindow(hwnd))
            return 0;
        st = StateOf(hwnd);
        Measure m(*st);
        const int at = CharAtX(hwnd, *st, m, GET_X_LPARAM(lParam));
        const bool shift = (wParam & MK_SHIFT) != 0;
        SetSelection(hwnd, *st, shift ? st->anchor : at, at);
        ScrollCaret(hwnd, *st);
        st->selecting = true;
        SetCapture(hwnd);
        return 0;
    }
    case WM_MOUSEMOVE:
        // Mouse moves extend the selection only during a drag begun here and while the capture is
        // still held. Points outside the client area then scroll the text along.
        if (st->selecting && GetCapture() == hwnd)
        {
            Measure m(*st);
            SetSelection(hwnd, *st, st->anchor, CharAtX(hwnd, *st, m, GET_X_LPARAM(lParam)));
            ScrollCaret(hwnd, *st);
        }
        return 0;
    case WM_LBUTTONUP:
        if (st->selecting)
        {
            st->selecting = false;
            if (GetCapture() == hwnd)
                ReleaseCapture();
        }
        return 0;
    case WM_LBUTTONDBLCLK:
    {
        // The word under the pointer.
        Measure m(*st);
        const std::u16string& text = TextRef(hwnd);
        int at = CharAtX(hwnd, *st, m, GET_X_LPARAM(lParam));
        int from = at;
        // Grows in both directions from the hit position to the nearest blanks: position 5 in "foo
        // bar" selects 4 to 7.
        while (from > 0 && IsWordChar(text[size_t(from - 1)]))
            --from;
        int to = at;
        while (to < int(text.size()) && IsWordChar(text[size_t(to)]))
            ++to;
        SetSelection(hwnd, *st, from, to);
        ScrollCaret(hwnd, *st);
        return 0;
    }
    case WM_CAPTURECHANGED:
        st->selecting = false;
        return 0;

    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return PaintControlMessage(hwnd, message, wParam, PaintEdit);

    case WM_SETFONT:
        st->font = reinterpret_cast<HFONT>(wParam);
        // The caret's height comes from the font, so a focused control makes a new caret.
        // ScrollCaret below then puts it in place.
        if (st->focused)
        {
            Measure m(*st);
            CreateCaret(hwnd, nullptr, 1, m.LineHeight());
            ShowCaret(hwnd);
        }
        ScrollCaret(hwnd, *st);
        if (LOWORD(uintptr_t(lParam)))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(st->font);
    case WM_ENABLE:
    case WM_SIZE:
        InvalidateRect(hwnd, nullptr, TRUE);
        if (message == WM_SIZE)
            ScrollCaret(hwnd, *st);
        return 0;

    case EM_GETSEL:
    {
        const int start = SelStart(*st);
        const int end = SelEnd(*st);
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = DWORD(start);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = DWORD(end);
        // The return value has 16 bits for each end, so larger positions give -1; the two output
        // values are complete even then.
        if (start > 0xFFFF || end > 0xFFFF)
            return -1;
        return LRESULT(MAKELPARAM(WORD(start), WORD(end)));
    }
    case EM_SETSEL:
    {
        // -1 as the start keeps the caret and drops the selection; any other value beyond
        // the text (including -1 as the end) means the end of the text.
        const size_t length = TextRef(hwnd).size();
        const int32_t start = int32_t(wParam);
        if (start == -1)
        {
            SetSelection(hwnd, *st, st->caret, st->caret);
            return 0;
        }
        // Read as unsigned, a negative value becomes very large and is cut to the length: 0 and -1
        // on five characters give anchor 0 and caret 5.
        const int anchor = int(std::min<size_t>(uint32_t(start), length));
        const int caret = int(std::min<size_t>(uint32_t(int32_t(lParam)), length));
        SetSelection(hwnd, *st, anchor, caret);
        return 0;
    }
    case EM_REPLACESEL:
        Replace(hwnd, *st, lParam ? std::u16string_view(reinterpret_cast<LPCWSTR>(lParam)) : u"",
                true);
        return 0;
    case EM_SCROLLCARET:
        ScrollCaret(hwnd, *st);
        return TRUE;
    case EM_GETMODIFY:
        return st->modified;
    case EM_SETMODIFY:
        st->modified = wParam != 0;
        return 0;
    case EM_LIMITTEXT:
        // Zero asks for the largest limit rather than for none at all.
        st->limit = wParam ? size_t(wParam) : size_t(0x7FFFFFFE);
        return 0;
    case EM_GETLIMITTEXT:
        return LRESULT(st->limit);
    case EM_SETREADONLY:
    {
        DWORD style = StyleOf(hwnd);
        SetWindowLong(hwnd, GWL_STYLE,
                      LONG(wParam ? (style | ES_READONLY) : (style & ~ES_READONLY)));
        InvalidateRect(hwnd, nullptr, TRUE);
        return TRUE;
    }
    case EM_GETLINECOUNT:
        return 1;
    case EM_LINEINDEX:
        return (int32_t(wParam) <= 0) ? 0 : -1;
    case EM_LINEFROMCHAR:
        return 0;
    case EM_LINELENGTH:
        return LRESULT(TextRef(hwnd).size());
    case EM_GETLINE:
    {
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!buffer || wParam != 0)
            return 0;
        // The caller passes the buffer's capacity in its first WORD, so it must be read before the
        // copy overwrites it. No terminator is written; the caller goes by the returned count.
        const size_t room = *reinterpret_cast<WORD*>(buffer);
        const std::u16string& text = TextRef(hwnd);
        const size_t n = std::min(room, text.size());
        std::copy_n(text.data(), n, buffer);
        return LRESULT(n);
    }
    case EM_SETMARGINS:
    {
        Measure m(*st);
        // Used when the caller passes EC_USEFONTINFO: an eighth of the line height, so a line of
        // 16 gives 2.
        const int automatic = std::max(m.LineHeight() / 8, 1);
        if (wParam & EC_LEFTMARGIN)
            st->leftMargin =
                LOWORD(uintptr_t(lParam)) == EC_USEFONTINFO ? automatic : LOWORD(uintptr_t(lParam));
        if (wParam & EC_RIGHTMARGIN)
            st->rightMargin =
                HIWORD(uintptr_t(lParam)) == EC_USEFONTINFO ? automatic : HIWORD(uintptr_t(lParam));
        ScrollCaret(hwnd, *st);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case EM_GETMARGINS:
        return LRESULT(MAKELPARAM(WORD(st->leftMargin), WORD(st->rightMargin)));
    case EM_GETRECT:
        if (lParam)
        {
            Measure m(*st);
            *reinterpret_cast<RECT*>(lParam) = FormatRect(hwnd, *st, m);
        }
        return 0;
    case EM_POSFROMCHAR:
    {
        const int index = int(int32_t(wParam));
        // An index equal to the length is accepted and gives the position behind the last
        // character.
        if (index < 0 || index > int(TextRef(hwnd).size()))
            return -1;
        Measure m(*st);
        RECT format = FormatRect(hwnd, *st, m);
        return LRESULT(MAKELPARAM(WORD(XOfChar(hwnd, *st, m, index)), WORD(format.top)));
    }
    case EM_CHARFROMPOS:
    {
        Measure m(*st);
        return LRESULT(MAKELPARAM(WORD(CharAtX(hwnd, *st, m, GET_X_LPARAM(lParam))), 0));
    }
    case EM_SETPASSWORDCHAR:
        st->passwordChar = char16_t(wParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        ScrollCaret(hwnd, *st);
        return 0;
    case EM_GETPASSWORDCHAR:
        return st->passwordChar;
    // No earlier text is kept, so there is nothing to undo.
    case EM_CANUNDO:
    case EM_UNDO:
    case WM_UNDO:
        return FALSE;
    case EM_EMPTYUNDOBUFFER:
        return 0;

    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

} // namespace detail

} // namespace win
