/*
 * Keeps the whole stream in one byte vector: writes append at its end, reads copy from an
 * advancing position.
 */
#include "host/quxel/MemoryArchive.h"

#include <cstring>

QX_MemoryArchive::QX_MemoryArchive() : QX_BinaryArchive(QX_ArchiveMode::Write) {}

QX_MemoryArchive::QX_MemoryArchive(std::vector<uint8_t> bytes)
    : QX_BinaryArchive(QX_ArchiveMode::Read), m_bytes(std::move(bytes))
{
}

QX_MemoryArchive::QX_MemoryArchive(const void* bytes, size_t count)
    : QX_BinaryArchive(QX_ArchiveMode::Read)
{
    // Null bytes or a zero count give an empty archive, with nothing to read.
    if (bytes != nullptr && count != 0)
    {
        const auto* first = static_cast<const uint8_t*>(bytes);
        m_bytes.assign(first, first + count);
    }
}

bool QX_MemoryArchive::ReadBytes(size_t count, void* bytes)
{
    // Needs no bounds check, as the base class promises count <= Available().
    std::memcpy(bytes, m_bytes.data() + m_readPosition, count);
    m_readPosition += count;
    return true;
}

bool QX_MemoryArchive::WriteBytes(size_t count, const void* bytes)
{
    const auto* first = static_cast<const uint8_t*>(bytes);
    m_bytes.insert(m_bytes.end(), first, first + count);
    return true;
}
