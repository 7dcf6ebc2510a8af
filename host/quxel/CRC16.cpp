/*
 * Computes the checksum one byte at a time, from a table of 256 remainders worked out at compile
 * time.
 */
#include "host/quxel/CRC16.h"

#include <array>

namespace
{

constexpr std::array<uint16_t, 256> MakeTable()
{
    std::array<uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte)
    {
        unsigned remainder = byte << 8;
        for (int bit = 0; bit < 8; ++bit)
            remainder = (remainder & 0x8000) ? (remainder << 1) ^ 0x1021 : remainder << 1;
        // The cast drops bits shifted past the sixteenth: for byte 1 the eighth step gives
        // 0x11021, stored as 0x1021.
        table[byte] = static_cast<uint16_t>(remainder);
    }
    return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

} // namespace

uint16_t QX_CRC16(uint16_t currentRemainder, size_t count, const void* bytes)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    unsigned remainder = currentRemainder;
    for (size_t i = 0; i < count; ++i)
        remainder = (remainder << 8) ^ kTable[((remainder >> 8) ^ p[i]) & 0xFF];
    return static_cast<uint16_t>(remainder);
}
