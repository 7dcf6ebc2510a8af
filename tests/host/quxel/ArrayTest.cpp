// Simple arrays keep their elements in a block that grows with realloc, or beyond
// QX_LargeBlock in a mapping of its own that grows by moving its pages; these cases are the
// ones where that block moves under the caller's feet or new elements must be initialised.
#include "host/quxel/Array.h"
#include "host/quxel/Mesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace
{

TEST(SimpleArray, GrowingKeepsElementsAndInitialisesNewOnes)
{
    QX_SimpleArray<int> numbers;
    for (int i = 0; i < 100000; ++i)
        numbers.Append(i);
    // appending an element of the array itself while the block has to move
    while (numbers.Count() != numbers.Capacity())
        numbers.Append(0);
    numbers.Append(numbers[7]);
    EXPECT_EQ(numbers.Last(), 7);
    // a run of the array itself, which the append may move away from
    numbers.Append(3, numbers.Array() + 1);
    EXPECT_EQ(numbers[numbers.Count() - 3], 1);
    EXPECT_EQ(numbers[numbers.Count() - 1], 3);
    for (int i = 0; i < 100000; ++i)
        ASSERT_EQ(numbers[i], i);

    numbers.Insert(0, -1);
    numbers.Remove(1);
    EXPECT_EQ(numbers[0], -1);
    EXPECT_EQ(numbers[1], 1);

    // faces made by growing the count are unset faces, not zero bytes
    QX_SimpleArray<QX_MeshFace> faces;
    faces.SetCount(2);
    EXPECT_EQ(faces[1].vi[3], -1);
    EXPECT_EQ(faces.AppendNew().vi[0], -1);
}

TEST(SimpleArray, AppendingUnwrittenElementsKeepsTheOthers)
{
    QX_SimpleArray<int> numbers;
    for (int i = 0; i < 1000; ++i)
        numbers.Append(i);
    int* run = numbers.AppendUnwritten(100000);
    ASSERT_EQ(numbers.Count(), 101000);
    EXPECT_EQ(run, numbers.Array() + 1000);
    for (int i = 0; i < 100000; ++i)
        run[i] = -i;
    EXPECT_EQ(numbers.AppendUnwritten(0), numbers.Array() + numbers.Count());
    EXPECT_EQ(numbers.Count(), 101000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(numbers[i], i);
    EXPECT_EQ(numbers.Last(), -99999);
}

TEST(SimpleArray, CopiesAreIndependentAndCompareByElements)
{
    QX_SimpleArray<bool> flags;
    flags.Append(true);
    flags.Append(false);
    QX_SimpleArray<bool> copy(flags);
    EXPECT_TRUE(copy == flags);
    copy[1] = true;
    EXPECT_FALSE(copy == flags);
    EXPECT_FALSE(flags[1]);
    copy = flags;
    EXPECT_TRUE(copy == flags);
    copy.Destroy();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.Capacity(), 0);
    EXPECT_FALSE(copy == flags);
}

// This test verifies arrays across the size at which their block becomes a mapping of its
// own: growing from a malloc'd block into a mapping and from one mapping into a larger one
// (by appends, by reserving, by appending a run of the array itself) keeps every element,
// copies and swaps of mapped arrays are independent, and a mapped array can be destroyed and
// grown again.
TEST(SimpleArray, LargeBlocksKeepTheirElementsAsTheyGrow)
{
    const int large = int(QX_LargeBlock / sizeof(int64_t));
    QX_SimpleArray<int64_t> numbers;
    for (int i = 0; i < large / 2; ++i)
        numbers.Append(i);
    numbers.Reserve(large + 1); // malloc'd block to a mapping
    EXPECT_GE(numbers.Capacity(), large + 1);
    for (int i = large / 2; i < 3 * large; ++i) // mapping to larger mappings
        numbers.Append(i);
    numbers.Append(numbers.Count() / 2, numbers.Array()); // a run of itself while it moves
    const int count = numbers.Count();
    ASSERT_EQ(count, 3 * large + 3 * large / 2);
    for (int i = 0; i < 3 * large; ++i)
        ASSERT_EQ(numbers[i], i) << i;
    for (int i = 0; i < 3 * large / 2; ++i)
        ASSERT_EQ(numbers[3 * large + i], i) << i;

    QX_SimpleArray<int64_t> copy(numbers);
    copy[5] = -5;
    EXPECT_EQ(numbers[5], 5);
    EXPECT_FALSE(copy == numbers);
    QX_SimpleArray<int64_t> small;
    small.Append(42);
    std::swap(small, copy);
    EXPECT_EQ(copy.Count(), 1);
    EXPECT_EQ(small.Count(), count);
    EXPECT_EQ(small[5], -5);
    small.Destroy();
    EXPECT_EQ(small.Capacity(), 0);
    int64_t* run = small.AppendUnwritten(2 * large);
    run[2 * large - 1] = 7;
    EXPECT_EQ(small.Last(), 7);
}

} // namespace
