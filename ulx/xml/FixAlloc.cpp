#include "ulx/xml/FixAlloc.h"

#include "host/win/CriticalSection.h"
#include "host/win/Debug.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{

constexpr size_t kLargestBlock = 512;
constexpr size_t kHeader = 8; // chunk header: previous chunk; block header: next free or size
constexpr int kFirstChunkBlocks = 32;
constexpr int kChunkPayload = 65536;

struct SizeSlot
{
    unsigned char* freeList;
    int nextChunkBlocks;
    int freeBlocks;
};

// Zero-initialised before any dynamic initialisation, so usable from static constructors.
struct AllocatorState
{
    SizeSlot slots[kLargestBlock + 1];
    unsigned char* chain; // newest chunk first
    int chunks;
    bool filled;
    bool released;
};
AllocatorState state;

// The lock is never destroyed: blocks may still be freed while other static objects are
// destroyed after the chunks went. It lives in static storage, not on the heap, so that a
// module holding the allocator leaves nothing behind each time it is unloaded.
win::CCriticalSection& Lock()
{
    alignas(win::CCriticalSection) static unsigned char storage[sizeof(win::CCriticalSection)];
    static win::CCriticalSection* const section = new (storage) win::CCriticalSection;
    return *section;
}

class LockGuard
{
public:
    LockGuard() : m_lock(Lock()) { m_lock.Lock(); }
    ~LockGuard() { m_lock.Unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    win::CCriticalSection& m_lock;
};

// Headers are read and written bytewise: a block size that is not a multiple of 8 leaves
// the following headers unaligned.
unsigned char* ReadLink(const unsigned char* at)
{
    unsigned char* link;
    std::memcpy(&link, at, sizeof link);
    return link;
}

void WriteLink(unsigned char* at, unsigned char* link)
{
    std::memcpy(at, &link, sizeof link);
}

size_t ReadSize(const unsigned char* at)
{
    size_t size;
    std::memcpy(&size, at, sizeof size);
    return size;
}

void WriteSize(unsigned char* at, size_t size)
{
    std::memcpy(at, &size, sizeof size);
}

static_assert(sizeof(unsigned char*) <= kHeader && sizeof(size_t) <= kHeader);

void FillTable()
{
    if (state.filled)
        return;
    for (SizeSlot& slot : state.slots)
        slot = SizeSlot{nullptr, kFirstChunkBlocks, 0};
    state.filled = true;
}

void AddChunk(size_t size, SizeSlot& slot)
{
    const int blocks = slot.nextChunkBlocks;
    const size_t stride = size + kHeader;
    auto* chunk = static_cast<unsigned char*>(::operator new(blocks* stride + kHeader));
    WriteLink(chunk, state.chain);
    state.chain = chunk;
    ++state.chunks;

    // Blocks in address order, the last one ending the list.
    unsigned char* block = chunk + kHeader;
    for (int i = 0; i + 1 < blocks; ++i, block += stride)
        WriteLink(block, block + stride);
    WriteLink(block, slot.freeList);
    slot.freeList = chunk + kHeader;
    slot.freeBlocks += blocks;

    const int cap = size == 0 ? kChunkPayload : static_cast<int>(kChunkPayload / size);
    slot.nextChunkBlocks = std::min(blocks * 2, cap);
}

// Returns every chunk at module unload. Made on the first allocation, so static objects
// constructed from then on (the settings defaults record among them) are destroyed first.
class ChunkRelease
{
public:
    ChunkRelease() = default;
    ChunkRelease(const ChunkRelease&) = delete;
    ChunkRelease& operator=(const ChunkRelease&) = delete;
    ~ChunkRelease()
    {
        LockGuard guard;
        win::OutputDebugString(u"************ UlxFixedAllocator: Destroying PlexChain\n");
        for (unsigned char* chunk = state.chain; chunk;)
        {
            unsigned char* previous = ReadLink(chunk);
            ::operator delete(chunk);
            chunk = previous;
        }
        state.chain = nullptr;
        state.chunks = 0;
        for (SizeSlot& slot : state.slots)
            slot = SizeSlot{nullptr, kFirstChunkBlocks, 0};
        state.released = true;
    }
};

} // namespace

void* CUlxFixAlloc::Allocate(size_t size)
{
    if (size > kLargestBlock)
    {
        auto* block = static_cast<unsigned char*>(::operator new(size + kHeader));
        WriteSize(block, size);
        return block + kHeader;
    }
    static ChunkRelease release;
    LockGuard guard;
    FillTable();
    SizeSlot& slot = state.slots[size];
    if (!slot.freeList)
        AddChunk(size, slot);
    unsigned char* block = slot.freeList;
    slot.freeList = ReadLink(block);
    --slot.freeBlocks;
    WriteSize(block, size);
    return block + kHeader;
}

void CUlxFixAlloc::Free(void* p)
{
    if (!p)
        return;
    unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
    const size_t size = ReadSize(block);
    if (size > kLargestBlock)
    {
        ::operator delete(block);
        return;
    }
    LockGuard guard;
    // After unload the block's chunk is gone; objects destroyed that late just drop it.
    if (state.released)
        return;
    SizeSlot& slot = state.slots[size];
    WriteLink(block, slot.freeList);
    slot.freeList = block;
    ++slot.freeBlocks;
}

namespace
{

SizeSlot SlotOf(size_t size)
{
    if (size > kLargestBlock)
        return SizeSlot{nullptr, 0, 0};
    LockGuard guard;
    FillTable();
    return state.slots[size];
}

} // namespace

int CUlxFixAlloc::FreeBlockCount(size_t size)
{
    return SlotOf(size).freeBlocks;
}

int CUlxFixAlloc::NextChunkBlockCount(size_t size)
{
    return SlotOf(size).nextChunkBlocks;
}

int CUlxFixAlloc::ChunkCount()
{
    LockGuard guard;
    return state.chunks;
}
