#pragma once
// The class library's static control over the system's "Static" class, and its scroll bar
// wrapper (only a type here: the stand-in has no scroll bar class).
#include "host/win/afx/Wnd.h"

namespace win
{

class CStatic : public CWnd
{
public:
    using CWnd::Create;
    BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
};

class CScrollBar : public CWnd
{
};

} // namespace win
