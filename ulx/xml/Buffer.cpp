/*
 * Keeps the bytes, their size and a share count in one heap Body that all copies point to; the
 * last Release() deletes it. The count is a plain int, so buffers sharing a Body need outside
 * locking across threads.
 */
#include "ulx/xml/Buffer.h"

#include <cassert>
#include <cstring>

struct CUlxBuffer::Body
{
    unsigned char* bytes = nullptr;
    int size = 0;
    int refs = 1;

    ~Body() { delete[] bytes; }
};

CUlxBuffer::CUlxBuffer(const unsigned char* bytes, int count)
{
    if (count <= 0)
        return;
    // Creates the Body; with null bytes the contents stay uninitialised.
    Resize(count);
    if (bytes)
        std::memcpy(m_body->bytes, bytes, static_cast<size_t>(count));
}

CUlxBuffer::CUlxBuffer(const CUlxBuffer& other) : m_body(other.m_body)
{
    if (m_body)
        ++m_body->refs;
}

CUlxBuffer& CUlxBuffer::operator=(const CUlxBuffer& other)
{
    // Take the new share before dropping the old one: both may be the same body, and
    // other may be this very object.
    Body* body = other.m_body;
    if (body)
        ++body->refs;
    Release();
    m_body = body;
    return *this;
}

CUlxBuffer::~CUlxBuffer()
{
    Release();
}

void CUlxBuffer::Release()
{
    if (m_body && --m_body->refs == 0)
        delete m_body;
    m_body = nullptr;
}

const unsigned char* CUlxBuffer::Data() const
{
    return m_body ? m_body->bytes : nullptr;
}

unsigned char* CUlxBuffer::Data()
{
    return m_body ? m_body->bytes : nullptr;
}

int CUlxBuffer::Size() const
{
    return m_body ? m_body->size : 0;
}

int CUlxBuffer::RefCount() const
{
    return m_body ? m_body->refs : 0;
}

bool CUlxBuffer::SameBytes(const CUlxBuffer& other) const
{
    // Two empty buffers are equal, and memcmp never gets their null pointers.
    return Size() == other.Size() &&
           (Size() == 0 || std::memcmp(Data(), other.Data(), static_cast<size_t>(Size())) == 0);
}

void CUlxBuffer::Resize(int size)
{
    assert(size >= 0);
    if (size < 0)
        size = 0;
    // Without a Body, size 0 allocates nothing; an existing Body resized to 0 stays shared.
    if (!m_body)
    {
        if (size == 0)
            return;
        m_body = new Body;
    }
    if (m_body->size == size)
        return;
    delete[] m_body->bytes;
    // Reset before allocating: if new throws, the Body is validly empty and its destructor does
    // not delete the old bytes again.
    m_body->bytes = nullptr;
    m_body->size = 0;
    if (size > 0)
    {
        m_body->bytes = new unsigned char[static_cast<size_t>(size)];
        m_body->size = size;
    }
}
