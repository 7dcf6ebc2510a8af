/*
 * Drives a button control by sending its window BM_ messages, so check, highlight and style state
 * live in the control and not in the wrapper.
 */
#include "host/win/afx/Button.h"

namespace win
{

BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(u"BUTTON", caption, style, rect, parent, id);
}

int CButton::GetCheck() const
{
    return int(SendMessage(BM_GETCHECK));
}

void CButton::SetCheck(int check)
{
    SendMessage(BM_SETCHECK, WPARAM(check));
}

UINT CButton::GetState() const
{
    return UINT(SendMessage(BM_GETSTATE));
}

void CButton::SetState(BOOL highlight)
{
    SendMessage(BM_SETSTATE, WPARAM(highlight));
}

UINT CButton::GetButtonStyle() const
{
    // The low 16 bits hold the button's own styles; WS_ bits are masked off.
    return UINT(GetStyle() & 0xFFFF);
}

void CButton::SetButtonStyle(UINT style, BOOL redraw)
{
    SendMessage(BM_SETSTYLE, style, redraw);
}

void CButton::Click()
{
    SendMessage(BM_CLICK);
}

} // namespace win
