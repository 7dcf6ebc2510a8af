/*
 * Keeps raw bytes in one block that grows on demand: Append checks the room, asks Reserve for more
 * when it is short, and copies behind the bytes in use. Reserve replaces block and capacity
 * together, after the allocation has succeeded, so a failure leaves both valid.
 */
#include "ulx/text/SimpleByteArray.h"

#include "host/quxel/Memory.h"

#include <climits>
#include <cstring>
#include <new>

namespace
{
constexpr int kInitialCapacity = 100;
}

CUlxSimpleByteArray::CUlxSimpleByteArray()
{
    m_data = static_cast<unsigned char*>(qxmalloc(kInitialCapacity + 1));
    if (!m_data)
        throw std::bad_alloc();
    m_capacity = kInitialCapacity;
}

CUlxSimpleByteArray::~CUlxSimpleByteArray()
{
    qxfree(m_data);
}

int CUlxSimpleByteArray::Reserve(int n, bool exact)
{
    // Computed in long long because n + 10,000 can pass INT_MAX; such a request is skipped below
    // and the old capacity is answered.
    long long wanted = n;
    if (!exact)
    {
        if (wanted < 32)
            wanted = 32;
        else if (wanted <= 100000)
            wanted *= 4;
        else
            wanted += 10000;
    }
    if (wanted > m_capacity && wanted < INT_MAX)
    {
        auto* grown =
            static_cast<unsigned char*>(qxrealloc(m_data, static_cast<size_t>(wanted) + 1));
        if (grown)
        {
            m_data = grown;
            m_capacity = static_cast<int>(wanted);
        }
    }
    return m_capacity;
}

bool CUlxSimpleByteArray::Append(const void* bytes, int n)
{
    if (n <= 0)
        return n == 0;
    if (!bytes)
        return false;
    // Grown only when the bytes do not fit, so that appends reallocate rarely.
    const long long needed = static_cast<long long>(m_count) + n;
    if (needed > m_capacity &&
        (needed > INT_MAX / 8 || Reserve(static_cast<int>(needed), false) < needed))
        return false;
    std::memcpy(m_data + m_count, bytes, static_cast<size_t>(n));
    m_count = static_cast<int>(needed);
    return true;
}
