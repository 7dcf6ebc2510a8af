#include "host/quxel/Memory.h"

#include <cstdlib>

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
