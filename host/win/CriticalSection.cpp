#include "host/win/CriticalSection.h"

#include <cassert>

namespace win
{

// The mutex is made and destroyed with the CRITICAL_SECTION object itself; initialising
// and deleting only mark the section's lifetime for code written against the kernel's API.
void InitializeCriticalSection(CRITICAL_SECTION* section)
{
    assert(section != nullptr);
    (void)section;
}

void DeleteCriticalSection(CRITICAL_SECTION* section)
{
    assert(section != nullptr);
    (void)section;
}

void EnterCriticalSection(CRITICAL_SECTION* section)
{
    assert(section != nullptr);
    section->mutex.lock();
}

void LeaveCriticalSection(CRITICAL_SECTION* section)
{
    assert(section != nullptr);
    section->mutex.unlock();
}

} // namespace win
