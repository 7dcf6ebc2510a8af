#pragma once
// A boundary-representation shape (a surface or a brep) as the rest of the host sees it. The
// CAD kernel behind it stays inside Shape.cpp and ShapeFiles.cpp: nothing that includes this
// header sees the kernel's types, so plug-ins and programs build without its headers.
//
// A shape is a value: editing one never changes another (copies share the kernel's data,
// which no operation edits in place). Every operation that can fail answers false or a null
// shape and says why in a text meant for the user; no exception leaves these functions.
#include "host/quxel/Point.h"

#include <memory>
#include <string>
#include <vector>

class QX_Mesh;
struct QX_MeshParameters;

class CVexaShape
{
public:
    CVexaShape();
    CVexaShape(const CVexaShape& other);
    CVexaShape& operator=(const CVexaShape& other);
    CVexaShape(CVexaShape&& other) noexcept;
    CVexaShape& operator=(CVexaShape&& other) noexcept;
    ~CVexaShape();

    bool IsNull() const;
    int FaceCount() const;
    // The geometry-library object type the shape makes: 8 (surface) for a single face that
    // is not part of a solid, 16 (brep) for everything else; 0 for a null shape.
    int ObjectType() const;

    // Primitives, placed with their base or centre at `origin` and their axis along +z
    // unless an axis is given (a box spans from origin to origin + (dx, dy, dz)). Sizes must
    // be finite and positive.
    static CVexaShape Box(const QX_3dPoint& origin, double dx, double dy, double dz,
                          std::string& error);
    static CVexaShape Cylinder(const QX_3dPoint& origin, const QX_3dVector& axis, double radius,
                               double height, std::string& error);
    // radius2 may be 0 (a pointed cone), not both radii.
    static CVexaShape Cone(const QX_3dPoint& origin, const QX_3dVector& axis, double radius1,
                           double radius2, double height, std::string& error);
    static CVexaShape Sphere(const QX_3dPoint& centre, double radius, std::string& error);
    static CVexaShape Torus(const QX_3dPoint& centre, const QX_3dVector& axis, double major,
                            double minor, std::string& error);
    // A closed planar polygon (at least three points, not repeated at the end) swept along
    // `extrusion` into a solid.
    static CVexaShape Prism(const std::vector<QX_3dPoint>& polygon, const QX_3dVector& extrusion,
                            std::string& error);
    // Boolean union and cut of two shapes (no fillets).
    static CVexaShape Union(const CVexaShape& a, const CVexaShape& b, std::string& error);
    static CVexaShape Cut(const CVexaShape& a, const CVexaShape& b, std::string& error);
    // One face of the shape as a surface of its own (0-based index in the shape's face
    // order).
    static CVexaShape Face(const CVexaShape& shape, int faceIndex, std::string& error);

    // Reads a STEP (.step, .stp), IGES (.iges, .igs) or BRep (.brep) file, chosen by the
    // extension (any case). Each top-level solid, shell or loose face becomes one shape, in
    // file order; loose IGES faces are sewn first. False with the file named in the error
    // when nothing could be read.
    static bool ReadFile(const std::string& path, std::vector<CVexaShape>& shapes,
                         std::string& error);
    // Writes the shapes as one STEP, IGES or BRep file, chosen by the extension.
    static bool WriteFile(const std::string& path, const std::vector<const CVexaShape*>& shapes,
                          std::string& error);

    // The kernel's own text form, without any triangulation: what documents store. A null
    // shape has the empty text, which FromText refuses like any text without a surface.
    std::string ToText() const;
    static CVexaShape FromText(const std::string& text, std::string& error);

    // Render meshes: one mesh per face, in face order, each with its own vertices, smooth
    // vertex normals inside the face and triangles that wind outward, so that neighbouring
    // faces meet with separate vertices along their common border. Deflections come from
    // the parameters (a relative tolerance is taken against the shape's size). A face the
    // kernel cannot mesh is left out and the reason goes to `problems`; false only when no
    // face could be meshed (or the parameters are negative or not finite). The meshes are the
    // caller's. Linear deflection: the smaller of tolerance and relativeTolerance x the
    // diagonal of the bounds, 0.1% of the diagonal when neither is set; angle: gridAngle;
    // neither finer than 0.01% of the diagonal and 5 degrees; minimumEdgeLength and refine as
    // named; the other parameters have no counterpart in the kernel's mesher (Shape.cpp has
    // the details).
    bool Tessellate(const QX_MeshParameters& parameters,
                    std::vector<std::unique_ptr<QX_Mesh>>& meshes,
                    std::vector<std::string>& problems) const;

    // Applies a rigid or scaling transform (4 x 4, row by row).
    bool Transform(const QX_Xform& xform, std::string& error);
    // Axis-aligned bounds; false for a null shape.
    bool BoundingBox(QX_3dPoint& minimum, QX_3dPoint& maximum) const;

private:
    struct Impl;
    explicit CVexaShape(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};
