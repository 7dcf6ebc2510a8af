#include "engine/CreaseEdges.h"
#include "engine/SoftenMesh.h"

#include "TestMeshes.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{

using namespace enginetest;

// What FindCreaseEdges must find, read off the full topology edge by edge, as the softening
// once read it: edges of exactly two faces with different vertices at an end, each as the
// lowest side of each face along it; edges of more than two faces with their ends.
CCreaseEdges FromTopology(const QX_Mesh& mesh)
{
    const QX_MeshTopology topology(mesh);
    CCreaseEdges expected;
    const auto lowestSide = [&](int face, int edge)
    {
        const QX_MeshTopFace& topFace = topology.TopFace(face);
        for (int s = 0; s < (topFace.IsTriangle() ? 3 : 4); ++s)
            if (topFace.topEdge[s] == edge)
                return 4 * face + s;
        return -1;
    };
    for (int e = 0; e < topology.TopEdgeCount(); ++e)
    {
        const QX_IndexList faces = topology.TopEdgeFaces(e);
        const QX_MeshTopEdge& edge = topology.TopEdgeAt(e);
        if (faces.Count() > 2)
        {
            if (expected.overTwoFaces++ == 0)
                expected.firstOverTwoFaces = edge.topVertex[0];
            if (expected.overTwoFacesEnds.empty())
                expected.overTwoFacesEnds.assign(size_t(topology.TopVertexCount()), 0);
            expected.overTwoFacesEnds[size_t(edge.topVertex[0])] = 1;
            expected.overTwoFacesEnds[size_t(edge.topVertex[1])] = 1;
        }
        if (faces.Count() != 2)
            continue;
        const bool smooth = FaceCornerVertex(topology, faces[0], edge.topVertex[0]) ==
                                FaceCornerVertex(topology, faces[1], edge.topVertex[0]) &&
                            FaceCornerVertex(topology, faces[0], edge.topVertex[1]) ==
                                FaceCornerVertex(topology, faces[1], edge.topVertex[1]);
        if (!smooth)
            expected.creases.Append({lowestSide(faces[0], e), lowestSide(faces[1], e)});
    }
    return expected;
}

void ExpectSame(const CCreaseEdges& got, const CCreaseEdges& expected, const char* what)
{
    ASSERT_EQ(got.creases.Count(), expected.creases.Count()) << what;
    for (int i = 0; i < got.creases.Count(); ++i)
    {
        EXPECT_EQ(got.creases[i].side0, expected.creases[i].side0) << what << ", crease " << i;
        EXPECT_EQ(got.creases[i].side1, expected.creases[i].side1) << what << ", crease " << i;
    }
    EXPECT_EQ(got.overTwoFaces, expected.overTwoFaces) << what;
    EXPECT_EQ(got.firstOverTwoFaces, expected.firstOverTwoFaces) << what;
    EXPECT_EQ(got.overTwoFacesEnds, expected.overTwoFacesEnds) << what;
}

CCreaseEdges Find(const QX_Mesh& mesh, bool stopAtOverTwo, bool* answer = nullptr)
{
    const QX_MeshTopVertices topVertices(mesh);
    CCreaseEdges edges;
    const bool found = FindCreaseEdges(mesh, topVertices, stopAtOverTwo, true, edges);
    if (answer)
        *answer = found;
    return edges;
}

// Faces on a few positions picked at random, so that positions repeat across vertices, faces
// run along one edge on two sides, corners coincide, edges gather many faces and some corner
// lies at a position that is not a number.
QX_Mesh RoughMesh(uint32_t seed, int faces)
{
    uint32_t state = seed;
    const auto next = [&](uint32_t n)
    {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    QX_Mesh mesh;
    const int positions = 3 + int(next(12));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int v = 0; v < 3 * positions; ++v)
    {
        const int p = int(next(uint32_t(positions)));
        const QX_3fPoint where = p == 0 && next(4) == 0 ? QX_3fPoint(nan, 0, 0)
                                                        : QX_3fPoint(float(p % 3), float(p / 3), 0);
        AddVertex(mesh, where, {0, 0, 1});
    }
    const uint32_t vertices = uint32_t(mesh.VertexCount());
    for (int f = 0; f < faces; ++f)
    {
        const int a = int(next(vertices)), b = int(next(vertices)), c = int(next(vertices));
        mesh.m_faces.Append(next(3) == 0 ? Triangle(a, b, c) : Face(a, b, c, int(next(vertices))));
    }
    return mesh;
}

// This test verifies that the crease edges from the face sides are those of the topology, in
// its edge order, with the lowest side of each face, on the engine's test meshes and on many
// rough ones (fins, faces along one edge twice, coincident corners, NaN positions).
TEST(CreaseEdges, SameAsTheTopologyEdgeByEdge)
{
    const QX_Mesh meshes[] = {TwoSquares(), UnitBox(), Prism(7), Cylinder(12, 3, true)};
    for (const QX_Mesh& mesh : meshes)
        ExpectSame(Find(mesh, false), FromTopology(mesh), "test mesh");
    for (uint32_t seed = 1; seed <= 400; ++seed)
    {
        const QX_Mesh mesh = RoughMesh(seed, 1 + int(seed % 40));
        SCOPED_TRACE(seed);
        ExpectSame(Find(mesh, false), FromTopology(mesh), "rough mesh");
    }
}

// This test verifies that asked to stop at an edge of more than two faces, the search answers
// false exactly when there is one, and finds everything the same when there is none.
TEST(CreaseEdges, StopsAtAnEdgeOfMoreThanTwoFaces)
{
    int stopped = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed)
    {
        const QX_Mesh mesh = RoughMesh(seed, 1 + int(seed % 25));
        const CCreaseEdges expected = FromTopology(mesh);
        bool answer = false;
        const CCreaseEdges got = Find(mesh, true, &answer);
        EXPECT_EQ(answer, expected.overTwoFaces == 0) << seed;
        if (answer)
            ExpectSame(got, expected, "manifold rough mesh");
        stopped += !answer;
    }
    EXPECT_GT(stopped, 0) << "no rough mesh had an edge of more than two faces";
    EXPECT_LT(stopped, 200) << "every rough mesh had an edge of more than two faces";
}

// This test verifies meshes that give no edge at all: no faces, and faces whose corners all lie
// at one position.
TEST(CreaseEdges, MeshesWithoutEdges)
{
    QX_Mesh empty;
    QX_Mesh collapsed;
    for (int v = 0; v < 4; ++v)
        AddVertex(collapsed, {1, 2, 3}, {0, 0, 1});
    collapsed.m_faces.Append(Face(0, 1, 2, 3));
    collapsed.m_faces.Append(Triangle(3, 2, 1));
    for (const QX_Mesh* mesh : {&empty, &collapsed})
    {
        bool answer = false;
        const CCreaseEdges edges = Find(*mesh, true, &answer);
        EXPECT_TRUE(answer);
        EXPECT_EQ(edges.creases.Count(), 0);
        EXPECT_EQ(edges.overTwoFaces, 0);
        EXPECT_EQ(edges.firstOverTwoFaces, -1);
        EXPECT_TRUE(edges.overTwoFacesEnds.empty());
    }
}

} // namespace
