#pragma once
// The geometry of surface and brep objects: a shape of the CAD kernel, seen only through
// CVexaShape. Its type follows the shape (8 for a lone face, 16 otherwise).
#include "host/vexa/Geometry.h"
#include "host/vexa/Shape.h"

#include <string>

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
    // The kernel's text of a shape it has read back may differ from the text it was read
    // from (the first rewrite settles it). A shape read from a document keeps the text it
    // was read from and the text its rewrite gives; while the shape still gives that
    // rewrite, the document writes the original, so that opening and saving changes no
    // byte. Empty when the shape was not read from a document or its text was stable.
    std::string storedText;
    std::string rewrittenText;
};
