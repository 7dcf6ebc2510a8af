// Softening of crease edges.
//
// The input is a render mesh whose sharp edges are unwelded: the two faces beside a sharp edge
// use separate vertices at the same location, each with its own normal. The topology groups
// those vertices, and an edge whose two faces use different vertices is a crease. The steps:
//   1. refuse what cannot be softened;
//   2. find the creases and decide which strip and corner vertices each one gets;
//   3. point every vertex beside a crease into its face, perpendicular to the crease;
//   4. limit each offset to a third of the corner's distance to the line through its
//      neighbours, so that pulled vertices never cross;
//   5. move the vertices;
//   6. place one corner point (and corner normal) where three or more vertices meet;
//   7. close the gaps with strip quads or triangles and corner triangles.
//
// Every check that can refuse the mesh (steps 2 and 4, and the corner normals of step 6) runs
// before the mesh changes, so that a refusal leaves it untouched. Only then are the new
// vertices appended, in the order step 2 numbered them, copied from the vertices as they came
// in; the moves of step 5 are written into the mesh itself, and step 7 works out each corner
// point from the moved vertices where it places it. So the working memory is one record per
// crease and one direction and limit per vertex, which matters on a million faces: fresh
// memory costs more than the arithmetic. Every step works in single precision where the mesh
// data are single precision.
#include "engine/SoftenMesh.h"

#include "host/quxel/Mesh.h"
#include "host/quxel/MeshTopology.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

// ---------------------------------------------------------------------------------------
// preconditions

bool FaceIndicesInRange(const QX_Mesh& mesh)
{
    const unsigned vertexCount = static_cast<unsigned>(mesh.VertexCount());
    for (const QX_MeshFace& face : mesh.m_faces)
    {
        // a negative index turns into a huge unsigned one
        if (static_cast<unsigned>(face.vi[0]) >= vertexCount ||
            static_cast<unsigned>(face.vi[1]) >= vertexCount ||
            static_cast<unsigned>(face.vi[2]) >= vertexCount ||
            static_cast<unsigned>(face.vi[3]) >= vertexCount)
            return false;
    }
    return true;
}

// Every mesh vertex must belong to a topological vertex before corners can be looked up.
bool TopVerticesInRange(const QX_MeshTopology& topology, int vertexCount)
{
    const unsigned topVertexCount = static_cast<unsigned>(topology.TopVertexCount());
    for (int meshVertex = 0; meshVertex < vertexCount; ++meshVertex)
    {
        if (static_cast<unsigned>(topology.MeshVertexTopVertex(meshVertex)) >= topVertexCount)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// face corners

// A face with its corners' topological vertices, read through the vertex map rather than
// GetTopFaceVertices: the same answer once every index is known to be in range, without a
// call per face.
struct FaceCorners
{
    const int* vi; // mesh vertices
    int tv[4];     // topological vertices
    int n;         // corners used: 3 for a triangle, else 4
};

FaceCorners CornersOf(const QX_Mesh& mesh, const QX_MeshTopology& topology, int face)
{
    FaceCorners c;
    c.vi = mesh.m_faces[face].vi;
    for (int i = 0; i < 4; ++i)
        c.tv[i] = topology.MeshVertexTopVertex(c.vi[i]);
    c.n = topology.TopFace(face).IsTriangle() ? 3 : 4;
    return c;
}

// FaceCornerVertex on corners already read.
int CornerVertex(const FaceCorners& c, int topVertex)
{
    for (int i = 3; i >= 0; --i)
    {
        if (c.tv[i] == topVertex)
            return c.vi[i];
    }
    return -1;
}

// 1 when the face runs along the edge from its second vertex to its first; a triangle's
// repeated last side is decided by its lowest side.
uint8_t SideReversed(const QX_MeshTopFace& topFace, int edge)
{
    for (int side = 0; side < 4; ++side)
    {
        if (topFace.topEdge[side] == edge)
            return topFace.reversed[side] ? 1 : 0;
    }
    return 0;
}

// The sides, as bits, along which a face runs on edge; a triangle's repeated last side is
// not one of its sides.
uint8_t SidesAlong(const QX_MeshTopFace& topFace, int edge)
{
    const int n = topFace.IsTriangle() ? 3 : 4;
    uint8_t sides = 0;
    for (int side = 0; side < n; ++side)
        sides |= static_cast<uint8_t>((topFace.topEdge[side] == edge ? 1 : 0) << side);
    return sides;
}

// ---------------------------------------------------------------------------------------
// crease detection

enum class EdgeKind
{
    Skip, // not a candidate, or smooth
    Crease,
    Broken, // a face does not reach one of the edge's ends
};

// Fills the edge, face, end and vertex fields of record for an edge of two faces.
EdgeKind ClassifyEdge(const QX_Mesh& mesh, const QX_MeshTopology& topology, int edge,
                      CCrease& record)
{
    // Where each end is a single mesh vertex, whatever faces the edge has share both, so the
    // edge is smooth without reading its faces. Most edges of a render mesh are such, and this
    // is all they cost.
    const QX_MeshTopEdge& e = topology.TopEdgeAt(edge);
    if (topology.TopVertexMeshVertices(e.topVertex[0]).Count() == 1 &&
        topology.TopVertexMeshVertices(e.topVertex[1]).Count() == 1)
        return EdgeKind::Skip;
    const QX_IndexList faces = topology.TopEdgeFaces(edge);
    if (faces.Count() != 2)
        return EdgeKind::Skip;
    const unsigned faceCount = static_cast<unsigned>(mesh.FaceCount());
    if (static_cast<unsigned>(faces[0]) >= faceCount ||
        static_cast<unsigned>(faces[1]) >= faceCount)
        return EdgeKind::Broken;
    record.edge = edge;
    record.face0 = faces[0];
    record.face1 = faces[1];
    record.end0 = e.topVertex[0];
    record.end1 = e.topVertex[1];
    const unsigned topVertexCount = static_cast<unsigned>(topology.TopVertexCount());
    if (static_cast<unsigned>(record.end0) >= topVertexCount ||
        static_cast<unsigned>(record.end1) >= topVertexCount)
        return EdgeKind::Broken;
    const FaceCorners c0 = CornersOf(mesh, topology, record.face0);
    const FaceCorners c1 = CornersOf(mesh, topology, record.face1);
    record.v0End0 = CornerVertex(c0, record.end0);
    record.v0End1 = CornerVertex(c0, record.end1);
    record.v1End0 = CornerVertex(c1, record.end0);
    record.v1End1 = CornerVertex(c1, record.end1);
    if (record.v0End0 < 0 || record.v0End1 < 0 || record.v1End0 < 0 || record.v1End1 < 0)
        return EdgeKind::Broken;
    if (record.v0End0 == record.v1End0 && record.v0End1 == record.v1End1)
        return EdgeKind::Skip;
    return EdgeKind::Crease;
}

// A crease as step 2 keeps it until step 7: its ends, the vertices beside it, and flags from
// which the numbers of its new vertices follow, in the order strips at end0, strips at end1,
// corners at end0, corners at end1, two each.
struct CompactCrease
{
    int end0, end1;
    int v0End0, v0End1, v1End0, v1End1;
    int firstVertex;
    uint8_t flags;
};

enum : uint8_t
{
    kReversed0 = 1,
    kReversed1 = 2,
    kStripEnd0 = 4,
    kStripEnd1 = 8,
    kCornerEnd0 = 16,
    kCornerEnd1 = 32,
};

int NewVertexCount(uint8_t flags)
{
    return 2 * (((flags & kStripEnd0) != 0) + ((flags & kStripEnd1) != 0) +
                ((flags & kCornerEnd0) != 0) + ((flags & kCornerEnd1) != 0));
}

CCrease Expand(const CompactCrease& k)
{
    CCrease c;
    c.end0 = k.end0;
    c.end1 = k.end1;
    c.v0End0 = k.v0End0;
    c.v0End1 = k.v0End1;
    c.v1End0 = k.v1End0;
    c.v1End1 = k.v1End1;
    c.reversed0 = (k.flags & kReversed0) != 0;
    c.reversed1 = (k.flags & kReversed1) != 0;
    int next = k.firstVertex;
    if (k.flags & kStripEnd0)
    {
        c.strip0End0 = next++;
        c.strip1End0 = next++;
    }
    if (k.flags & kStripEnd1)
    {
        c.strip0End1 = next++;
        c.strip1End1 = next++;
    }
    if (k.flags & kCornerEnd0)
    {
        c.corner0End0 = next++;
        c.corner1End0 = next++;
    }
    if (k.flags & kCornerEnd1)
    {
        c.corner0End1 = next++;
        c.corner1End1 = next++;
    }
    return c;
}

// ---------------------------------------------------------------------------------------
// vertex copies

// The per-vertex arrays that new vertices extend: those as long as the vertex array when the
// softening starts. Shorter ones are left as they are, never read past their end. They grow
// once by every vertex the softening will add and are filled in order through their own
// pointers; Truncate cuts them back to the vertices made when the softening stops early.
class CVertexAppender
{
public:
    CVertexAppender(QX_Mesh& mesh, int newVertexCount) : m_mesh(mesh), m_next(mesh.VertexCount())
    {
        const int count = mesh.VertexCount();
        m_points = Grow(mesh.m_vertices, newVertexCount);
        m_normals = Grow(mesh.m_vertexNormals, newVertexCount);
        if (mesh.m_surfaceParams.Count() == count)
            m_surfaceParams = Grow(mesh.m_surfaceParams, newVertexCount);
        if (mesh.m_textureCoords.Count() == count)
            m_textureCoords = Grow(mesh.m_textureCoords, newVertexCount);
        for (int set = 0; set < mesh.m_textureCoordSets.Count(); ++set)
        {
            QX_SimpleArray<QX_3fPoint>& coordinates = mesh.m_textureCoordSets[set].coordinates;
            if (coordinates.Count() == count)
            {
                m_textureCoordSets.push_back(Grow(coordinates, newVertexCount));
                m_textureCoordSetIndices.push_back(set);
            }
        }
        if (mesh.m_colors.Count() == count)
            m_colors = Grow(mesh.m_colors, newVertexCount);
        m_attributes =
            m_surfaceParams || m_textureCoords || !m_textureCoordSets.empty() || m_colors;
    }

    // Appends a vertex at v's current position with normal n and v's attributes; answers its
    // index.
    int Copy(int v, const QX_3fVector& n)
    {
        const int index = m_next++;
        m_points[index] = m_points[v];
        m_normals[index] = n;
        if (m_attributes)
            CopyAttributes(v, index);
        return index;
    }

    void Truncate()
    {
        const int count = m_next;
        const auto cut = [count](auto& array)
        {
            if (array.Count() > count)
                array.SetCount(count);
        };
        cut(m_mesh.m_vertices);
        cut(m_mesh.m_vertexNormals);
        if (m_surfaceParams)
            cut(m_mesh.m_surfaceParams);
        if (m_textureCoords)
            cut(m_mesh.m_textureCoords);
        for (const int set : m_textureCoordSetIndices)
            cut(m_mesh.m_textureCoordSets[set].coordinates);
        if (m_colors)
            cut(m_mesh.m_colors);
    }

private:
    template <class T> static T* Grow(QX_SimpleArray<T>& array, int count)
    {
        array.AppendUnwritten(count);
        return array.Array();
    }

    void CopyAttributes(int v, int index)
    {
        if (m_surfaceParams)
            m_surfaceParams[index] = m_surfaceParams[v];
        if (m_textureCoords)
            m_textureCoords[index] = m_textureCoords[v];
        for (QX_3fPoint* coordinates : m_textureCoordSets)
            coordinates[index] = coordinates[v];
        if (m_colors)
            m_colors[index] = m_colors[v];
    }

    QX_Mesh& m_mesh;
    int m_next;
    QX_3fPoint* m_points = nullptr;
    QX_3fVector* m_normals = nullptr;
    QX_2dPoint* m_surfaceParams = nullptr;
    QX_2fPoint* m_textureCoords = nullptr;
    std::vector<QX_3fPoint*> m_textureCoordSets;
    std::vector<int> m_textureCoordSetIndices;
    QX_Color* m_colors = nullptr;
    bool m_attributes = false;
};

QX_3fVector UnitSum(const QX_3fVector& a, const QX_3fVector& b)
{
    QX_3fVector sum = a + b;
    sum.Unitize(); // opposite normals leave the zero vector
    return sum;
}

// Step 2's vertices of one crease, in their numbering order.
void AppendCreaseVertices(const CCrease& c, const QX_SimpleArray<QX_3fVector>& normals,
                          CVertexAppender& appender)
{
    if (c.strip0End0 >= 0)
    {
        const QX_3fVector n = UnitSum(normals[c.v0End0], normals[c.v1End0]);
        appender.Copy(c.v0End0, n);
        appender.Copy(c.v1End0, n);
    }
    if (c.strip0End1 >= 0)
    {
        const QX_3fVector n = UnitSum(normals[c.v0End1], normals[c.v1End1]);
        appender.Copy(c.v0End1, n);
        appender.Copy(c.v1End1, n);
    }
    if (c.corner0End0 >= 0)
    {
        appender.Copy(c.v0End0, QX_3fVector(normals[c.v0End0]));
        appender.Copy(c.v1End0, QX_3fVector(normals[c.v1End0]));
    }
    if (c.corner0End1 >= 0)
    {
        appender.Copy(c.v0End1, QX_3fVector(normals[c.v0End1]));
        appender.Copy(c.v1End1, QX_3fVector(normals[c.v1End1]));
    }
}

// ---------------------------------------------------------------------------------------
// strip and corner faces

// How many faces, and how many chamfer duplicates, step 7 adds for one crease.
void CountCreaseFaces(const CCrease& c, int& faces, int& duplicates)
{
    const int corners =
        (c.corner0End0 >= 0 && c.strip0End0 >= 0) + (c.corner1End0 >= 0 && c.strip1End0 >= 0) +
        (c.corner0End1 >= 0 && c.strip0End1 >= 0) + (c.corner1End1 >= 0 && c.strip1End1 >= 0);
    const int strips =
        (c.strip0End0 >= 0 || c.strip0End1 >= 0) + (c.strip1End0 >= 0 || c.strip1End1 >= 0);
    faces += corners + strips;
    duplicates += 2 * (corners + strips);
}

// Step 6 for one topological vertex: the mean of its location and its members' positions
// (moved ones moved), and the unit sum of their normals; false when the normals cancel. Worked
// out again wherever a corner is placed rather than kept per topological vertex: a crease's
// corner vertices are few, and two arrays as long as the topology are not.
bool CornerPoint(const QX_MeshTopology& topology, const QX_Mesh& mesh, int t, QX_3fPoint& point,
                 QX_3fVector& normal)
{
    const QX_IndexList members = topology.TopVertexMeshVertices(t);
    point = topology.TopVertexPoint(t);
    normal = QX_3fVector();
    for (const int v : members)
    {
        point += mesh.m_vertices[v];
        normal += mesh.m_vertexNormals[v];
    }
    point /= static_cast<float>(members.Count() + 1);
    return normal.Unitize();
}

class CFaceBuilder
{
public:
    CFaceBuilder(QX_Mesh& mesh, CVertexAppender& appender, const QX_MeshTopology& topology)
        : m_mesh(mesh), m_appender(appender), m_topology(topology)
    {
    }

    bool Rounded(const CCrease& c)
    {
        QX_3fPoint cP0, cP1;
        QX_3fVector cN0, cN1;
        Corners(c, cP0, cN0, cP1, cN1);
        const bool flip0 = c.reversed0 == 1;
        const bool flip1 = c.reversed1 == 0;
        if (c.corner0End0 >= 0 && c.strip0End0 >= 0)
        {
            Place(c.corner0End0, cP0, cN0);
            if (!Face(c.v0End0, c.corner0End0, c.strip0End0, c.strip0End0, flip0))
                return false;
        }
        if (c.corner1End0 >= 0 && c.strip1End0 >= 0)
        {
            Place(c.corner1End0, cP0, cN0);
            if (!Face(c.v1End0, c.strip1End0, c.corner1End0, c.corner1End0, flip1))
                return false;
        }
        if (c.corner0End1 >= 0 && c.strip0End1 >= 0)
        {
            Place(c.corner0End1, cP1, cN1);
            if (!Face(c.v0End1, c.strip0End1, c.corner0End1, c.corner0End1, flip0))
                return false;
        }
        if (c.corner1End1 >= 0 && c.strip1End1 >= 0)
        {
            Place(c.corner1End1, cP1, cN1);
            if (!Face(c.strip1End1, c.v1End1, c.corner1End1, c.corner1End1, flip1))
                return false;
        }
        PlaceStrips(c);
        if (c.strip0End0 >= 0 || c.strip0End1 >= 0)
        {
            const bool ok = c.strip0End0 >= 0 && c.strip0End1 >= 0
                                ? Face(c.v0End1, c.v0End0, c.strip0End0, c.strip0End1, flip0)
                                : Triangle(c.v0End1, c.v0End0,
                                           c.strip0End0 >= 0 ? c.strip0End0 : c.strip0End1, flip0);
            if (!ok)
                return false;
        }
        if (c.strip1End0 >= 0 || c.strip1End1 >= 0)
        {
            const bool ok = c.strip1End0 >= 0 && c.strip1End1 >= 0
                                ? Face(c.v1End0, c.v1End1, c.strip1End1, c.strip1End0, flip1)
                                : Triangle(c.v1End0, c.v1End1,
                                           c.strip1End0 >= 0 ? c.strip1End0 : c.strip1End1, flip1);
            if (!ok)
                return false;
        }
        return true;
    }

    // The same faces over duplicates that carry the corner's or the strip's normal, so that
    // strips and corner patches shade flat.
    bool Chamfered(const CCrease& c)
    {
        QX_3fPoint cP0, cP1;
        QX_3fVector cN0, cN1;
        Corners(c, cP0, cN0, cP1, cN1);
        const bool flip0 = c.reversed0 == 1;
        const bool flip1 = c.reversed1 == 0;
        PlaceStrips(c);
        if (c.corner0End0 >= 0 && c.strip0End0 >= 0)
        {
            Place(c.corner0End0, cP0, cN0);
            const int u = Dup(c.v0End0, cN0);
            const int t = Dup(c.strip0End0, cN0);
            if (!Triangle(u, c.corner0End0, t, flip0))
                return false;
        }
        if (c.corner1End0 >= 0 && c.strip1End0 >= 0)
        {
            Place(c.corner1End0, cP0, cN0);
            const int u = Dup(c.v1End0, cN0);
            const int t = Dup(c.strip1End0, cN0);
            if (!Triangle(u, t, c.corner1End0, flip1))
                return false;
        }
        if (c.corner0End1 >= 0 && c.strip0End1 >= 0)
        {
            Place(c.corner0End1, cP1, cN1);
            const int u = Dup(c.v0End1, cN1);
            const int t = Dup(c.strip0End1, cN1);
            if (!Triangle(u, t, c.corner0End1, flip0))
                return false;
        }
        if (c.corner1End1 >= 0 && c.strip1End1 >= 0)
        {
            Place(c.corner1End1, cP1, cN1);
            const int t = Dup(c.v1End1, cN1);
            const int u = Dup(c.strip1End1, cN1);
            if (!Triangle(u, t, c.corner1End1, flip1))
                return false;
        }
        if (c.strip0End0 >= 0 || c.strip0End1 >= 0)
        {
            // a side with a strip vertex at one end only takes that vertex's normal for both
            const int s0 = c.strip0End0 >= 0 ? c.strip0End0 : c.strip0End1;
            const int s1 = c.strip0End1 >= 0 ? c.strip0End1 : c.strip0End0;
            const int t = Dup(c.v0End0, Normal(s0));
            const int u = Dup(c.v0End1, Normal(s1));
            const bool ok = c.strip0End0 >= 0 && c.strip0End1 >= 0
                                ? Face(u, t, c.strip0End0, c.strip0End1, flip0)
                                : Triangle(u, t, s0, flip0);
            if (!ok)
                return false;
        }
        if (c.strip1End0 >= 0 || c.strip1End1 >= 0)
        {
            const int s0 = c.strip1End0 >= 0 ? c.strip1End0 : c.strip1End1;
            const int s1 = c.strip1End1 >= 0 ? c.strip1End1 : c.strip1End0;
            const int u = Dup(c.v1End0, Normal(s0));
            const int t = Dup(c.v1End1, Normal(s1));
            const bool ok = c.strip1End0 >= 0 && c.strip1End1 >= 0
                                ? Face(u, t, c.strip1End1, c.strip1End0, flip1)
                                : Triangle(u, t, s0, flip1);
            if (!ok)
                return false;
        }
        return true;
    }

private:
    QX_3fVector Normal(int v) const { return m_mesh.m_vertexNormals[v]; }

    // The corner points of the crease's ends that have corner vertices; the others are never
    // read. Every such end passed step 6, so its normals do not cancel.
    void Corners(const CCrease& c, QX_3fPoint& p0, QX_3fVector& n0, QX_3fPoint& p1,
                 QX_3fVector& n1) const
    {
        if (c.corner0End0 >= 0)
            CornerPoint(m_topology, m_mesh, c.end0, p0, n0);
        if (c.corner0End1 >= 0)
            CornerPoint(m_topology, m_mesh, c.end1, p1, n1);
    }

    void Place(int x, const QX_3fPoint& p, const QX_3fVector& n)
    {
        m_mesh.m_vertices[x] = p;
        m_mesh.m_vertexNormals[x] = n;
    }

    // Strip vertices sit on the middle line between the two moved sides of the crease.
    void PlaceStrips(const CCrease& c)
    {
        const QX_3fPoint* v = m_mesh.m_vertices.Array();
        const QX_3fPoint m0 = (v[c.v0End0] + v[c.v1End0]) / 2.0f;
        const QX_3fPoint m1 = (v[c.v0End1] + v[c.v1End1]) / 2.0f;
        if (c.strip0End0 >= 0)
            m_mesh.m_vertices[c.strip0End0] = m0;
        if (c.strip1End0 >= 0)
            m_mesh.m_vertices[c.strip1End0] = m0;
        if (c.strip0End1 >= 0)
            m_mesh.m_vertices[c.strip0End1] = m1;
        if (c.strip1End1 >= 0)
            m_mesh.m_vertices[c.strip1End1] = m1;
    }

    int Dup(int v, const QX_3fVector& n) { return m_appender.Copy(v, n); }

    // QX_MeshFace::IsValid and Flip written out for the four corners at hand: step 7 makes
    // several faces per crease, and the general forms cost more than the rest of the step.
    bool Face(int a, int b, int c, int d, bool flip)
    {
        const unsigned count = static_cast<unsigned>(m_mesh.VertexCount());
        const bool inRange = static_cast<unsigned>(a) < count && static_cast<unsigned>(b) < count &&
                             static_cast<unsigned>(c) < count && static_cast<unsigned>(d) < count;
        // a triangle repeats c as d; a quad must not use d elsewhere either
        if (!inRange || a == b || a == c || b == c || (c != d && (a == d || b == d)))
            return false;
        QX_MeshFace face;
        face.vi[0] = a;
        if (!flip)
        {
            face.vi[1] = b;
            face.vi[2] = c;
            face.vi[3] = d;
        }
        else if (c == d)
        {
            face.vi[1] = c;
            face.vi[2] = b;
            face.vi[3] = b;
        }
        else
        {
            face.vi[1] = d;
            face.vi[2] = c;
            face.vi[3] = b;
        }
        m_mesh.m_faces.Append(face);
        return true;
    }

    bool Triangle(int a, int b, int c, bool flip) { return Face(a, b, c, c, flip); }

    QX_Mesh& m_mesh;
    CVertexAppender& m_appender;
    const QX_MeshTopology& m_topology;
};

} // namespace

int FaceCornerVertex(const QX_MeshTopology& topology, int face, int topVertex)
{
    int tv[4];
    if (!topology.GetTopFaceVertices(face, tv))
        return -1;
    const int* vi = topology.Mesh().m_faces[face].vi;
    for (int i = 3; i >= 0; --i)
    {
        if (tv[i] == topVertex)
            return vi[i];
    }
    return -1;
}

int CountCreaseEdges(const QX_Mesh& mesh)
{
    if (!FaceIndicesInRange(mesh))
        return 0;
    const QX_MeshTopology topology(mesh);
    if (!TopVerticesInRange(topology, mesh.VertexCount()))
        return 0;
    int count = 0;
    for (int edge = 0; edge < topology.TopEdgeCount(); ++edge)
    {
        CCrease record;
        count += ClassifyEdge(mesh, topology, edge, record) == EdgeKind::Crease;
    }
    return count;
}

bool SoftenMesh(QX_Mesh& mesh, float softening, bool chamfer)
{
    // 1. refuse what cannot be softened, before anything changes
    const int sourceVertexCount = mesh.VertexCount();
    if (sourceVertexCount == 0 || mesh.m_vertexNormals.Count() != sourceVertexCount ||
        std::isnan(softening) || !FaceIndicesInRange(mesh))
        return false;
    // the softening reads edges through the faces beside them, never around a vertex
    const QX_MeshTopology topology(mesh, QX_MeshTopology::VertexEdges::Omitted);
    if (!topology.IsManifold() || topology.TopFaceCount() != mesh.FaceCount() ||
        !TopVerticesInRange(topology, sourceVertexCount))
        return false;
    const int faceCount = mesh.FaceCount();
    const int topVertexCount = topology.TopVertexCount();
    const int topEdgeCount = topology.TopEdgeCount();
    const QX_3fVector* sourceNormals = mesh.m_vertexNormals.Array();
    const QX_MeshFace* meshFaces = mesh.m_faces.Array();

    const auto groupSize = [&topology](int t) { return topology.TopVertexMeshVertices(t).Count(); };

    // The mesh vertices that share their location: only they move, only faces with one of
    // them can have a crease side, and a byte each lets the later steps pass over the rest
    // without reading the topology.
    std::vector<uint8_t> shared(static_cast<size_t>(sourceVertexCount));
    for (int v = 0; v < sourceVertexCount; ++v)
        shared[static_cast<size_t>(v)] = groupSize(topology.MeshVertexTopVertex(v)) > 1;

    // 2. creases, and the numbers of the vertices each one adds. The records grow by realloc,
    // which moves a large block by remapping its pages instead of copying it. Each crease
    // also marks its sides in the faces beside it, which step 3 reads instead of the edges.
    QX_SimpleArray<CompactCrease> creases;
    std::vector<uint8_t> creaseSides(static_cast<size_t>(faceCount), 0);
    int nextVertex = sourceVertexCount;
    int newFaces = 0;
    int duplicates = 0;
    for (int edge = 0; edge < topEdgeCount; ++edge)
    {
        CCrease c;
        const EdgeKind kind = ClassifyEdge(mesh, topology, edge, c);
        if (kind == EdgeKind::Broken)
            return false;
        if (kind == EdgeKind::Skip)
            continue;
        const QX_MeshTopFace& topFace0 = topology.TopFace(c.face0);
        const QX_MeshTopFace& topFace1 = topology.TopFace(c.face1);
        c.reversed0 = SideReversed(topFace0, edge);
        c.reversed1 = SideReversed(topFace1, edge);
        creaseSides[static_cast<size_t>(c.face0)] |= SidesAlong(topFace0, edge);
        creaseSides[static_cast<size_t>(c.face1)] |= SidesAlong(topFace1, edge);
        CompactCrease k;
        k.end0 = c.end0;
        k.end1 = c.end1;
        k.v0End0 = c.v0End0;
        k.v0End1 = c.v0End1;
        k.v1End0 = c.v1End0;
        k.v1End1 = c.v1End1;
        k.firstVertex = nextVertex;
        k.flags = static_cast<uint8_t>(
            (c.reversed0 ? kReversed0 : 0) | (c.reversed1 ? kReversed1 : 0) |
            (c.v0End0 != c.v1End0 ? kStripEnd0 : 0) | (c.v0End1 != c.v1End1 ? kStripEnd1 : 0) |
            (groupSize(c.end0) >= 3 ? kCornerEnd0 : 0) |
            (groupSize(c.end1) >= 3 ? kCornerEnd1 : 0));
        const CCrease numbered = Expand(k);
        nextVertex = k.firstVertex + NewVertexCount(k.flags);
        CountCreaseFaces(numbered, newFaces, duplicates);
        creases.Append(k);
    }

    // One working record per mesh vertex for steps 3 to 5, set for the shared ones only (no
    // other is read), so that pages of vertices with nothing to do stay untouched; the moved
    // positions are written into the mesh itself once nothing can fail any more.
    struct Offset
    {
        float x, y, z; // the sum of the inward directions
        float limit;
    };
    std::unique_ptr<Offset[]> offsets(new Offset[static_cast<size_t>(sourceVertexCount)]);
    for (int v = 0; v < sourceVertexCount; ++v)
    {
        if (shared[static_cast<size_t>(v)])
            offsets[static_cast<size_t>(v)] = Offset{0.0f, 0.0f, 0.0f, softening};
    }

    // 3 and 4 in one pass over the faces with a shared corner (no other has a crease side or
    // a limit to take). Inward directions: perpendicular to each crease, in the plane of the
    // face beside it. Offset limits: a third of each corner's distance to the line through
    // its neighbours; every limit is the softening or a float h, so float storage holds it
    // exactly. A limit is a minimum, so it does not matter that a vertex's direction is still
    // incomplete when its limit is taken.
    const uint8_t* isShared = shared.data();
    for (int face = 0; face < faceCount; ++face)
    {
        const int* vi = meshFaces[face].vi;
        if (!(isShared[vi[0]] | isShared[vi[1]] | isShared[vi[2]] | isShared[vi[3]]))
            continue;
        const int n = vi[2] == vi[3] ? 3 : 4;
        int tv[4];
        for (int i = 0; i < 4; ++i)
            tv[i] = topology.MeshVertexTopVertex(vi[i]);
        const unsigned sides = creaseSides[static_cast<size_t>(face)];
        if (sides != 0)
        {
            for (int r = 0; r < n; ++r)
            {
                const int g = (r + n - 1) % n;
                if (!(sides >> g & 1))
                    continue;
                const QX_3fPoint a = topology.TopVertexPoint(tv[g]);
                const QX_3fPoint b = topology.TopVertexPoint(tv[r]);
                const QX_3fPoint q = topology.TopVertexPoint(tv[(r + 1) % n]);
                const QX_3fVector ab = b - a;
                QX_3fVector x = QX_CrossProduct(QX_CrossProduct(ab, q - a), ab);
                x.Unitize();
                for (const int v : {vi[g], vi[r]})
                {
                    Offset& o = offsets[static_cast<size_t>(v)];
                    o.x += x.x;
                    o.y += x.y;
                    o.z += x.z;
                }
            }
        }
        const QX_MeshTopFace& topFace = topology.TopFace(face);
        for (int i = 0; i < n; ++i)
        {
            if (!isShared[vi[i]])
                continue;
            const int prev = (i + n - 1) % n;
            const int next = (i + 1) % n;
            // a side without length next to a corner leaves no direction to move it in
            if (topFace.topEdge[prev] < 0 || topFace.topEdge[i] < 0)
                return false;
            const QX_3fPoint corner = topology.TopVertexPoint(tv[i]);
            const QX_3fPoint before = topology.TopVertexPoint(tv[prev]);
            const QX_3fVector a = before - corner;
            const QX_3fVector w = before - topology.TopVertexPoint(tv[next]);
            const float d2 = static_cast<float>(w.LengthSquared());
            float& limit = offsets[static_cast<size_t>(vi[i])].limit;
            if (d2 > 0.0f)
            {
                const float t = QX_DotProduct(a, w) / d2;
                const float h = static_cast<float>((a - w * t).Length() / 3.0);
                if (h < limit)
                    limit = h;
            }
            else
                limit = 0.0f; // the neighbours coincide: no room to move
        }
    }
    std::vector<uint8_t>().swap(creaseSides);

    // 6, the part that can fail: the normals of a corner must not cancel. They are the
    // mesh's own, which the moves leave alone, so this is settled before anything changes.
    for (int t = 0; t < topVertexCount; ++t)
    {
        if (groupSize(t) <= 2)
            continue;
        QX_3fVector normal;
        for (const int v : topology.TopVertexMeshVertices(t))
            normal += sourceNormals[v];
        if (!normal.Unitize())
            return false;
    }

    // nothing failed so far: extend the mesh with step 2's vertices, then move its own
    CVertexAppender appender(mesh, nextVertex - sourceVertexCount + (chamfer ? duplicates : 0));
    mesh.m_faces.Reserve(faceCount + newFaces);
    for (const CompactCrease& k : creases)
        AppendCreaseVertices(Expand(k), mesh.m_vertexNormals, appender);
    mesh.DestroyTopology();

    // 5. move the vertices that share their location with others
    QX_3fPoint* points = mesh.m_vertices.Array();
    for (int v = 0; v < sourceVertexCount; ++v)
    {
        if (!isShared[v])
            continue;
        const Offset& o = offsets[static_cast<size_t>(v)];
        QX_3fVector inward(o.x, o.y, o.z);
        if (inward.IsZero())
            continue;
        inward.Unitize();
        const float d = softening <= o.limit ? softening : o.limit;
        points[v] = points[v] + inward * d;
    }
    offsets.reset();
    std::vector<uint8_t>().swap(shared);

    // 7. strip and corner faces
    CFaceBuilder builder(mesh, appender, topology);
    for (const CompactCrease& k : creases)
    {
        const CCrease c = Expand(k);
        if (!(chamfer ? builder.Chamfered(c) : builder.Rounded(c)))
        {
            appender.Truncate();
            return false;
        }
    }
    return true;
}
