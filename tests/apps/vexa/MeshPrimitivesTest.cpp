// Mesh primitives: closed, outward, with creases exactly where the solid has edges.
#include "apps/vexa/MeshPrimitives.h"

#include "host/quxel/MeshTopology.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <functional>

namespace
{

constexpr double kPi = 3.14159265358979323846;

// The enclosed volume by the divergence theorem: positive only when every face winds
// outward, and near the solid's volume only when the mesh is closed.
double SignedVolume(const QX_Mesh& mesh)
{
    // The origin may lie inside or outside the solid: on a closed mesh the parts of the tetrahedra
    // beyond the surface cancel out.
    double volume = 0.0;
    auto p = [&](int i)
    {
        const QX_3fPoint& v = mesh.m_vertices[i];
        return std::array<double, 3>{v.x, v.y, v.z};
    };
    auto tri = [&](int a, int b, int c)
    {
        const auto pa = p(a), pb = p(b), pc = p(c);
        // One sixth of the determinant of the three corners is the signed volume of the
        // tetrahedron they form with the origin. Swapping two corners flips the sign, so an inward
        // face subtracts what it should add.
        volume +=
            (pa[0] * (pb[1] * pc[2] - pb[2] * pc[1]) - pa[1] * (pb[0] * pc[2] - pb[2] * pc[0]) +
             pa[2] * (pb[0] * pc[1] - pb[1] * pc[0])) /
            6.0;
    };
    for (int f = 0; f < mesh.FaceCount(); ++f)
    {
        const QX_MeshFace& face = mesh.m_faces[f];
        tri(face.vi[0], face.vi[1], face.vi[2]);
        // A quad is split along its 0-2 diagonal, and both triangles keep the quad's winding.
        if (face.IsQuad())
            tri(face.vi[0], face.vi[2], face.vi[3]);
    }
    return volume;
}

// Edges whose two faces use separate vertices along them: the mesh's creases.
int CreaseCount(const QX_Mesh& mesh)
{
    const QX_MeshTopology& topology = mesh.Topology();
    int creases = 0;
    for (int e = 0; e < topology.TopEdgeCount(); ++e)
    {
        // An edge without exactly two faces has no pair of sides to compare, so it is not counted;
        // the manifold check in the test judges such edges.
        const QX_IndexList faces = topology.TopEdgeFaces(e);
        if (faces.Count() != 2)
            continue;
        const QX_MeshTopEdge& edge = topology.TopEdgeAt(e);
        // Finds which mesh vertex a face uses at a topology vertex. Mesh vertices at one position
        // share a topology vertex, so two faces can meet there and still use different mesh
        // vertices, each with its own normal. All four corners are read for triangles too.
        auto meshVertexOf = [&](int face, int topVertex)
        {
            const QX_MeshFace& f = mesh.m_faces[face];
            for (int c = 0; c < 4; ++c)
                if (topology.MeshVertexTopVertex(f.vi[c]) == topVertex)
                    return f.vi[c];
            return -1;
        };
        if (meshVertexOf(faces[0], edge.topVertex[0]) != meshVertexOf(faces[1], edge.topVertex[0]))
            ++creases;
    }
    return creases;
}

struct Case
{
    const char* name;
    // Returns true and fills the mesh, or returns false and puts the reason in the string.
    std::function<bool(QX_Mesh&, std::string&)> make;
    double volume;
    double tolerance; // relative, for the faceting
    // Counted in mesh edges, so a round rim contributes one crease per segment.
    int creases;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Case; without it a
// failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class VexaMeshPrimitive : public testing::TestWithParam<Case>
{
};

TEST_P(VexaMeshPrimitive, ClosedOutwardAndCreasedAtItsEdges)
{
    const Case& c = GetParam();
    QX_Mesh mesh;
    std::string error;
    ASSERT_TRUE(c.make(mesh, error)) << error;
    ASSERT_GT(mesh.FaceCount(), 0);
    // Asserted before the loop below indexes m_vertexNormals by vertex.
    ASSERT_TRUE(mesh.HasVertexNormals());
    // This must stop the test rather than merely record a failure, because SignedVolume and
    // CreaseCount use the face indices to read vertices without checking them.
    for (int f = 0; f < mesh.FaceCount(); ++f)
        ASSERT_TRUE(mesh.m_faces[f].IsValid(mesh.VertexCount())) << c.name << " face " << f;
    for (int v = 0; v < mesh.VertexCount(); ++v)
        ASSERT_NEAR(mesh.m_vertexNormals[v].Length(), 1.0, 1e-5) << c.name << " vertex " << v;
    EXPECT_TRUE(mesh.IsManifold()) << c.name;
    // The tolerance is scaled by the volume: 0.003 on the cylinder's 1.571 allows about 0.0047. A
    // mesh wound inward gives a negative volume and fails.
    EXPECT_NEAR(SignedVolume(mesh), c.volume, c.volume * c.tolerance) << c.name;
    EXPECT_EQ(CreaseCount(mesh), c.creases) << c.name;
}

// The origin is away from zero so that the placement is exercised. The axis is passed as given,
// not unitized: (1, 1, 0.2) is about 1.43 long, yet the tilted cylinder must have the same volume
// as the upright one.
CMeshPrimitiveAxis Along(double x, double y, double z)
{
    CMeshPrimitiveAxis placement;
    placement.origin = {1, 2, 3};
    placement.axis = {x, y, z};
    return placement;
}

// Smooth sides add no creases, so a cylinder or frustum of 64 segments has two rims of 64, making
// 128, while the cone that ends in radius 0 has only its base rim, 64.
INSTANTIATE_TEST_SUITE_P(
    Kinds, VexaMeshPrimitive,
    testing::Values(
        Case{"box",
             [](QX_Mesh& m, std::string& e) {
                 return MakeBoxMesh({1, 2, 3}, 2, 3, 4, m, e);
             },
             24.0, 1e-6, 12},
        // 64 sides: the polygon holds 0.16% less than the circle
        Case{"cylinder",
             [](QX_Mesh& m, std::string& e)
             { return MakeCylinderMesh(Along(0, 0, 1), 0.5, 2, 64, m, e); },
             kPi * 0.25 * 2, 0.003, 128},
        Case{"tilted cylinder",
             [](QX_Mesh& m, std::string& e)
             { return MakeCylinderMesh(Along(1, 1, 0.2), 0.5, 2, 64, m, e); },
             kPi * 0.25 * 2, 0.003, 128},
        Case{"cone",
             [](QX_Mesh& m, std::string& e)
             { return MakeConeMesh(Along(0, 0, -1), 1, 0, 3, 64, m, e); },
             kPi * 3 / 3, 0.003, 64},
        Case{"frustum",
             [](QX_Mesh& m, std::string& e)
             { return MakeConeMesh(Along(0, 1, 0), 1, 0.5, 1, 64, m, e); },
             kPi*(1 + 0.5 + 0.25) / 3, 0.003, 128},
        Case{"sphere",
             [](QX_Mesh& m, std::string& e) {
                 // Faceting in two directions loses more volume than in one, hence the wider
                 // tolerance here and for the torus. Neither solid has an edge, so no crease is
                 // expected anywhere.
                 return MakeSphereMesh({1, 2, 3}, 2, 64, m, e);
             },
             4.0 / 3 * kPi * 8, 0.01, 0},
        Case{"torus",
             [](QX_Mesh& m, std::string& e)
             { return MakeTorusMesh(Along(0, 0, 1), 2, 0.5, 64, m, e); },
             2 * kPi* kPi * 2 * 0.25, 0.01, 0},
        // an L-shaped, non-convex polygon: its caps need ear clipping
        Case{"prism",
             [](QX_Mesh& m, std::string& e)
             {
                 // The L has area 2 + 1 = 3, swept by 1.5 to 4.5. Its six corners give 6 edges on
                 // each cap and 6 along the sweep, 18 in all; the edges that triangulate the caps
                 // must not count as creases.
                 return MakePrismMesh(
                     {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}},
                     {0, 0, 1.5}, m, e);
             },
             3 * 1.5, 1e-6, 18},
        // the same polygon clockwise, swept downwards: turned to wind outward all the same
        Case{"prism turned",
             [](QX_Mesh& m, std::string& e)
             {
                 // Area and sweep length are unchanged, so the volume must again be 4.5 with a
                 // positive sign.
                 return MakePrismMesh(
                     {{0, 2, 0}, {1, 2, 0}, {1, 1, 0}, {2, 1, 0}, {2, 0, 0}, {0, 0, 0}},
                     {0, 0, -1.5}, m, e);
             },
             3 * 1.5, 1e-6, 18}),
    [](const testing::TestParamInfo<Case>& info)
    {
        // GoogleTest accepts only letters, digits and underscores in these names, so "tilted
        // cylinder" becomes "tilted_cylinder". The names must also stay unique within the suite.
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == ' ')
                ch = '_';
        return name;
    });

// The cases above run under the suite name Kinds/VexaMeshPrimitive, so this plain test can use the
// bare name without a fixture clash.
TEST(VexaMeshPrimitive, RefusesWhatCannotBeMade)
{
    struct Refusal
    {
        const char* what;
        std::function<bool(QX_Mesh&, std::string&)> make;
        // A fragment the error text must contain, so the full wording can change as long as this
        // word stays.
        const char* reason;
    };
    const double inf = INFINITY;
    const Refusal refusals[] = {
        {"box of zero width",
         [](QX_Mesh& m, std::string& e) {
             return MakeBoxMesh({0, 0, 0}, 0, 1, 1, m, e);
         },
         "width"},
        {"box at infinity",
         [&](QX_Mesh& m, std::string& e) {
             // The lambda captures by reference to read inf, which outlives the loop that calls
             // it.
             return MakeBoxMesh({inf, 0, 0}, 1, 1, 1, m, e);
         },
         "finite"},
        {"cylinder of two segments",
         [](QX_Mesh& m, std::string& e) { return MakeCylinderMesh({}, 1, 1, 2, m, e); },
         "segments"},
        {"cylinder without axis",
         [](QX_Mesh& m, std::string& e)
         { return MakeCylinderMesh(Along(0, 0, 0), 1, 1, 16, m, e); },
         "axis"},
        {"cone of two points",
         [](QX_Mesh& m, std::string& e) { return MakeConeMesh({}, 0, 0, 1, 16, m, e); }, "radii"},
        {"torus inside out",
         [](QX_Mesh& m, std::string& e) { return MakeTorusMesh({}, 1, 2, 16, m, e); }, "minor"},
        {"prism of two points",
         [](QX_Mesh& m, std::string& e) {
             return MakePrismMesh({{0, 0, 0}, {1, 0, 0}}, {0, 0, 1}, m, e);
         },
         "three"},
        {"prism crossing itself",
         [](QX_Mesh& m, std::string& e) {
             // The first and third sides cross at (2/3, 2/3). The signed area is -1 rather than 0,
             // so a test for zero area alone would not catch this polygon.
             return MakePrismMesh({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 1, 0}}, {0, 0, 1}, m, e);
         },
         "crosses"},
        {"prism out of plane",
         [](QX_Mesh& m, std::string& e) {
             // Three points always share a plane, so it takes a fourth, lifted here to z = 1, to
             // break planarity.
             return MakePrismMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}}, {0, 0, 1}, m, e);
         },
         "planar"},
        {"prism swept sideways",
         [](QX_Mesh& m, std::string& e) {
             // The sweep runs along x within the polygon's own plane z = 0, so the prism would
             // enclose no volume.
             return MakePrismMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {1, 0, 0}, m, e);
         },
         "plane"},
    };
    for (const Refusal& refusal : refusals)
    {
        // A fresh mesh and error for each case keep one refusal's text from satisfying the search
        // of the next.
        QX_Mesh mesh;
        std::string error;
        EXPECT_FALSE(refusal.make(mesh, error)) << refusal.what;
        EXPECT_NE(error.find(refusal.reason), std::string::npos) << refusal.what << ": " << error;
    }
}

} // namespace
