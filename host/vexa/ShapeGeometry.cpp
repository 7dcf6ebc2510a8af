/*
 * Wraps kernel shapes as document objects and gets them back out. A shape enters through
 * CVexaDoc::AddShapeObject, which has CVexaObject::MakeShape build the geometry and then sets the
 * attributes before handing ownership to AddObject. Meshing is passed straight on to the shape,
 * and Shape finds it again by the geometry's dynamic type.
 */
#include "host/vexa/ShapeGeometry.h"

#include "host/vexa/Doc.h"
#include "host/vexa/Object.h"

const QX_ClassId CVexaShapeGeometry::ClassRecord(
    "CVexaShapeGeometry", "CVexaGeometry",
    {0xC9057E3D, 0x2AB4, 0x4F61, {0x8D, 0x5E, 0x03, 0x6A, 0xF1, 0xB7, 0x29, 0xE8}},
    QX_CreateObject<CVexaShapeGeometry>, QX_CopyObject<CVexaShapeGeometry>);

bool CVexaShapeGeometry::MakeRenderMeshes(const QX_MeshParameters& parameters,
                                          std::vector<std::unique_ptr<QX_Mesh>>& meshes,
                                          std::vector<std::string>& problems) const
{
    return shape.Tessellate(parameters, meshes, problems);
}

const QX_ClassId* CVexaShapeGeometry::ClassId() const
{
    return &ClassRecord;
}

std::unique_ptr<CVexaObject> CVexaObject::MakeShape(const CVexaShape& shape)
{
    if (shape.IsNull())
        return nullptr;
    return std::make_unique<CVexaObject>(std::make_unique<CVexaShapeGeometry>(shape));
}

const CVexaObject* CVexaDoc::AddShapeObject(const CVexaShape& shape,
                                            const QX_ObjectAttributes* attributes)
{
    std::unique_ptr<CVexaObject> object = CVexaObject::MakeShape(shape);
    if (!object)
    {
        m_lastError = "The shape is empty.";
        return nullptr;
    }
    object->m_attributes = attributes != nullptr ? *attributes : m_defaultAttributes;
    // Only attributes given by the caller keep their id. The copy of the document's defaults has
    // its id cleared, so the new object does not carry theirs.
    if (attributes == nullptr)
        object->m_attributes.id = QX_nil_uuid;
    return AddObject(std::move(object));
}

const CVexaShape* CVexaObject::Shape() const
{
    // The pointer returned leads into this object's own geometry and must not outlive it. Other
    // geometry, or none, gives nullptr.
    const auto* geometry = dynamic_cast<const CVexaShapeGeometry*>(m_geometry.get());
    return geometry != nullptr ? &geometry->shape : nullptr;
}
