// The output of every writer. A file gets its bytes in writes of a few MB: large enough that
// the system call costs nothing beside the copy into the page cache, small enough that a
// gigabyte of text never waits in memory.
#include "apps/meshio/MeshFormats.h"

#include <cerrno>
#include <unistd.h>

namespace meshio
{
namespace
{

constexpr size_t kFileBuffer = size_t(4) << 20;
constexpr size_t kDirectWrite = size_t(64) << 10;

} // namespace

CMeshSink::CMeshSink(std::string& text) : m_text(&text)
{
    m_used = text.size();
}

CMeshSink::CMeshSink(int fd) : m_fd(fd)
{
    m_buffer.resize(kFileBuffer);
    m_data = m_buffer.data();
    m_capacity = m_buffer.size();
}

CMeshSink::~CMeshSink()
{
    if (m_text)
        m_text->resize(m_used);
}

char* CMeshSink::Room(size_t size)
{
    if (m_text)
    {
        if (m_used + size > m_text->size())
            m_text->resize(std::max(m_used + size, 2 * m_text->size()));
        m_data = m_text->data();
        return m_data + m_used;
    }
    if (m_used + size > m_capacity)
    {
        WriteOut(m_data, m_used);
        m_used = 0;
        if (size > m_capacity)
        {
            m_buffer.resize(size);
            m_data = m_buffer.data();
            m_capacity = size;
        }
    }
    return m_data + m_used;
}

void CMeshSink::Append(const char* data, size_t size)
{
    if (m_fd >= 0 && size >= kDirectWrite)
    {
        // A large block goes straight to the file, after what is buffered before it: copying
        // it into the buffer first would cost as much as the write itself.
        WriteOut(m_data, m_used);
        m_used = 0;
        WriteOut(data, size);
        return;
    }
    char* at = Room(size);
    std::memcpy(at, data, size);
    m_used += size;
}

void CMeshSink::WriteOut(const char* data, size_t size)
{
    while (size > 0 && m_error == 0)
    {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0)
        {
            if (errno != EINTR)
                m_error = errno;
            continue;
        }
        if (n == 0)
        {
            m_error = EIO;
            break;
        }
        data += n;
        size -= size_t(n);
    }
}

bool CMeshSink::Flush()
{
    if (m_text)
    {
        m_text->resize(m_used);
        m_data = m_text->data();
        return true;
    }
    WriteOut(m_data, m_used);
    m_used = 0;
    return m_error == 0;
}

} // namespace meshio
