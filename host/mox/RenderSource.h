#pragma once
// How the render kit reads a document. Documents and their objects belong to the host SDK,
// which lives above the kit, so the kit never sees CVexaObject's members: everything a
// render pass or the default bounding box needs to know of an object it asks through this
// interface, which the host implements for a document.
#include "host/quxel/Array.h"
#include "host/quxel/Uuid.h"

class CVexaObject;
class QX_Mesh;

class IVxMoxRenderSource
{
public:
    virtual ~IVxMoxRenderSource() = default;

    // The document's objects in their drawing order; Object answers null outside
    // [0, ObjectCount()).
    virtual int ObjectCount() const = 0;
    virtual const CVexaObject* Object(int index) const = 0;

    // The object's geometry-library type code (1 point, 4 curve, 8 surface, 16 brep,
    // 32 mesh).
    virtual int ObjectType(const CVexaObject& object) const = 0;
    // The object's identifier, which names it in the kit's reports.
    virtual QX_UUID ObjectId(const CVexaObject& object) const = 0;
    // Appends the object's own render meshes to meshes and answers how many it appended. An
    // object that has none yet gets them made first with the document's render mesh
    // parameters; 0 when it has none and none can be made (points, curves, a surface the
    // kernel could not mesh). The meshes stay the object's: the kit only reads them, and
    // only until the object or the document changes.
    virtual int GetRenderMeshes(const CVexaObject& object,
                                QX_SimpleArray<const QX_Mesh*>& meshes) = 0;
};
