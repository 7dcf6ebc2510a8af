#pragma once
// Shows the window system's top-level windows on a real X display (library win_x11).
//
// Nothing here runs unless a program asks: without OpenX11Display the window system stays
// headless and never connects to X. Once open, every visible top-level window has an X
// window of its window rectangle (the window system draws frame and caption itself) that
// shows its picture once the pump has nothing else pending; hidden windows are unmapped and
// destroyed ones go. X events become the window system's input: pointer moves and buttons
// (in the window's screen coordinates), keys as virtual keys (a printable key a US keyboard
// lacks types its character alone), focus (activation), exposure (shown again), resizing by
// the user (the window is sized to match) and the window manager's close (WM_CLOSE).
// GetMessage, WaitMessage and RunMessagesFor then wait on the X connection and the real
// clock together.
#include "host/win/Image.h"
#include "host/win/Window.h"

#include <string>

namespace win
{

// Connects to the display named (null or empty: $DISPLAY). False, with a message naming
// the display and the problem in *error, when it cannot be opened or cannot show 24-bit
// colour; false too when a display is already open.
bool OpenX11Display(const char* name, std::string* error = nullptr);
// Destroys the X windows and closes the connection; the windows stay, headless.
void CloseX11Display();
bool IsX11DisplayOpen();

// The X window showing a top-level window (0 when none, or no display is open). Brings the
// display up to date first.
unsigned long X11WindowOf(HWND hwnd);
// What the display shows of a top-level window (XGetImage of its X window, opaque RGBA);
// an empty picture, with a message in *error, when it has no X window or is not viewable.
Image X11Screenshot(HWND hwnd, std::string* error = nullptr);

// The virtual key of an X key symbol (0 for none): letters and digits as themselves,
// editing, cursor, function and keypad keys, the modifiers in their left and right forms.
int VirtualKeyOfKeysym(unsigned long keysym);

} // namespace win
