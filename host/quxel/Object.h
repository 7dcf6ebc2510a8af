#pragma once
// Objects of the geometry library and their class records.
//
// Every class that can be stored in a document has one class record (QX_ClassId), a
// module-level object that registers itself while its module is loaded and unregisters when
// the module goes away. Reading a document finds the record by the class identifier stored
// in the file and makes the object through the record's create function; duplication goes
// through the record's create and copy functions.
//
// An object owns the user data records attached to it (QX_UserData), at most one per user
// data identifier, kept in the order in which they were attached.
#include "host/quxel/Uuid.h"

#include <new>
#include <string>
#include <vector>

class QX_Object;
class QX_UserData;
struct QX_Xform;

// Answers a new object of the class, or null when allocation fails.
using QX_CreateFunction = QX_Object* (*)();
// Copies source into destination; answers false when either is null or of the wrong kind.
using QX_CopyFunction = bool (*)(const QX_Object* source, QX_Object* destination);

// The usual create and copy functions of a class record: allocation without throwing, and
// assignment between two objects of kind T (copying an object onto itself changes nothing).
template <class T> QX_Object* QX_CreateObject();
template <class T> bool QX_CopyObject(const QX_Object* source, QX_Object* destination);

class QX_ClassId
{
public:
    // baseClassName names the registered record of the base class ("" for none). create
    // is null for classes that cannot be made on their own.
    QX_ClassId(const char* className, const char* baseClassName, const QX_UUID& classUuid,
               QX_CreateFunction create, QX_CopyFunction copy);
    ~QX_ClassId();
    QX_ClassId(const QX_ClassId&) = delete;
    QX_ClassId& operator=(const QX_ClassId&) = delete;

    const char* ClassName() const { return m_className.c_str(); }
    const char* BaseClassName() const { return m_baseClassName.c_str(); }
    const QX_UUID& Uuid() const { return m_uuid; }
    // The registered record named as base class, or null.
    const QX_ClassId* BaseClass() const;
    // True for this record itself and for every record on its chain of base classes.
    bool IsDerivedFrom(const QX_ClassId* other) const;
    // False when an earlier record with the same name or identifier kept the registration;
    // lookups never answer a record that is not registered.
    bool IsRegistered() const { return m_registered; }

    // A new object, or null when the class has no create function or making it failed
    // (an exception from the create function does not leave here).
    QX_Object* Create() const;
    // The class's copy function; false without one, or when it refuses or throws.
    bool Copy(const QX_Object* source, QX_Object* destination) const;

    static const QX_ClassId* ClassId(const QX_UUID& classUuid);
    static const QX_ClassId* ClassId(const char* className);

private:
    std::string m_className;
    std::string m_baseClassName;
    QX_UUID m_uuid;
    QX_CreateFunction m_create;
    QX_CopyFunction m_copy;
    bool m_registered = false;
    QX_ClassId* m_next = nullptr;
};

class QX_Object
{
public:
    QX_Object() = default;
    // Copying an object copies the user data records whose copy count is above 0; the others
    // stay with the original.
    QX_Object(const QX_Object& other);
    QX_Object& operator=(const QX_Object& other);
    // Deletes the attached user data records.
    virtual ~QX_Object();

    virtual const QX_ClassId* ClassId() const;
    bool IsKindOf(const QX_ClassId* classId) const;

    // A new copy made by DuplicateObject, or null; the caller owns it.
    QX_Object* Duplicate() const;
    // By default: the class record's create function, then its copy function.
    virtual QX_Object* DuplicateObject() const;

    // Takes ownership and answers true; answers false (and the caller keeps the record) when
    // the record is null, this object itself, already attached somewhere, has the nil user
    // data identifier, or this object already has a record with that identifier.
    bool AttachUserData(QX_UserData* userData);
    // Gives the record back to the caller; false when it is not attached to this object.
    bool DetachUserData(QX_UserData* userData);
    // The attached record with that user data identifier, or null. The record may be of any
    // class, including one kept unread (QX_UnknownUserData): check its kind before casting.
    QX_UserData* GetUserData(const QX_UUID& userDataId) const;
    int UserDataCount() const { return static_cast<int>(m_userData.size()); }
    // In the order of attaching; null outside [0, UserDataCount()).
    QX_UserData* UserDataAt(int index) const;
    // Deletes every attached record.
    void PurgeUserData();
    // Passes the transform to every attached record.
    void TransformUserData(const QX_Xform& xform);

    static const QX_ClassId ClassRecord;

private:
    friend class QX_UserData;
    void CopyUserDataFrom(const QX_Object& source);
    void Unlink(QX_UserData* userData);

    std::vector<QX_UserData*> m_userData;
};

template <class T> QX_Object* QX_CreateObject()
{
    return new (std::nothrow) T;
}

template <class T> bool QX_CopyObject(const QX_Object* source, QX_Object* destination)
{
    const T* from = dynamic_cast<const T*>(source);
    T* to = dynamic_cast<T*>(destination);
    if (from == nullptr || to == nullptr)
        return false;
    if (from != to)
        *to = *from;
    return true;
}
