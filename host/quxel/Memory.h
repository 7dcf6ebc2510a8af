#pragma once
// The geometry library's allocation functions. Memory from qxmalloc or qxrealloc is released
// with qxfree; qxrealloc(nullptr, n) allocates and qxrealloc(p, 0) frees and answers null.
// A failed allocation answers null and leaves p untouched.
#include <cstddef>

void* qxmalloc(size_t size);
void* qxrealloc(void* memory, size_t size);
void qxfree(void* memory);
