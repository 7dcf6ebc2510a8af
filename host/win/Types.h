#pragma once
// The basic types of the Windows stand-in, shared by its window system, its drawing and its
// class library. Handles are distinct pointer types, so that passing a brush where a font is
// wanted does not compile.
#include <cstdint>

namespace win
{

using BOOL = int;
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = unsigned int;
using LONG = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using COLORREF = uint32_t;
using ATOM = uint16_t;
using HRESULT = int32_t;
using SHORT = int16_t;
using WCHAR = char16_t;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;
// Text is always wide here, so the class library's "generic" text is wide text too.
using TCHAR = char16_t;
using LPCTSTR = const char16_t*;
using LPTSTR = char16_t*;
using LPVOID = void*;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

#define CALVORA_WIN_HANDLE(name)                                                                   \
    struct name##__;                                                                               \
    using name = name##__*

CALVORA_WIN_HANDLE(HWND);
CALVORA_WIN_HANDLE(HDC);
CALVORA_WIN_HANDLE(HGDIOBJ);
CALVORA_WIN_HANDLE(HFONT);
CALVORA_WIN_HANDLE(HBRUSH);
CALVORA_WIN_HANDLE(HPEN);
CALVORA_WIN_HANDLE(HBITMAP);
CALVORA_WIN_HANDLE(HRGN);
CALVORA_WIN_HANDLE(HCURSOR);
CALVORA_WIN_HANDLE(HICON);
CALVORA_WIN_HANDLE(HINSTANCE);
CALVORA_WIN_HANDLE(HMENU);
CALVORA_WIN_HANDLE(HTHEME);
CALVORA_WIN_HANDLE(HHOOK);
using HMODULE = HINSTANCE;

#undef CALVORA_WIN_HANDLE

struct POINT
{
    LONG x = 0;
    LONG y = 0;
};

struct SIZE
{
    LONG cx = 0;
    LONG cy = 0;
};

struct RECT
{
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c)
{
    return BYTE(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c)
{
    return BYTE((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c)
{
    return BYTE((c >> 16) & 0xFF);
}

constexpr WORD LOWORD(uintptr_t v)
{
    return WORD(v & 0xFFFF);
}
constexpr WORD HIWORD(uintptr_t v)
{
    return WORD((v >> 16) & 0xFFFF);
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high)
{
    return LPARAM(DWORD(low) | (DWORD(high) << 16));
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high)
{
    return WPARAM(DWORD(low) | (DWORD(high) << 16));
}
// Signed pointer coordinates packed in an LPARAM.
constexpr int GET_X_LPARAM(LPARAM l)
{
    return int(int16_t(LOWORD(uintptr_t(l))));
}
constexpr int GET_Y_LPARAM(LPARAM l)
{
    return int(int16_t(HIWORD(uintptr_t(l))));
}

} // namespace win
