/*
 * Stores an object as identifier and document serial and resolves them anew on each call, so a
 * returned pointer should not be kept across document changes.
 */
#include "host/vexa/ObjRef.h"

#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/Object.h"

CVexaObjRef::CVexaObjRef(const CVexaObject* object)
{
    if (object == nullptr)
        return;
    m_id = object->Attributes().id;
    // Either the serial or the pointer is set here, and Object() tries the pointer first.
    if (object->Document() != nullptr)
        m_documentSerial = object->Document()->Serial();
    else
        m_freeObject = object;
}

CVexaObjRef::CVexaObjRef(const QX_UUID& objectId) : m_id(objectId) {}

CVexaDoc* CVexaObjRef::Document() const
{
    return m_documentSerial != 0 ? VexaApp().DocumentBySerial(m_documentSerial) : nullptr;
}

const CVexaObject* CVexaObjRef::Object() const
{
    if (m_freeObject != nullptr)
        return m_freeObject;
    if (QX_UuidIsNil(m_id))
        return nullptr;
    // A serial that finds no document gives null, with no fallback to the active one.
    CVexaDoc* doc = m_documentSerial != 0 ? Document() : VexaApp().ActiveDoc();
    return doc != nullptr ? doc->LookupObject(m_id) : nullptr;
}

const QX_Mesh* CVexaObjRef::Mesh() const
{
    const CVexaObject* object = Object();
    return object != nullptr ? object->Mesh() : nullptr;
}
