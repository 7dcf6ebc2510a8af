/*
 * Supplies the default behaviour of attached records, which derived classes override, and the
 * rules for copying them. Ownership links stay out of copying, and destruction undoes the link.
 */
#include "host/quxel/UserData.h"

const QX_ClassId QX_UserData::ClassRecord(
    "QX_UserData", "QX_Object",
    {0xBB9CAE3A, 0x2955, 0x4B71, {0xB3, 0x70, 0x6F, 0xCF, 0xA6, 0x7A, 0x17, 0xEA}}, nullptr,
    nullptr);

// m_owner is left at its null default, so two records never claim one place on an object.
QX_UserData::QX_UserData(const QX_UserData& other)
    : QX_Object(other), m_userDataId(other.m_userDataId), m_applicationId(other.m_applicationId),
      m_copyCount(other.m_copyCount), m_storedBody(other.m_storedBody)
{
}

QX_UserData& QX_UserData::operator=(const QX_UserData& other)
{
    if (this != &other)
    {
        // m_owner is not assigned: an attached target stays with its own object and merely takes
        // over the values.
        QX_Object::operator=(other);
        m_userDataId = other.m_userDataId;
        m_applicationId = other.m_applicationId;
        m_copyCount = other.m_copyCount;
        m_storedBody = other.m_storedBody;
    }
    return *this;
}

QX_UserData::~QX_UserData()
{
    if (m_owner != nullptr)
        m_owner->Unlink(this);
}

const QX_ClassId* QX_UserData::ClassId() const
{
    return &ClassRecord;
}

bool QX_UserData::Archive() const
{
    return false;
}

bool QX_UserData::Write(QX_BinaryArchive&) const
{
    return false;
}

bool QX_UserData::Read(QX_BinaryArchive&)
{
    return false;
}

bool QX_UserData::Transform(const QX_Xform&)
{
    return true;
}

bool QX_UserData::GetDescription(QX_wString& description) const
{
    const QX_ClassId* classId = ClassId();
    description = classId != nullptr ? classId->ClassName() : "";
    return true;
}
