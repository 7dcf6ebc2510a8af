#include "host/quxel/Memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// malloc(0) and realloc(p, 0) may answer null or a unique pointer depending on the C library;
// the geometry library promises one behaviour: a zero-size request still answers a block
// from qxmalloc, while qxrealloc(p, 0) is a free.

void* qxmalloc(size_t size)
{
    return std::malloc(size != 0 ? size : 1);
}

void* qxrealloc(void* memory, size_t size)
{
    if (memory == nullptr)
        return qxmalloc(size);
    if (size == 0)
    {
        std::free(memory);
        return nullptr;
    }
    return std::realloc(memory, size);
}

void qxfree(void* memory)
{
    std::free(memory);
}

namespace
{

constexpr size_t kHugePage = size_t(2) << 20;

// The system's page: large blocks are mapped in whole ones.
constexpr size_t kPage = size_t(4) << 10;

#if defined(__linux__)
// A mapping of size bytes that starts on a huge page boundary, so that every whole huge page
// inside it can be one: the system aligns mappings to its small pages only, so a larger one is
// trimmed at both ends.
void* MapAligned(size_t size, int protection)
{
    void* raw = ::mmap(nullptr, size + kHugePage, protection, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (first + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned > first)
        ::munmap(raw, aligned - first);
    const uintptr_t end = first + size + kHugePage;
    if (end > aligned + size)
        ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    return reinterpret_cast<void*>(aligned);
}
#endif

} // namespace

size_t QX_LargeBlockSize(size_t size)
{
    return (size + kPage - 1) & ~(kPage - 1);
}

#if defined(__linux__)

void* QX_MapLargeBlock(size_t size)
{
    void* block = MapAligned(size, PROT_READ | PROT_WRITE);
#if defined(MADV_HUGEPAGE)
    // advice only: without huge pages the block works all the same
    if (block)
        ::madvise(block, size, MADV_HUGEPAGE);
#endif
    return block;
}

void* QX_RemapLargeBlock(void* block, size_t oldSize, size_t newSize)
{
    // In place where the addresses after the block are free; otherwise to a fresh range that
    // starts on a huge page, so that the pages already made keep being huge ones. The mapping
    // keeps its advice either way.
    void* grown = ::mremap(block, oldSize, newSize, 0);
    if (grown != MAP_FAILED)
        return grown;
    void* target = MapAligned(newSize, PROT_NONE);
    if (!target)
        return nullptr;
    grown = ::mremap(block, oldSize, newSize, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (grown == MAP_FAILED)
    {
        ::munmap(target, newSize);
        return nullptr;
    }
    return grown;
}

void QX_UnmapLargeBlock(void* block, size_t size)
{
    if (block)
        ::munmap(block, size);
}

#else

void* QX_MapLargeBlock(size_t size)
{
    return std::malloc(size);
}

void* QX_RemapLargeBlock(void* block, size_t, size_t newSize)
{
    return std::realloc(block, newSize);
}

void QX_UnmapLargeBlock(void* block, size_t)
{
    std::free(block);
}

#endif
