#pragma once
// A window class for tests whose windows answer messages through handlers a test installs
// per window; everything else goes to DefWindowProc.
#include "host/win/Window.h"

#include <functional>
#include <map>

namespace test
{

// Answers true (with *result set) when it handled the message.
using Handler =
    std::function<bool(win::HWND, win::UINT, win::WPARAM, win::LPARAM, win::LRESULT* result)>;

inline std::map<win::HWND, Handler>& Handlers()
{
    static std::map<win::HWND, Handler> handlers;
    return handlers;
}

// A handler for the next window created (it is needed from WM_NCCREATE on).
inline Handler& NextHandler()
{
    static Handler next;
    return next;
}

inline win::LRESULT TestWindowProc(win::HWND hwnd, win::UINT m, win::WPARAM w, win::LPARAM l)
{
    if (m == win::WM_NCCREATE && NextHandler())
    {
        Handlers()[hwnd] = NextHandler();
        NextHandler() = nullptr;
    }
    auto it = Handlers().find(hwnd);
    if (it != Handlers().end() && it->second)
    {
        win::LRESULT result = 0;
        Handler handler = it->second;
        if (handler(hwnd, m, w, l, &result))
            return result;
    }
    if (m == win::WM_NCDESTROY)
        Handlers().erase(hwnd);
    return win::DefWindowProc(hwnd, m, w, l);
}

constexpr const char16_t* kTestClass = u"TestWindow";

// Registers the class again after ResetWindowSystem took it away.
inline void RegisterTestClass(win::UINT style = win::CS_DBLCLKS)
{
    Handlers().clear();
    NextHandler() = nullptr;
    win::WNDCLASS wc;
    wc.style = style;
    wc.lpfnWndProc = TestWindowProc;
    wc.lpszClassName = kTestClass;
    wc.hbrBackground = reinterpret_cast<win::HBRUSH>(uintptr_t(5 + 1)); // COLOR_WINDOW + 1
    win::UnregisterClass(kTestClass, nullptr);
    win::RegisterClass(&wc);
}

inline win::HWND MakeWindow(win::DWORD style, int x, int y, int w, int h,
                            win::HWND parent = nullptr, int id = 0, win::DWORD exStyle = 0,
                            Handler handler = nullptr)
{
    NextHandler() = std::move(handler);
    win::HWND hwnd =
        win::CreateWindowEx(exStyle, kTestClass, u"", style, x, y, w, h, parent,
                            reinterpret_cast<win::HMENU>(uintptr_t(id)), nullptr, nullptr);
    NextHandler() = nullptr;
    return hwnd;
}

} // namespace test
