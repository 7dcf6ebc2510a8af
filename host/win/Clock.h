#pragma once
// The one clock of the window system, which timers, Sleep and GetTickCount share. Programs
// run on the real (monotonic) clock. Tests switch to a virtual clock that stands still until
// they advance it, so that timer intervals, double-click times and delays are exact and
// instant; the message pump's RunMessagesFor advances it while delivering what falls due.
#include "host/win/Types.h"

#include <cstdint>

namespace win
{

using ULONGLONG = uint64_t;

// Milliseconds since an arbitrary start; GetTickCount wraps after 49.7 days as the
// system's does, GetTickCount64 does not.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// Waits ms milliseconds on the real clock; moves the virtual clock ms forward at once.
// Nothing is delivered meanwhile either way.
void Sleep(DWORD ms);

// Switches to a virtual clock reading startMs, or back to the real clock. Safe to call from
// any thread, but meant for a test's setup.
void UseVirtualClock(ULONGLONG startMs = 0);
void UseRealClock();
bool IsVirtualClock();
// Moves the virtual clock forward (no effect on the real clock). Delivers nothing: use the
// pump's RunMessagesFor to let timers fire on the way.
void AdvanceVirtualClock(ULONGLONG ms);

} // namespace win
