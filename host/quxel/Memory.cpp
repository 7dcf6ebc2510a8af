#include "host/quxel/Memory.h"

#include <cstdlib>

void* qxmalloc(size_t size)
{
    return std::malloc(size != 0 ? size : 1);
}

void* qxrealloc(void* memory, size_t size)
{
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
