#pragma once
// The headless window system: window classes, windows in a parent and child tree, their
// messages, the message queue and its pump, timers and paint requests.
//
// One window system serves the whole process (the host program, the plug-in module and the
// modules it loads share it, which is why `win` is a shared library). It belongs to one
// user-interface thread, the one that uses it first: every function here is called from
// that thread, except PostMessage, PostThreadMessage and PostQuitMessage, which any thread
// may call once the window system is in use.
//
// Handles are numbers that are never reused, so a stale handle is simply unknown: calls on
// it fail (ERROR_INVALID_WINDOW_HANDLE) and never touch freed memory. A window that is
// destroyed while one of its own messages is being handled stays readable until that
// message returns.
//
// The pump delivers, in this order: posted messages, then input (Input.h), then due timers,
// then WM_PAINT for windows whose update region is not empty, parents before children.
#include "host/win/Messages.h"
#include "host/win/Rect.h"
#include "host/win/Types.h"

#include <string>

namespace win
{

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using HOOKPROC = LRESULT (*)(int code, WPARAM, LPARAM);

struct WNDCLASS
{
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    // A brush, or a system colour index + 1 cast to HBRUSH, as the system allows.
    HBRUSH hbrBackground = nullptr;
    LPCWSTR lpszMenuName = nullptr;
    LPCWSTR lpszClassName = nullptr;
};

struct CREATESTRUCT
{
    LPVOID lpCreateParams = nullptr;
    HINSTANCE hInstance = nullptr;
    HMENU hMenu = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0;
    int cx = 0;
    int y = 0;
    int x = 0;
    LONG style = 0;
    LPCWSTR lpszName = nullptr;
    LPCWSTR lpszClass = nullptr;
    DWORD dwExStyle = 0;
};
using LPCREATESTRUCT = CREATESTRUCT*;

struct WINDOWPOS
{
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
};

struct NCCALCSIZE_PARAMS
{
    RECT rgrc[3];
    WINDOWPOS* lppos = nullptr;
};

struct MINMAXINFO
{
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct STYLESTRUCT
{
    DWORD styleOld = 0;
    DWORD styleNew = 0;
};

struct PAINTSTRUCT
{
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    BYTE rgbReserved[32] = {};
};

struct MSG
{
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

// WH_CBT's HCBT_CREATEWND argument.
struct CBT_CREATEWND
{
    CREATESTRUCT* lpcs = nullptr;
    HWND hwndInsertAfter = nullptr;
};

// WH_CALLWNDPROC's argument: a message about to be sent.
struct CWPSTRUCT
{
    LPARAM lParam = 0;
    WPARAM wParam = 0;
    UINT message = 0;
    HWND hwnd = nullptr;
};

constexpr int WH_GETMESSAGE = 3;
constexpr int WH_CALLWNDPROC = 4;
constexpr int HC_ACTION = 0;

// The class name of dialog windows ("#32770").
extern const char16_t* const WC_DIALOG;

// ---------------------------------------------------------------------------------------
// Classes

// Class names are compared without regard to case. A class is found for a window by name
// among the classes of the window's instance, then those registered with CS_GLOBALCLASS,
// then the system's ("Button", "Edit", "Static" and the dialog class).
ATOM RegisterClass(const WNDCLASS* wc);
// Fails with ERROR_CLASS_HAS_WINDOWS while windows of the class exist.
BOOL UnregisterClass(LPCWSTR className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, LPCWSTR className, WNDCLASS* wc);
int GetClassName(HWND hwnd, LPWSTR buffer, int size);
uintptr_t GetClassLongPtr(HWND hwnd, int index);
uintptr_t SetClassLongPtr(HWND hwnd, int index, LONG_PTR value);

// ---------------------------------------------------------------------------------------
// Windows

// Sends, in order: WM_GETMINMAXINFO (top-level windows with a sizing frame or overlapped
// ones), WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY to the
// ancestors (child windows without WS_EX_NOPARENTNOTIFY) and, for WS_VISIBLE, what
// ShowWindow(SW_SHOW) sends. The window carries WS_VISIBLE only from that show on. A child
// is placed at the bottom of its siblings, so siblings are in creation order, which is the
// dialog tab order. CW_USEDEFAULT places a top-level window at (0, 0) and sizes it 640 by
// 480. WM_NCCREATE answering FALSE or WM_CREATE answering -1 destroys the window and fails.
HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                    LPVOID param);
inline HWND CreateWindow(LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                         int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                         LPVOID param)
{
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu,
                          instance, param);
}
// Destroys owned windows first, hides the window, moves the focus and the capture away
// from it, then sends WM_DESTROY to it and its descendants (parents first) and
// WM_NCDESTROY to them (children first). Timers and queued messages of the destroyed
// windows go with them.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// The parent of a child window, the owner of a top-level one.
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
inline HWND GetNextWindow(HWND hwnd, UINT cmd)
{
    return GetWindow(hwnd, cmd);
}
// The desktop: the parent of every top-level window, as large as the screen.
HWND GetDesktopWindow();
BOOL IsChild(HWND parent, HWND hwnd);

// Negative indexes are the GWL_/GWLP_ fields; others address the class's window extra
// bytes (an index past them fails with ERROR_INVALID_INDEX). Changing GWL_STYLE or
// GWL_EXSTYLE sends WM_STYLECHANGING and WM_STYLECHANGED; the frame is not recalculated
// until SetWindowPos with SWP_FRAMECHANGED (or a size change), as on the system.
// The Long forms read and write 4 extra bytes, the LongPtr forms 8.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

int GetDlgCtrlID(HWND hwnd);
// The first child of parent with that control id.
HWND GetDlgItem(HWND parent, int id);

// SetWindowText sends WM_SETTEXT; GetWindowText WM_GETTEXT into buffer (size units
// including the terminator) and answers the units copied.
BOOL SetWindowText(HWND hwnd, LPCWSTR text);
int GetWindowText(HWND hwnd, LPWSTR buffer, int size);
int GetWindowTextLength(HWND hwnd);
// The whole text through WM_GETTEXTLENGTH and WM_GETTEXT.
std::u16string GetWindowTextString(HWND hwnd);

// The client rectangle starts at (0, 0). Window rectangles are in screen coordinates.
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// From the client coordinates of from to those of to (null: the screen). Answers the
// offset packed as the system packs it (low word horizontal).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// x and y are in the parent's client coordinates for a child window, in screen
// coordinates for a top-level one.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// Frames: a sizing frame 4 pixels, a dialog frame 3 (WS_DLGFRAME or
// WS_EX_DLGMODALFRAME), a border 1; a caption 19 more at the top; WS_EX_CLIENTEDGE 2 and
// WS_EX_STATICEDGE 1 inside them; scroll bars 16.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
// Sends WM_SHOWWINDOW, WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED when the visibility
// changes; showing a top-level window with SW_SHOW, SW_SHOWNORMAL or SW_SHOWDEFAULT
// activates it. Answers whether the window was visible before.
BOOL ShowWindow(HWND hwnd, int cmd);
// The window and all its ancestors carry WS_VISIBLE.
BOOL IsWindowVisible(HWND hwnd);
// Disabling sends WM_CANCELMODE, takes the focus and the capture away from the window and
// sends WM_ENABLE(FALSE); enabling sends WM_ENABLE(TRUE). Answers whether the window was
// disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);

// The focus moves with WM_KILLFOCUS to the old window (GetFocus already answers the new
// one) and WM_SETFOCUS to the new one, after activating the new one's top-level window.
// Fails when that top-level window is disabled. Answers the previous focus.
HWND SetFocus(HWND hwnd);
HWND GetFocus();
// WM_NCACTIVATE and WM_ACTIVATE to the window losing activation, then to the one gaining
// it; DefWindowProc's WM_ACTIVATE gives the activated window the focus.
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
// The window that held the capture gets WM_CAPTURECHANGED (lParam: the new holder).
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

// The deepest visible window under a screen point that does not answer HTTRANSPARENT to
// WM_NCHITTEST; a disabled child is passed over for its parent.
HWND WindowFromPoint(POINT point);
// The child of parent (or parent itself) containing a point in parent's client coordinates.
HWND ChildWindowFromPoint(HWND parent, POINT point);
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags);

// ---------------------------------------------------------------------------------------
// Messages

// Calls the window's procedure (after the WH_CALLWNDPROC hooks). 0 for an unknown window.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message for the window (null: for the thread). Any thread may post.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// WM_QUIT comes once the posted messages before it are gone.
void PostQuitMessage(int exitCode);
// Answers 0 for WM_QUIT, -1 on failure, and otherwise 1. Waits for a message; on the
// virtual clock it moves the clock to the next due timer instead, and answers -1 when no
// timer could ever end the wait.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// WM_TIMER with a timer procedure calls that procedure (while the timer exists); a
// message for no window is not dispatched.
LRESULT DispatchMessage(const MSG* msg);
BOOL WaitMessage();
// Time and pointer position of the message last retrieved.
DWORD GetMessageTime();
DWORD GetMessagePos();
// The same name (compared without regard to case) gives the same number, from 0xC000 up;
// 0 for a null or empty name.
UINT RegisterWindowMessage(LPCWSTR name);

// The message loop's filter: a program or class library may look at every message taken
// from the queue by PumpMessages and RunMessagesFor before it is dispatched, and answer
// true to consume it. Without one, keyboard messages go through IsDialogMessage of their
// outermost dialog ancestor, as a message loop written for dialogs does.
using PreTranslateHook = bool (*)(MSG* msg);
PreTranslateHook SetPreTranslateHook(PreTranslateHook hook);
// IsDialogMessage of the outermost dialog containing the message's window.
bool DialogPreTranslate(MSG* msg);

// The stand-in's own loop helpers. PumpMessages delivers everything that is pending now:
// posted messages, input, due timers, and one WM_PAINT for every window needing paint
// (a procedure that never validates cannot make it spin). WM_QUIT stays in the queue.
// Answers the number of messages dispatched.
int PumpMessages();
// Runs the loop for ms milliseconds: on the virtual clock, the clock moves from one due
// timer to the next, pumping at each, so a timer fires as often as it would in real time;
// on the real clock it waits.
void RunMessagesFor(DWORD ms);

// ---------------------------------------------------------------------------------------
// Timers

// A window timer is replaced by a later SetTimer with the same window and id. Intervals
// below USER_TIMER_MINIMUM are raised to it. A timer comes due elapse milliseconds after
// it was set and again elapse after each WM_TIMER taken from the queue. Answers the id
// (a new one for a timer without window), 0 on failure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---------------------------------------------------------------------------------------
// Painting

// The update region is kept as its bounding rectangle. Invalidating a window without
// WS_CLIPCHILDREN invalidates its children under the rectangle too; a hidden window is not
// invalidated (it is when shown).
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
// Paints the window and its descendants now if they need it (WM_PAINT sent directly).
BOOL UpdateWindow(HWND hwnd);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);

// ---------------------------------------------------------------------------------------
// Hooks (WH_CBT, WH_CALLWNDPROC and WH_GETMESSAGE, for the calling thread)

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE instance, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// ---------------------------------------------------------------------------------------
// Metrics

// The classic metrics at 96 dots per inch; the screen is 1920 by 1080 unless changed.
int GetSystemMetrics(int index);
// Changes the screen size (for tests of what happens at its edges); the cursor is kept on
// the screen.
void SetScreenSize(int width, int height);

// ---------------------------------------------------------------------------------------
// Tests

// Destroys every window (with the usual messages), drops queued messages, timers, hooks,
// the caret, mouse tracking and the input state, and unregisters the application classes,
// so that a test starts from an empty desktop. The screen size and clock stay.
void ResetWindowSystem();

} // namespace win
