#pragma once
// The calling thread's last error code, as the system functions set it on failure.
#include "host/win/Types.h"

namespace win
{

DWORD GetLastError();
void SetLastError(DWORD error);
DWORD GetCurrentThreadId();

} // namespace win
