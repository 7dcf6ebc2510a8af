/*
 * Reaches the Windows theme functions through UxTheme.dll at run time rather than by linking to
 * it. The object holds the library from constructor to destructor, and each wrapper looks its
 * function up by name on every call. If the DLL or the function is missing, the wrappers answer
 * null, E_FAIL or FALSE, so a caller that asks IsThemeActive first falls back to classic drawing.
 */
#include "ulx/controls/ThemeHelper.h"

namespace
{

// GetProcAddress answers a generic function pointer; the caller knows the real type.
template <class Function> Function As(win::FARPROC address)
{
    // The cast checks nothing: Function must match the export's real signature. A null address
    // stays null, which the wrappers test before calling.
    return reinterpret_cast<Function>(address);
}

} // namespace

CThemeHelperST::CThemeHelperST() : m_hDll(win::LoadLibrary(u"UxTheme.dll")) {}

CThemeHelperST::~CThemeHelperST()
{
    if (m_hDll)
        win::FreeLibrary(m_hDll);
    m_hDll = nullptr;
}

win::FARPROC CThemeHelperST::Lookup(const char* name) const
{
    return m_hDll ? win::GetProcAddress(m_hDll, name) : nullptr;
}

win::HTHEME CThemeHelperST::OpenThemeData(win::HWND window, win::LPCWSTR classList)
{
    if (auto fn = As<win::OpenThemeDataFn>(Lookup("OpenThemeData")))
        return fn(window, classList);
    return nullptr;
}

win::HRESULT CThemeHelperST::CloseThemeData(win::HTHEME theme)
{
    if (auto fn = As<win::CloseThemeDataFn>(Lookup("CloseThemeData")))
        return fn(theme);
    return win::E_FAIL;
}

win::HRESULT CThemeHelperST::DrawThemeBackground(win::HTHEME theme, win::HWND, win::HDC dc,
                                                 int part, int state, const win::RECT* rect,
                                                 const win::RECT* clip)
{
    if (auto fn = As<win::DrawThemeBackgroundFn>(Lookup("DrawThemeBackground")))
        return fn(theme, dc, part, state, rect, clip);
    return win::E_FAIL;
}

win::HRESULT CThemeHelperST::DrawThemeText(win::HTHEME theme, win::HDC dc, int part, int state,
                                           win::LPCWSTR text, int length, win::DWORD flags,
                                           win::DWORD flags2, const win::RECT* rect)
{
    if (auto fn = As<win::DrawThemeTextFn>(Lookup("DrawThemeText")))
        return fn(theme, dc, part, state, text, length, flags, flags2, rect);
    return win::E_FAIL;
}

win::BOOL CThemeHelperST::IsThemeActive()
{
    if (auto fn = As<win::IsThemeActiveFn>(Lookup("IsThemeActive")))
        return fn();
    return win::FALSE;
}
