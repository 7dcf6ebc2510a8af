#pragma once
// The geometry library's allocation functions. Memory from qxmalloc or qxrealloc is released
// with qxfree; qxrealloc(nullptr, n) allocates and qxrealloc(p, 0) frees and answers null.
// A failed allocation answers null and leaves p untouched.
#include <cstddef>

void* qxmalloc(size_t size);
void* qxrealloc(void* memory, size_t size);
void qxfree(void* memory);

// Blocks of more than QX_LargeBlock bytes, which the geometry library's arrays keep in mappings
// of their own. A million-face mesh fills hundreds of MB of fresh memory, and at 4 KB a page
// the page faults cost more than the work done in it; such a mapping starts on a huge page
// boundary (2 MB on x86-64) and asks the system to back it with huge pages where it has them.
// A mapping grows by moving its pages, never by copying them, and goes back to the system when
// freed; pages never written cost nothing, so reserving generously is cheap.
constexpr size_t QX_LargeBlock = size_t(4) << 20;
// The size a large block of at least size bytes is mapped with: whole pages of the system.
size_t QX_LargeBlockSize(size_t size);
// A block of size bytes (a size from QX_LargeBlockSize); null when out of memory.
void* QX_MapLargeBlock(size_t size);
// The block grown to newSize bytes (both sizes from QX_LargeBlockSize), its contents kept,
// possibly at a new address; null when out of memory, the block then as it was.
void* QX_RemapLargeBlock(void* block, size_t oldSize, size_t newSize);
void QX_UnmapLargeBlock(void* block, size_t size);
