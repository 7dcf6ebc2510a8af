/*
 * Creates the control by passing the "STATIC" class name to CWnd::Create.
 */
#include "host/win/afx/Static.h"

namespace win
{

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    return CWnd::Create(u"STATIC", text, style, rect, parent, id);
}

} // namespace win
