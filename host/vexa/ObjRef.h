#pragma once
// A reference to a document object that survives the object's replacement: it holds the
// identifier (and the document), and finds the object again on each use. A reference to an
// object that is in no document holds the object itself, whose lifetime is its owner's.
#include "host/quxel/Uuid.h"

#include <cstdint>

class CVexaDoc;
class CVexaObject;
class QX_Mesh;

class CVexaObjRef
{
public:
    CVexaObjRef() = default;
    // The object's identifier in its document; a null object makes an empty reference.
    explicit CVexaObjRef(const CVexaObject* object);
    // An identifier, looked up in the active document on each use.
    explicit CVexaObjRef(const QX_UUID& objectId);

    // The object now known by the reference; null when it is gone (deleted, its document
    // closed) or the reference is empty.
    const CVexaObject* Object() const;
    // The object's mesh; null when the object is gone or is not a mesh object.
    const QX_Mesh* Mesh() const;
    const QX_UUID& ObjectUuid() const { return m_id; }
    // The document the reference looks in; null for the active document or a free object.
    CVexaDoc* Document() const;
    // The serial number of that document; 0 for the active document or a free object.
    uint64_t DocumentSerial() const { return m_documentSerial; }
    // The object a reference made from an object in no document holds; null otherwise.
    const CVexaObject* FreeObject() const { return m_freeObject; }

private:
    QX_UUID m_id = QX_nil_uuid;
    // Serial number of the object's document (0: the active document at each use).
    uint64_t m_documentSerial = 0;
    // Only for an object in no document.
    const CVexaObject* m_freeObject = nullptr;
};
