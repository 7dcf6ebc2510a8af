/*
 * Carries a user data record through the program as raw bytes. The constructor takes the stored
 * class identifier and body and passes the other identifiers and the copy count to the base class,
 * so lookup and copying work as for other records. Write and Read move the body alone.
 */
#include "host/quxel/UnknownUserData.h"

#include "host/quxel/BinaryArchive.h"

#include <new>

const QX_ClassId QX_UnknownUserData::ClassRecord(
    "QX_UnknownUserData", "QX_UserData",
    {0x0F363F6C, 0xC3C8, 0x4998, {0x8F, 0x8B, 0xA8, 0xE7, 0x9B, 0x7B, 0x9F, 0x65}}, nullptr,
    QX_CopyObject<QX_UnknownUserData>);

QX_UnknownUserData::QX_UnknownUserData(const QX_UUID& storedClassId, const QX_UUID& userDataId,
                                       const QX_UUID& applicationId, int copyCount,
                                       std::vector<uint8_t> body)
    : m_storedClassId(storedClassId), m_body(std::move(body))
{
    SetUserDataId(userDataId);
    SetApplicationId(applicationId);
    SetCopyCount(copyCount);
}

const QX_ClassId* QX_UnknownUserData::ClassId() const
{
    return &ClassRecord;
}

QX_Object* QX_UnknownUserData::DuplicateObject() const
{
    return new (std::nothrow) QX_UnknownUserData(*this);
}

bool QX_UnknownUserData::Write(QX_BinaryArchive& archive) const
{
    return archive.WriteChar(m_body.size(), m_body.data());
}

bool QX_UnknownUserData::Read(QX_BinaryArchive& archive)
{
    // Read into a local first: when the archive fails, the body held so far stays untouched. An
    // archive with nothing left gives an empty body.
    std::vector<uint8_t> body(archive.BytesRemaining());
    if (!archive.ReadChar(body.size(), body.data()))
        return false;
    m_body = std::move(body);
    return true;
}

bool QX_UnknownUserData::GetDescription(QX_wString& description) const
{
    description = u"Unknown user data ";
    description += QX_UuidToString(m_storedClassId).c_str();
    return true;
}
