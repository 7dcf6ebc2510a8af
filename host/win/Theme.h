#pragma once
// The interface of the themed-drawing module "UxTheme.dll": its exported functions (found
// with GetProcAddress by these names, with these signatures), and the classes, parts and
// states it draws. The module is optional; callers bind it at run time and fall back to the
// classic look when it or one of its functions is missing.
#include "host/win/Types.h"

namespace win
{

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = HRESULT(0x80004005);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057);
constexpr HRESULT E_HANDLE = HRESULT(0x80070006);

// Classes (OpenThemeData takes a ';'-separated list and opens the first it knows):
// "spin", "edit", "button".

// "spin"
constexpr int SPNP_UP = 1;
constexpr int SPNP_DOWN = 2;
constexpr int SPNP_UPHORZ = 3;
constexpr int SPNP_DOWNHORZ = 4;
constexpr int UPS_NORMAL = 1;
constexpr int UPS_HOT = 2;
constexpr int UPS_PRESSED = 3;
constexpr int UPS_DISABLED = 4;
constexpr int DNS_NORMAL = 1;
constexpr int DNS_HOT = 2;
constexpr int DNS_PRESSED = 3;
constexpr int DNS_DISABLED = 4;

// "edit"
constexpr int EP_EDITTEXT = 1;
constexpr int ETS_NORMAL = 1;
constexpr int ETS_HOT = 2;
constexpr int ETS_SELECTED = 3;
constexpr int ETS_DISABLED = 4;
constexpr int ETS_FOCUSED = 5;
constexpr int ETS_READONLY = 6;
constexpr int ETS_ASSIST = 7;

// "button"
constexpr int BP_PUSHBUTTON = 1;
constexpr int BP_RADIOBUTTON = 2;
constexpr int BP_CHECKBOX = 3;
constexpr int BP_GROUPBOX = 4;
constexpr int PBS_NORMAL = 1;
constexpr int PBS_HOT = 2;
constexpr int PBS_PRESSED = 3;
constexpr int PBS_DISABLED = 4;
constexpr int PBS_DEFAULTED = 5;
constexpr int CBS_UNCHECKEDNORMAL = 1;
constexpr int CBS_UNCHECKEDHOT = 2;
constexpr int CBS_UNCHECKEDPRESSED = 3;
constexpr int CBS_UNCHECKEDDISABLED = 4;
constexpr int CBS_CHECKEDNORMAL = 5;
constexpr int CBS_CHECKEDHOT = 6;
constexpr int CBS_CHECKEDPRESSED = 7;
constexpr int CBS_CHECKEDDISABLED = 8;
constexpr int CBS_MIXEDNORMAL = 9;
constexpr int CBS_MIXEDHOT = 10;
constexpr int CBS_MIXEDPRESSED = 11;
constexpr int CBS_MIXEDDISABLED = 12;
constexpr int RBS_UNCHECKEDNORMAL = 1;
constexpr int RBS_UNCHECKEDHOT = 2;
constexpr int RBS_UNCHECKEDPRESSED = 3;
constexpr int RBS_UNCHECKEDDISABLED = 4;
constexpr int RBS_CHECKEDNORMAL = 5;
constexpr int RBS_CHECKEDHOT = 6;
constexpr int RBS_CHECKEDPRESSED = 7;
constexpr int RBS_CHECKEDDISABLED = 8;
constexpr int GBS_NORMAL = 1;
constexpr int GBS_DISABLED = 2;

// The exported functions. Results: S_OK, E_HANDLE for a theme handle that is not open,
// E_INVALIDARG for a null or unknown argument (device context, rectangle, part or state).
// DrawThemeBackground clips to clip when it is given; DrawThemeText takes DrawText
// formats in flags and ignores flags2, and count -1 means 0-terminated text. The drawing is
// recorded in the device context as ThemeBackground and ThemeText records.
using OpenThemeDataFn = HTHEME (*)(HWND window, const char16_t* classList);
using CloseThemeDataFn = HRESULT (*)(HTHEME theme);
using DrawThemeBackgroundFn = HRESULT (*)(HTHEME theme, HDC dc, int part, int state,
                                          const RECT* rect, const RECT* clip);
using DrawThemeTextFn = HRESULT (*)(HTHEME theme, HDC dc, int part, int state, const char16_t* text,
                                    int count, DWORD flags, DWORD flags2, const RECT* rect);
using IsThemeActiveFn = BOOL (*)();

} // namespace win
