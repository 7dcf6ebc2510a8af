#include "host/quxel/CRC32.h"

#include <array>

namespace
{

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < 256; ++byte)
    {
        uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

} // namespace

uint32_t QX_CRC32(uint32_t currentCRC, size_t count, const void* bytes)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    // The complement on entry undoes the one on exit of the previous call, so calls chain.
    uint32_t crc = ~currentCRC;
    for (size_t i = 0; i < count; ++i)
        crc = (crc >> 8) ^ kTable[(crc ^ p[i]) & 0xFF];
    return ~crc;
}
