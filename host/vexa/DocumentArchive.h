#pragma once
// The byte streams behind document files: binary archives of the geometry library over a
// file descriptor or memory, made for large documents (big arrays go straight between the
// file and their destination), and the save that replaces a file only once its successor is
// safely on the disk.
#include "host/quxel/BinaryArchive.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Reads a file or bytes in memory. Positions are offsets from the start of the stream. A
// limit narrows what the archive may read to a part of the stream (a record of known length),
// so that every count checked against BytesRemaining() is checked against that part.
class CVexaDocumentInput : public QX_BinaryArchive
{
public:
    // Over bytes that stay alive and unchanged while the archive reads them.
    CVexaDocumentInput(const void* bytes, size_t size);
    // Over an open file of the given size, read from its start; the descriptor stays the
    // caller's. A file that turns out shorter (it shrank meanwhile) makes reads fail.
    CVexaDocumentInput(int fd, size_t size);

    size_t Size() const { return m_size; }
    // Reads are allowed up to `end` (at most Size(), not before the position).
    void SetLimit(size_t end);
    size_t Limit() const { return m_limit; }
    // The errno of a failed read of the file (0 when the file did not fail).
    int FileError() const { return m_fileError; }
    bool FileEndedEarly() const { return m_fileEndedEarly; }

protected:
    bool ReadBytes(size_t count, void* bytes) override;
    bool WriteBytes(size_t, const void*) override { return false; }
    size_t Available() const override { return m_limit - m_offset; }

private:
    bool ReadFile(size_t offset, size_t count, uint8_t* out);

    const uint8_t* m_memory = nullptr;
    int m_fd = -1;
    size_t m_size = 0;
    size_t m_limit = 0;
    size_t m_offset = 0;
    // File reads go through this buffer, except large ones, which go straight to their
    // destination.
    std::vector<uint8_t> m_buffer;
    size_t m_bufferOffset = 0; // file offset of m_buffer[0]
    size_t m_bufferCount = 0;
    int m_fileError = 0;
    bool m_fileEndedEarly = false;
};

// Writes into a file descriptor or into memory. Values whose place is known before their
// content (the length of a record in front of it) are written later with Patch.
class CVexaDocumentOutput : public QX_BinaryArchive
{
public:
    // Into memory (Bytes()).
    CVexaDocumentOutput();
    // Into an open file, from its start; the descriptor stays the caller's.
    explicit CVexaDocumentOutput(int fd);

    // Overwrites bytes written earlier, at [offset, offset + count) below Position().
    bool Patch(size_t offset, const void* bytes, size_t count);
    // Hands what is buffered to the file; true in memory.
    bool Flush();
    // What was written, in memory mode.
    const std::vector<uint8_t>& Bytes() const { return m_buffer; }
    std::vector<uint8_t>& Bytes() { return m_buffer; }
    // The errno of the failed write, 0 when none failed.
    int FileError() const { return m_fileError; }

protected:
    bool ReadBytes(size_t, void*) override { return false; }
    bool WriteBytes(size_t count, const void* bytes) override;
    size_t Available() const override { return 0; }

private:
    bool WriteAll(const uint8_t* bytes, size_t count);

    int m_fd = -1;
    std::vector<uint8_t> m_buffer;
    size_t m_flushed = 0; // bytes handed to the file before m_buffer[0]
    int m_fileError = 0;
};

// Replaces `path` by what `write` puts into the archive it is given: a temporary file in the
// target's folder (a link is followed to the file it names) is written, flushed, synced to
// the disk and renamed over the target, then the folder is synced. An existing target's
// permission bits are kept; a new file gets those of the process's file-creation mask. When
// `write` answers false, or anything on the way fails, the temporary file is removed and the
// target stays as it was; `error` then names the file and the reason (the reason `write`
// gave, or the system's).
bool VexaReplaceFile(const std::string& path,
                     const std::function<bool(CVexaDocumentOutput&, std::string&)>& write,
                     std::string& error);
