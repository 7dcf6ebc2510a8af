#pragma once
// The standard CRC-32: reflected polynomial 0xEDB88320, initial value all ones, final
// complement. Pass 0 to start; the result of one call can be passed as currentCRC of the next
// to continue over more bytes. The check value of "123456789" is 0xCBF43926.
#include <cstddef>
#include <cstdint>

uint32_t QX_CRC32(uint32_t currentCRC, size_t count, const void* bytes);
