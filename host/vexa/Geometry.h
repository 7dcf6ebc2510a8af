#pragma once
// The geometry of a document object: a QX_Object of the geometry library, so that plug-ins
// attach their user data records to it (a record goes wherever the geometry goes: copies,
// replacements, documents). Each kind has its class record, which duplication and documents
// go through.
#include "host/quxel/Array.h"
#include "host/quxel/Mesh.h"
#include "host/quxel/Object.h"
#include "host/quxel/ObjectAttributes.h"
#include "host/quxel/Point.h"

#include <memory>
#include <string>
#include <vector>

struct QX_MeshParameters;

class CVexaGeometry : public QX_Object
{
public:
    // The geometry-library object type code (QX_ObjectType).
    virtual int ObjectType() const = 0;
    // Makes the render meshes for the parameters into `meshes` (which the caller owns). A
    // piece that cannot be meshed is left out and the reason goes to `problems`. False when
    // there is nothing to draw: points and curves never have render meshes.
    virtual bool MakeRenderMeshes(const QX_MeshParameters& parameters,
                                  std::vector<std::unique_ptr<QX_Mesh>>& meshes,
                                  std::vector<std::string>& problems) const;

    const QX_ClassId* ClassId() const override;
    static const QX_ClassId ClassRecord;
};

class CVexaPointGeometry : public CVexaGeometry
{
public:
    CVexaPointGeometry() = default;
    explicit CVexaPointGeometry(const QX_3dPoint& p) : point(p) {}

    int ObjectType() const override { return QX_PointObject; }
    const QX_ClassId* ClassId() const override;
    static const QX_ClassId ClassRecord;

    QX_3dPoint point;
};

// A curve as a polyline through its points, in order.
class CVexaCurveGeometry : public CVexaGeometry
{
public:
    CVexaCurveGeometry() = default;
    explicit CVexaCurveGeometry(const QX_SimpleArray<QX_3dPoint>& p) : points(p) {}

    int ObjectType() const override { return QX_CurveObject; }
    const QX_ClassId* ClassId() const override;
    static const QX_ClassId ClassRecord;

    QX_SimpleArray<QX_3dPoint> points;
};

// A mesh object's geometry. The mesh is its own render mesh: CVexaObject hands it out as
// such instead of making copies.
class CVexaMeshGeometry : public CVexaGeometry
{
public:
    CVexaMeshGeometry() = default;
    explicit CVexaMeshGeometry(const QX_Mesh& m) : mesh(m) {}

    int ObjectType() const override { return QX_MeshObject; }
    const QX_ClassId* ClassId() const override;
    static const QX_ClassId ClassRecord;

    QX_Mesh mesh;
};
