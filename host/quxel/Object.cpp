/*
 * Keeps the registry of class records and manages the user data that objects own. A record links
 * itself into one global chain on construction and unlinks on destruction; lookups and base-class
 * walks read that chain. Duplication asks the object's record for a fresh object and copies into
 * it, and the copy functions built on assignment bring the user data along. Attaching, detaching
 * and purging keep an object's list and each record's m_owner in step.
 */
#include "host/quxel/Object.h"

#include "host/quxel/UserData.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{

// The registry is a chain through the records themselves: records are module-level objects
// of several modules, and a plain pointer needs no construction or destruction of its own,
// so registering works whatever the order in which modules are loaded and unloaded.
QX_ClassId* g_firstClass = nullptr;

// Bounds walks up base-class chains that a faulty registration made circular.
constexpr int kMaxClassDepth = 64;

} // namespace

// The empty base name ends every walk up the base classes here.
const QX_ClassId QX_Object::ClassRecord(
    "QX_Object", "", {0x0197D912, 0x6FA5, 0x4760, {0xB4, 0x9A, 0x74, 0x98, 0x08, 0xD8, 0xC6, 0x10}},
    QX_CreateObject<QX_Object>, QX_CopyObject<QX_Object>);

QX_ClassId::QX_ClassId(const char* className, const char* baseClassName, const QX_UUID& classUuid,
                       QX_CreateFunction create, QX_CopyFunction copy)
    : m_className(className != nullptr ? className : ""),
      m_baseClassName(baseClassName != nullptr ? baseClassName : ""), m_uuid(classUuid),
      m_create(create), m_copy(copy)
{
    // The record is not in the chain yet, so these lookups can only find earlier records. A
    // refused record stays constructed but unlinked, with m_registered false.
    if (m_className.empty() || ClassId(m_uuid) != nullptr ||
        ClassId(m_className.c_str()) != nullptr)
        return;
    m_next = g_firstClass;
    g_firstClass = this;
    m_registered = true;
}

QX_ClassId::~QX_ClassId()
{
    if (!m_registered)
        return;
    // Walking the links rather than the records lets one assignment remove the head and a later
    // record alike.
    for (QX_ClassId** link = &g_firstClass; *link != nullptr; link = &(*link)->m_next)
    {
        if (*link == this)
        {
            *link = m_next;
            break;
        }
    }
}

const QX_ClassId* QX_ClassId::ClassId(const QX_UUID& classUuid)
{
    for (const QX_ClassId* c = g_firstClass; c != nullptr; c = c->m_next)
        if (c->m_uuid == classUuid)
            return c;
    return nullptr;
}

const QX_ClassId* QX_ClassId::ClassId(const char* className)
{
    if (className == nullptr || *className == '\0')
        return nullptr;
    for (const QX_ClassId* c = g_firstClass; c != nullptr; c = c->m_next)
        if (c->m_className == className)
            return c;
    return nullptr;
}

const QX_ClassId* QX_ClassId::BaseClass() const
{
    // Looked up by name on each call, so a base may register after its derived classes; once the
    // base is unregistered, the answer is null rather than a dangling pointer.
    return ClassId(m_baseClassName.c_str());
}

bool QX_ClassId::IsDerivedFrom(const QX_ClassId* other) const
{
    if (other == nullptr)
        return false;
    const QX_ClassId* c = this;
    // Looks at no more than 64 records: if A names B as base and B names A, a search for C ends
    // with false.
    for (int depth = 0; c != nullptr && depth < kMaxClassDepth; ++depth, c = c->BaseClass())
        if (c == other)
            return true;
    return false;
}

QX_Object* QX_ClassId::Create() const
{
    if (m_create == nullptr)
        return nullptr;
    // The create functions of plug-ins run while a document is read; whatever they throw
    // must not unwind through the host's reader.
    try
    {
        return m_create();
    }
    catch (...)
    {
        return nullptr;
    }
}

bool QX_ClassId::Copy(const QX_Object* source, QX_Object* destination) const
{
    if (m_copy == nullptr)
        return false;
    // A copy function that throws may leave destination partly assigned; DuplicateObject deletes
    // such a copy.
    try
    {
        return m_copy(source, destination);
    }
    catch (...)
    {
        return false;
    }
}

QX_Object::QX_Object(const QX_Object& other)
{
    // The list starts empty and is filled with duplicates; sharing the pointers would make both
    // objects delete the same records.
    CopyUserDataFrom(other);
}

QX_Object& QX_Object::operator=(const QX_Object& other)
{
    // Without this test, self-assignment would delete the records before they could be copied.
    if (this != &other)
    {
        PurgeUserData();
        CopyUserDataFrom(other);
    }
    return *this;
}

QX_Object::~QX_Object()
{
    PurgeUserData();
}

const QX_ClassId* QX_Object::ClassId() const
{
    return &ClassRecord;
}

bool QX_Object::IsKindOf(const QX_ClassId* classId) const
{
    const QX_ClassId* own = ClassId();
    return own != nullptr && own->IsDerivedFrom(classId);
}

QX_Object* QX_Object::Duplicate() const
{
    return DuplicateObject();
}

QX_Object* QX_Object::DuplicateObject() const
{
    const QX_ClassId* classId = ClassId();
    if (classId == nullptr)
        return nullptr;
    QX_Object* copy = classId->Create();
    if (copy == nullptr)
        return nullptr;
    // A create function that makes an object of another class is caught here, before anything is
    // copied into it.
    if (copy->ClassId() != classId || !classId->Copy(this, copy))
    {
        delete copy;
        return nullptr;
    }
    return copy;
}

bool QX_Object::AttachUserData(QX_UserData* userData)
{
    if (userData == nullptr || userData == this || userData->m_owner != nullptr ||
        QX_UuidIsNil(userData->UserDataId()) || GetUserData(userData->UserDataId()) != nullptr)
        return false;
    // The owner is set only after push_back succeeds, so if that throws the record is still
    // unattached and remains the caller's.
    m_userData.push_back(userData);
    userData->m_owner = this;
    return true;
}

bool QX_Object::DetachUserData(QX_UserData* userData)
{
    if (userData == nullptr || userData->m_owner != this)
        return false;
    Unlink(userData);
    return true;
}

void QX_Object::Unlink(QX_UserData* userData)
{
    // Removal closes the gap and keeps the other records in the order of attaching.
    m_userData.erase(std::remove(m_userData.begin(), m_userData.end(), userData), m_userData.end());
    userData->m_owner = nullptr;
}

QX_UserData* QX_Object::GetUserData(const QX_UUID& userDataId) const
{
    for (QX_UserData* userData : m_userData)
        if (userData->UserDataId() == userDataId)
            return userData;
    return nullptr;
}

QX_UserData* QX_Object::UserDataAt(int index) const
{
    return index >= 0 && index < UserDataCount() ? m_userData[static_cast<size_t>(index)] : nullptr;
}

void QX_Object::PurgeUserData()
{
    std::vector<QX_UserData*> records;
    // Emptying the list first means that code run by a record's destructor finds no half-deleted
    // list, and clearing m_owner leaves the record no link back to this object.
    records.swap(m_userData);
    for (QX_UserData* userData : records)
    {
        userData->m_owner = nullptr;
        delete userData;
    }
}

void QX_Object::TransformUserData(const QX_Xform& xform)
{
    // Transform must not attach or detach records on this object, as that would invalidate the
    // loop.
    for (QX_UserData* userData : m_userData)
        userData->Transform(xform);
}

void QX_Object::CopyUserDataFrom(const QX_Object& source)
{
    for (const QX_UserData* userData : source.m_userData)
    {
        // A count of 0 or less keeps the record with the source alone.
        if (userData->CopyCount() <= 0)
            continue;
        // Owned here until attached: attaching may run out of memory.
        std::unique_ptr<QX_Object> copy(userData->Duplicate());
        // A failed duplication gives null here, and the record is skipped; a copy that cannot be
        // attached is deleted by unique_ptr.
        auto* copiedUserData = dynamic_cast<QX_UserData*>(copy.get());
        if (copiedUserData != nullptr && AttachUserData(copiedUserData))
            copy.release();
    }
}
