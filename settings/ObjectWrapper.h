#pragma once
// Finding, creating and committing a user data record of class T on a document object.
//
// A wrapper is made on the stack around one object. Reads come from the record on the
// object's geometry, or from the record class's defaults record when the object has none.
// The first write makes a working copy: a duplicate of the object (which carries copies of
// its records), or the object itself when it is not in the active document. Writes go to the
// copy's record, created with the defaults when missing. Commit, which the destructor runs,
// puts the copy into the document in place of the object, so that the document sees one
// replacement however many values were written; the replaced object is gone afterwards, and
// Object() then answers its replacement.
//
// T is a QX_UserData with a static UserDataUuid (the key it hangs under), a default
// constructor that fills its defaults, SetToDefaults() and assignment; UlxVxDefaultUserData<T>
// answers its defaults record.
#include "host/quxel/Uuid.h"
#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/ObjRef.h"
#include "host/vexa/Object.h"

#include <memory>
#include <new>

// The record that reads of an object without a record of class T fall back to; null when
// there is none. Each record class that wrappers serve defines it.
template <class T> T* UlxVxDefaultUserData();

template <class T> class CUlxVxObjectWrapper
{
public:
    explicit CUlxVxObjectWrapper(const CVexaObject* object);
    CUlxVxObjectWrapper(const CUlxVxObjectWrapper&) = delete;
    CUlxVxObjectWrapper& operator=(const CUlxVxObjectWrapper&) = delete;

    // Commits pending changes.
    virtual ~CUlxVxObjectWrapper() { Commit(); }
    // The working copy, made (with its record) when there is none; null when it cannot be.
    virtual CVexaObject* ObjectForWrite();
    // Forgets the working copy and its changes.
    virtual void DiscardWorkingCopy();
    // Takes the record off the working copy and deletes it; true when there was none to take.
    virtual bool RemoveUserData();
    virtual bool HasUserData() const { return UserData(true) != nullptr; }
    // The record of class T on the current host (the working copy's geometry if there is a
    // working copy, else the object's); when there is none: null if noDefault, else the
    // defaults record. Null without a host.
    virtual T* UserData(bool noDefault) const;
    // The record on the working copy, both made when missing; null when that fails (no
    // object, no geometry, no memory, or the geometry holds a record of another class under
    // T's key, such as one written by a newer version and kept unread).
    virtual T* UserDataForWrite();
    // Called after a record was created, copied or detached.
    virtual void UserDataChanged() {}

    // Puts the working copy into the document in place of the object. False when there was
    // nothing to commit, there is no active document (the copy is kept), or the document
    // refused (the copy and its changes are dropped, the object stays as it was).
    bool Commit();
    void MakeWorkingCopy();
    QX_Object* UserDataHost() const;
    const CVexaObject* Object() const { return m_object; }
    // The working copy's record: created with the defaults when missing, then assigned from
    // source when one is given.
    T* CreateUserData(const T* source = nullptr);

protected:
    const CVexaObject* m_object;
    CVexaObject* m_workingCopy = nullptr;
    bool m_inDocument = false;
    QX_UUID m_objectId = QX_nil_uuid;

private:
    static inline bool s_defaultsReset = false;
};

template <class T>
CUlxVxObjectWrapper<T>::CUlxVxObjectWrapper(const CVexaObject* object) : m_object(object)
{
    if (!s_defaultsReset)
    {
        if (T* defaults = UlxVxDefaultUserData<T>())
        {
            defaults->SetToDefaults();
            s_defaultsReset = true;
        }
    }
    if (m_object == nullptr)
        return;
    m_objectId = m_object->Attributes().id;
    const CVexaDoc* doc = VexaApp().ActiveDoc();
    m_inDocument = doc != nullptr && doc->LookupObject(m_objectId) == m_object;
}

template <class T> CVexaObject* CUlxVxObjectWrapper<T>::ObjectForWrite()
{
    if (m_workingCopy == nullptr)
        UserDataForWrite();
    return m_workingCopy;
}

template <class T> void CUlxVxObjectWrapper<T>::DiscardWorkingCopy()
{
    if (m_workingCopy != nullptr && m_inDocument)
        delete m_workingCopy;
    m_workingCopy = nullptr;
}

template <class T> bool CUlxVxObjectWrapper<T>::RemoveUserData()
{
    if (!HasUserData())
        return true;
    const bool madeNow = m_workingCopy == nullptr;
    MakeWorkingCopy();
    if (m_workingCopy == nullptr)
        return false;
    QX_Object* host = UserDataHost();
    T* record = host != nullptr ? UserData(true) : nullptr;
    if (record == nullptr)
    {
        if (madeNow)
            DiscardWorkingCopy();
        return false;
    }
    // Detached, the record has no owner left: deleting it here keeps it from being lost.
    const bool detached = host->DetachUserData(record);
    if (detached)
        delete record;
    UserDataChanged();
    return detached;
}

template <class T> T* CUlxVxObjectWrapper<T>::UserData(bool noDefault) const
{
    const QX_Object* host = UserDataHost();
    if (host == nullptr)
        return nullptr;
    if (T* record = dynamic_cast<T*>(host->GetUserData(T::UserDataUuid)))
        return record;
    return noDefault ? nullptr : UlxVxDefaultUserData<T>();
}

template <class T> T* CUlxVxObjectWrapper<T>::UserDataForWrite()
{
    if (m_object == nullptr)
        return nullptr;
    if (m_workingCopy != nullptr)
    {
        if (T* record = UserData(true))
            return record;
    }
    return CreateUserData();
}

template <class T> bool CUlxVxObjectWrapper<T>::Commit()
{
    if (m_workingCopy == nullptr)
        return false;
    if (!m_inDocument)
    {
        m_workingCopy = nullptr; // the object itself, changed in place
        return true;
    }
    CVexaDoc* doc = VexaApp().ActiveDoc();
    if (doc == nullptr)
        return false;
    if (doc->ReplaceObject(CVexaObjRef(m_object), m_workingCopy, false))
    {
        m_workingCopy = nullptr; // the document's now
        m_object = doc->LookupObject(m_objectId);
        return true;
    }
    delete m_workingCopy;
    m_workingCopy = nullptr;
    return false;
}

template <class T> void CUlxVxObjectWrapper<T>::MakeWorkingCopy()
{
    if (m_workingCopy != nullptr || m_object == nullptr)
        return;
    if (m_inDocument)
        m_workingCopy = m_object->Duplicate();
    else
        m_workingCopy = const_cast<CVexaObject*>(m_object); // the caller's own object
}

template <class T> QX_Object* CUlxVxObjectWrapper<T>::UserDataHost() const
{
    if (m_workingCopy != nullptr)
        return m_workingCopy->Geometry();
    if (m_object == nullptr)
        return nullptr;
    return const_cast<CVexaGeometry*>(m_object->Geometry());
}

template <class T> T* CUlxVxObjectWrapper<T>::CreateUserData(const T* source)
{
    const bool madeNow = m_workingCopy == nullptr;
    MakeWorkingCopy();
    if (m_workingCopy == nullptr)
        return nullptr;
    T* record = nullptr;
    try
    {
        QX_Object* host = UserDataHost();
        // A duplicate carries copies of the object's records, so earlier values survive.
        record = UserData(true);
        if (record != nullptr)
        {
            if (source != nullptr)
                *record = *source;
            if (source != nullptr || madeNow)
                UserDataChanged();
            return record;
        }
        if (host != nullptr)
        {
            std::unique_ptr<T> made(new T);
            if (source != nullptr)
                *made = *source;
            else
                made->SetToDefaults();
            if (host->AttachUserData(made.get()))
                record = made.release();
            UserDataChanged();
        }
    }
    catch (const std::bad_alloc&)
    {
        record = nullptr;
    }
    // A copy that carries no record would only replace the object by its twin on commit.
    if (record == nullptr && madeNow)
        DiscardWorkingCopy();
    return record;
}
