#pragma once
// The program's desktop window: `vexa --window` shows the active document's render (the
// viewport, drawn anew whenever the document changes) and, beside it, the object properties
// panel for the selection, on a real X display, usable with the mouse and the keyboard.
//
//   vexa --window [--json] [--plugin FILE]... [SCRIPT | -c "LINE; LINE"]
//                 [--display NAME] [--size WIDTHxHEIGHT] [--screenshot FILE]
//
// The script (or -c) runs first, as without --window; then the window opens at the given
// outer size (default 1100x640) and stays until it is closed. With --screenshot the window
// is shown, what the display shows of it is written to FILE as PNG, and the program ends:
// this is how scripts and tests drive it and look at it.
#include <string>

// True when the command line asks for the desktop window (the program's start-up hands the
// whole command line over then).
bool VexaDesktopWindowRequested(int argc, char** argv);
// Exit statuses as the program's (0 ok, 1 a wrong command line, 2 a failing line, a
// refused file, no display or a screenshot that could not be written).
int RunVexaDesktopWindow(int argc, char** argv);
