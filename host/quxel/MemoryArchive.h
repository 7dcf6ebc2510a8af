#pragma once
#include "host/quxel/BinaryArchive.h"

#include <cstdint>
#include <vector>

// An archive in memory: written into a growing byte buffer, or read from a copy of given bytes.
class QX_MemoryArchive : public QX_BinaryArchive
{
public:
    // Write mode, empty.
    QX_MemoryArchive();
    // Read mode over the bytes.
    explicit QX_MemoryArchive(std::vector<uint8_t> bytes);
    QX_MemoryArchive(const void* bytes, size_t count);

    // Written bytes in write mode; the whole input in read mode.
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

protected:
    bool ReadBytes(size_t count, void* bytes) override;
    bool WriteBytes(size_t count, const void* bytes) override;
    size_t Available() const override { return m_bytes.size() - m_readPosition; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_readPosition = 0;
};
