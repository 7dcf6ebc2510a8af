/*
 * Checks the base class of the render kit's objects: its live object count and its own operator
 * new and delete. The counter is shared by the whole process, so each test compares it with a
 * value read at its start. The derived structs show that construction, copying and deletion
 * through a base pointer all keep the count right.
 */
#include "host/mox/Object.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

// Much larger than the base, so writing its last byte, index 999, reaches memory that a block of
// only the base's size would not have.
struct CBig : CVxMoxObject
{
    unsigned char bytes[1000] = {};
};

struct CDerived : CBig
{
    ~CDerived() override { ++destroyed; }
    static inline int destroyed = 0;
};

TEST(MoxObject, LiveObjectsAreCountedFromConstructionToDestruction)
{
    const int before = CVxMoxObject::LiveObjectCount();
    {
        CDerived onStack;
        EXPECT_EQ(CVxMoxObject::LiveObjectCount(), before + 1);
        CVxMoxObject* onHeap = new CDerived;
        EXPECT_EQ(CVxMoxObject::LiveObjectCount(), before + 2);
        delete onHeap; // through the base's virtual destructor and the kit's delete
        EXPECT_EQ(CDerived::destroyed, 1);
        EXPECT_EQ(CVxMoxObject::LiveObjectCount(), before + 1);
        CBig original;
        // The copy constructor has to count up too, because the copy's destructor counts down;
        // onStack, original and copy make the 3.
        CBig copy(original);
        EXPECT_EQ(CVxMoxObject::LiveObjectCount(), before + 3) << "a copy is an object too";
    }
    EXPECT_EQ(CVxMoxObject::LiveObjectCount(), before);
}

TEST(MoxObject, TheKitsAllocatorServesPlainAndNothrowNew)
{
    const int before = CVxMoxObject::LiveObjectCount();
    CBig* plain = new CBig;
    CBig* nothrow = new (std::nothrow) CBig;
    ASSERT_NE(nothrow, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(plain) % alignof(std::max_align_t), 0u);
    plain->bytes[999] = 1; // the whole object is writable (ASan checks the block's size)
    nothrow->bytes[999] = 1;
    // Both forms of new are ended by the same plain delete, so their blocks must be of a kind that
    // it can free.
    delete plain;
    delete nothrow;
    EXPECT_EQ(CVxMoxObject::LiveObjectCount(), before);
}

TEST(MoxObject, RunningOutOfMemoryIsBadAllocOrNull)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer stops at a request this large instead of failing it";
#endif
    // No heap holds this much: the plain form throws, the nothrow form answers null.
    const std::size_t huge = SIZE_MAX / 2;
    // Called directly and not through a new expression, so the size can be chosen freely and no
    // object is constructed.
    EXPECT_THROW(CVxMoxObject::operator new(huge), std::bad_alloc);
    EXPECT_EQ(CVxMoxObject::operator new(huge, std::nothrow), nullptr);
}

} // namespace
