#pragma once
#include "host/quxel/BinaryArchive.h"

#include <cstdio>
#include <string>

// An archive over a regular file. Opening for writing creates or truncates the file.
class QX_FileArchive : public QX_BinaryArchive
{
public:
    QX_FileArchive(const char* path, QX_ArchiveMode mode);
    ~QX_FileArchive() override;

    bool IsOpen() const { return m_file != nullptr; }
    // Flushes and closes; false when the file was not open, or a write or the flush failed.
    // ErrorText() names the file and the problem of a failed open, write or short read.
    bool Close();
    const std::string& ErrorText() const { return m_errorText; }

protected:
    bool ReadBytes(size_t count, void* bytes) override;
    bool WriteBytes(size_t count, const void* bytes) override;
    size_t Available() const override { return m_size - m_filePosition; }

private:
    void SetError(const char* problem, int error);

    std::string m_path;
    std::FILE* m_file = nullptr;
    size_t m_size = 0;
    size_t m_filePosition = 0;
    bool m_writeFailed = false;
    std::string m_errorText;
};
