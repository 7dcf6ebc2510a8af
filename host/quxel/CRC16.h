#pragma once
// CRC-16 with the polynomial 0x1021, most significant bit first, no final complement (the
// XMODEM variant). Chains: QX_CRC16(QX_CRC16(0, a), b) is the CRC of a followed by b. The
// check value of the nine bytes "123456789" from remainder 0 is 0x31C3.
#include <cstddef>
#include <cstdint>

uint16_t QX_CRC16(uint16_t currentRemainder, size_t count, const void* bytes);
