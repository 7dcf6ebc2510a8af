/*
 * Message handling that control window procedures share: painting through a callback, and text and
 * font messages using a font handle the calling control keeps.
 */
#include "host/win/Paint.h"
#include "host/win/WindowSystem.h"

namespace win::detail
{

LRESULT PaintControlMessage(HWND hwnd, UINT message, WPARAM wParam, void (*paint)(HWND, HDC))
{
    if (message == WM_PRINTCLIENT)
    {
        // The sender supplies the DC, so BeginPaint and EndPaint are left out.
        paint(hwnd, reinterpret_cast<HDC>(wParam));
        return 0;
    }
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc)
        paint(hwnd, dc);
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT TextOrFontControlMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, HFONT& font)
{
    switch (message)
    {
    case WM_SETTEXT:
    {
        LRESULT r = DefWindowProc(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_SETFONT:
        font = reinterpret_cast<HFONT>(wParam);
        // The low word of lParam is the sender's request to redraw.
        if (LOWORD(uintptr_t(lParam)))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    default: // WM_GETFONT
        return reinterpret_cast<LRESULT>(font);
    }
}

} // namespace win::detail
