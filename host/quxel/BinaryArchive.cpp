/*
 * Reads and writes integers, strings, identifiers and user data records in a fixed little-endian
 * layout. The typed calls end in WriteChar or ReadChar, which check the mode, pass the bytes to
 * WriteBytes or ReadBytes and advance m_position. A user data record is framed as three
 * identifiers, a copy count, a body length and the body. That length lets a reader step over a
 * body it cannot interpret and keep it as an unknown record, to be written back later under its
 * stored class. Lists of records are gathered in memory first, both when writing them and when
 * attaching them to an object.
 */
#include "host/quxel/BinaryArchive.h"

#include "host/quxel/MemoryArchive.h"
#include "host/quxel/UnknownUserData.h"
#include "host/quxel/UserData.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

namespace
{

// Class, user data and application identifiers, copy count and body length.
constexpr size_t kFrameHeaderSize = 3 * 16 + 4 + 4;

// Stores the low byteCount bytes, lowest first, whatever the machine's byte order: 0x01020304 in 4
// bytes becomes 04 03 02 01. byteCount must not exceed 4, since a longer shift of a 32-bit value
// is undefined.
void PutLE(uint8_t* out, uint32_t value, int byteCount)
{
    for (int i = 0; i < byteCount; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLE(const uint8_t* in, int byteCount)
{
    uint32_t value = 0;
    for (int i = 0; i < byteCount; ++i)
        value |= static_cast<uint32_t>(in[i]) << (8 * i);
    return value;
}

// The record's frame (header and body) appended to out; false when its Write fails and
// there is no stored body to fall back on.
bool FrameUserData(const QX_UserData& userData, QX_MemoryArchive& out)
{
    // The body gets an archive of its own because its length precedes it in the frame, and so that
    // a failed Write leaves no partial bytes in out.
    QX_MemoryArchive fresh;
    bool written = false;
    // A plug-in's Write runs while the host saves a document; what it throws stays here.
    try
    {
        written = userData.Write(fresh);
    }
    catch (...)
    {
        written = false;
    }
    const std::vector<uint8_t>* body = &fresh.Bytes();
    // Write may answer true although one of its calls failed, so the archive's own state is
    // checked too.
    if (!written || fresh.Failed())
        body = userData.StoredBody();
    // The length is stored as a signed 32-bit integer, and ReadFramedRecord refuses a negative
    // one.
    if (body == nullptr || body->size() > static_cast<size_t>(INT_MAX))
        return false;

    // An unread record goes back under the class it was stored with, not as "unknown".
    QX_UUID classUuid = QX_nil_uuid;
    if (const auto* unknown = dynamic_cast<const QX_UnknownUserData*>(&userData))
        classUuid = unknown->StoredClassId();
    else if (const QX_ClassId* classId = userData.ClassId())
        classUuid = classId->Uuid();

    // The order must match ReadFramedRecord. The fields before the body take 3 * 16 + 4 + 4 = 56
    // bytes, which kFrameHeaderSize states.
    return out.WriteUuid(classUuid) && out.WriteUuid(userData.UserDataId()) &&
           out.WriteUuid(userData.ApplicationId()) && out.WriteInt(userData.CopyCount()) &&
           out.WriteInt(static_cast<int>(body->size())) &&
           out.WriteChar(body->size(), body->data());
}

// A record of the registered class, read from exactly the body; null when the class is not
// registered, cannot be made, or its Read does not take the body as it is.
std::unique_ptr<QX_UserData> ReadRegisteredRecord(const QX_UUID& classUuid,
                                                  const QX_UUID& userDataId,
                                                  const QX_UUID& applicationId, int copyCount,
                                                  const std::vector<uint8_t>& body)
{
    const QX_ClassId* classId = QX_ClassId::ClassId(classUuid);
    if (classId == nullptr)
        return nullptr;
    // object keeps ownership until the end, so each early return also destroys the new instance.
    std::unique_ptr<QX_Object> object(classId->Create());
    auto* record = dynamic_cast<QX_UserData*>(object.get());
    if (record == nullptr)
        return nullptr;
    // Set before Read, so that a class's Read can already consult its identifiers and copy count.
    record->SetUserDataId(userDataId);
    record->SetApplicationId(applicationId);
    record->SetCopyCount(copyCount);

    bool read = false;
    bool complete = false;
    try
    {
        // Read works on the body alone, so a faulty one cannot move the outer archive into the
        // next record.
        QX_MemoryArchive view(body);
        read = record->Read(view);
        // A record that tried to read past its body, or left part of it, did not understand
        // it.
        complete = !view.Failed() && view.BytesRemaining() == 0;
    }
    catch (...)
    {
        // An exception counts as a failed read; the caller then keeps the bytes as an unknown
        // record.
        read = false;
    }
    if (!read || !complete)
        return nullptr;
    // Both pointers name the same instance, so object must let go before the new owner takes it.
    object.release();
    return std::unique_ptr<QX_UserData>(record);
}

} // namespace

bool QX_BinaryArchive::WriteInt(int value)
{
    uint8_t bytes[4];
    // The unsigned cast keeps the bit pattern: -1 is stored as FF FF FF FF.
    PutLE(bytes, static_cast<uint32_t>(value), 4);
    return WriteChar(4, bytes);
}

bool QX_BinaryArchive::ReadInt(int& value)
{
    uint8_t bytes[4];
    if (!ReadChar(4, bytes))
        return false;
    value = static_cast<int>(GetLE(bytes, 4));
    return true;
}

bool QX_BinaryArchive::WriteChar(size_t count, const void* bytes)
{
    // Null is accepted with a zero count, as an empty vector's data() may be null. The mode is
    // checked first, so even an empty write fails in an archive that is not writing.
    if (!WriteMode() || (count != 0 && bytes == nullptr))
        return Fail();
    if (count == 0)
        return true;
    if (!WriteBytes(count, bytes))
        return Fail();
    m_position += count;
    return true;
}

bool QX_BinaryArchive::ReadChar(size_t count, void* bytes)
{
    // A count beyond the remaining bytes is refused before ReadBytes runs, and m_position moves
    // only after success.
    if (!ReadMode() || (count != 0 && bytes == nullptr) || count > Available())
        return Fail();
    if (count == 0)
        return true;
    if (!ReadBytes(count, bytes))
        return Fail();
    m_position += count;
    return true;
}

// The leading count is in UTF-16 units, not bytes: "AB" is stored as 02 00 00 00 41 00 42 00.
bool QX_BinaryArchive::WriteString(const QX_wString& text)
{
    std::vector<uint8_t> bytes(4 + 2 * static_cast<size_t>(text.Length()));
    PutLE(bytes.data(), static_cast<uint32_t>(text.Length()), 4);
    for (int i = 0; i < text.Length(); ++i)
        PutLE(bytes.data() + 4 + 2 * i, text[i], 2);
    return WriteChar(bytes.size(), bytes.data());
}

bool QX_BinaryArchive::ReadString(QX_wString& text)
{
    int count = 0;
    if (!ReadInt(count))
        return false;
    // Checked before anything is allocated, so a damaged count cannot ask for huge memory. With 11
    // bytes left, 11 / 2 allows 5 units and refuses 6.
    if (count < 0 || static_cast<size_t>(count) > Available() / 2)
        return Fail();
    std::vector<uint8_t> bytes(2 * static_cast<size_t>(count));
    if (!ReadChar(bytes.size(), bytes.data()))
        return false;
    std::u16string units(static_cast<size_t>(count), u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(GetLE(bytes.data() + 2 * i, 2));
    text = QX_wString(std::u16string_view(units));
    return true;
}

bool QX_BinaryArchive::WriteUuid(const QX_UUID& id)
{
    uint8_t bytes[16];
    // The first three fields are numbers and go low byte first, while Data4 is copied in order:
    // 00112233-4455-6677 starts as 33 22 11 00 55 44 77 66.
    PutLE(bytes, id.Data1, 4);
    PutLE(bytes + 4, id.Data2, 2);
    PutLE(bytes + 6, id.Data3, 2);
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = id.Data4[i];
    return WriteChar(16, bytes);
}

bool QX_BinaryArchive::ReadUuid(QX_UUID& id)
{
    uint8_t bytes[16];
    if (!ReadChar(16, bytes))
        return false;
    id.Data1 = GetLE(bytes, 4);
    id.Data2 = static_cast<uint16_t>(GetLE(bytes + 4, 2));
    id.Data3 = static_cast<uint16_t>(GetLE(bytes + 6, 2));
    for (int i = 0; i < 8; ++i)
        id.Data4[i] = bytes[8 + i];
    return true;
}

bool QX_BinaryArchive::WriteUserData(const QX_UserData& userData)
{
    if (!WriteMode())
        return Fail();
    try
    {
        // Framing in memory means that a record that cannot be framed adds nothing to this
        // archive.
        QX_MemoryArchive frame;
        if (!FrameUserData(userData, frame))
            return Fail();
        return WriteChar(frame.Bytes().size(), frame.Bytes().data());
    }
    catch (const std::bad_alloc&)
    {
        return Fail();
    }
}

// On success the caller owns the record; on failure userData is null.
bool QX_BinaryArchive::ReadUserData(QX_UserData*& userData)
{
    userData = nullptr;
    std::unique_ptr<QX_UserData> record;
    if (!ReadFramedRecord(record))
        return false;
    userData = record.release();
    return true;
}

bool QX_BinaryArchive::ReadFramedRecord(std::unique_ptr<QX_UserData>& record)
{
    QX_UUID classUuid, userDataId, applicationId;
    int copyCount = 0, length = 0;
    if (!ReadUuid(classUuid) || !ReadUuid(userDataId) || !ReadUuid(applicationId) ||
        !ReadInt(copyCount) || !ReadInt(length))
        return false;
    // Tested before the body is allocated, for the same reason as the count in ReadString.
    if (length < 0 || static_cast<size_t>(length) > Available())
        return Fail();
    try
    {
        std::vector<uint8_t> body(static_cast<size_t>(length));
        if (!ReadChar(body.size(), body.data()))
            return false;

        // The body is passed by const reference, so it is still whole afterwards and can be moved
        // into the record, whichever kind results. An unregistered class is therefore no failure.
        record = ReadRegisteredRecord(classUuid, userDataId, applicationId, copyCount, body);
        if (record != nullptr)
            record->m_storedBody = std::make_shared<const std::vector<uint8_t>>(std::move(body));
        else
            record = std::make_unique<QX_UnknownUserData>(classUuid, userDataId, applicationId,
                                                          copyCount, std::move(body));
        return true;
    }
    catch (const std::bad_alloc&)
    {
        record.reset();
        return Fail();
    }
}

bool QX_BinaryArchive::WriteObjectUserData(const QX_Object& object,
                                           std::vector<const QX_UserData*>* leftOut)
{
    if (leftOut != nullptr)
        leftOut->clear();
    if (!WriteMode())
        return Fail();
    try
    {
        // Frame the records first and write once: an archive that fails midway (memory)
        // must not hold half a list.
        QX_MemoryArchive frames;
        int count = 0;
        for (int i = 0; i < object.UserDataCount(); ++i)
        {
            const QX_UserData* userData = object.UserDataAt(i);
            // Such a record is skipped on purpose and is not reported in leftOut.
            if (!userData->Archive())
                continue;
            // One record that cannot be written costs only itself.
            if (!FrameUserData(*userData, frames))
            {
                if (leftOut != nullptr)
                    leftOut->push_back(userData);
                continue;
            }
            ++count;
        }
        // The count is known only after the loop, as skipped records do not enter it, so it is put
        // in front of the frames here.
        std::vector<uint8_t> bytes(4 + frames.Bytes().size());
        PutLE(bytes.data(), static_cast<uint32_t>(count), 4);
        std::copy(frames.Bytes().begin(), frames.Bytes().end(), bytes.begin() + 4);
        return WriteChar(bytes.size(), bytes.data());
    }
    catch (const std::bad_alloc&)
    {
        return Fail();
    }
}

bool QX_BinaryArchive::ReadObjectUserData(QX_Object& object)
{
    int count = 0;
    if (!ReadInt(count))
        return false;
    // A record takes at least 56 bytes, which bounds the count before reserve: 200 bytes left
    // allow at most 3.
    if (count < 0 || static_cast<size_t>(count) > Available() / kFrameHeaderSize)
        return Fail();

    std::vector<std::unique_ptr<QX_UserData>> records;
    size_t attached = 0;
    try
    {
        records.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            std::unique_ptr<QX_UserData> record;
            if (!ReadFramedRecord(record))
                return false;
            const QX_UUID& id = record->UserDataId();
            if (QX_UuidIsNil(id) || object.GetUserData(id) != nullptr)
                return Fail();
            // Earlier records of this list are not attached yet, so GetUserData cannot see them
            // and duplicates must be sought here.
            for (const auto& earlier : records)
                if (earlier->UserDataId() == id)
                    return Fail();
            records.push_back(std::move(record));
        }
        // The records stay owned here until every one is attached, so that running out of
        // memory midway attaches none.
        for (; attached < records.size(); ++attached)
            object.AttachUserData(records[attached].get());
    }
    catch (const std::bad_alloc&)
    {
        // records still owns these and destroys them on return, so the object must drop its
        // pointers first. The record whose attachment threw is not counted in attached.
        for (size_t i = 0; i < attached; ++i)
            object.DetachUserData(records[i].get());
        return Fail();
    }
    // With every record attached, ownership passes to the object; without the release each would
    // be destroyed while still attached.
    for (auto& record : records)
        record.release();
    return true;
}
