#pragma once
// Allocation failure on demand for the settings tests. The test program replaces the global
// operator new and the geometry library's qxmalloc/qxrealloc/qxfree with versions that
// behave as usual until armed, and then answer the allocation after the next n
// allocations with failure (std::bad_alloc, or null from qxmalloc). The geometry library's
// blocks still alive are counted, so that a test can see that a failed operation left none
// behind.
#include <cstddef>

class FailingAllocation
{
public:
    // The (n+1)-th allocation from now fails, and every later one too: memory that has run
    // out does not come back halfway through an operation.
    explicit FailingAllocation(long n);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Whether any allocation was refused while armed.
    bool Refused() const;
    // Allocations succeed again from here on (the destructor does the same).
    void Disarm();

    // Blocks from qxmalloc and qxrealloc not yet given back.
    static long LiveBlocks();
};
