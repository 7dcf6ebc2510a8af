/*
 * Routes the program's global operator new and the qxmalloc family to malloc, with one countdown
 * shared by both. A request first asks MayAllocate, which refuses once the armed count is used up.
 * Only the qx functions keep the number of live blocks, so memory from operator new does not show
 * in it.
 */
#include "tests/settings/FailingAllocation.h"

#include "host/quxel/Memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{

// Allocations still allowed while armed; negative while disarmed.
std::atomic<long> g_allowed{-1};
std::atomic<bool> g_refused{false};
std::atomic<long> g_liveBlocks{0};

bool MayAllocate()
{
    if (g_allowed.load() < 0)
        return true;
    // Armed with n = 2, the count goes 2, 1, 0 and the third request is refused; it stays at 0, so
    // later ones fail as well.
    if (g_allowed.load() == 0)
    {
        g_refused = true;
        return false;
    }
    --g_allowed;
    return true;
}

} // namespace

FailingAllocation::FailingAllocation(long n)
{
    g_refused = false;
    g_allowed = n;
}

FailingAllocation::~FailingAllocation()
{
    Disarm();
}

void FailingAllocation::Disarm()
{
    // The refused flag is left as it is, so Refused still answers after disarming.
    g_allowed = -1;
}

bool FailingAllocation::Refused() const
{
    return g_refused;
}

long FailingAllocation::LiveBlocks()
{
    return g_liveBlocks;
}

// The geometry library's allocator as Memory.h describes it, with the failure switch.
void* qxmalloc(size_t size)
{
    if (!MayAllocate())
        return nullptr;
    // Asking for at least one byte keeps null as a sign of failure alone.
    void* block = std::malloc(size != 0 ? size : 1);
    if (block != nullptr)
        ++g_liveBlocks;
    return block;
}

void* qxrealloc(void* memory, size_t size)
{
    if (memory == nullptr)
        return qxmalloc(size);
    if (size == 0)
    {
        qxfree(memory);
        return nullptr;
    }
    if (!MayAllocate())
        return nullptr;
    // The live count does not change: a resized block replaces the old one, and on failure the old
    // one remains.
    return std::realloc(memory, size);
}

void qxfree(void* memory)
{
    if (memory != nullptr)
        --g_liveBlocks;
    std::free(memory);
}

void* operator new(size_t size)
{
    void* block = MayAllocate() ? std::malloc(size != 0 ? size : 1) : nullptr;
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void* operator new[](size_t size)
{
    return operator new(size);
}

// The nothrow forms too: every plain form must pair with the delete below.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return MayAllocate() ? std::malloc(size != 0 ? size : 1) : nullptr;
}

void* operator new[](size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
