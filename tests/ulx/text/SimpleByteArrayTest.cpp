/*
 * Checks how a growable byte array picks its capacity, and that appended bytes keep their order
 * when the buffer grows.
 */
#include "ulx/text/SimpleByteArray.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{

TEST(SimpleByteArray, CapacityGrowth)
{
    // Growing requests for 10 and 20 give 100, 40 gives four times itself, and 200000 gets 10000
    // extra. An exact request has no margin, but 99 still answers 100, the capacity of a new
    // array.
    struct Case
    {
        int reserve;
        bool exact;
        int capacity;
    } cases[] = {{10, false, 100}, {20, false, 100}, {40, false, 160},
                 {150, true, 150}, {99, true, 100},  {200000, false, 210000}};
    for (const Case& c : cases)
    {
        CUlxSimpleByteArray array;
        EXPECT_EQ(array.Reserve(c.reserve, c.exact), c.capacity) << c.reserve;
        EXPECT_EQ(array.Capacity(), c.capacity);
    }
}

TEST(SimpleByteArray, AppendKeepsTheBytes)
{
    std::vector<unsigned char> bytes(120);
    std::iota(bytes.begin(), bytes.end(), 0);
    CUlxSimpleByteArray array;
    EXPECT_EQ(array.Count(), 0);
    EXPECT_EQ(array.Capacity(), 100);
    // 120 bytes exceed the initial 100, so the capacity becomes 4 * 120 = 480.
    ASSERT_TRUE(array.Append(bytes.data(), 120));
    EXPECT_EQ(array.Capacity(), 480);
    ASSERT_TRUE(array.Append(bytes.data(), 120));
    EXPECT_EQ(array.Capacity(), 480) << "room left: no growth";
    EXPECT_EQ(array.Count(), 240);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), array.Data()));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), array.Data() + 120));
    array.Data()[array.Capacity()] = 0; // the spare byte beyond the capacity is there
    // Null is accepted with length zero; with a length it fails and leaves the count alone.
    EXPECT_TRUE(array.Append(nullptr, 0));
    EXPECT_FALSE(array.Append(nullptr, 3));
    EXPECT_EQ(array.Count(), 240);
}

} // namespace
