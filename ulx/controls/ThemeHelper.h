#pragma once
// Access to the visual-theme library "UxTheme.dll" without linking to it, so that the number
// edit also works where the library, or one of its functions, is missing: every call looks
// the function up afresh and, when it is not there, answers what an inactive theme answers
// (IsThemeActive false, OpenThemeData null, the drawing calls E_FAIL), and the caller paints
// its classic look.
//
// The library is loaded by its bare name, so it is found beside the module that holds this
// code or in the configured module path, never in the working directory. One helper holds
// one reference on it from construction to destruction.
#include "host/win/Module.h"
#include "host/win/Theme.h"
#include "host/win/Types.h"

class CThemeHelperST
{
public:
    CThemeHelperST();
    virtual ~CThemeHelperST();
    CThemeHelperST(const CThemeHelperST&) = delete;
    CThemeHelperST& operator=(const CThemeHelperST&) = delete;

    win::HTHEME OpenThemeData(win::HWND window, win::LPCWSTR classList);
    win::HRESULT CloseThemeData(win::HTHEME theme);
    // The window is not passed on: the library draws into the device context alone.
    win::HRESULT DrawThemeBackground(win::HTHEME theme, win::HWND window, win::HDC dc, int part,
                                     int state, const win::RECT* rect, const win::RECT* clip);
    win::HRESULT DrawThemeText(win::HTHEME theme, win::HDC dc, int part, int state,
                               win::LPCWSTR text, int length, win::DWORD flags, win::DWORD flags2,
                               const win::RECT* rect);
    win::BOOL IsThemeActive();

    // Whether the library could be loaded (null handle otherwise).
    win::HMODULE Module() const { return m_hDll; }

private:
    // The library's function of that name, or null.
    win::FARPROC Lookup(const char* name) const;

    win::HMODULE m_hDll = nullptr;
};
