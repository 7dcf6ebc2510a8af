#pragma once
// Fixed-size block allocator for the small objects the XML library makes in large numbers
// (nodes, properties, variants). Deriving from CUlxFixAlloc gives a class its allocation.
//
// One free list per block size from 0 to 512 bytes; an empty list gets a new chunk from the
// heap with 32 blocks the first time, then twice as many each time up to 65536 / size. A
// freed block goes to the front of its list, so it is the next one handed out. Blocks are
// never returned to the heap one by one: every chunk is released at module unload, after
// the module's other static objects that were constructed before the first allocation.
// All operations run under one module-wide lock. Blocks of a size that is a multiple of 8
// are 8-byte aligned.
//
// Larger requests are served by the heap directly and freed back to it.
#include <cstddef>

class CUlxFixAlloc
{
public:
    static void* Allocate(size_t size);
    // Null does nothing.
    static void Free(void* p);

    static void* operator new(size_t size) { return Allocate(size); }
    static void operator delete(void* p) { Free(p); }
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    // Introspection for tests and diagnostics.
    static int FreeBlockCount(size_t size);
    static int NextChunkBlockCount(size_t size);
    static int ChunkCount();
};
