/*
 * Streams archive bytes through a C file handle that the constructor opens, or leaves null with an
 * error text. Reads and writes advance one shared position, from which the bytes left to read are
 * derived. The destructor closes too but drops the result, so a writer must call Close to learn
 * that the final flush failed.
 */
#include "host/quxel/FileArchive.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

QX_FileArchive::QX_FileArchive(const char* path, QX_ArchiveMode mode)
    : QX_BinaryArchive(mode), m_path(path != nullptr ? path : "")
{
    if (m_path.empty())
    {
        m_errorText = "no file name given";
        return;
    }
    m_file = std::fopen(m_path.c_str(), mode == QX_ArchiveMode::Read ? "rb" : "wb");
    if (m_file == nullptr)
    {
        SetError("cannot be opened", errno);
        return;
    }
    if (mode == QX_ArchiveMode::Read)
    {
        // The size bounds every count read from the file, so it must be known up front.
        struct stat info = {};
        if (fstat(fileno(m_file), &info) != 0 || !S_ISREG(info.st_mode))
        {
            SetError("is not a regular file", 0);
            std::fclose(m_file);
            m_file = nullptr;
            return;
        }
        m_size = static_cast<size_t>(info.st_size);
    }
}

QX_FileArchive::~QX_FileArchive()
{
    Close();
}

bool QX_FileArchive::Close()
{
    if (m_file == nullptr)
        return false;
    const bool flushed = std::fclose(m_file) == 0;
    m_file = nullptr;
    // After a failed write the earlier error text is kept, since it names the first cause.
    if (!flushed && !m_writeFailed)
        SetError("could not be written", errno);
    const bool ok = flushed && !m_writeFailed;
    m_size = m_filePosition = 0;
    return ok;
}

bool QX_FileArchive::ReadBytes(size_t count, void* bytes)
{
    if (m_file == nullptr)
        return false;
    const size_t got = std::fread(bytes, 1, count, m_file);
    m_filePosition += got;
    if (got != count)
    {
        // The file shrank while it was read.
        SetError("ended early", 0);
        // Leaves Available() at 0: if 100 bytes were expected and the file ends at 60, size and
        // position both become 60.
        m_size = m_filePosition;
        return false;
    }
    return true;
}

bool QX_FileArchive::WriteBytes(size_t count, const void* bytes)
{
    if (m_file == nullptr)
        return false;
    if (std::fwrite(bytes, 1, count, m_file) != count)
    {
        // Remembered because the later fclose can still succeed, and Close must answer false all
        // the same.
        m_writeFailed = true;
        SetError("could not be written", errno);
        return false;
    }
    m_filePosition += count;
    return true;
}

void QX_FileArchive::SetError(const char* problem, int error)
{
    m_errorText = "\"" + m_path + "\" " + problem;
    if (error != 0)
    {
        m_errorText += ": ";
        m_errorText += std::strerror(error);
    }
}
