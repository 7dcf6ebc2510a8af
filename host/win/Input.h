#pragma once
// Pointer and keyboard input. Tests and the host's scripts inject events; the message
// pump turns each into the messages the system would send, when it takes it from the
// queue (after posted messages, before timers and painting):
//
// - Pointer moves: WM_SETCURSOR to the window under the pointer (not while a window holds
//   the capture), then WM_MOUSEMOVE (WM_NCMOUSEMOVE outside a client area) to it or to the
//   capture holder, in client coordinates, with the MK_ flags. A window tracked with
//   TrackMouseEvent(TME_LEAVE) gets WM_MOUSELEAVE once the pointer is no longer over its
//   client area.
// - Buttons: WM_MOUSEACTIVATE when the window's top-level window is not active,
//   WM_SETCURSOR, WM_PARENTNOTIFY to the ancestors of a child (on presses), then the button
//   message. A second press of the same button on the same window of a class with
//   CS_DBLCLKS, within GetDoubleClickTime() milliseconds and within half of
//   SM_CXDOUBLECLK/SM_CYDOUBLECLK pixels, is a double click; the press after a double click
//   starts a new click.
// - Keys go to the focus window (to the active window when nothing has the focus) as
//   WM_KEYDOWN/WM_KEYUP, or WM_SYSKEYDOWN/WM_SYSKEYUP while Alt is down, with the repeat
//   count 1, the scan code, the extended bit, the previous state and the transition bit in
//   lParam. TranslateMessage makes WM_CHAR of a key down as a US keyboard would.
//
// GetKeyState answers the state as of the message last taken from the queue;
// GetAsyncKeyState and GetCursorPos the injected state at once.
#include "host/win/Window.h"

#include <string_view>

namespace win
{

struct TRACKMOUSEEVENT
{
    DWORD cbSize = sizeof(TRACKMOUSEEVENT);
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    DWORD dwHoverTime = 0;
};

// ---------------------------------------------------------------------------------------
// Injection (the stand-in's own calls)

// Screen coordinates; the pointer stays on the screen.
void InjectMouseMove(int x, int y);
// button is VK_LBUTTON, VK_RBUTTON or VK_MBUTTON, at the current pointer position.
void InjectMouseButton(int button, bool down);
// Moves to (x, y) and presses and releases the left button there.
void InjectClick(int x, int y);
// A virtual key, the generic VK_SHIFT, VK_CONTROL and VK_MENU standing for the left keys.
void InjectKey(int vk, bool down);
// A character that comes without a key (as an input method delivers it): WM_CHAR only.
void InjectChar(char16_t ch);
// Types text: each character a US keyboard has becomes its key strokes (with Shift where
// it needs it), any other a WM_CHAR alone.
void InjectText(std::u16string_view text);

// ---------------------------------------------------------------------------------------
// The system's calls

SHORT GetKeyState(int vk);
SHORT GetAsyncKeyState(int vk);
BOOL GetKeyboardState(BYTE* state);
BOOL GetCursorPos(POINT* point);
// Moves the pointer (kept on the screen) and lets the window under it know, as a pointer
// move does.
BOOL SetCursorPos(int x, int y);
// TME_LEAVE asks for one WM_MOUSELEAVE, posted at once when the pointer is not over the
// window's client area; TME_HOVER for one WM_MOUSEHOVER after the pointer rested
// dwHoverTime milliseconds (HOVER_DEFAULT: 400) within 4 pixels; TME_CANCEL withdraws,
// TME_QUERY fills in what is tracked. FALSE for an unknown window.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);
UINT GetDoubleClickTime();
BOOL SetDoubleClickTime(UINT ms);
// For WM_KEYDOWN and WM_SYSKEYDOWN of a key that types a character, posts WM_CHAR or
// WM_SYSCHAR with the same lParam; answers whether it did.
BOOL TranslateMessage(const MSG* msg);
// The character a key types with the given Shift state on a US keyboard (0 for none).
char16_t CharacterOfKey(int vk, bool shift, bool capsLock);

// ---------------------------------------------------------------------------------------
// Caret (one per thread, owned by a window)

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* point);
UINT GetCaretBlinkTime();
// Where the caret is and whether it shows (the stand-in's own call, for tests and
// snapshots): false when no window owns a caret.
struct CaretState
{
    HWND owner = nullptr;
    POINT position;
    SIZE size;
    bool visible = false;
};
bool GetCaretState(CaretState* state);

} // namespace win
