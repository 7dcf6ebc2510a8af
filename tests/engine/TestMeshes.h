#pragma once
// Small meshes and checks shared by the engine tests.
#include "host/quxel/Mesh.h"
#include "host/quxel/MeshTopology.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace enginetest
{

inline void AddVertex(QX_Mesh& mesh, QX_3fPoint p, QX_3fVector n)
{
    mesh.m_vertices.Append(p);
    mesh.m_vertexNormals.Append(n);
}

inline QX_MeshFace Face(int a, int b, int c, int d)
{
    return QX_MeshFace{{a, b, c, d}};
}
inline QX_MeshFace Triangle(int a, int b, int c)
{
    return QX_MeshFace{{a, b, c, c}};
}

// Two unit squares at a right angle along the crease (0,0,0)-(0,1,0), each with its own four
// vertices: one in z = 0 (normal +z), one in x = 0 (normal +x).
inline QX_Mesh TwoSquares()
{
    QX_Mesh mesh;
    const QX_3fVector up(0, 0, 1), side(1, 0, 0);
    AddVertex(mesh, {0, 0, 0}, up);
    AddVertex(mesh, {1, 0, 0}, up);
    AddVertex(mesh, {1, 1, 0}, up);
    AddVertex(mesh, {0, 1, 0}, up);
    AddVertex(mesh, {0, 0, 0}, side);
    AddVertex(mesh, {0, 1, 0}, side);
    AddVertex(mesh, {0, 1, 1}, side);
    AddVertex(mesh, {0, 0, 1}, side);
    mesh.m_faces.Append(Face(0, 1, 2, 3));
    mesh.m_faces.Append(Face(4, 5, 6, 7));
    return mesh;
}

// The unit box [0,1]^3 with split normals: six outward quads of four vertices each, in the
// order bottom, top, front (y = 0), back, left (x = 0), right.
inline QX_Mesh UnitBox()
{
    // box corner k lies at (k & 1, k >> 1 & 1, k >> 2 & 1)
    struct Side
    {
        QX_3fVector normal;
        int corners[4];
    };
    const Side sides[6] = {
        {{0, 0, -1}, {0, 2, 3, 1}}, {{0, 0, 1}, {4, 5, 7, 6}},  {{0, -1, 0}, {0, 1, 5, 4}},
        {{0, 1, 0}, {2, 6, 7, 3}},  {{-1, 0, 0}, {0, 4, 6, 2}}, {{1, 0, 0}, {1, 3, 7, 5}},
    };
    QX_Mesh mesh;
    for (const Side& s : sides)
    {
        const int first = mesh.VertexCount();
        for (const int k : s.corners)
            AddVertex(mesh, {float(k & 1), float(k >> 1 & 1), float(k >> 2 & 1)}, s.normal);
        mesh.m_faces.Append(Face(first, first + 1, first + 2, first + 3));
    }
    return mesh;
}

// A closed prism around the z axis: `segments` side quads sharing their vertices (radial
// normals, so the sides are smooth) and two caps, each a fan of triangles around a centre,
// on vertices of their own (flat normals), so both rims are creases.
inline QX_Mesh Prism(int segments)
{
    QX_Mesh mesh;
    const float pi = 3.14159265f;
    for (int ring = 0; ring < 2; ++ring)
        for (int s = 0; s < segments; ++s)
        {
            const float a = 2 * pi * s / segments;
            AddVertex(mesh, {std::cos(a), std::sin(a), float(ring)}, {std::cos(a), std::sin(a), 0});
        }
    for (int s = 0; s < segments; ++s)
    {
        const int n = (s + 1) % segments;
        mesh.m_faces.Append(Face(s, n, segments + n, segments + s));
    }
    for (int cap = 0; cap < 2; ++cap)
    {
        const QX_3fVector normal(0, 0, cap ? 1.0f : -1.0f);
        const int centre = mesh.VertexCount();
        AddVertex(mesh, {0, 0, float(cap)}, normal);
        for (int s = 0; s < segments; ++s)
            AddVertex(mesh, mesh.m_vertices[cap * segments + s], normal);
        for (int s = 0; s < segments; ++s)
        {
            const int a = centre + 1 + s, b = centre + 1 + (s + 1) % segments;
            mesh.m_faces.Append(cap ? Triangle(centre, a, b) : Triangle(centre, b, a));
        }
    }
    return mesh;
}

// A closed cylinder of radius 1 and height 1 around the z axis: rings x segments side quads
// sharing their vertices (radial normals) and two caps of their own vertices, as Prism makes
// them. With a seam, the side quads of the last segment use copies of the first column's
// vertices, appended after everything else (column c of row r is vertex r * segments + c, its
// copy VertexCount() - (rings + 1) + r); texture coordinates run around the side from 0 to 1.
// The segments narrow around the side, so that the two quads beside a column differ.
inline QX_Mesh Cylinder(int segments, int rings, bool seam)
{
    QX_Mesh mesh;
    const float pi = 3.14159265f;
    for (int row = 0; row <= rings; ++row)
        for (int s = 0; s < segments; ++s)
        {
            const float a = 2 * pi * (1 - std::pow(1 - float(s) / float(segments), 1.2f));
            AddVertex(mesh, {std::cos(a), std::sin(a), float(row) / float(rings)},
                      {std::cos(a), std::sin(a), 0});
            mesh.m_textureCoords.Append(QX_2fPoint(float(s) / float(segments), float(row)));
        }
    const int copies = mesh.VertexCount() + 2 * (segments + 1);
    for (int row = 0; row < rings; ++row)
        for (int s = 0; s < segments; ++s)
        {
            const int n = (s + 1) % segments;
            const int low = row * segments, high = low + segments;
            const bool split = seam && n == 0;
            mesh.m_faces.Append(Face(low + s, split ? copies + row : low + n,
                                     split ? copies + row + 1 : high + n, high + s));
        }
    for (int cap = 0; cap < 2; ++cap)
    {
        const QX_3fVector normal(0, 0, cap ? 1.0f : -1.0f);
        const int centre = mesh.VertexCount();
        AddVertex(mesh, {0, 0, float(cap)}, normal);
        mesh.m_textureCoords.Append(QX_2fPoint(0.5f, 0.5f));
        for (int s = 0; s < segments; ++s)
        {
            const QX_3fPoint p = mesh.m_vertices[cap * rings * segments + s];
            AddVertex(mesh, p, normal);
            mesh.m_textureCoords.Append(QX_2fPoint(p.x, p.y));
        }
        for (int s = 0; s < segments; ++s)
        {
            const int a = centre + 1 + s, b = centre + 1 + (s + 1) % segments;
            mesh.m_faces.Append(cap ? Triangle(centre, a, b) : Triangle(centre, b, a));
        }
    }
    if (seam)
        for (int row = 0; row <= rings; ++row)
        {
            const int v = row * segments;
            AddVertex(mesh, mesh.m_vertices[v], mesh.m_vertexNormals[v]);
            mesh.m_textureCoords.Append(QX_2fPoint(1.0f, float(row)));
        }
    return mesh;
}

inline QX_3fVector WindingNormal(const QX_Mesh& mesh, const QX_MeshFace& f)
{
    const QX_3fPoint* v = mesh.m_vertices.Array();
    QX_3fVector n = QX_CrossProduct(v[f.vi[1]] - v[f.vi[0]], v[f.vi[2]] - v[f.vi[0]]);
    if (f.IsQuad())
        n += QX_CrossProduct(v[f.vi[2]] - v[f.vi[0]], v[f.vi[3]] - v[f.vi[0]]);
    return n;
}

// A softened closed mesh must again be closed by position, every edge run in opposite
// directions by its two faces, and every face must face away from `inside`.
inline void ExpectClosedOutward(const QX_Mesh& mesh, const QX_3fPoint& inside)
{
    const QX_MeshTopology top(mesh);
    for (int e = 0; e < top.TopEdgeCount(); ++e)
    {
        const QX_IndexList faces = top.TopEdgeFaces(e);
        ASSERT_EQ(faces.Count(), 2) << "edge " << e << " is open or shared by more faces";
        bool reversed[2] = {};
        for (int k = 0; k < 2; ++k)
            for (int s = 0; s < 4; ++s)
                if (top.TopFace(faces[k]).topEdge[s] == e)
                {
                    reversed[k] = top.TopFace(faces[k]).reversed[s];
                    break;
                }
        EXPECT_NE(reversed[0], reversed[1]) << "faces " << faces[0] << " and " << faces[1]
                                            << " run along edge " << e << " the same way";
    }
    for (int f = 0; f < mesh.FaceCount(); ++f)
    {
        const QX_MeshFace& face = mesh.m_faces[f];
        ASSERT_TRUE(face.IsValid(mesh.VertexCount())) << "face " << f;
        const QX_3fVector out = mesh.m_vertices[face.vi[0]] - inside;
        EXPECT_GT(QX_DotProduct(WindingNormal(mesh, face), out), 0.0f) << "face " << f;
    }
}

inline void ExpectNear(const QX_3fPoint& actual, const QX_3fPoint& expected, float tolerance,
                       const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

inline void ExpectNear(const QX_3fVector& actual, const QX_3fVector& expected, float tolerance,
                       const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

inline bool SameGeometry(const QX_Mesh& a, const QX_Mesh& b)
{
    return a.m_vertices == b.m_vertices && a.m_faces == b.m_faces &&
           a.m_vertexNormals == b.m_vertexNormals && a.m_textureCoords == b.m_textureCoords &&
           a.m_colors == b.m_colors && a.m_faceNormals == b.m_faceNormals;
}

} // namespace enginetest
