#include "host/quxel/BinaryArchive.h"

#include "host/quxel/MemoryArchive.h"
#include "host/quxel/UnknownUserData.h"
#include "host/quxel/UserData.h"

#include <climits>
#include <memory>
#include <new>

namespace
{

// Class, user data and application identifiers, copy count and body length.
constexpr size_t kFrameHeaderSize = 3 * 16 + 4 + 4;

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

// The record's frame (header and body) appended to out; false when its Write fails.
bool FrameUserData(const QX_UserData& userData, QX_MemoryArchive& out)
{
    QX_MemoryArchive body;
    bool written = false;
    // A plug-in's Write runs while the host saves a document; what it throws stays here.
    try
    {
        written = userData.Write(body);
    }
    catch (...)
    {
        written = false;
    }
    if (!written || body.Failed() || body.Bytes().size() > static_cast<size_t>(INT_MAX))
        return false;

    // An unread record goes back under the class it was stored with, not as "unknown".
    QX_UUID classUuid = QX_nil_uuid;
    if (const auto* unknown = dynamic_cast<const QX_UnknownUserData*>(&userData))
        classUuid = unknown->StoredClassId();
    else if (const QX_ClassId* classId = userData.ClassId())
        classUuid = classId->Uuid();

    return out.WriteUuid(classUuid) && out.WriteUuid(userData.UserDataId()) &&
           out.WriteUuid(userData.ApplicationId()) && out.WriteInt(userData.CopyCount()) &&
           out.WriteInt(static_cast<int>(body.Bytes().size())) &&
           out.WriteChar(body.Bytes().size(), body.Bytes().data());
}

// A record of the registered class, read from exactly the body; null when the class is not
// registered, cannot be made, or its Read does not take the body as it is.
QX_UserData* ReadRegisteredRecord(const QX_UUID& classUuid, const QX_UUID& userDataId,
                                  const QX_UUID& applicationId, int copyCount,
                                  const std::vector<uint8_t>& body)
{
    const QX_ClassId* classId = QX_ClassId::ClassId(classUuid);
    if (classId == nullptr)
        return nullptr;
    std::unique_ptr<QX_Object> object(classId->Create());
    auto* record = dynamic_cast<QX_UserData*>(object.get());
    if (record == nullptr)
        return nullptr;
    record->SetUserDataId(userDataId);
    record->SetApplicationId(applicationId);
    record->SetCopyCount(copyCount);

    QX_MemoryArchive view(body);
    bool read = false;
    try
    {
        read = record->Read(view);
    }
    catch (...)
    {
        read = false;
    }
    // A record that tried to read past its body, or left part of it, did not understand it.
    if (!read || view.Failed() || view.BytesRemaining() != 0)
        return nullptr;
    object.release();
    return record;
}

} // namespace

bool QX_BinaryArchive::WriteInt(int value)
{
    uint8_t bytes[4];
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
    if (!ReadMode() || (count != 0 && bytes == nullptr) || count > Available())
        return Fail();
    if (count == 0)
        return true;
    if (!ReadBytes(count, bytes))
        return Fail();
    m_position += count;
    return true;
}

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
    QX_MemoryArchive frame;
    if (!WriteMode() || !FrameUserData(userData, frame))
        return Fail();
    return WriteChar(frame.Bytes().size(), frame.Bytes().data());
}

bool QX_BinaryArchive::ReadUserData(QX_UserData*& userData)
{
    userData = nullptr;
    QX_UUID classUuid, userDataId, applicationId;
    int copyCount = 0, length = 0;
    if (!ReadUuid(classUuid) || !ReadUuid(userDataId) || !ReadUuid(applicationId) ||
        !ReadInt(copyCount) || !ReadInt(length))
        return false;
    if (length < 0 || static_cast<size_t>(length) > Available())
        return Fail();
    std::vector<uint8_t> body(static_cast<size_t>(length));
    if (!ReadChar(body.size(), body.data()))
        return false;

    userData = ReadRegisteredRecord(classUuid, userDataId, applicationId, copyCount, body);
    if (userData == nullptr)
        userData = new (std::nothrow)
            QX_UnknownUserData(classUuid, userDataId, applicationId, copyCount, std::move(body));
    return userData != nullptr || Fail();
}

bool QX_BinaryArchive::WriteObjectUserData(const QX_Object& object)
{
    // Frame every record first, so that one failing record leaves the archive untouched.
    QX_MemoryArchive frames;
    int count = 0;
    for (int i = 0; i < object.UserDataCount(); ++i)
    {
        const QX_UserData* userData = object.UserDataAt(i);
        if (!userData->Archive())
            continue;
        if (!FrameUserData(*userData, frames))
            return Fail();
        ++count;
    }
    return WriteInt(count) && WriteChar(frames.Bytes().size(), frames.Bytes().data());
}

bool QX_BinaryArchive::ReadObjectUserData(QX_Object& object)
{
    int count = 0;
    if (!ReadInt(count))
        return false;
    if (count < 0 || static_cast<size_t>(count) > Available() / kFrameHeaderSize)
        return Fail();

    std::vector<std::unique_ptr<QX_UserData>> records;
    for (int i = 0; i < count; ++i)
    {
        QX_UserData* userData = nullptr;
        if (!ReadUserData(userData))
            return false;
        records.emplace_back(userData);
        const QX_UUID& id = userData->UserDataId();
        if (QX_UuidIsNil(id) || object.GetUserData(id) != nullptr)
            return Fail();
        for (size_t j = 0; j + 1 < records.size(); ++j)
            if (records[j]->UserDataId() == id)
                return Fail();
    }
    for (auto& record : records)
        object.AttachUserData(record.release());
    return true;
}
