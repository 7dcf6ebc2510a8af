#pragma once
// The base of every object that the render kit makes, frees or hands across to plug-ins.
// Such objects come from the kit's own allocator, so that an object made by one module and
// freed by another always returns its memory to the heap it came from; a plug-in allocates
// its render kit plug-in with plain new, which finds this class's operator new.
//
// The kit counts its objects while they live, so that tests and the host program can see
// that every render kit object a plug-in made was destroyed again.
#include <cstddef>
#include <new>

class CVxMoxObject
{
public:
    CVxMoxObject();
    CVxMoxObject(const CVxMoxObject&);
    CVxMoxObject& operator=(const CVxMoxObject&) = default;
    virtual ~CVxMoxObject();

    // The kit's allocator. The plain form throws std::bad_alloc when memory runs out, the
    // nothrow form answers null. The nothrow delete is the one the language calls when a
    // constructor throws out of a nothrow new.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, const std::nothrow_t&) noexcept;

    // Objects of this class (of any derived class, wherever they were made) constructed and
    // not yet destroyed.
    static int LiveObjectCount();
};
