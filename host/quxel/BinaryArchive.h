#pragma once
// Binary archives of the geometry library: the byte stream of a document, read or written in
// one direction. Integers are 32-bit little-endian; a string is a 32-bit count of UTF-16
// units followed by the units (little-endian, no terminator); a UUID is its first field as
// 32 bits, the next two as 16 bits, then its eight bytes.
//
// Every operation answers success. A read never goes past the end: a size read from the
// stream is checked against BytesRemaining() before anything is allocated for it, and a
// refused read consumes nothing. Failed() stays true after the first refused operation.
//
// User data framing, one record:
//   class identifier, user data identifier, application identifier (UUIDs),
//   copy count (int), body length n (int), n bytes written by the record's own Write.
// The records of an object: their count (int), then each record framed as above.
#include "host/quxel/String.h"
#include "host/quxel/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class QX_Object;
class QX_UserData;

enum class QX_ArchiveMode
{
    Read,
    Write
};

class QX_BinaryArchive
{
public:
    explicit QX_BinaryArchive(QX_ArchiveMode mode) : m_mode(mode) {}
    virtual ~QX_BinaryArchive() = default;
    QX_BinaryArchive(const QX_BinaryArchive&) = delete;
    QX_BinaryArchive& operator=(const QX_BinaryArchive&) = delete;

    QX_ArchiveMode Mode() const { return m_mode; }
    bool ReadMode() const { return m_mode == QX_ArchiveMode::Read; }
    bool WriteMode() const { return m_mode == QX_ArchiveMode::Write; }

    bool WriteInt(int value);
    bool ReadInt(int& value);
    // Byte blocks. A count of 0 succeeds without touching the pointer.
    bool WriteChar(size_t count, const void* bytes);
    bool ReadChar(size_t count, void* bytes);
    bool WriteChar(char c) { return WriteChar(1, &c); }
    bool ReadChar(char& c) { return ReadChar(1, &c); }
    bool WriteString(const QX_wString& text);
    // A refused string (negative count, or more units than the archive holds) leaves text
    // unchanged.
    bool ReadString(QX_wString& text);
    bool WriteUuid(const QX_UUID& id);
    bool ReadUuid(QX_UUID& id);

    // In read mode the bytes between the current position and the end; 0 in write mode.
    size_t BytesRemaining() const { return ReadMode() ? Available() : 0; }
    // Bytes read or written so far.
    size_t Position() const { return m_position; }
    bool Failed() const { return m_failed; }

    // A record that was read from a stream and whose Write now fails (or throws) is written
    // with the body it was read from (QX_UserData::StoredBody), so that it is never lost.
    // Running out of memory is a failure like any other, never an exception.

    // Writes one framed record. Fails when the record can be written neither anew nor as
    // it was stored; then nothing is written.
    bool WriteUserData(const QX_UserData& userData);
    // Reads one framed record into a new record that the caller owns. A record of an
    // unregistered class, or one whose Read fails, throws, or reads its body short or long,
    // comes back as a QX_UnknownUserData holding the frame's fields and body. False (record
    // null) only when the frame itself is damaged or truncated.
    bool ReadUserData(QX_UserData*& userData);

    // Writes the count and the frames of the object's records whose Archive() is true. A
    // record that can be written neither anew nor as it was stored is left out, listed in
    // leftOut when given, and the others are written all the same; false only when the
    // archive itself fails, and then nothing at all is written.
    bool WriteObjectUserData(const QX_Object& object,
                             std::vector<const QX_UserData*>* leftOut = nullptr);
    // Reads a count and that many frames and attaches the records to the object. All or
    // nothing: on a damaged frame, a nil user data identifier or an identifier that the object
    // (or an earlier frame) already has, no record is attached and the answer is false.
    bool ReadObjectUserData(QX_Object& object);

protected:
    // The stream itself. Read is only called with count <= Available().
    virtual bool ReadBytes(size_t count, void* bytes) = 0;
    virtual bool WriteBytes(size_t count, const void* bytes) = 0;
    virtual size_t Available() const = 0;

private:
    bool ReadFramedRecord(std::unique_ptr<QX_UserData>& record);
    bool Fail()
    {
        m_failed = true;
        return false;
    }

    QX_ArchiveMode m_mode;
    size_t m_position = 0;
    bool m_failed = false;
};
