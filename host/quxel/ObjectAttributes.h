#pragma once
// What a document knows about one of its objects besides the geometry: the identifier that
// finds it again, the name people give it, its layer and material, and the texture mappings
// its rendering uses. The identifier is the document's to give: documents keep it unique and
// unchanged for the object's life, across replacements.
#include "host/quxel/Rendering.h"
#include "host/quxel/String.h"
#include "host/quxel/Uuid.h"

// Object type codes of the geometry library: one bit per kind, so that a set of kinds is a
// mask (surfaces and breps: QX_SurfaceObject | QX_BrepObject, 24).
enum QX_ObjectType : unsigned int
{
    QX_UnknownObject = 0,
    QX_PointObject = 1,
    QX_CurveObject = 4,
    QX_SurfaceObject = 8,
    QX_BrepObject = 16,
    QX_MeshObject = 32,
};

class QX_ObjectAttributes
{
public:
    QX_UUID id = QX_nil_uuid;
    QX_wString name;
    int layerIndex = 0;
    // An index into the document's material table; -1 for the document's default material.
    int materialIndex = -1;
    QX_ObjectRenderingAttributes renderingAttributes;

    // Every field, mapping references compared in order.
    bool operator==(const QX_ObjectAttributes& other) const;
};
