#include "host/quxel/MeshTopology.h"
#include "host/quxel/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

std::vector<int> ToVector(const QX_IndexList& list)
{
    return {list.begin(), list.end()};
}

// A unit box whose six sides each have four vertices of their own (24 in all), as meshes
// with sharp edges arrive: every box corner is three coincident mesh vertices.
QX_Mesh SplitBox()
{
    // Box corner k sits at (k & 1, k >> 1 & 1, k >> 2 & 1); sides wind outwards.
    const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    QX_Mesh mesh;
    for (const auto& side : sides)
    {
        const int first = mesh.VertexCount();
        for (int corner : side)
            mesh.m_vertices.Append(
                QX_3fPoint(float(corner & 1), float(corner >> 1 & 1), float(corner >> 2 & 1)));
        mesh.m_faces.Append(QX_MeshFace{{first, first + 1, first + 2, first + 3}});
    }
    return mesh;
}

TEST(MeshTopology, SplitBoxNumbering)
{
    // The numbering is fixed by the rules (first meetings in face order), so every index
    // below is part of the contract that softening results depend on.
    const QX_Mesh box = SplitBox();
    const QX_MeshTopology& top = box.Topology();
    ASSERT_EQ(top.TopVertexCount(), 8);
    ASSERT_EQ(top.TopEdgeCount(), 12);
    ASSERT_EQ(top.TopFaceCount(), 6);
    EXPECT_TRUE(box.IsManifold());

    EXPECT_EQ(ToVector(top.TopVertexMeshVertices(0)), (std::vector<int>{0, 8, 16}));
    EXPECT_EQ(ToVector(top.TopVertexMeshVertices(7)), (std::vector<int>{7, 13, 18}));
    for (int v = 0; v < box.VertexCount(); ++v)
        EXPECT_EQ(top.TopVertexPoint(top.MeshVertexTopVertex(v)), box.m_vertices[v]) << v;

    const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {0, 3}, {4, 5}, {5, 6},
                              {6, 7}, {4, 7}, {3, 5}, {0, 4}, {1, 7}, {2, 6}};
    const std::vector<int> edgeFaces[12] = {{0, 4}, {0, 3}, {0, 5}, {0, 2}, {1, 2}, {1, 5},
                                            {1, 3}, {1, 4}, {2, 5}, {2, 4}, {3, 4}, {3, 5}};
    for (int e = 0; e < 12; ++e)
    {
        EXPECT_EQ(top.TopEdgeAt(e).topVertex[0], edges[e][0]) << "edge " << e;
        EXPECT_EQ(top.TopEdgeAt(e).topVertex[1], edges[e][1]) << "edge " << e;
        EXPECT_EQ(ToVector(top.TopEdgeFaces(e)), edgeFaces[e]) << "edge " << e;
        EXPECT_EQ(top.TopEdge(edges[e][0], edges[e][1]), e);
        EXPECT_EQ(top.TopEdge(edges[e][1], edges[e][0]), e) << "either order";
    }
    EXPECT_EQ(top.TopEdge(0, 6), -1) << "a face diagonal is no edge";
    EXPECT_EQ(top.TopEdge(0, 0), -1);
    EXPECT_EQ(top.TopEdge(0, 8), -1) << "out of range";
    EXPECT_EQ(ToVector(top.TopVertexEdges(0)), (std::vector<int>{0, 3, 9}));

    const int faceEdges[6][4] = {{0, 1, 2, 3},   {4, 5, 6, 7},  {3, 8, 4, 9},
                                 {10, 6, 11, 1}, {9, 7, 10, 0}, {2, 11, 5, 8}};
    const bool reversed[6][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 1, 1},
                                 {0, 1, 1, 1}, {0, 0, 1, 1}, {1, 0, 1, 1}};
    for (int f = 0; f < 6; ++f)
    {
        EXPECT_TRUE(top.TopFace(f).IsQuad());
        for (int s = 0; s < 4; ++s)
        {
            EXPECT_EQ(top.TopFace(f).topEdge[s], faceEdges[f][s]) << "face " << f << " side " << s;
            EXPECT_EQ(top.TopFace(f).reversed[s], reversed[f][s]) << "face " << f << " side " << s;
        }
    }
    int corners[4];
    ASSERT_TRUE(top.GetTopFaceVertices(2, corners));
    EXPECT_EQ(std::vector<int>(corners, corners + 4), (std::vector<int>{0, 3, 5, 4}));
    EXPECT_FALSE(top.GetTopFaceVertices(6, corners));
    EXPECT_FALSE(top.GetTopFaceVertices(-1, corners));
}

TEST(MeshTopology, TriangleOpenAndNonManifoldEdges)
{
    // Three faces hinge on the edge A-B: two triangles and a quad; all other edges are open.
    QX_Mesh mesh;
    for (QX_3fPoint p : {QX_3fPoint(0, 0, 0), QX_3fPoint(1, 0, 0), QX_3fPoint(0, 1, 0),
                         QX_3fPoint(0, -1, 0), QX_3fPoint(1, 0, 1), QX_3fPoint(0, 0, 1)})
        mesh.m_vertices.Append(p);
    mesh.m_faces.Append(QX_MeshFace{{0, 1, 2, 2}});
    mesh.m_faces.Append(QX_MeshFace{{1, 0, 3, 3}});
    mesh.m_faces.Append(QX_MeshFace{{0, 1, 4, 5}});
    const QX_MeshTopology& top = mesh.Topology();
    EXPECT_EQ(top.TopEdgeCount(), 8);
    ASSERT_EQ(top.TopEdge(0, 1), 0);
    EXPECT_EQ(ToVector(top.TopEdgeFaces(0)), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(mesh.IsManifold()) << "three faces on one edge";

    const QX_MeshTopFace& triangle = top.TopFace(1);
    EXPECT_TRUE(triangle.IsTriangle());
    EXPECT_EQ(triangle.topEdge[0], 0);
    EXPECT_TRUE(triangle.reversed[0]) << "face 1 runs from B to A";
    EXPECT_EQ(triangle.topEdge[3], triangle.topEdge[2]) << "the fourth side repeats the third";
    EXPECT_EQ(triangle.reversed[3], triangle.reversed[2]);
    EXPECT_EQ(ToVector(top.TopEdgeFaces(triangle.topEdge[2])), std::vector<int>{1})
        << "an open edge has one face";
    int corners[4];
    ASSERT_TRUE(top.GetTopFaceVertices(1, corners));
    EXPECT_EQ(corners[3], corners[2]);

    // Without the quad, open edges remain and the mesh counts as manifold; the cached
    // topology is only rebuilt on request.
    mesh.m_faces.Remove(2);
    EXPECT_FALSE(mesh.IsManifold());
    mesh.DestroyTopology();
    EXPECT_TRUE(mesh.IsManifold());
}

TEST(MeshTopology, GroupsExactlyEqualPositionsOnly)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // -0 equals 0 and must group with it, whatever its bits; NaN equals nothing; a position
    // one float step away is another vertex.
    QX_Mesh mesh;
    for (QX_3fPoint p : {QX_3fPoint(0, 0, 0), QX_3fPoint(1, 0, 0), QX_3fPoint(-0.0f, 0, -0.0f),
                         QX_3fPoint(nan, 0, 0), QX_3fPoint(nan, 0, 0),
                         QX_3fPoint(std::nextafter(1.0f, 2.0f), 0, 0), QX_3fPoint(0, -0.0f, 0),
                         QX_3fPoint(1, 0, 0)})
        mesh.m_vertices.Append(p);
    const QX_MeshTopology& top = mesh.Topology();
    const std::vector<int> groups[] = {{0, 2, 6}, {1, 7}, {3}, {4}, {5}};
    ASSERT_EQ(top.TopVertexCount(), 5);
    for (int t = 0; t < 5; ++t)
        EXPECT_EQ(ToVector(top.TopVertexMeshVertices(t)), groups[t]) << "top vertex " << t;
}

// This test verifies that the topological vertices built alone group, number and list the
// mesh vertices as the topology does, NaN positions standing alone.
TEST(MeshTopology, TopVerticesAloneAreTheTopologysOwn)
{
    QX_Mesh mesh = SplitBox();
    mesh.m_vertices.Append(QX_3fPoint(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    mesh.m_vertices.Append(QX_3fPoint(-0.0f, 0, 0));
    const QX_MeshTopVertices alone(mesh);
    const QX_MeshTopology topology(mesh);
    ASSERT_EQ(alone.TopVertexCount(), topology.TopVertexCount());
    EXPECT_EQ(alone.TopVertexCount(), 9);
    ASSERT_EQ(alone.MeshVertexCount(), mesh.VertexCount());
    for (int v = 0; v < mesh.VertexCount(); ++v)
    {
        EXPECT_EQ(alone.MeshVertexTopVertex(v), topology.MeshVertexTopVertex(v)) << v;
        EXPECT_EQ(alone.MeshVertexTopVertices()[v], alone.MeshVertexTopVertex(v)) << v;
    }
    for (int t = 0; t < alone.TopVertexCount(); ++t)
    {
        EXPECT_EQ(ToVector(alone.TopVertexMeshVertices(t)),
                  ToVector(topology.TopVertexMeshVertices(t)))
            << t;
        EXPECT_EQ(alone.TopVertexMeshVertexCount(t), alone.TopVertexMeshVertices(t).Count()) << t;
        const QX_3fPoint a = alone.TopVertexPoint(t), b = topology.TopVertexPoint(t);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << t; // NaN compares unequal to itself
    }
    EXPECT_EQ(alone.TopVertexMeshVertices(-1).Count(), 0);
    EXPECT_EQ(alone.TopVertexMeshVertices(9).Count(), 0);
}

TEST(MeshTopology, FacesWithBadIndicesJoinNoEdge)
{
    // Such faces come from files; reading through their indices would run off the arrays.
    QX_Mesh mesh;
    for (QX_3fPoint p :
         {QX_3fPoint(0, 0, 0), QX_3fPoint(1, 0, 0), QX_3fPoint(0, 1, 0), QX_3fPoint(1, 0, 0)})
        mesh.m_vertices.Append(p);
    mesh.m_faces.Append(QX_MeshFace{{0, 1, 9, 9}});  // index past the vertices
    mesh.m_faces.Append(QX_MeshFace{{-1, 0, 1, 2}}); // negative index
    mesh.m_faces.Append(QX_MeshFace{{0, 1, 2, 2}});  // valid
    mesh.m_faces.Append(QX_MeshFace{{1, 3, 2, 2}});  // corners 0 and 1 coincide
    mesh.m_faces.Append(QX_MeshFace{{0, 1, 0, 2}});  // runs along 0-1 twice
    const QX_MeshTopology& top = mesh.Topology();
    ASSERT_EQ(top.TopFaceCount(), 5);
    int corners[4];
    for (int f : {0, 1})
    {
        EXPECT_FALSE(top.GetTopFaceVertices(f, corners)) << f;
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(top.TopFace(f).topEdge[s], -1) << f;
    }
    EXPECT_EQ(top.TopEdgeCount(), 3);
    EXPECT_EQ(top.TopFace(3).topEdge[0], -1) << "a side of no length is no edge";
    EXPECT_EQ(top.TopFace(3).topEdge[1], top.TopEdge(1, 2));
    EXPECT_EQ(ToVector(top.TopEdgeFaces(top.TopEdge(0, 1))), (std::vector<int>{2, 4}))
        << "face 4 is listed once although two of its sides run along the edge";
    EXPECT_EQ(top.TopFace(4).reversed[0], false);
    EXPECT_EQ(top.TopFace(4).reversed[1], true);
}

TEST(MeshTopology, WithoutVertexEdgesTheRestIsTheSame)
{
    // A split box with a second box sharing one of its corners, so that vertices, edges and
    // faces are not all alike.
    QX_Mesh mesh = SplitBox();
    for (int v = 0; v < 24; ++v)
        mesh.m_vertices.Append(mesh.m_vertices[v] + QX_3fVector(1, 1, 1));
    for (int f = 0; f < 6; ++f)
    {
        QX_MeshFace face = mesh.m_faces[f];
        for (int& v : face.vi)
            v += 24;
        mesh.m_faces.Append(face);
    }
    const QX_MeshTopology full(mesh);
    const QX_MeshTopology lean(mesh, QX_MeshTopology::VertexEdges::Omitted);
    ASSERT_EQ(lean.TopVertexCount(), full.TopVertexCount());
    ASSERT_EQ(lean.TopEdgeCount(), full.TopEdgeCount());
    ASSERT_EQ(lean.TopFaceCount(), full.TopFaceCount());
    EXPECT_EQ(full.TopVertexCount(), 15) << "the boxes share one corner";
    for (int t = 0; t < full.TopVertexCount(); ++t)
    {
        EXPECT_EQ(ToVector(lean.TopVertexMeshVertices(t)), ToVector(full.TopVertexMeshVertices(t)));
        EXPECT_EQ(lean.TopVertexEdges(t).Count(), 0);
        EXPECT_GT(full.TopVertexEdges(t).Count(), 0);
        for (int u = -1; u <= full.TopVertexCount(); ++u)
            EXPECT_EQ(lean.TopEdge(t, u), full.TopEdge(t, u)) << t << "-" << u;
    }
    for (int e = 0; e < full.TopEdgeCount(); ++e)
    {
        EXPECT_EQ(lean.TopEdgeAt(e).topVertex[0], full.TopEdgeAt(e).topVertex[0]);
        EXPECT_EQ(lean.TopEdgeAt(e).topVertex[1], full.TopEdgeAt(e).topVertex[1]);
        EXPECT_EQ(ToVector(lean.TopEdgeFaces(e)), ToVector(full.TopEdgeFaces(e)));
    }
    for (int f = 0; f < full.TopFaceCount(); ++f)
        for (int s = 0; s < 4; ++s)
        {
            EXPECT_EQ(lean.TopFace(f).topEdge[s], full.TopFace(f).topEdge[s]);
            EXPECT_EQ(lean.TopFace(f).reversed[s], full.TopFace(f).reversed[s]);
        }
    EXPECT_EQ(lean.IsManifold(), full.IsManifold());
}

} // namespace

namespace
{

// This test verifies meshes whose faces make no edge at all: no faces, every corner one
// vertex, every corner at one position. Their lists are empty but must still be read safely
// (the sanitizer build checks the pointer arithmetic on the empty flat arrays).
TEST(MeshTopology, MeshesWithoutEdges)
{
    struct Case
    {
        const char* what;
        int vertices;
        std::vector<QX_MeshFace> faces;
    };
    const Case cases[] = {
        {"one face, one vertex", 2, {QX_MeshFace{{1, 1, 1, 1}}}},
        {"corners at one position", 3, {QX_MeshFace{{0, 1, 2, 2}}}},
        {"no faces", 2, {}},
        {"bad indices only", 1, {QX_MeshFace{{0, 4, 5, 5}}}},
    };
    for (const Case& c : cases)
    {
        QX_Mesh mesh;
        for (int v = 0; v < c.vertices; ++v)
            mesh.m_vertices.Append(QX_3fPoint(1, 2, 3));
        for (const QX_MeshFace& f : c.faces)
            mesh.m_faces.Append(f);
        const QX_MeshTopology top(mesh);
        EXPECT_EQ(top.TopEdgeCount(), 0) << c.what;
        EXPECT_EQ(top.TopVertexCount(), 1) << c.what;
        EXPECT_EQ(top.TopVertexEdges(0).Count(), 0) << c.what;
        EXPECT_EQ(top.TopVertexMeshVertices(0).Count(), c.vertices) << c.what;
        EXPECT_EQ(top.TopEdge(0, 0), -1) << c.what;
        EXPECT_TRUE(top.IsManifold()) << c.what;
        for (int f = 0; f < top.TopFaceCount(); ++f)
            for (int s = 0; s < 4; ++s)
                EXPECT_EQ(top.TopFace(f).topEdge[s], -1) << c.what;
    }
}

} // namespace
