#include "host/vexa/Shape.h"

#include "host/quxel/Mesh.h"
#include "host/quxel/Rendering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include <sys/stat.h>

namespace
{

namespace fs = std::filesystem;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const QX_3dPoint kOrigin(0, 0, 0);
const QX_3dVector kZ(0, 0, 1);

using Meshes = std::vector<std::unique_ptr<QX_Mesh>>;

// A shape that must be made, with the reason shown when it is not.
template <class Make> CVexaShape Made(Make make)
{
    std::string error;
    CVexaShape shape = make(error);
    EXPECT_FALSE(shape.IsNull()) << error;
    return shape;
}

CVexaShape Box(double x, double y, double z, double dx, double dy, double dz)
{
    return Made([&](std::string& e) { return CVexaShape::Box({x, y, z}, dx, dy, dz, e); });
}

CVexaShape Cylinder(double radius, double height, QX_3dVector axis = kZ)
{
    return Made([&](std::string& e)
                { return CVexaShape::Cylinder(kOrigin, axis, radius, height, e); });
}

Meshes Tessellated(const CVexaShape& shape, const QX_MeshParameters& parameters = {})
{
    Meshes meshes;
    std::vector<std::string> problems;
    EXPECT_TRUE(shape.Tessellate(parameters, meshes, problems));
    EXPECT_TRUE(problems.empty()) << problems.front();
    return meshes;
}

struct Bounds
{
    QX_3dPoint minimum, maximum;
};

Bounds BoundsOf(const CVexaShape& shape)
{
    Bounds bounds;
    EXPECT_TRUE(shape.BoundingBox(bounds.minimum, bounds.maximum));
    return bounds;
}

void ExpectBounds(const CVexaShape& shape, const QX_3dPoint& minimum, const QX_3dPoint& maximum,
                  double tolerance = 1e-6)
{
    const Bounds bounds = BoundsOf(shape);
    EXPECT_NEAR(bounds.minimum.x, minimum.x, tolerance);
    EXPECT_NEAR(bounds.minimum.y, minimum.y, tolerance);
    EXPECT_NEAR(bounds.minimum.z, minimum.z, tolerance);
    EXPECT_NEAR(bounds.maximum.x, maximum.x, tolerance);
    EXPECT_NEAR(bounds.maximum.y, maximum.y, tolerance);
    EXPECT_NEAR(bounds.maximum.z, maximum.z, tolerance);
}

std::vector<int> VertexCounts(const Meshes& meshes)
{
    std::vector<int> counts;
    for (const auto& mesh : meshes)
        counts.push_back(mesh->VertexCount());
    return counts;
}

// The volume the triangles enclose, positive when they wind outward.
double SignedVolume(const Meshes& meshes)
{
    double volume = 0.0;
    for (const auto& mesh : meshes)
        for (const QX_MeshFace& face : mesh->m_faces)
        {
            const QX_3fPoint& a = mesh->m_vertices[face.vi[0]];
            const QX_3fPoint& b = mesh->m_vertices[face.vi[1]];
            const QX_3fPoint& c = mesh->m_vertices[face.vi[2]];
            volume += (double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                       double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                       double(a.z) * (double(b.x) * c.y - double(b.y) * c.x)) /
                      6.0;
        }
    return volume;
}

using Position = std::tuple<float, float, float>;

Position PositionOf(const QX_3fPoint& p)
{
    return {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
}

// Joined by position, the meshes of a closed solid are one closed surface wound one way:
// every side of a triangle is met exactly once in the other direction, inside its own mesh
// or, along a face border, in the neighbouring mesh, whose border vertices must therefore
// lie at exactly the same positions. Answers the first fault found, empty when none.
std::string ClosedSurfaceFault(const Meshes& meshes)
{
    std::map<std::pair<Position, Position>, int> sides;
    for (const auto& mesh : meshes)
        for (const QX_MeshFace& face : mesh->m_faces)
            for (int corner = 0; corner < 3; ++corner)
                ++sides[{PositionOf(mesh->m_vertices[face.vi[corner]]),
                         PositionOf(mesh->m_vertices[face.vi[(corner + 1) % 3]])}];
    for (const auto& [side, count] : sides)
    {
        const auto back = sides.find({side.second, side.first});
        if (count != 1 || back == sides.end() || back->second != 1)
        {
            std::ostringstream fault;
            fault << "the side from (" << std::get<0>(side.first) << ", " << std::get<1>(side.first)
                  << ", " << std::get<2>(side.first) << ") to (" << std::get<0>(side.second) << ", "
                  << std::get<1>(side.second) << ", " << std::get<2>(side.second) << ") runs "
                  << count << " times this way and " << (back == sides.end() ? 0 : back->second)
                  << " times back";
            return fault.str();
        }
    }
    return "";
}

// Every mesh is complete (triangles, vertex and face normals of unit length), has no two
// vertices at one position (so no crease inside the face), and its vertex normals agree with
// the triangles around them and change by less than maxTurn (radians) along a side. Where the
// surface has no normal of its own (the apex of a cone), the vertex normal need only face
// the same side as the triangles around it.
void ExpectRenderMeshes(const Meshes& meshes, double maxTurn, const QX_3fPoint* singular = nullptr)
{
    for (size_t m = 0; m < meshes.size(); ++m)
    {
        const QX_Mesh& mesh = *meshes[m];
        SCOPED_TRACE("mesh " + std::to_string(m));
        ASSERT_GT(mesh.FaceCount(), 0);
        ASSERT_TRUE(mesh.HasVertexNormals());
        ASSERT_TRUE(mesh.HasFaceNormals());
        std::set<Position> positions;
        for (int v = 0; v < mesh.VertexCount(); ++v)
        {
            positions.insert(PositionOf(mesh.m_vertices[v]));
            ASSERT_NEAR(mesh.m_vertexNormals[v].Length(), 1.0, 1e-5) << "vertex " << v;
        }
        EXPECT_EQ(int(positions.size()), mesh.VertexCount()) << "vertices repeat a position";
        auto isSingular = [&](int v)
        { return singular && mesh.m_vertices[v].DistanceTo(*singular) < 1e-6; };
        for (int f = 0; f < mesh.FaceCount(); ++f)
        {
            const QX_MeshFace& face = mesh.m_faces[f];
            ASSERT_TRUE(face.IsTriangle());
            ASSERT_TRUE(face.IsValid(mesh.VertexCount()));
            ASSERT_NEAR(mesh.m_faceNormals[f].Length(), 1.0, 1e-5) << "face " << f;
            for (int corner = 0; corner < 3; ++corner)
            {
                const int here = face.vi[corner], next = face.vi[(corner + 1) % 3];
                const float agreement =
                    QX_DotProduct(mesh.m_vertexNormals[here], mesh.m_faceNormals[f]);
                ASSERT_GT(agreement, isSingular(here) ? 0.0f : 0.5f)
                    << "face " << f << " corner " << corner;
                if (isSingular(here) || isSingular(next))
                    continue;
                ASSERT_GE(QX_DotProduct(mesh.m_vertexNormals[here], mesh.m_vertexNormals[next]),
                          std::cos(maxTurn) - 1e-6)
                    << "face " << f << " side " << corner;
            }
        }
    }
}

// --- primitives -------------------------------------------------------------------------

struct PrimitiveCase
{
    const char* name;
    std::function<CVexaShape(std::string&)> make;
    int faces;
    int objectType;
    QX_3dPoint minimum, maximum;
};

const std::vector<QX_3dPoint> kSquare = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};

TEST(ShapePrimitives, HaveTheirFacesTypeAndBounds)
{
    // This test verifies each primitive's placement (base or centre at the origin given,
    // along the axis given) through its bounds, and its faces.
    const PrimitiveCase cases[] = {
        {"box",
         [](std::string& e) {
             return CVexaShape::Box({1, 2, 3}, 2, 3, 4, e);
         },
         6,
         16,
         {1, 2, 3},
         {3, 5, 7}},
        {"cylinder",
         [](std::string& e) {
             return CVexaShape::Cylinder({0, 0, 1}, kZ, 1, 2, e);
         },
         3,
         16,
         {-1, -1, 1},
         {1, 1, 3}},
        {"cylinder along -x",
         [](std::string& e) {
             return CVexaShape::Cylinder(kOrigin, {-3, 0, 0}, 1, 2, e);
         },
         3,
         16,
         {-2, -1, -1},
         {0, 1, 1}},
        {"pointed cone",
         [](std::string& e) { return CVexaShape::Cone(kOrigin, kZ, 1, 0, 2, e); },
         2,
         16,
         {-1, -1, 0},
         {1, 1, 2}},
        {"cone pointing down",
         [](std::string& e) { return CVexaShape::Cone(kOrigin, kZ, 0, 1, 2, e); },
         2,
         16,
         {-1, -1, 0},
         {1, 1, 2}},
        {"truncated cone",
         [](std::string& e) { return CVexaShape::Cone(kOrigin, kZ, 2, 1, 1, e); },
         3,
         16,
         {-2, -2, 0},
         {2, 2, 1}},
        {"cone of equal radii",
         [](std::string& e) { return CVexaShape::Cone(kOrigin, kZ, 1, 1, 1, e); },
         3,
         16,
         {-1, -1, 0},
         {1, 1, 1}},
        {"sphere",
         [](std::string& e) {
             return CVexaShape::Sphere({1, 1, 1}, 2, e);
         },
         1,
         16,
         {-1, -1, -1},
         {3, 3, 3}},
        {"torus",
         [](std::string& e) {
             return CVexaShape::Torus(kOrigin, {0, 1, 0}, 3, 1, e);
         },
         1,
         16,
         {-4, -1, -4},
         {4, 1, 4}},
        {"prism",
         [](std::string& e) {
             return CVexaShape::Prism(kSquare, {0, 0, 3}, e);
         },
         6,
         16,
         {0, 0, 0},
         {2, 2, 3}},
        {"slanted triangular prism",
         [](std::string& e) {
             return CVexaShape::Prism({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {1, 1, -1}, e);
         },
         5,
         16,
         {0, 0, -1},
         {2, 2, 0}},
        {"face of a box",
         [](std::string& e)
         {
             std::string ignored;
             return CVexaShape::Face(CVexaShape::Box(kOrigin, 1, 2, 3, ignored), 0, e);
         },
         1,
         8,
         {0, 0, 0},
         {0, 2, 3}},
    };
    for (const PrimitiveCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        const CVexaShape shape = c.make(error);
        ASSERT_FALSE(shape.IsNull()) << error;
        EXPECT_EQ(shape.FaceCount(), c.faces);
        EXPECT_EQ(shape.ObjectType(), c.objectType);
        ExpectBounds(shape, c.minimum, c.maximum);
    }
}

TEST(ShapePrimitives, RefuseSizesThatAreNotFinitePositiveLengths)
{
    // This test verifies that bad sizes come back as a null shape with a reason that names
    // the primitive and the faulty value, never as a kernel failure.
    struct Refused
    {
        std::function<CVexaShape(std::string&)> make;
        const char* said;
    };
    const Refused cases[] = {
        {[](std::string& e) { return CVexaShape::Box(kOrigin, -1, 1, 1, e); },
         "box: dx must be finite and positive, not -1"},
        {[](std::string& e) { return CVexaShape::Box(kOrigin, 1, kNaN, 1, e); }, "box: dy"},
        {[](std::string& e) { return CVexaShape::Box(kOrigin, 1, 1, kInf, e); }, "box: dz"},
        {[](std::string& e) { return CVexaShape::Box(kOrigin, 1, 1, 0, e); }, "box: dz"},
        {[](std::string& e) { return CVexaShape::Box(kOrigin, 1e-9, 1, 1, e); },
         "below the kernel's precision"},
        {[](std::string& e) {
             return CVexaShape::Box({kNaN, 0, 0}, 1, 1, 1, e);
         },
         "box: the origin must be finite"},
        {[](std::string& e) { return CVexaShape::Cylinder(kOrigin, kZ, -1, 1, e); },
         "cylinder: radius"},
        {[](std::string& e) { return CVexaShape::Cylinder(kOrigin, kZ, 1, kInf, e); },
         "cylinder: height"},
        {[](std::string& e) {
             return CVexaShape::Cylinder(kOrigin, {0, 0, 0}, 1, 1, e);
         },
         "cylinder: the axis must be a finite, non-zero direction"},
        {[](std::string& e) {
             return CVexaShape::Cylinder(kOrigin, {kNaN, 0, 1}, 1, 1, e);
         },
         "cylinder: the axis"},
        {[](std::string& e) { return CVexaShape::Cone(kOrigin, kZ, 0, 0, 1, e); },
         "cone: radius1 and radius2 cannot both be 0"},
        {[](std::string& e) { return CVexaShape::Cone(kOrigin, kZ, -1, 1, 1, e); },
         "cone: radius1"},
        {[](std::string& e) { return CVexaShape::Cone(kOrigin, kZ, 1, kNaN, 1, e); },
         "cone: radius2"},
        {[](std::string& e) { return CVexaShape::Cone(kOrigin, kZ, 1, 0, -2, e); }, "cone: height"},
        {[](std::string& e) { return CVexaShape::Sphere(kOrigin, -2, e); }, "sphere: radius"},
        {[](std::string& e) {
             return CVexaShape::Sphere({0, kInf, 0}, 1, e);
         },
         "sphere: the centre"},
        {[](std::string& e) { return CVexaShape::Torus(kOrigin, kZ, 1, 1, e); },
         "torus: the minor radius 1 must be smaller than the major radius 1"},
        {[](std::string& e) { return CVexaShape::Torus(kOrigin, kZ, 2, -1, e); },
         "torus: minor radius"},
        {[](std::string& e) {
             return CVexaShape::Prism({{0, 0, 0}, {1, 0, 0}}, kZ, e);
         },
         "prism: the polygon needs at least three points, not 2"},
        {[](std::string& e) {
             return CVexaShape::Prism({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}}, kZ, e);
         },
         "prism: the polygon needs at least three distinct points"},
        {[](std::string& e) {
             return CVexaShape::Prism({{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}}, kZ, e);
         },
         "prism: the polygon is not planar"},
        // a bow tie
        {[](std::string& e) {
             return CVexaShape::Prism({{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, kZ, e);
         },
         "prism: the polygon crosses itself"},
        {[](std::string& e) {
             return CVexaShape::Prism(kSquare, {1, 1, 0}, e);
         },
         "prism: the extrusion lies in the polygon's plane"},
        {[](std::string& e) {
             return CVexaShape::Prism(kSquare, {0, 0, kNaN}, e);
         },
         "prism: the extrusion must be a finite, non-zero vector"},
        {[](std::string& e) {
             return CVexaShape::Prism({{0, 0, 0}, {kInf, 0, 0}, {0, 1, 0}}, kZ, e);
         },
         "prism: the polygon's points must be finite"},
    };
    for (const Refused& c : cases)
    {
        SCOPED_TRACE(c.said);
        std::string error;
        const CVexaShape shape = c.make(error);
        EXPECT_TRUE(shape.IsNull());
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

TEST(ShapeValue, NullShapeAnswersEmptyEverywhere)
{
    // This test verifies that an empty shape (default or moved from) is safe to ask.
    CVexaShape moved = Box(0, 0, 0, 1, 1, 1);
    const CVexaShape taker = std::move(moved);
    for (const CVexaShape* shape : std::vector<const CVexaShape*>{&moved, nullptr})
    {
        const CVexaShape empty = shape ? CVexaShape(*shape) : CVexaShape();
        EXPECT_TRUE(empty.IsNull());
        EXPECT_EQ(empty.FaceCount(), 0);
        EXPECT_EQ(empty.ObjectType(), 0);
        QX_3dPoint minimum, maximum;
        EXPECT_FALSE(empty.BoundingBox(minimum, maximum));
        EXPECT_EQ(empty.ToText(), "");
        Meshes meshes;
        std::vector<std::string> problems;
        EXPECT_FALSE(empty.Tessellate({}, meshes, problems));
        EXPECT_TRUE(meshes.empty());
        EXPECT_FALSE(problems.empty());
        std::string error;
        CVexaShape copy = empty;
        EXPECT_FALSE(copy.Transform(QX_Xform(2.0), error));
        EXPECT_TRUE(CVexaShape::Face(empty, 0, error).IsNull());
        EXPECT_EQ(error, "face: index 0 is outside the shape's 0 faces");
    }
    EXPECT_EQ(taker.FaceCount(), 6);
}

TEST(ShapeValue, CopiesStayApartWhenOneIsMoved)
{
    const CVexaShape original = Box(0, 0, 0, 1, 1, 1);
    CVexaShape copy = original;
    QX_Xform shift(1.0);
    shift.m[0][3] = 5.0;
    std::string error;
    ASSERT_TRUE(copy.Transform(shift, error)) << error;
    ExpectBounds(original, {0, 0, 0}, {1, 1, 1});
    ExpectBounds(copy, {5, 0, 0}, {6, 1, 1});
}

// --- booleans and faces -----------------------------------------------------------------

TEST(ShapeBoolean, UnionAndCutMakeOneSolidWithTheExpectedFaces)
{
    const CVexaShape a = Box(0, 0, 0, 2, 2, 2);
    const CVexaShape overlapping = Box(1, 1, 1, 2, 2, 2);
    const std::string before = a.ToText();
    std::string error;

    // Three whole and three notched faces of each box.
    const CVexaShape joined = CVexaShape::Union(a, overlapping, error);
    ASSERT_FALSE(joined.IsNull()) << error;
    EXPECT_EQ(joined.FaceCount(), 12);
    EXPECT_EQ(joined.ObjectType(), 16);
    ExpectBounds(joined, {0, 0, 0}, {3, 3, 3});

    // Boxes side by side make one longer box: the split faces are joined again.
    const CVexaShape longer = CVexaShape::Union(a, Box(2, 0, 0, 2, 2, 2), error);
    ASSERT_FALSE(longer.IsNull()) << error;
    EXPECT_EQ(longer.FaceCount(), 6);
    ExpectBounds(longer, {0, 0, 0}, {4, 2, 2});

    // A hole through the box adds its wall.
    const CVexaShape drilled =
        CVexaShape::Cut(a,
                        Made(
                            [](std::string& e) {
                                return CVexaShape::Cylinder({1, 1, -1}, kZ, 0.5, 4, e);
                            }),
                        error);
    ASSERT_FALSE(drilled.IsNull()) << error;
    EXPECT_EQ(drilled.FaceCount(), 7);
    ExpectBounds(drilled, {0, 0, 0}, {2, 2, 2});
    EXPECT_EQ(a.ToText(), before) << "an operand changed";
    EXPECT_NEAR(SignedVolume(Tessellated(drilled)), 8.0 - M_PI * 0.25 * 2.0, 0.01);
}

TEST(ShapeBoolean, RefusesEmptyOperandsAndEmptyResults)
{
    const CVexaShape a = Box(0, 0, 0, 1, 1, 1);
    std::string error;
    EXPECT_TRUE(CVexaShape::Union(a, CVexaShape(), error).IsNull());
    EXPECT_EQ(error, "union: both shapes must be given");
    EXPECT_TRUE(CVexaShape::Cut(CVexaShape(), a, error).IsNull());
    EXPECT_EQ(error, "cut: both shapes must be given");
    EXPECT_TRUE(CVexaShape::Cut(a, Box(-1, -1, -1, 3, 3, 3), error).IsNull());
    EXPECT_EQ(error, "cut: nothing is left");
}

TEST(ShapeFace, IsASurfaceFacingAsInTheShape)
{
    // This test verifies that a face taken out keeps its outward side: its render mesh is
    // the one the face has inside the shape.
    const CVexaShape cylinder = Cylinder(1, 2);
    // A fixed tolerance: the default one follows the size, which is smaller for a face alone.
    QX_MeshParameters parameters;
    parameters.tolerance = 0.01;
    const Meshes whole = Tessellated(cylinder, parameters);
    ASSERT_EQ(whole.size(), 3u);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        std::string error;
        const CVexaShape face = CVexaShape::Face(cylinder, i, error);
        ASSERT_FALSE(face.IsNull()) << error;
        EXPECT_EQ(face.ObjectType(), 8);
        EXPECT_EQ(face.FaceCount(), 1);
        const Meshes alone = Tessellated(face, parameters);
        ASSERT_EQ(alone.size(), 1u);
        ASSERT_EQ(alone[0]->VertexCount(), whole[size_t(i)]->VertexCount());
        ASSERT_EQ(alone[0]->FaceCount(), whole[size_t(i)]->FaceCount());
        EXPECT_TRUE(alone[0]->m_faces == whole[size_t(i)]->m_faces);
        EXPECT_TRUE(alone[0]->m_vertexNormals == whole[size_t(i)]->m_vertexNormals);
    }
    std::string error;
    EXPECT_TRUE(CVexaShape::Face(cylinder, 3, error).IsNull());
    EXPECT_EQ(error, "face: index 3 is outside the shape's 3 faces");
    EXPECT_TRUE(CVexaShape::Face(cylinder, -1, error).IsNull());
}

// --- tessellation -----------------------------------------------------------------------

TEST(ShapeTessellation, BoxHasSixMeshesOfTwoTrianglesFacingOutward)
{
    const Meshes meshes = Tessellated(Box(0, 0, 0, 1, 2, 3));
    ASSERT_EQ(meshes.size(), 6u);
    for (const auto& mesh : meshes)
    {
        ASSERT_EQ(mesh->VertexCount(), 4);
        ASSERT_EQ(mesh->FaceCount(), 2);
        ASSERT_TRUE(mesh->HasFaceNormals());
        // a flat face: every normal is the face's, pointing away from the box's centre
        const QX_3fVector outward = mesh->m_faceNormals[0];
        QX_3fVector fromCentre(-0.5f * 4, -1.0f * 4, -1.5f * 4);
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_EQ(mesh->m_vertexNormals[v], outward);
            fromCentre += mesh->m_vertices[v] - QX_forigin;
        }
        EXPECT_EQ(mesh->m_faceNormals[1], outward);
        EXPECT_GT(QX_DotProduct(outward, fromCentre), 0.0f);
    }
    EXPECT_NEAR(SignedVolume(meshes), 6.0, 1e-5);
}

TEST(ShapeTessellation, CylinderHasThreeMeshes)
{
    const Meshes meshes = Tessellated(Cylinder(1, 2));
    ASSERT_EQ(meshes.size(), 3u);
    EXPECT_EQ(ClosedSurfaceFault(meshes), "");
}

TEST(ShapeTessellation, MeshesAreSmoothInsideFacesAndMeetAlongTheirBorders)
{
    // This test verifies the render mesh rules on shapes with seams (cylinder, sphere, torus),
    // poles and apexes (sphere, cone), faces turned inside the solid (the hole of a cut) and
    // a mirrored prism: each face smooth, all faces together closed and wound outward.
    std::string e;
    const CVexaShape block = Box(-2, -2, -1, 4, 4, 2);
    const CVexaShape clockwise = CVexaShape::Prism({{0, 0, 0}, {0, 2, 0}, {3, 1, 0}}, kZ, e);
    const QX_3fPoint apex(0, -3, 0);
    const struct
    {
        const char* name;
        CVexaShape shape;
        double volume;
        const QX_3fPoint* singular;
    } cases[] = {
        {"cylinder", Cylinder(1, 2, {1, 1, 0}), M_PI * 2, nullptr},
        {"sphere", CVexaShape::Sphere({1, 2, 3}, 2, e), 4.0 / 3.0 * M_PI * 8, nullptr},
        {"pointed cone", CVexaShape::Cone(kOrigin, {0, -1, 0}, 1, 0, 3, e), M_PI, &apex},
        {"torus", CVexaShape::Torus(kOrigin, kZ, 2, 0.5, e), 2 * M_PI * M_PI * 2 * 0.25, nullptr},
        {"clockwise prism", clockwise, 3.0, nullptr},
        {"drilled block", CVexaShape::Cut(block, Cylinder(1, 5, {0, 0, 1}), e), 32.0 - M_PI,
         nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.shape.IsNull());
        QX_MeshParameters parameters;
        const Meshes meshes = Tessellated(c.shape, parameters);
        ASSERT_EQ(int(meshes.size()), c.shape.FaceCount());
        // Two sides of a triangle turn by at most the grid angle each along the surface.
        ExpectRenderMeshes(meshes, 2 * parameters.gridAngle, c.singular);
        EXPECT_EQ(ClosedSurfaceFault(meshes), "");
        EXPECT_NEAR(SignedVolume(meshes), c.volume, 0.01 * c.volume);
    }
}

TEST(ShapeTessellation, FollowsTheTolerances)
{
    // This test verifies the deflection on a torus: every triangle's centre lies within the
    // tolerance of the surface, not far inside it, and finer tolerances give more vertices.
    // (On spheres the kernel's grid strays up to about twice the tolerance.)
    const double major = 10.0, minor = 3.0;
    const CVexaShape torus =
        Made([&](std::string& e) { return CVexaShape::Torus(kOrigin, kZ, major, minor, e); });
    struct Case
    {
        double tolerance, relative, expected;
    };
    // The diagonal of the torus's bounds is sqrt(26 * 26 * 2 + 6 * 6), about 37.3.
    const double diagonal = std::sqrt(26.0 * 26.0 * 2 + 6.0 * 6.0);
    const Case cases[] = {{0.1, 0, 0.1},
                          {0.01, 0, 0.01},
                          {0, 0.001, 0.001 * diagonal},
                          {0.01, 0.01, 0.01},
                          {1.0, 0.0005, 0.0005 * diagonal},
                          {0, 0, 0.001 * diagonal}};
    int previousVertices = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.tolerance) + " " + std::to_string(c.relative));
        QX_MeshParameters parameters;
        parameters.tolerance = c.tolerance;
        parameters.relativeTolerance = c.relative;
        parameters.gridAngle = 0.0; // the distance alone decides
        const Meshes meshes = Tessellated(torus, parameters);
        ASSERT_EQ(meshes.size(), 1u);
        const QX_Mesh& mesh = *meshes[0];
        double deepest = 0.0;
        for (const QX_MeshFace& face : mesh.m_faces)
        {
            const QX_3fPoint centre = (mesh.m_vertices[face.vi[0]] + mesh.m_vertices[face.vi[1]] +
                                       mesh.m_vertices[face.vi[2]]) /
                                      3.0f;
            const double ring = std::hypot(centre.x, centre.y) - major;
            deepest = std::max(deepest, minor - std::hypot(ring, double(centre.z)));
        }
        EXPECT_LE(deepest, c.expected * 1.05);
        EXPECT_GT(deepest, c.expected * 0.5) << "much finer than asked";
        if (c.tolerance == 0.01 && c.relative == 0)
        {
            EXPECT_GT(mesh.VertexCount(), previousVertices);
        }
        previousVertices = mesh.VertexCount();
    }
}

TEST(ShapeTessellation, HoldsAbsurdlyFineParametersAtALimit)
{
    // A tolerance typed three orders of magnitude too small must not ask for billions of
    // triangles: the deflection stays at 0.01% of the size at least, the angle at 5 degrees.
    const CVexaShape torus =
        Made([](std::string& e) { return CVexaShape::Torus(kOrigin, kZ, 10, 3, e); });
    QX_MeshParameters parameters;
    parameters.tolerance = 1e-12;
    parameters.gridAngle = 1e-9;
    const Meshes meshes = Tessellated(torus, parameters);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_GT(meshes[0]->VertexCount(), 5000);
    EXPECT_LT(meshes[0]->VertexCount(), 50000);
}

TEST(ShapeTessellation, RemeshesCoarserAfterFiner)
{
    const CVexaShape sphere =
        Made([](std::string& e) { return CVexaShape::Sphere(kOrigin, 1, e); });
    QX_MeshParameters coarse, fine;
    coarse.tolerance = 0.1;
    fine.tolerance = 0.001;
    const std::vector<int> fresh = VertexCounts(Tessellated(sphere, coarse));
    const std::vector<int> fineCounts = VertexCounts(Tessellated(sphere, fine));
    EXPECT_GT(fineCounts[0], fresh[0]);
    EXPECT_EQ(VertexCounts(Tessellated(sphere, coarse)), fresh);
}

TEST(ShapeTessellation, RefusesParametersThatAreNotLengths)
{
    const CVexaShape box = Box(0, 0, 0, 1, 1, 1);
    const struct
    {
        std::function<void(QX_MeshParameters&)> set;
        const char* said;
    } cases[] = {
        {[](QX_MeshParameters& p) { p.tolerance = -1; },
         "mesh parameters: the tolerance must be finite and not negative, not -1"},
        {[](QX_MeshParameters& p) { p.relativeTolerance = kNaN; }, "relative tolerance"},
        {[](QX_MeshParameters& p) { p.minimumEdgeLength = kInf; }, "minimum edge length"},
        {[](QX_MeshParameters& p) { p.gridAngle = -0.1; }, "grid angle"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.said);
        QX_MeshParameters parameters;
        c.set(parameters);
        Meshes meshes;
        std::vector<std::string> problems;
        EXPECT_FALSE(box.Tessellate(parameters, meshes, problems));
        EXPECT_TRUE(meshes.empty());
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find(c.said), std::string::npos) << problems[0];
    }
}

// The text of a box whose face `face` (0-based) has lost its surface, which the kernel
// cannot mesh.
std::string BoxTextWithoutSurface(int face)
{
    std::string text = Box(0, 0, 0, 1, 1, 1).ToText();
    size_t at = 0;
    for (int f = 0; f <= face; ++f)
        at = text.find("\nFa\n", at) + 1;
    // "Fa\n<natural restriction>  <tolerance> <surface> <location>"
    std::istringstream fields(text.substr(at + 3));
    int restriction, surface, location;
    double tolerance;
    fields >> restriction >> tolerance >> surface >> location;
    const size_t lineEnd = text.find('\n', at + 3);
    std::ostringstream line;
    line << restriction << "  " << tolerance << " 0 " << location;
    return text.replace(at + 3, lineEnd - at - 3, line.str());
}

TEST(ShapeTessellation, LeavesOutAFaceItCannotMeshAndSaysWhich)
{
    std::string error;
    const CVexaShape damaged = CVexaShape::FromText(BoxTextWithoutSurface(0), error);
    ASSERT_FALSE(damaged.IsNull()) << error;
    ASSERT_EQ(damaged.FaceCount(), 6);
    Meshes meshes;
    std::vector<std::string> problems;
    ASSERT_TRUE(damaged.Tessellate({}, meshes, problems));
    EXPECT_EQ(meshes.size(), 5u);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("face ", 0), 0u) << problems[0];
    // which face the kernel lists first is its business; the report must name a face index
    EXPECT_NE(problems[0].find(": "), std::string::npos);
}

// --- text -------------------------------------------------------------------------------

TEST(ShapeText, RoundTripKeepsTheGeometry)
{
    // The text holds vertices to 15 digits, so the first read-back can mesh a little
    // differently where the mesher's choices are balanced on a knife edge (a torus's regular
    // grid); from then on the geometry meshes the same however often it is stored.
    std::string e;
    const struct
    {
        CVexaShape shape;
        bool firstReadMeshesAlike;
    } cases[] = {
        {Box(1, 2, 3, 4, 5, 6), true},
        {Cylinder(1, 2, {1, 2, 3}), true},
        {CVexaShape::Torus({1, 1, 1}, {1, 0, 0}, 3, 1, e), false},
        {CVexaShape::Cut(Box(0, 0, 0, 2, 2, 2), Cylinder(0.5, 3), e), true},
        {CVexaShape::Face(Cylinder(1, 2), 0, e), true},
    };
    for (const auto& [shape, firstReadMeshesAlike] : cases)
    {
        ASSERT_FALSE(shape.IsNull());
        const Meshes before = Tessellated(shape);
        const std::string text = shape.ToText();
        EXPECT_EQ(text.find("Triangulations 0"), text.find("Triangulations"))
            << "the text carries triangles";
        std::string error;
        const CVexaShape back = CVexaShape::FromText(text, error);
        ASSERT_FALSE(back.IsNull()) << error;
        EXPECT_EQ(back.FaceCount(), shape.FaceCount());
        EXPECT_EQ(back.ObjectType(), shape.ObjectType());
        const Bounds bounds = BoundsOf(shape);
        ExpectBounds(back, bounds.minimum, bounds.maximum, 1e-12);
        const CVexaShape again = CVexaShape::FromText(back.ToText(), error);
        ASSERT_FALSE(again.IsNull()) << error;
        EXPECT_EQ(again.FaceCount(), shape.FaceCount());
        ExpectBounds(again, bounds.minimum, bounds.maximum, 1e-12);
        const std::vector<int> backCounts = VertexCounts(Tessellated(back));
        EXPECT_EQ(VertexCounts(Tessellated(again)), backCounts);
        if (firstReadMeshesAlike)
        {
            EXPECT_EQ(backCounts, VertexCounts(before));
        }
    }
}

TEST(ShapeText, RefusesDamagedText)
{
    // This test verifies that text that is empty, foreign, cut short anywhere or altered
    // inside comes back refused with a reason; the kernel's reader alone loops for ever on
    // most of these.
    const std::string text = Cylinder(1, 2).ToText();
    std::vector<std::string> damaged = {"", "   \n", "hello", "CASCADE Topology V3\n"};
    for (size_t cut = 1; cut < 40; ++cut)
        damaged.push_back(text.substr(0, text.size() * cut / 40));
    // a reference to a shape that does not exist, a count larger than its list, a word where
    // the kernel expects a number
    const size_t lastRef = text.rfind("\n+");
    damaged.push_back(text.substr(0, lastRef) + "\n+99 0 \n");
    std::string moreCurves = text;
    moreCurves.replace(moreCurves.find("Curves 3"), 8, "Curves 9");
    damaged.push_back(moreCurves);
    std::string wordForNumber = text;
    wordForNumber.replace(wordForNumber.find("Fa\n0  1e-07 1"), 14, "Fa\n0  1e-07 x");
    damaged.push_back(wordForNumber);
    for (const std::string& bad : damaged)
    {
        SCOPED_TRACE(bad.size());
        std::string error;
        EXPECT_TRUE(CVexaShape::FromText(bad, error).IsNull());
        EXPECT_EQ(error.rfind("shape text: ", 0), 0u) << error;
    }
}

// --- files ------------------------------------------------------------------------------

// A fresh folder per test, so that a temporary file left behind shows in its listing.
class ShapeFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = fs::path(testing::TempDir()) /
                   ("vexa_shape_" +
                    std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void Put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Get(const std::string& name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    fs::path m_folder;
};

TEST_F(ShapeFiles, RoundTripEveryFormat)
{
    // This test verifies that what is written reads back as the same shapes in the same
    // order: a box and a moved cylinder, as solids with their faces and bounds; IGES holds
    // loose faces, which reading sews back into solids.
    const CVexaShape box = Box(1, 2, 3, 4, 5, 6);
    CVexaShape cylinder = Cylinder(1, 2, {0, 1, 0});
    QX_Xform shift(1.0);
    shift.m[2][3] = -10;
    std::string error;
    ASSERT_TRUE(cylinder.Transform(shift, error)) << error;
    for (const char* name : {"part.step", "part.STP", "part.iges", "part.igs", "part.brep"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(CVexaShape::WriteFile(Path(name), {&box, &cylinder}, error)) << error;
        EXPECT_EQ(Listing(), std::vector<std::string>{name}) << "a temporary file stayed";
        std::vector<CVexaShape> read;
        ASSERT_TRUE(CVexaShape::ReadFile(Path(name), read, error)) << error;
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[0].FaceCount(), 6);
        EXPECT_EQ(read[1].FaceCount(), 3);
        for (int i = 0; i < 2; ++i)
        {
            const CVexaShape& written = i == 0 ? box : cylinder;
            EXPECT_EQ(read[size_t(i)].ObjectType(), 16);
            const Bounds bounds = BoundsOf(written);
            ExpectBounds(read[size_t(i)], bounds.minimum, bounds.maximum, 1e-6);
            const Meshes meshes = Tessellated(read[size_t(i)]);
            EXPECT_EQ(ClosedSurfaceFault(meshes), "");
            EXPECT_GT(SignedVolume(meshes), 0.0);
        }
        fs::remove(Path(name));
    }
}

TEST_F(ShapeFiles, ReplacesAnExistingFileAndKeepsItsPermissions)
{
    Put("part.brep", "old");
    fs::permissions(Path("part.brep"), fs::perms(0640));
    const CVexaShape box = Box(0, 0, 0, 1, 1, 1);
    std::string error;
    ASSERT_TRUE(CVexaShape::WriteFile(Path("part.brep"), {&box}, error)) << error;
    EXPECT_EQ(Listing(), std::vector<std::string>{"part.brep"});
    EXPECT_EQ(fs::status(Path("part.brep")).permissions(), fs::perms(0640));
    EXPECT_NE(Get("part.brep").find("\nCASCADE Topology V"), std::string::npos);
}

TEST_F(ShapeFiles, RefusesWhatCannotBeWritten)
{
    const CVexaShape box = Box(0, 0, 0, 1, 1, 1);
    const CVexaShape empty;
    const struct
    {
        std::string path;
        std::vector<const CVexaShape*> shapes;
        std::string said;
    } cases[] = {
        {Path("part.obj"), {&box}, Path("part.obj") + ": not a shape file"},
        {Path("part.step"), {}, Path("part.step") + ": there are no shapes to write"},
        {Path("part.step"), {&box, &empty}, Path("part.step") + ": an empty shape cannot be"},
        {Path("part.iges"), {&box, nullptr}, Path("part.iges") + ": an empty shape cannot be"},
        {Path("missing/part.brep"), {&box}, Path("missing/part.brep") + ": cannot create: "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(CVexaShape::WriteFile(c.path, c.shapes, error));
        EXPECT_EQ(error.rfind(c.said, 0), 0u) << error;
    }
    EXPECT_TRUE(Listing().empty());
}

TEST_F(ShapeFiles, RefusesMissingEmptyAndDamagedFilesNamingThem)
{
    // This test verifies that every file that cannot give a shape is refused with its name
    // and the reason: missing, empty, a folder, a pipe (which would keep the reader waiting),
    // a foreign kind, text of another format, a file cut short, a file without surfaces.
    const CVexaShape box = Box(0, 0, 0, 1, 2, 3);
    std::string error;
    for (const char* name : {"whole.step", "whole.iges", "whole.brep"})
        ASSERT_TRUE(CVexaShape::WriteFile(Path(name), {&box}, error)) << error;
    Put("empty.step", "");
    Put("empty.brep", "");
    fs::create_directories(Path("folder.iges"));
    ASSERT_EQ(::mkfifo(Path("pipe.brep").c_str(), 0600), 0);
    Put("mesh.obj", "v 0 0 0\n");
    Put("foreign.step", "solid box\nendsolid box\n");
    Put("foreign.iges", "not an IGES file at all\n");
    Put("foreign.brep", "CASCADE Topology V3\nLocations 0\nCurve2ds x\n");
    for (const char* name : {"whole.step", "whole.iges", "whole.brep"})
    {
        const std::string whole = Get(name);
        Put(std::string("half.") + fs::path(name).extension().string().substr(1),
            whole.substr(0, whole.size() / 2));
    }
    // a well-formed BRep text of a lone point
    Put("point.brep", "\nCASCADE Topology V1, (c) Matra-Datavision\nLocations 0\nCurve2ds 0\n"
                      "Curves 0\nPolygon3D 0\nPolygonOnTriangulations 0\nSurfaces 0\n"
                      "Triangulations 0\n\nTShapes 1\nVe\n1e-07\n0 0 0\n0 0\n\n0101101\n*\n\n"
                      "+1 0 \n");

    const struct
    {
        const char* name;
        const char* said;
    } cases[] = {
        {"missing.step", "no such file"},
        {"empty.step", "the file is empty"},
        {"empty.brep", "the file is empty"},
        {"folder.iges", "is a folder, not a file"},
        {"pipe.brep", "is not a regular file"},
        {"mesh.obj", "not a shape file; the readable kinds are STEP"},
        {"foreign.step", "is not a STEP file that can be read"},
        {"foreign.iges", "the file holds no surface or solid"},
        {"foreign.brep", "the BRep data is incomplete or of another kind"},
        {"half.step", "is not a STEP file that can be read"},
        {"half.iges", ""},
        {"half.brep", "the BRep data"},
        {"point.brep", "the BRep data holds no surface or solid"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<CVexaShape> read(1);
        EXPECT_FALSE(CVexaShape::ReadFile(Path(c.name), read, error));
        EXPECT_TRUE(read.empty());
        EXPECT_EQ(error.rfind(Path(c.name) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
    }
}

TEST_F(ShapeFiles, ReadAndTessellateFromSeveralThreads)
{
    // This test verifies that the kernel's shared state is guarded: copies share their faces,
    // in which tessellation keeps triangles while it runs (without the lock this crashes),
    // and the file readers share the kernel's process-wide exchange settings.
    std::string error;
    const CVexaShape part = CVexaShape::Cut(Box(0, 0, 0, 4, 4, 1), Cylinder(1, 3), error);
    ASSERT_FALSE(part.IsNull()) << error;
    ASSERT_TRUE(CVexaShape::WriteFile(Path("part.step"), {&part}, error)) << error;
    const std::vector<int> expected = VertexCounts(Tessellated(part));

    std::vector<std::vector<int>> counts(4);
    std::vector<int> read(4, -1);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                const CVexaShape copy = part;
                for (int round = 0; round < 5; ++round)
                {
                    Meshes meshes;
                    std::vector<std::string> problems;
                    copy.Tessellate({}, meshes, problems);
                    counts[t] = VertexCounts(meshes);
                    std::vector<CVexaShape> shapes;
                    std::string failure;
                    CVexaShape::ReadFile(Path("part.step"), shapes, failure);
                    read[t] = int(shapes.size());
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < 4; ++t)
    {
        EXPECT_EQ(counts[t], expected) << "thread " << t;
        EXPECT_EQ(read[t], 1) << "thread " << t;
    }
}

// --- transforms -------------------------------------------------------------------------

QX_Xform Matrix(std::initializer_list<double> rows)
{
    QX_Xform xform(1.0);
    auto value = rows.begin();
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            xform.m[row][column] = *value++;
    return xform;
}

TEST(ShapeTransform, MovesTurnsScalesAndMirrors)
{
    // This test verifies each kind of transform through the bounds, and that the faces still
    // wind outward (a mirror turns a solid inside out unless its faces are reversed).
    const struct
    {
        const char* name;
        QX_Xform xform;
        QX_3dPoint minimum, maximum;
        double volume;
    } cases[] = {
        {"move", Matrix({1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3}), {1, 2, 3}, {2, 4, 6}, 6},
        {"quarter turn about z",
         Matrix({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}),
         {-2, 0, 0},
         {0, 1, 3},
         6},
        {"uniform scale", Matrix({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0}), {0, 0, 0}, {2, 4, 6}, 48},
        {"mirror in x", Matrix({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}), {-1, 0, 0}, {0, 2, 3}, 6},
        {"stretch in x", Matrix({3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}), {0, 0, 0}, {3, 2, 3}, 18},
        {"stretch and mirror",
         Matrix({-3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}),
         {-3, 0, 0},
         {0, 2, 3},
         18},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CVexaShape shape = Box(0, 0, 0, 1, 2, 3);
        std::string error;
        ASSERT_TRUE(shape.Transform(c.xform, error)) << error;
        ExpectBounds(shape, c.minimum, c.maximum, 1e-6);
        const Meshes meshes = Tessellated(shape);
        EXPECT_NEAR(SignedVolume(meshes), c.volume, 1e-4);
        EXPECT_EQ(ClosedSurfaceFault(meshes), "");
    }

    // a stretched sphere becomes an ellipsoid of free-form surface, still closed
    CVexaShape sphere = Made([](std::string& e) { return CVexaShape::Sphere(kOrigin, 1, e); });
    std::string error;
    ASSERT_TRUE(sphere.Transform(Matrix({2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}), error)) << error;
    ExpectBounds(sphere, {-2, -1, -1}, {2, 1, 1}, 1e-3);
    const Meshes meshes = Tessellated(sphere);
    EXPECT_NEAR(SignedVolume(meshes), 4.0 / 3.0 * M_PI * 2, 0.05);
}

TEST(ShapeTransform, RefusesWhatCannotMoveAShapeAndLeavesItAsItWas)
{
    QX_Xform perspective(1.0);
    perspective.m[3][2] = 0.5;
    QX_Xform notFinite(1.0);
    notFinite.m[1][3] = kNaN;
    const struct
    {
        const char* name;
        QX_Xform xform;
        const char* said;
    } cases[] = {
        {"perspective", perspective, "transform: a perspective transform cannot move a shape"},
        {"not finite", notFinite, "transform: the matrix must be finite"},
        {"flattening", Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}),
         "transform: the matrix is singular"},
        {"zero", QX_Xform(), "transform: a perspective transform cannot move a shape"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CVexaShape shape = Box(0, 0, 0, 1, 1, 1);
        std::string error;
        EXPECT_FALSE(shape.Transform(c.xform, error));
        EXPECT_EQ(error, c.said);
        ExpectBounds(shape, {0, 0, 0}, {1, 1, 1});
    }
}

} // namespace
