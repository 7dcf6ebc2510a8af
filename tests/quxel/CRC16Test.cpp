/*
 * Pins two checksum functions to literal results, then checks that a checksum can be carried from
 * one piece of data to the next, and takes blocks through allocation, growth and release. The
 * checksum's first argument is the remainder so far: 0 starts a new sum, and an earlier result
 * continues it.
 */
#include "host/quxel/CRC16.h"
#include "host/quxel/CRC32.h"
#include "host/quxel/Memory.h"

#include <cstring>
#include <gtest/gtest.h>

namespace
{

TEST(CRC, CheckValues)
{
    const char* check = "123456789";
    EXPECT_EQ(QX_CRC16(0, 9, check), 0x31C3);
    EXPECT_EQ(QX_CRC32(0, 9, check), 0xCBF43926u);
    // Nothing to add leaves the remainder as it was.
    EXPECT_EQ(QX_CRC16(0x1234, 0, nullptr), 0x1234);
    EXPECT_EQ(QX_CRC32(0x12345678u, 0, nullptr), 0x12345678u);
}

TEST(CRC, KnownValuesOfShortInputs)
{
    // Single bytes pin the table against the bitwise definition; a wrong table entry or
    // byte order shows up here even when the check value happens to match.
    struct Case
    {
        const char* bytes;
        uint16_t crc16;
        uint32_t crc32;
    };
    // The bytes FF and 80 have the top bit set, so indexing the table with a signed char would go
    // wrong here.
    const Case cases[] = {
        {"A", 0x58E5, 0xD3D99E8Bu},
        {"\xFF", 0x1EF0, 0xFF000000u},
        {"\x80", 0x9188, 0x3FBA6CADu},
        {"abc", 0x9DD6, 0x352441C2u},
    };
    for (const Case& c : cases)
    {
        const size_t n = std::strlen(c.bytes);
        EXPECT_EQ(QX_CRC16(0, n, c.bytes), c.crc16) << c.bytes;
        EXPECT_EQ(QX_CRC32(0, n, c.bytes), c.crc32) << c.bytes;
    }
}

TEST(CRC, ChainsOverPieces)
{
    const char* text = "The quick brown fox jumps over the lazy dog";
    const size_t n = std::strlen(text);
    // The split runs through n itself, so the first piece is empty at one end and the second at
    // the other.
    for (size_t split = 0; split <= n; ++split)
    {
        EXPECT_EQ(QX_CRC16(QX_CRC16(0, split, text), n - split, text + split),
                  QX_CRC16(0, n, text));
        EXPECT_EQ(QX_CRC32(QX_CRC32(0, split, text), n - split, text + split),
                  QX_CRC32(0, n, text));
    }
}

TEST(Memory, AllocateGrowAndFree)
{
    auto* p = static_cast<char*>(qxmalloc(4));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "abc", 4);
    // Growing may move the block, so the old pointer must not be used afterwards.
    p = static_cast<char*>(qxrealloc(p, 1 << 16));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "abc") << "growing keeps the content";
    EXPECT_EQ(qxrealloc(p, 0), nullptr) << "a zero size frees";

    void* zero = qxmalloc(0);
    EXPECT_NE(zero, nullptr) << "a zero-size request still answers a block";
    qxfree(zero);
    void* fresh = qxrealloc(nullptr, 8);
    EXPECT_NE(fresh, nullptr);
    qxfree(fresh);
    qxfree(nullptr);
}

} // namespace
