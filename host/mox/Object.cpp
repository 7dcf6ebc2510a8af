#include "host/mox/Object.h"

#include <atomic>
#include <cstdlib>

namespace
{

// Objects may be made and destroyed on any thread while a module loads or unloads.
std::atomic<int> liveObjects{0};

} // namespace

CVxMoxObject::CVxMoxObject()
{
    liveObjects.fetch_add(1, std::memory_order_relaxed);
}

CVxMoxObject::CVxMoxObject(const CVxMoxObject&)
{
    liveObjects.fetch_add(1, std::memory_order_relaxed);
}

CVxMoxObject::~CVxMoxObject()
{
    liveObjects.fetch_sub(1, std::memory_order_relaxed);
}

void* CVxMoxObject::operator new(std::size_t size)
{
    if (void* block = operator new(size, std::nothrow))
        return block;
    throw std::bad_alloc();
}

void* CVxMoxObject::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    // malloc(0) may answer null, which would read as running out of memory.
    return std::malloc(size > 0 ? size : 1);
}

void CVxMoxObject::operator delete(void* block) noexcept
{
    std::free(block);
}

void CVxMoxObject::operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

int CVxMoxObject::LiveObjectCount()
{
    return liveObjects.load(std::memory_order_relaxed);
}
