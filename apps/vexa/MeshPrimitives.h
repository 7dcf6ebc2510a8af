#pragma once
// Primitive solids as meshes, shaped for softening: faces that meet at an edge of the solid
// (box sides, a cylinder's rims, prism sides) have their own vertices with their own
// normals, so the edge is a crease; curved sides share vertices with smooth normals.
// Quads where a side is four-sided, triangles at poles, apexes and in polygon caps. Every
// face winds outward (counter-clockwise seen from outside).
//
// Each maker answers false with the reason in error for sizes that are not finite and
// positive, segment counts out of [3, 4096], an axis of zero length, or a polygon that is
// not a simple planar polygon of at least three points.
#include "host/quxel/Mesh.h"
#include "host/quxel/Point.h"

#include <string>
#include <vector>

struct CMeshPrimitiveAxis
{
    QX_3dPoint origin{0.0, 0.0, 0.0};
    QX_3dVector axis{0.0, 0.0, 1.0};
};

// From the corner `origin` along +x, +y, +z.
bool MakeBoxMesh(const QX_3dPoint& origin, double dx, double dy, double dz, QX_Mesh& mesh,
                 std::string& error);
// Base centre at the placement's origin, along its axis; radius2 0 makes a pointed cone.
bool MakeCylinderMesh(const CMeshPrimitiveAxis& placement, double radius, double height,
                      int segments, QX_Mesh& mesh, std::string& error);
bool MakeConeMesh(const CMeshPrimitiveAxis& placement, double radius1, double radius2,
                  double height, int segments, QX_Mesh& mesh, std::string& error);
bool MakeSphereMesh(const QX_3dPoint& centre, double radius, int segments, QX_Mesh& mesh,
                    std::string& error);
bool MakeTorusMesh(const CMeshPrimitiveAxis& placement, double major, double minor, int segments,
                   QX_Mesh& mesh, std::string& error);
// The polygon swept along extrusion; the polygon's points are not repeated at its end.
bool MakePrismMesh(const std::vector<QX_3dPoint>& polygon, const QX_3dVector& extrusion,
                   QX_Mesh& mesh, std::string& error);
