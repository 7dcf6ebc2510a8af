#pragma once
// The class library's button over the system's "Button" class.
#include "host/win/afx/Wnd.h"

namespace win
{

class CButton : public CWnd
{
public:
    using CWnd::Create;
    BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetState() const;
    void SetState(BOOL highlight);
    UINT GetButtonStyle() const;
    void SetButtonStyle(UINT style, BOOL redraw = TRUE);
    // As a click of the user: pressed and released, with what that sends.
    void Click();
};

} // namespace win
