// Simple arrays keep their elements in a block that grows with realloc; these cases are the
// ones where that block moves under the caller's feet or new elements must be initialised.
#include "host/quxel/Array.h"
#include "host/quxel/Mesh.h"

#include <gtest/gtest.h>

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

} // namespace
