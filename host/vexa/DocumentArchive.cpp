#include "host/vexa/DocumentArchive.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Small reads (integers, strings) come from a buffer of this size; reads and writes of at
// least this much go straight between the file and their memory, so a mesh's arrays are
// copied once.
constexpr size_t kBufferSize = 256 * 1024;

std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

std::string SystemReason(int error)
{
    return std::strerror(error);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Opens a new file beside `target` that no one else has, with a name that starts with a dot
// so that folder listings do not show it while it is written.
int CreateTemporary(const std::string& target, std::string& temporary, int& error)
{
    std::random_device random;
    const std::string stem = FolderOf(target) + "/." + NameOf(target) + ".save-";
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        char suffix[9];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        temporary = stem + suffix;
        // 0666: the process's file-creation mask decides, as for any new file.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
        {
            error = errno;
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}

} // namespace

// Input

CVexaDocumentInput::CVexaDocumentInput(const void* bytes, size_t size)
    : QX_BinaryArchive(QX_ArchiveMode::Read), m_memory(static_cast<const uint8_t*>(bytes)),
      m_size(bytes != nullptr ? size : 0), m_limit(m_size)
{
}

CVexaDocumentInput::CVexaDocumentInput(int fd, size_t size)
    : QX_BinaryArchive(QX_ArchiveMode::Read), m_fd(fd), m_size(size), m_limit(size)
{
}

void CVexaDocumentInput::SetLimit(size_t end)
{
    m_limit = std::clamp(end, m_offset, m_size);
}

bool CVexaDocumentInput::ReadBytes(size_t count, void* bytes)
{
    auto* out = static_cast<uint8_t*>(bytes);
    if (m_memory != nullptr)
        std::memcpy(out, m_memory + m_offset, count);
    else if (!ReadFile(m_offset, count, out))
        return false;
    m_offset += count;
    return true;
}

bool CVexaDocumentInput::ReadFile(size_t offset, size_t count, uint8_t* out)
{
    // What the buffer holds of the range.
    if (offset >= m_bufferOffset && offset < m_bufferOffset + m_bufferCount)
    {
        const size_t from = offset - m_bufferOffset;
        const size_t take = std::min(count, m_bufferCount - from);
        std::memcpy(out, m_buffer.data() + from, take);
        offset += take;
        out += take;
        count -= take;
    }
    if (count == 0)
        return true;

    uint8_t* target = out;
    size_t want = count;
    if (count < kBufferSize)
    {
        // Refill the buffer from the offset, as far as the file goes.
        m_buffer.resize(kBufferSize);
        target = m_buffer.data();
        want = std::min(kBufferSize, m_size - offset);
        m_bufferOffset = offset;
        m_bufferCount = 0;
    }
    size_t got = 0;
    while (got < want)
    {
        const ssize_t n = ::pread(m_fd, target + got, std::min<size_t>(want - got, INT_MAX),
                                  static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            m_fileError = errno;
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (target == m_buffer.data())
    {
        m_bufferCount = got;
        if (got < count)
        {
            m_fileEndedEarly = true;
            return false;
        }
        std::memcpy(out, m_buffer.data(), count);
        return true;
    }
    if (got < want)
    {
        m_fileEndedEarly = true;
        return false;
    }
    return true;
}

// Output

CVexaDocumentOutput::CVexaDocumentOutput() : QX_BinaryArchive(QX_ArchiveMode::Write) {}

CVexaDocumentOutput::CVexaDocumentOutput(int fd) : QX_BinaryArchive(QX_ArchiveMode::Write), m_fd(fd)
{
    m_buffer.reserve(kBufferSize);
}

bool CVexaDocumentOutput::WriteBytes(size_t count, const void* bytes)
{
    const auto* in = static_cast<const uint8_t*>(bytes);
    if (m_fd < 0)
    {
        m_buffer.insert(m_buffer.end(), in, in + count);
        return true;
    }
    if (count >= kBufferSize)
    {
        if (!Flush() || !WriteAll(in, count))
            return false;
        m_flushed += count;
        return true;
    }
    m_buffer.insert(m_buffer.end(), in, in + count);
    return m_buffer.size() < kBufferSize || Flush();
}

bool CVexaDocumentOutput::Flush()
{
    if (m_fd < 0 || m_buffer.empty())
        return m_fileError == 0;
    if (!WriteAll(m_buffer.data(), m_buffer.size()))
        return false;
    m_flushed += m_buffer.size();
    m_buffer.clear();
    return true;
}

bool CVexaDocumentOutput::Patch(size_t offset, const void* bytes, size_t count)
{
    if (offset > Position() || count > Position() - offset)
        return false;
    const auto* in = static_cast<const uint8_t*>(bytes);
    // The part that is still buffered.
    if (offset + count > m_flushed)
    {
        const size_t from = std::max(offset, m_flushed);
        std::memcpy(m_buffer.data() + (from - m_flushed), in + (from - offset),
                    offset + count - from);
        count = from - offset;
    }
    // The part the file has already.
    size_t done = 0;
    while (done < count)
    {
        const ssize_t n =
            ::pwrite(m_fd, in + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            m_fileError = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool CVexaDocumentOutput::WriteAll(const uint8_t* bytes, size_t count)
{
    if (m_fileError != 0)
        return false;
    while (count > 0)
    {
        const ssize_t n = ::write(m_fd, bytes, std::min<size_t>(count, INT_MAX));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            m_fileError = n < 0 ? errno : EIO;
            return false;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Replacing a file

bool VexaReplaceFile(const std::string& path,
                     const std::function<bool(CVexaDocumentOutput&, std::string&)>& write,
                     std::string& error)
{
    error.clear();
    auto fail = [&](const std::string& reason)
    {
        error = Quoted(path) + " could not be saved: " + reason + ".";
        return false;
    };
    if (path.empty())
        return fail("no file name was given");

    // Saving through a link replaces the file it names, not the link.
    std::string target = path;
    struct stat info = {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
    {
        if (char* resolved = ::realpath(path.c_str(), nullptr))
        {
            target = resolved;
            std::free(resolved);
        }
    }
    bool exists = false;
    mode_t mode = 0;
    if (::stat(target.c_str(), &info) == 0)
    {
        if (S_ISDIR(info.st_mode))
            return fail("it is a folder");
        if (!S_ISREG(info.st_mode))
            return fail("it is not a regular file");
        exists = true;
        mode = info.st_mode & 07777;
    }

    std::string temporary;
    int openError = 0;
    const int fd = CreateTemporary(target, temporary, openError);
    if (fd < 0)
        return fail("no file can be made in the folder " + Quoted(FolderOf(target)) + ": " +
                    SystemReason(openError));

    std::string reason;
    bool ok = true;
    if (exists && ::fchmod(fd, mode) != 0)
    {
        // The file would be saved with other permissions than the one it replaces.
        reason = "its permissions cannot be kept: " + SystemReason(errno);
        ok = false;
    }
    if (ok)
    {
        CVexaDocumentOutput out(fd);
        ok = write(out, reason);
        if (ok && (!out.Flush() || out.Failed()))
        {
            reason = SystemReason(out.FileError() != 0 ? out.FileError() : EIO);
            ok = false;
        }
        else if (!ok && reason.empty())
            // The archive fails without a file error only when memory runs out.
            reason =
                out.FileError() != 0 ? SystemReason(out.FileError()) : "there is not enough memory";
    }
    // Only data that is on the disk may replace the previous file.
    if (ok && ::fsync(fd) != 0)
    {
        reason = SystemReason(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok)
    {
        reason = SystemReason(errno);
        ok = false;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0)
    {
        reason = SystemReason(errno);
        ok = false;
    }
    if (!ok)
    {
        ::unlink(temporary.c_str());
        return fail(reason);
    }
    // The rename itself is made durable by syncing the folder; a folder that cannot be
    // synced (some file systems refuse) still holds the new file.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}
