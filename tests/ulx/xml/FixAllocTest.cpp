/*
 * Checks an allocator that cuts chunks into blocks of one size and keeps freed blocks in a list
 * for each size. This state is shared by the whole process, so tests compare chunk counts before
 * and after a step, and use DrainFreeList where the next allocation has to open a new chunk. The
 * drained blocks belong to the test until FreeAll returns them. Further tests cover the order of
 * reuse, large requests, derived classes, threads and the message at exit.
 */
#include "ulx/xml/FixAlloc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace
{

// Other code of the library may already have blocks of a size: empty its free list first so
// that the next allocation must take a new chunk. Answers the blocks taken.
std::vector<void*> DrainFreeList(size_t size)
{
    // While the free count is above zero an allocation is served from the list, so the loop
    // shortens the list without opening a chunk.
    std::vector<void*> taken;
    while (CUlxFixAlloc::FreeBlockCount(size) > 0)
        taken.push_back(CUlxFixAlloc::Allocate(size));
    return taken;
}

void FreeAll(const std::vector<void*>& blocks)
{
    for (void* p : blocks)
        CUlxFixAlloc::Free(p);
}

TEST(FixAlloc, ChunksStartAt32BlocksAndDouble)
{
    // No class of the library is 44 bytes long, so this size starts fresh.
    const size_t size = 44;
    EXPECT_EQ(CUlxFixAlloc::NextChunkBlockCount(size), 32);
    const int chunks = CUlxFixAlloc::ChunkCount();
    std::vector<void*> blocks;
    // The first 32 allocations use up one chunk. The last one opens a chunk of 64 and leaves 63
    // free; once everything is returned, 32 + 64 = 96 blocks are free.
    for (int i = 0; i < 33; ++i)
        blocks.push_back(CUlxFixAlloc::Allocate(size));
    EXPECT_EQ(CUlxFixAlloc::ChunkCount(), chunks + 2)
        << "33 blocks take a chunk of 32 and one of 64";
    EXPECT_EQ(CUlxFixAlloc::FreeBlockCount(size), 63);
    EXPECT_EQ(CUlxFixAlloc::NextChunkBlockCount(size), 128);
    FreeAll(blocks);
    EXPECT_EQ(CUlxFixAlloc::FreeBlockCount(size), 96);
}

TEST(FixAlloc, ChunkGrowthPerSize)
{
    struct Case
    {
        // The count doubles until a chunk would pass 65536 bytes: for 200 the step after 256 is
        // 327, not 512. A repeated last entry checks that the count then stays put. Size 0 gets
        // blocks as well.
        size_t size;
        std::vector<int> chunkBlocks; // successive chunks from a fresh start
    } cases[] = {
        {48, {32, 64, 128, 256, 512, 1024, 1365, 1365}}, // 65536 / 48 = 1365
        {200, {32, 64, 128, 256, 327, 327}},             // capped at 65536 / 200
        {512, {32, 64, 128, 128}},
        {0, {32, 64}},
    };
    for (const Case& c : cases)
    {
        std::vector<void*> blocks = DrainFreeList(c.size);
        // Pick the sequence up from wherever other code left this size.
        const int next = CUlxFixAlloc::NextChunkBlockCount(c.size);
        auto at = std::find(c.chunkBlocks.begin(), c.chunkBlocks.end(), next);
        ASSERT_NE(at, c.chunkBlocks.end()) << "size " << c.size << " next " << next;
        for (; at != c.chunkBlocks.end(); ++at)
        {
            EXPECT_EQ(CUlxFixAlloc::NextChunkBlockCount(c.size), *at) << "size " << c.size;
            const int chunks = CUlxFixAlloc::ChunkCount();
            blocks.push_back(CUlxFixAlloc::Allocate(c.size));
            EXPECT_EQ(CUlxFixAlloc::ChunkCount(), chunks + 1);
            EXPECT_EQ(CUlxFixAlloc::FreeBlockCount(c.size), *at - 1);
            // The rest of the chunk must be taken too, or the next round would be served from the
            // free list and open no chunk.
            std::vector<void*> rest = DrainFreeList(c.size);
            blocks.insert(blocks.end(), rest.begin(), rest.end());
        }
        // Every block is distinct and writable over its whole size.
        std::set<void*> distinct(blocks.begin(), blocks.end());
        // A block handed out twice would make the set smaller than the list.
        EXPECT_EQ(distinct.size(), blocks.size());
        for (void* p : blocks)
            std::memset(p, 0xAB, c.size);
        FreeAll(blocks);
    }
}

TEST(FixAlloc, FreedBlockIsHandedOutNext)
{
    for (size_t size : {size_t{24}, size_t{72}, size_t{1}, size_t{512}})
    {
        void* a = CUlxFixAlloc::Allocate(size);
        void* b = CUlxFixAlloc::Allocate(size);
        CUlxFixAlloc::Free(a);
        void* again = CUlxFixAlloc::Allocate(size);
        EXPECT_EQ(again, a) << "size " << size;
        CUlxFixAlloc::Free(b);
        CUlxFixAlloc::Free(again);
        // The block is not stored here; the Free below relies on it being the one in again.
        EXPECT_EQ(CUlxFixAlloc::Allocate(size), again) << "last freed, first out";
        CUlxFixAlloc::Free(again);
    }
    CUlxFixAlloc::Free(nullptr);
}

TEST(FixAlloc, LargeBlocksComeFromTheHeap)
{
    // A request this large bypasses the chunks, so their count stays the same. Free is given no
    // size and must recognise such a block by itself.
    const int chunks = CUlxFixAlloc::ChunkCount();
    void* p = CUlxFixAlloc::Allocate(4096);
    std::memset(p, 1, 4096);
    EXPECT_EQ(CUlxFixAlloc::ChunkCount(), chunks);
    CUlxFixAlloc::Free(p); // LeakSanitizer would report it if it stayed
}

// The inherited operators new and delete send this class to the free list for its own size.
struct Widget : CUlxFixAlloc
{
    double values[6] = {};
};

TEST(FixAlloc, DerivedClassesAllocateFromTheirSize)
{
    // With the list empty, new has to open a chunk. The count is therefore compared only around
    // the delete, whatever size that chunk has.
    std::vector<void*> drained = DrainFreeList(sizeof(Widget));
    auto* widget = new Widget;
    const int freeAfterNew = CUlxFixAlloc::FreeBlockCount(sizeof(Widget));
    delete widget;
    EXPECT_EQ(CUlxFixAlloc::FreeBlockCount(sizeof(Widget)), freeAfterNew + 1);
    Widget* again = new Widget;
    EXPECT_EQ(again, widget);
    delete again;
    FreeAll(drained);
}

TEST(FixAlloc, ThreadsShareTheAllocatorSafely)
{
    // Each thread checks that nobody else wrote into the blocks it holds.
    auto work = [](unsigned char mark)
    {
        // Each round keeps 10 of its 20 blocks, so a thread ends up holding 2000 and chunks have
        // to be added while the others run. If two threads were given the same block, the later
        // mark would overwrite the earlier one and the check would fail.
        std::vector<unsigned char*> mine;
        bool intact = true;
        for (int round = 0; round < 200; ++round)
        {
            for (int i = 0; i < 20; ++i)
            {
                auto* p = static_cast<unsigned char*>(CUlxFixAlloc::Allocate(40));
                std::memset(p, mark, 40);
                mine.push_back(p);
            }
            for (int i = 0; i < 10; ++i)
            {
                unsigned char* p = mine.back();
                mine.pop_back();
                intact =
                    intact && std::all_of(p, p + 40, [&](unsigned char b) { return b == mark; });
                CUlxFixAlloc::Free(p);
            }
        }
        for (unsigned char* p : mine)
        {
            intact = intact && std::all_of(p, p + 40, [&](unsigned char b) { return b == mark; });
            CUlxFixAlloc::Free(p);
        }
        return intact;
    };
    // Each thread writes one element of its own, so no lock is needed, and the results are read
    // only after the joins.
    bool results[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { results[t] = work(static_cast<unsigned char>(t + 1)); });
    for (std::thread& thread : threads)
        thread.join();
    for (bool intact : results)
        EXPECT_TRUE(intact);
}

// The statement runs in a child process. One allocation makes sure that a chunk exists, and
// std::exit runs the static destructors, where the message is written. The star stands in brackets
// because it is an operator in the pattern.
TEST(FixAllocDeathTest, UnloadReleasesChunksAndSaysSo)
{
    // The default debug-output sink writes to standard error.
    EXPECT_EXIT(
        {
            CUlxFixAlloc::Free(CUlxFixAlloc::Allocate(48));
            std::exit(0);
        },
        testing::ExitedWithCode(0), "[*]{12} UlxFixedAllocator: Destroying PlexChain");
}

} // namespace
