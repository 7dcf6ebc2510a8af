/*
 * Wraps the system's edit control: apart from Create, the methods send it messages and convert the
 * replies. Text, selection and limits live in the control and nothing is cached here, so the
 * window has to exist before they are of use.
 */
#include "host/win/afx/Edit.h"

namespace win
{

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(u"EDIT", nullptr, style, rect, parent, id);
}

void CEdit::GetSel(int& start, int& end) const
{
    DWORD s = 0;
    DWORD e = 0;
    // The message writes two full 32-bit positions through these pointers, while the packed
    // overload has just 16 bits for each.
    SendMessage(EM_GETSEL, WPARAM(&s), LPARAM(&e));
    start = int(s);
    end = int(e);
}

DWORD CEdit::GetSel() const
{
    return DWORD(SendMessage(EM_GETSEL));
}

void CEdit::SetSel(int start, int end, BOOL noScroll)
{
    SendMessage(EM_SETSEL, WPARAM(start), LPARAM(end));
    if (!noScroll)
        SendMessage(EM_SCROLLCARET);
}

void CEdit::SetSel(DWORD selection, BOOL noScroll)
{
    // The high word is sign-extended so that 0xFFFF becomes -1, the end of the text: 0xFFFF0000
    // selects from 0 to the end.
    SetSel(int(LOWORD(selection)), int(int16_t(HIWORD(selection))), noScroll);
}

void CEdit::ReplaceSel(LPCTSTR text, BOOL canUndo)
{
    SendMessage(EM_REPLACESEL, WPARAM(canUndo), LPARAM(text));
}

void CEdit::LimitText(int chars)
{
    SendMessage(EM_LIMITTEXT, WPARAM(chars));
}

void CEdit::SetLimitText(UINT chars)
{
    SendMessage(EM_SETLIMITTEXT, chars);
}

UINT CEdit::GetLimitText() const
{
    return UINT(SendMessage(EM_GETLIMITTEXT));
}

BOOL CEdit::GetModify() const
{
    return BOOL(SendMessage(EM_GETMODIFY));
}

void CEdit::SetModify(BOOL modified)
{
    SendMessage(EM_SETMODIFY, WPARAM(modified));
}

BOOL CEdit::SetReadOnly(BOOL readOnly)
{
    return BOOL(SendMessage(EM_SETREADONLY, WPARAM(readOnly)));
}

int CEdit::GetLineCount() const
{
    return int(SendMessage(EM_GETLINECOUNT));
}

int CEdit::LineLength(int index) const
{
    // The index is that of a character, not of a line.
    return int(SendMessage(EM_LINELENGTH, WPARAM(index)));
}

void CEdit::Clear()
{
    SendMessage(WM_CLEAR);
}

void CEdit::Copy()
{
    SendMessage(WM_COPY);
}

void CEdit::Cut()
{
    SendMessage(WM_CUT);
}

void CEdit::Paste()
{
    SendMessage(WM_PASTE);
}

BOOL CEdit::CanUndo() const
{
    return BOOL(SendMessage(EM_CANUNDO));
}

BOOL CEdit::Undo()
{
    return BOOL(SendMessage(EM_UNDO));
}

void CEdit::EmptyUndoBuffer()
{
    SendMessage(EM_EMPTYUNDOBUFFER);
}

CPoint CEdit::PosFromChar(UINT index) const
{
    // The reply packs signed 16-bit coordinates, so a character scrolled out of view can have
    // negative ones.
    return CPoint(LPARAM(SendMessage(EM_POSFROMCHAR, index)));
}

int CEdit::CharFromPos(CPoint point) const
{
    // The low word of the answer is the character index, the high word its line.
    return int(SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(WORD(point.x), WORD(point.y))));
}

void CEdit::SetMargins(UINT left, UINT right)
{
    SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(WORD(left), WORD(right)));
}

DWORD CEdit::GetMargins() const
{
    return DWORD(SendMessage(EM_GETMARGINS));
}

void CEdit::SetPasswordChar(TCHAR ch)
{
    SendMessage(EM_SETPASSWORDCHAR, ch);
}

TCHAR CEdit::GetPasswordChar() const
{
    return TCHAR(SendMessage(EM_GETPASSWORDCHAR));
}

void CEdit::GetRect(RECT* rect) const
{
    SendMessage(EM_GETRECT, 0, LPARAM(rect));
}

} // namespace win
