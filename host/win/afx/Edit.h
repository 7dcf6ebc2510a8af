#pragma once
// The class library's edit control over the system's "Edit" class.
#include "host/win/afx/Wnd.h"

namespace win
{

class CEdit : public CWnd
{
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void GetSel(int& start, int& end) const;
    // Start in the low word, end in the high word.
    DWORD GetSel() const;
    // -1 as the end means the end of the text; the caret is scrolled into view unless
    // noScroll.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void SetSel(DWORD selection, BOOL noScroll = FALSE);
    void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE);
    // 0: no limit to speak of.
    void LimitText(int chars = 0);
    void SetLimitText(UINT chars);
    UINT GetLimitText() const;
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    int GetLineCount() const;
    int LineLength(int index = -1) const;
    void Clear();
    void Copy();
    void Cut();
    void Paste();
    BOOL CanUndo() const;
    BOOL Undo();
    void EmptyUndoBuffer();
    CPoint PosFromChar(UINT index) const;
    int CharFromPos(CPoint point) const;
    void SetMargins(UINT left, UINT right);
    DWORD GetMargins() const;
    void SetPasswordChar(TCHAR ch);
    TCHAR GetPasswordChar() const;
    void GetRect(RECT* rect) const;
};

} // namespace win
