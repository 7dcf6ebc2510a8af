#pragma once
// The geometry of surface and brep objects: a shape of the CAD kernel, seen only through
// CVexaShape. Its type follows the shape (8 for a lone face, 16 otherwise).
#include "host/vexa/Geometry.h"
#include "host/vexa/Shape.h"

class CVexaShapeGeometry : public CVexaGeometry
{
public:
    CVexaShapeGeometry() = default;
    explicit CVexaShapeGeometry(const CVexaShape& s) : shape(s) {}

    int ObjectType() const override { return shape.ObjectType(); }
    // One render mesh per face, through CVexaShape::Tessellate.
    bool MakeRenderMeshes(const QX_MeshParameters& parameters,
                          std::vector<std::unique_ptr<QX_Mesh>>& meshes,
                          std::vector<std::string>& problems) const override;
    const QX_ClassId* ClassId() const override;
    static const QX_ClassId ClassRecord;

    CVexaShape shape;
};
