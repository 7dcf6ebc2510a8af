#include "engine/CreaseNormals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

namespace
{

QX_Mesh MakeMesh(const std::vector<QX_3fPoint>& points, const std::vector<QX_MeshFace>& faces)
{
    QX_Mesh mesh;
    for (const QX_3fPoint& p : points)
        mesh.m_vertices.Append(p);
    for (const QX_MeshFace& f : faces)
        mesh.m_faces.Append(f);
    return mesh;
}

QX_MeshFace Quad(int a, int b, int c, int d)
{
    return QX_MeshFace{{a, b, c, d}};
}
QX_MeshFace Tri(int a, int b, int c)
{
    return QX_MeshFace{{a, b, c, c}};
}

// The unit box with 8 shared corners and outward quads.
QX_Mesh SharedBox()
{
    return MakeMesh(
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
        {Quad(0, 3, 2, 1), Quad(4, 5, 6, 7), Quad(0, 1, 5, 4), Quad(1, 2, 6, 5), Quad(2, 3, 7, 6),
         Quad(3, 0, 4, 7)});
}

// Two unit squares sharing the edge (1,0,0)-(1,1,0); the second is bent up by bendDegrees.
QX_Mesh Hinge(double bendDegrees)
{
    const double a = bendDegrees * std::numbers::pi / 180.0;
    const float x = float(1.0 + std::cos(a)), z = float(std::sin(a));
    return MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {x, 0, z}, {x, 1, z}},
                    {Quad(0, 1, 2, 3), Quad(1, 4, 5, 2)});
}

void ExpectNear(const QX_3fVector& v, double x, double y, double z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-6) << what;
    EXPECT_NEAR(v.y, y, 1e-6) << what;
    EXPECT_NEAR(v.z, z, 1e-6) << what;
}

} // namespace

TEST(CreaseNormals, boxSplitsEveryCornerIntoThreeFacetedVertices)
{
    // This test verifies that a box without normals becomes a box with split normals, the
    // first use of each corner keeping its index and the copies following in face order.
    QX_Mesh mesh = SharedBox();
    ASSERT_TRUE(ComputeCreaseNormals(mesh));
    ASSERT_EQ(mesh.VertexCount(), 24);
    ASSERT_TRUE(mesh.HasVertexNormals());
    EXPECT_EQ(mesh.m_faces[0], Quad(0, 3, 2, 1)) << "the first face keeps its vertices";
    EXPECT_EQ(mesh.m_faces[1], Quad(4, 5, 6, 7)) << "first use of its corners";
    EXPECT_EQ(mesh.m_faces[2], Quad(8, 9, 10, 11)) << "copies are numbered in order of use";
    std::set<int> used;
    for (int face = 0; face < mesh.FaceCount(); ++face)
    {
        QX_3fVector expected = QX_CrossProduct(
            mesh.m_vertices[mesh.m_faces[face].vi[2]] - mesh.m_vertices[mesh.m_faces[face].vi[0]],
            mesh.m_vertices[mesh.m_faces[face].vi[3]] - mesh.m_vertices[mesh.m_faces[face].vi[1]]);
        expected.Unitize();
        for (int v : mesh.m_faces[face].vi)
        {
            EXPECT_TRUE(used.insert(v).second) << "vertex " << v << " is shared by two faces";
            EXPECT_EQ(mesh.m_vertexNormals[v], expected) << "face " << face;
        }
    }
}

TEST(CreaseNormals, hingeSplitsOnlyAboveTheCreaseAngle)
{
    struct Case
    {
        double bend, crease;
        bool split;
    };
    const Case cases[] = {
        {0, 0, false}, // coplanar faces stay together even at a crease angle of 0
        {20, 30, false},  {40, 30, true}, {29, 30, false},   {31, 30, true},
        {90, 100, false}, {90, 80, true}, {170, 180, false},
    };
    for (const Case& c : cases)
    {
        QX_Mesh mesh = Hinge(c.bend);
        ASSERT_TRUE(ComputeCreaseNormals(mesh, c.crease));
        EXPECT_EQ(mesh.VertexCount(), c.split ? 8 : 6)
            << "bend " << c.bend << " crease " << c.crease;
        if (c.split)
        {
            EXPECT_EQ(mesh.m_faces[1], Quad(6, 4, 5, 7));
            ExpectNear(mesh.m_vertexNormals[1], 0, 0, 1, "flat side keeps its own normal");
        }
        else
        {
            // Both faces have one right angle at each hinge vertex: the normal bisects them.
            const double half = c.bend * std::numbers::pi / 360.0;
            ExpectNear(mesh.m_vertexNormals[1], -std::sin(half), 0, std::cos(half), "averaged");
            ExpectNear(mesh.m_vertexNormals[0], 0, 0, 1, "outer vertex keeps its face's normal");
        }
    }
}

TEST(CreaseNormals, splitTriangleStaysATriangle)
{
    // The bent triangle's third corner is a copy: its repeated fourth index must follow, or
    // the triangle turns into a quad with a zero-length side.
    QX_Mesh mesh =
        MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}, {Tri(0, 1, 2), Tri(1, 3, 2)});
    ASSERT_TRUE(ComputeCreaseNormals(mesh));
    ASSERT_EQ(mesh.VertexCount(), 6);
    EXPECT_EQ(mesh.m_faces[1], Tri(4, 3, 5));
}

TEST(CreaseNormals, cornerNormalIsAngleWeightedNotAreaWeighted)
{
    // The box's top is cut into two triangles along (4,6), so corner 5 sees only one of
    // them, with half the quad's area but the same right angle. Angle weighting keeps the
    // symmetric corner normal; area weighting would tilt it away from the top.
    QX_Mesh mesh = MakeMesh(
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
        {Quad(0, 3, 2, 1), Tri(4, 5, 6), Tri(4, 6, 7), Quad(0, 1, 5, 4), Quad(1, 2, 6, 5),
         Quad(2, 3, 7, 6), Quad(3, 0, 4, 7)});
    ASSERT_TRUE(ComputeCreaseNormals(mesh, 100.0));
    ASSERT_EQ(mesh.VertexCount(), 8) << "all edges are smooth at 100 degrees";
    const double s = 1.0 / std::sqrt(3.0);
    ExpectNear(mesh.m_vertexNormals[5], s, -s, s, "corner (1,0,1)");
    ExpectNear(mesh.m_vertexNormals[0], -s, -s, -s, "corner (0,0,0)");
}

TEST(CreaseNormals, separateVerticesStayApartButShareTheSmoothNormal)
{
    // Two coplanar-ish squares at a shallow bend whose shared edge uses separate vertices
    // (a seam of texture coordinates): the seam must survive, the shading must not show it.
    QX_Mesh mesh = MakeMesh({{0, 0, 0},
                             {1, 0, 0},
                             {1, 1, 0},
                             {0, 1, 0},
                             {1, 0, 0},
                             {2, 0, 0.2f},
                             {2, 1, 0.2f},
                             {1, 1, 0}},
                            {Quad(0, 1, 2, 3), Quad(4, 5, 6, 7)});
    for (int v = 0; v < 8; ++v)
        mesh.m_textureCoords.Append(QX_2fPoint(float(v), 0.5f));
    ASSERT_TRUE(ComputeCreaseNormals(mesh));
    ASSERT_EQ(mesh.VertexCount(), 8);
    EXPECT_EQ(mesh.m_vertexNormals[1], mesh.m_vertexNormals[4]);
    EXPECT_EQ(mesh.m_vertexNormals[2], mesh.m_vertexNormals[7]);
    EXPECT_LT(mesh.m_vertexNormals[1].x, 0.0f) << "tilted by the square rising beyond x = 1";
    EXPECT_EQ(mesh.m_textureCoords[4], QX_2fPoint(4.0f, 0.5f));
}

TEST(CreaseNormals, copiesCarryPerVertexArraysAndDropArraysNotInUse)
{
    QX_Mesh mesh = Hinge(90);
    for (int v = 0; v < 6; ++v)
    {
        mesh.m_textureCoords.Append(QX_2fPoint(float(v), 1.0f));
        mesh.m_colors.Append(QX_Color(v, 0, 0));
        mesh.m_hidden.Append(v == 2);
    }
    mesh.m_hiddenCount = 1;
    mesh.m_surfaceParams.Append(QX_2dPoint(1, 1)); // too short: not in use
    ASSERT_TRUE(ComputeCreaseNormals(mesh));
    ASSERT_EQ(mesh.VertexCount(), 8);
    // Vertices 6 and 7 are the bent face's copies of 1 and 2.
    EXPECT_EQ(mesh.m_vertices[6], mesh.m_vertices[1]);
    EXPECT_EQ(mesh.m_vertices[7], mesh.m_vertices[2]);
    EXPECT_EQ(mesh.m_textureCoords.Count(), 8);
    EXPECT_EQ(mesh.m_textureCoords[7], QX_2fPoint(2.0f, 1.0f));
    EXPECT_EQ(mesh.m_colors[6], QX_Color(1, 0, 0));
    EXPECT_TRUE(mesh.m_hidden[7]);
    EXPECT_EQ(mesh.m_hiddenCount, 2) << "the hidden vertex was copied";
    EXPECT_EQ(mesh.m_surfaceParams.Count(), 0) << "an array not in use is dropped";
}

TEST(CreaseNormals, nonManifoldEdgeAndZeroAreaFaceAreCreases)
{
    // Three coplanar-looking fins on one edge: no pair can be smooth, each fin is its own.
    QX_Mesh fins = MakeMesh(
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {-1, 0, 0}, {-1, 1, 0}, {0, 0, 1}, {0, 1, 1}},
        {Quad(0, 2, 3, 1), Quad(1, 5, 4, 0), Quad(0, 1, 7, 6)});
    ASSERT_TRUE(ComputeCreaseNormals(fins, 180.0));
    EXPECT_EQ(fins.VertexCount(), 12);

    // A sliver of zero area beside a flat square: the square's normal is not spoilt.
    QX_Mesh sliver = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}},
                              {Quad(0, 1, 2, 3), Tri(1, 4, 4)});
    ASSERT_TRUE(ComputeCreaseNormals(sliver));
    ExpectNear(sliver.m_vertexNormals[1], 0, 0, 1, "square corner");
}

TEST(CreaseNormals, refusesBadInputAndLeavesTheMeshUnchanged)
{
    QX_Mesh outOfRange = Hinge(90);
    outOfRange.m_faces[1].vi[2] = 6;
    const QX_Mesh before = outOfRange;
    EXPECT_FALSE(ComputeCreaseNormals(outOfRange));
    EXPECT_EQ(outOfRange.VertexCount(), before.VertexCount());
    EXPECT_FALSE(outOfRange.HasVertexNormals());

    QX_Mesh mesh = Hinge(90);
    EXPECT_FALSE(ComputeCreaseNormals(mesh, std::nan("")));
    EXPECT_FALSE(mesh.HasVertexNormals());
}
