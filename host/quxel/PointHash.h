#pragma once
// Hashes for tables keyed by exact positions or by small integer keys: the float bits of round
// coordinates and neighbouring integer keys differ only in a few bits, so every input bit is
// spread over the whole word.
#include "host/quxel/Point.h"

#include <cstdint>
#include <cstring>

// 64-bit finaliser: each input bit changes about half the output bits.
inline uint64_t QX_MixBits(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// The bits of a coordinate such that exactly the equal floats have equal bits: -0 becomes 0.
inline uint32_t QX_CoordinateBits(float value)
{
    if (value == 0.0f)
        value = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Equal for points that compare equal (a NaN coordinate equals nothing: callers keep such
// points out of their tables).
inline uint64_t QX_PointHash(const QX_3fPoint& p)
{
    const uint64_t xy = uint64_t(QX_CoordinateBits(p.x)) << 32 | QX_CoordinateBits(p.y);
    return QX_MixBits(xy ^ QX_MixBits(QX_CoordinateBits(p.z) + 0x9e3779b97f4a7c15ULL));
}
