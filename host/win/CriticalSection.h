#pragma once
// The kernel's critical section and the class library's wrapper of it: a recursive lock.
#include <mutex>

namespace win
{

struct CRITICAL_SECTION
{
    std::recursive_mutex mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);

class CCriticalSection
{
public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    bool Lock()
    {
        m_section.mutex.lock();
        return true;
    }
    bool Unlock()
    {
        m_section.mutex.unlock();
        return true;
    }

private:
    CRITICAL_SECTION m_section;
};

} // namespace win
