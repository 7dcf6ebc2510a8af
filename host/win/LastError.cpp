/*
 * Keeps an error code and a small sequential id per thread, both thread-local; the id counter is
 * shared and atomic.
 */
#include "host/win/LastError.h"

#include <atomic>

namespace win
{
namespace
{

thread_local DWORD t_lastError = 0;
std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;

} // namespace

DWORD GetLastError()
{
    return t_lastError;
}

void SetLastError(DWORD error)
{
    t_lastError = error;
}

DWORD GetCurrentThreadId()
{
    // Zero means no id yet; ids start at 1.
    if (t_threadId == 0)
        t_threadId = g_nextThreadId.fetch_add(1);
    return t_threadId;
}

} // namespace win
