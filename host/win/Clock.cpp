/*
 * Answers the time from one of two sources picked by an atomic flag: the steady clock, or an
 * atomic counter that moves only when the functions here set or advance it.
 */
#include "host/win/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace win
{
namespace
{

std::atomic<bool> g_virtual{false};
std::atomic<ULONGLONG> g_virtualNow{0};

ULONGLONG RealNow()
{
    using namespace std::chrono;
    return ULONGLONG(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

ULONGLONG GetTickCount64()
{
    return g_virtual.load() ? g_virtualNow.load() : RealNow();
}

DWORD GetTickCount()
{
    return DWORD(GetTickCount64());
}

void Sleep(DWORD ms)
{
    if (g_virtual.load())
        g_virtualNow.fetch_add(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseVirtualClock(ULONGLONG startMs)
{
    // Stored before the flag, so a thread that sees the virtual clock switched on also reads this
    // start.
    g_virtualNow.store(startMs);
    g_virtual.store(true);
}

void UseRealClock()
{
    g_virtual.store(false);
}

bool IsVirtualClock()
{
    return g_virtual.load();
}

void AdvanceVirtualClock(ULONGLONG ms)
{
    if (g_virtual.load())
        g_virtualNow.fetch_add(ms);
}

} // namespace win
