#pragma once
// Numbering items by the first use of their keys, on several threads: corners that share a
// position (STL) or a (position, texture coordinate, normal) triple (OBJ) become one vertex,
// and vertices are numbered in the order in which the file first uses them. Keys are spread
// over shards by their hash; each shard sees its items in ascending order, so the first item
// it meets of a key is that key's first use in the whole file, whichever thread runs it.
// Numbers then follow from a prefix count of first uses over pieces of the items.
#include "apps/meshio/MeshFormats.h"
#include "host/quxel/Array.h"
#include "host/quxel/PointHash.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace meshio
{

struct CKey3
{
    uint32_t a, b, c;
    bool operator==(const CKey3&) const = default;
};

inline uint64_t HashKey(const CKey3& k)
{
    return QX_MixBits((uint64_t(k.a) << 32 | k.b) ^ QX_MixBits(k.c + 0x9e3779b97f4a7c15ULL));
}

// number[i] is the number of item i's key: keys are numbered 0, 1, ... in the order of their
// first items. first[k] is the first item of key k. count must stay below 2^31.
template <class KeyOf>
void NumberByFirstUse(size_t count, const KeyOf& keyOf, size_t threads,
                      QX_SimpleArray<uint32_t>& number, QX_SimpleArray<uint32_t>& first)
{
    // Enough shards that a shard's table stays in a core's cache and the threads finish
    // together, though each shard's share of the items varies with the keys.
    constexpr int kShardBits = 8;
    constexpr size_t kShards = size_t(1) << kShardBits;
    constexpr uint32_t kNone = UINT32_MAX;
    const size_t pieces = PieceCount(count, size_t(1) << 16);
    const int items = int(count);

    // Which shard each item goes to, and how many items each piece gives each shard. Buffers of
    // one value per item are left unfilled: every value is written before it is read. They are
    // large arrays on huge pages (host/quxel/Memory.h), so that the threads writing them all
    // over at once do not queue on the page faults of their first touches.
    QX_SimpleArray<uint8_t> shardBlock;
    uint8_t* const shardOf = shardBlock.AppendUnwritten(items);
    std::vector<uint32_t> fill(pieces * kShards, 0);
    ParallelFor(
        pieces,
        [&](size_t piece)
        {
            uint32_t* counts = &fill[piece * kShards];
            const size_t end = PieceBegin(piece + 1, pieces, count);
            for (size_t i = PieceBegin(piece, pieces, count); i < end; ++i)
            {
                const uint8_t shard = uint8_t(HashKey(keyOf(i)) >> (64 - kShardBits));
                shardOf[i] = shard;
                ++counts[shard];
            }
        },
        threads);
    // Shard-major offsets: shard s holds the items of piece 0, then piece 1, ..., each in order.
    std::vector<size_t> shardStart(kShards + 1, 0);
    {
        size_t at = 0;
        for (size_t s = 0; s < kShards; ++s)
        {
            shardStart[s] = at;
            for (size_t p = 0; p < pieces; ++p)
            {
                const uint32_t n = fill[p * kShards + s];
                fill[p * kShards + s] = uint32_t(at);
                at += n;
            }
        }
        shardStart[kShards] = at;
    }
    // Each item goes to its shard with its key: the shards then read their items in order
    // instead of fetching every key from wherever the item lies in the file, one cache miss
    // each.
    struct CEntry
    {
        CKey3 key;
        uint32_t item;
    };
    QX_SimpleArray<CEntry> entryBlock;
    CEntry* const entries = entryBlock.AppendUnwritten(items);
    ParallelFor(
        pieces,
        [&](size_t piece)
        {
            uint32_t* next = &fill[piece * kShards];
            const size_t end = PieceBegin(piece + 1, pieces, count);
            for (size_t i = PieceBegin(piece, pieces, count); i < end; ++i)
                entries[next[shardOf[i]]++] = {keyOf(i), uint32_t(i)};
        },
        threads);
    shardBlock.Destroy();
    fill = {};

    // Each item's first item of the same key, a shard at a time in an open-addressing table
    // that doubles when half full. It starts with a slot per item of the shard, so that it
    // grows at most once: corners share keys, and doubling up from a small table rehashed
    // every key several times.
    QX_SimpleArray<uint32_t> representativeBlock;
    uint32_t* const representative = representativeBlock.AppendUnwritten(items);
    ParallelFor(
        kShards,
        [&](size_t shard)
        {
            size_t slots = 64;
            while (slots < shardStart[shard + 1] - shardStart[shard])
                slots *= 2;
            std::vector<CEntry> table(slots, CEntry{{0, 0, 0}, kNone});
            size_t mask = table.size() - 1, used = 0;
            for (size_t k = shardStart[shard]; k < shardStart[shard + 1]; ++k)
            {
                const CEntry entry = entries[k];
                size_t slot = HashKey(entry.key) & mask;
                while (table[slot].item != kNone && !(table[slot].key == entry.key))
                    slot = (slot + 1) & mask;
                if (table[slot].item != kNone)
                {
                    representative[entry.item] = table[slot].item;
                    continue;
                }
                table[slot] = entry;
                representative[entry.item] = entry.item;
                if (++used * 2 > table.size())
                {
                    std::vector<CEntry> grown(table.size() * 2, CEntry{{0, 0, 0}, kNone});
                    mask = grown.size() - 1;
                    for (const CEntry& s : table)
                        if (s.item != kNone)
                        {
                            size_t at = HashKey(s.key) & mask;
                            while (grown[at].item != kNone)
                                at = (at + 1) & mask;
                            grown[at] = s;
                        }
                    table.swap(grown);
                }
            }
        },
        threads);
    entryBlock.Destroy();

    // First uses counted per piece, numbered by the prefix, then every other item takes the
    // number of its first item.
    std::vector<uint32_t> firsts(pieces + 1, 0);
    ParallelFor(
        pieces,
        [&](size_t piece)
        {
            uint32_t n = 0;
            const size_t end = PieceBegin(piece + 1, pieces, count);
            for (size_t i = PieceBegin(piece, pieces, count); i < end; ++i)
                n += representative[i] == i;
            firsts[piece + 1] = n;
        },
        threads);
    for (size_t p = 0; p < pieces; ++p)
        firsts[p + 1] += firsts[p];
    number.Empty();
    first.Empty();
    uint32_t* const numbers = number.AppendUnwritten(items);
    uint32_t* const firstItems = first.AppendUnwritten(int(firsts[pieces]));
    ParallelFor(
        pieces,
        [&](size_t piece)
        {
            uint32_t next = firsts[piece];
            const size_t end = PieceBegin(piece + 1, pieces, count);
            for (size_t i = PieceBegin(piece, pieces, count); i < end; ++i)
                if (representative[i] == i)
                {
                    firstItems[next] = uint32_t(i);
                    numbers[i] = next++;
                }
        },
        threads);
    ParallelFor(
        pieces,
        [&](size_t piece)
        {
            const size_t end = PieceBegin(piece + 1, pieces, count);
            for (size_t i = PieceBegin(piece, pieces, count); i < end; ++i)
                if (representative[i] != i)
                    numbers[i] = numbers[representative[i]];
        },
        threads);
}

} // namespace meshio
