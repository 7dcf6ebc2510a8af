// Softening of crease edges.
//
// The input is a render mesh whose sharp edges are unwelded: the two faces beside a sharp edge
// use separate vertices at the same location, each with its own normal. Topological vertices
// group those vertices, and an edge whose two faces use different vertices is a crease; the
// creases come from the faces' sides (CreaseEdges.h), not from a topology numbering every edge,
// which would cost as much as the softening. The steps:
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

#include "engine/CreaseEdges.h"

#include "host/quxel/Mesh.h"
#include "host/quxel/MeshTopology.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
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

// ---------------------------------------------------------------------------------------
// arithmetic far from unit scale
//
// The inward directions are triple products and the offset limits squares: in single precision
// they overflow for coordinates beyond about 1e12 and lose everything to underflow below about
// 1e-13, and differences of coordinates near the float limit overflow by themselves. Vectors
// within a wide band around 1 take the plain arithmetic, so ordinary meshes give the bits they
// always gave; the others are scaled by a power of two first, which is exact and changes
// neither a direction nor a ratio. Sums that overflow are redone in halves or in double.

// x - x is 0 for finite x and NaN otherwise: one test instead of three.
bool IsFinite(float x, float y, float z)
{
    return (x - x) + (y - y) + (z - z) == 0.0f;
}
bool IsFinite(const QX_3fPoint& p)
{
    return IsFinite(p.x, p.y, p.z);
}
bool IsFinite(const QX_3fVector& v)
{
    return IsFinite(v.x, v.y, v.z);
}

float MaxMagnitude(const QX_3fVector& v)
{
    return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z)));
}

// False for magnitudes that are not a number, too.
bool InPlainRange(float magnitude)
{
    return magnitude >= 0x1p-40f && magnitude <= 0x1p40f;
}

// The exponent that scales magnitude into [1, 2); 0 for zero and for what is not finite.
int UnitExponent(float magnitude)
{
    return magnitude > 0.0f && std::isfinite(magnitude) ? -std::ilogb(magnitude) : 0;
}

QX_3fVector Scaled(const QX_3fVector& v, int exponent)
{
    return {std::ldexp(v.x, exponent), std::ldexp(v.y, exponent), std::ldexp(v.z, exponent)};
}

// to - from, or half of it where the difference itself overflows (halving points that large
// is exact).
QX_3fVector HalfDifference(const QX_3fPoint& to, const QX_3fPoint& from)
{
    return to * 0.5f - from * 0.5f;
}

// Out of line, so that the plain paths stay small enough to be inlined into the loops.
[[gnu::noinline]] void ScaleSides(QX_3fVector& ab, QX_3fVector& aq, const QX_3fPoint& a,
                                  const QX_3fPoint& b, const QX_3fPoint& q)
{
    // each vector may take its own scale: the direction does not depend on their lengths
    if (!IsFinite(ab))
        ab = HalfDifference(b, a);
    if (!IsFinite(aq))
        aq = HalfDifference(q, a);
    ab = Scaled(ab, UnitExponent(MaxMagnitude(ab)));
    aq = Scaled(aq, UnitExponent(MaxMagnitude(aq)));
}

// Step 3 for one crease side: the unit vector in the plane of a, b and q perpendicular to the
// crease a-b, pointing to q's side; the zero vector when q lies on the crease's line.
inline QX_3fVector InwardDirection(const QX_3fPoint& a, const QX_3fPoint& b, const QX_3fPoint& q)
{
    QX_3fVector ab = b - a;
    QX_3fVector aq = q - a;
    if (!InPlainRange(MaxMagnitude(ab)) || !InPlainRange(MaxMagnitude(aq)))
        ScaleSides(ab, aq, a, b, q);
    QX_3fVector x = QX_CrossProduct(QX_CrossProduct(ab, aq), ab);
    x.Unitize();
    return x;
}

// One scale for both, so that the distance can be scaled back: answers the exponent applied.
[[gnu::noinline]] int ScaleCorner(QX_3fVector& a, QX_3fVector& w, const QX_3fPoint& corner,
                                  const QX_3fPoint& before, const QX_3fPoint& next)
{
    int exponent = 0;
    if (!IsFinite(a) || !IsFinite(w))
    {
        a = HalfDifference(before, corner);
        w = HalfDifference(before, next);
        exponent = -1;
    }
    const int scale = UnitExponent(std::max(MaxMagnitude(a), MaxMagnitude(w)));
    a = Scaled(a, scale);
    w = Scaled(w, scale);
    return exponent + scale;
}

// Step 4 for one face corner: a third of its distance to the line through its neighbours, or
// -1 when the neighbours coincide.
inline float OffsetLimit(const QX_3fPoint& corner, const QX_3fPoint& before, const QX_3fPoint& next)
{
    QX_3fVector a = before - corner;
    QX_3fVector w = before - next;
    int exponent = 0;
    if (!InPlainRange(std::max(MaxMagnitude(a), MaxMagnitude(w))))
        exponent = ScaleCorner(a, w, corner, before, next);
    const float d2 = static_cast<float>(w.LengthSquared());
    if (!(d2 > 0.0f))
        return -1.0f;
    const float t = QX_DotProduct(a, w) / d2;
    const float h = static_cast<float>((a - w * t).Length() / 3.0);
    return exponent == 0 ? h : std::ldexp(h, -exponent);
}

inline QX_3fPoint Midpoint(const QX_3fPoint& p, const QX_3fPoint& q)
{
    const QX_3fPoint m = (p + q) / 2.0f;
    return IsFinite(m) ? m : p * 0.5f + q * 0.5f;
}

[[gnu::noinline]] bool UnitizeInDouble(QX_3fVector& sum, const QX_IndexList& members,
                                       const QX_3fVector* normals, const uint8_t* followers)
{
    if (IsFinite(sum))
        return false;
    double x = 0.0, y = 0.0, z = 0.0;
    for (const int v : members)
    {
        if (followers && followers[v])
            continue;
        x += normals[v].x;
        y += normals[v].y;
        z += normals[v].z;
    }
    const double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0.0) || !std::isfinite(length))
        return false;
    sum = QX_3fVector(static_cast<float>(x / length), static_cast<float>(y / length),
                      static_cast<float>(z / length));
    return true;
}

// Scales a sum of the normals of members (followers, when not null, flag the ones to leave
// out) to unit length; false when they cancel. A sum that overflowed is redone in double.
inline bool UnitizeNormalSum(QX_3fVector& sum, const QX_IndexList& members,
                             const QX_3fVector* normals, const uint8_t* followers)
{
    return sum.Unitize() || UnitizeInDouble(sum, members, normals, followers);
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
    int n;         // corners used: 3 for a triangle (its fourth index repeats its third), else 4
};

FaceCorners CornersOf(const QX_Mesh& mesh, const QX_MeshTopVertices& topVertices, int face)
{
    FaceCorners c;
    c.vi = mesh.m_faces[face].vi;
    for (int i = 0; i < 4; ++i)
        c.tv[i] = topVertices.MeshVertexTopVertex(c.vi[i]);
    c.n = c.vi[2] == c.vi[3] ? 3 : 4;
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

// The sides, as bits, along which a face runs between topological vertices a and b; a
// triangle's repeated last side is not one of its sides.
uint8_t SidesAlong(const FaceCorners& c, int a, int b)
{
    uint8_t sides = 0;
    for (int side = 0; side < c.n; ++side)
    {
        const int from = c.tv[side], to = c.tv[side + 1 < c.n ? side + 1 : 0];
        if ((from == a && to == b) || (from == b && to == a))
            sides |= static_cast<uint8_t>(1 << side);
    }
    return sides;
}

// ---------------------------------------------------------------------------------------
// crease records

// The record of a crease found by FindCreaseEdges (edge left at -1: no edge is numbered), and
// the sides of each face along it, as bits. Each face's first side along the edge gives the
// edge's ends and whether the face runs along it reversed.
CCrease CreaseRecord(const QX_Mesh& mesh, const QX_MeshTopVertices& topVertices,
                     const CCreaseSides& sides, uint8_t along[2])
{
    CCrease record;
    record.face0 = sides.side0 >> 2;
    record.face1 = sides.side1 >> 2;
    const FaceCorners c0 = CornersOf(mesh, topVertices, record.face0);
    const FaceCorners c1 = CornersOf(mesh, topVertices, record.face1);
    const int s0 = sides.side0 & 3, s1 = sides.side1 & 3;
    const int from0 = c0.tv[s0], to0 = c0.tv[s0 + 1 < c0.n ? s0 + 1 : 0];
    const int from1 = c1.tv[s1], to1 = c1.tv[s1 + 1 < c1.n ? s1 + 1 : 0];
    record.end0 = std::min(from0, to0);
    record.end1 = std::max(from0, to0);
    record.reversed0 = from0 > to0 ? 1 : 0;
    record.reversed1 = from1 > to1 ? 1 : 0;
    record.v0End0 = CornerVertex(c0, record.end0);
    record.v0End1 = CornerVertex(c0, record.end1);
    record.v1End0 = CornerVertex(c1, record.end0);
    record.v1End1 = CornerVertex(c1, record.end1);
    along[0] = SidesAlong(c0, record.end0, record.end1);
    along[1] = SidesAlong(c1, record.end0, record.end1);
    return record;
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

// The normal of a strip end: the unit sum of the normals on the crease's two sides, a the one
// face0 carries. Where they cancel (a zero-thickness sheet folded back onto itself) the strip
// takes a, so that it shades like one side of the sheet rather than with no normal at all.
[[gnu::noinline]] QX_3fVector CancelledStripNormal(const QX_3fVector& a, const QX_3fVector& b)
{
    // Normals so long that their sum overflows add in halves, exactly, since they are large.
    QX_3fVector sum = a * 0.5f + b * 0.5f;
    if (sum.Unitize())
        return sum;
    return a;
}

inline QX_3fVector StripNormal(const QX_3fVector& a, const QX_3fVector& b)
{
    QX_3fVector sum = a + b;
    if (sum.Unitize())
        return sum;
    return CancelledStripNormal(a, b);
}

// Step 2's vertices of one crease, in their numbering order.
void AppendCreaseVertices(const CCrease& c, const QX_SimpleArray<QX_3fVector>& normals,
                          CVertexAppender& appender)
{
    if (c.strip0End0 >= 0)
    {
        const QX_3fVector n = StripNormal(normals[c.v0End0], normals[c.v1End0]);
        appender.Copy(c.v0End0, n);
        appender.Copy(c.v1End0, n);
    }
    if (c.strip0End1 >= 0)
    {
        const QX_3fVector n = StripNormal(normals[c.v0End1], normals[c.v1End1]);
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
void CountCreaseFaces(uint8_t flags, int& faces, int& duplicates)
{
    // a corner triangle on each side where an end has both corner and strip vertices, and a
    // strip face on each side where either end has strip vertices
    const bool strip0 = (flags & kStripEnd0) != 0, strip1 = (flags & kStripEnd1) != 0;
    const int corners = 2 * ((strip0 && (flags & kCornerEnd0)) + (strip1 && (flags & kCornerEnd1)));
    const int strips = strip0 || strip1 ? 2 : 0;
    faces += corners + strips;
    duplicates += 2 * (corners + strips);
}

// Step 6 for one topological vertex: the mean of its location and its members' positions
// (moved ones moved), and the unit sum of their normals; false when the normals cancel. Kept
// only for the few corners placed last (CFaceBuilder::Corner) rather than per topological
// vertex: two arrays as long as the topology would be fresh memory on every call.
// The mean of the location and its members' positions in double, for points so far out that
// the float sum overflows; followers as for SeamCornerPoint.
[[gnu::noinline]] QX_3fPoint MeanInDouble(const QX_MeshTopVertices& topVertices,
                                          const QX_Mesh& mesh, const uint8_t* followers, int t)
{
    const QX_3fPoint location = topVertices.TopVertexPoint(t);
    double sum[3] = {location.x, location.y, location.z};
    int count = 1;
    for (const int v : topVertices.TopVertexMeshVertices(t))
    {
        if (followers && followers[v])
            continue;
        sum[0] += mesh.m_vertices[v].x;
        sum[1] += mesh.m_vertices[v].y;
        sum[2] += mesh.m_vertices[v].z;
        ++count;
    }
    return QX_3fPoint(static_cast<float>(sum[0] / count), static_cast<float>(sum[1] / count),
                      static_cast<float>(sum[2] / count));
}

// CornerPoint where seams join vertices: those of one seam count once, through the one that
// names their group; followers flags the others.
[[gnu::noinline]] bool SeamCornerPoint(const QX_MeshTopVertices& topVertices, const QX_Mesh& mesh,
                                       const uint8_t* followers, int t, QX_3fPoint& point,
                                       QX_3fVector& normal)
{
    const QX_IndexList members = topVertices.TopVertexMeshVertices(t);
    point = topVertices.TopVertexPoint(t);
    normal = QX_3fVector();
    int count = 0;
    for (const int v : members)
    {
        if (followers[v])
            continue;
        point += mesh.m_vertices[v];
        normal += mesh.m_vertexNormals[v];
        ++count;
    }
    point /= static_cast<float>(count + 1);
    if (!IsFinite(point))
        point = MeanInDouble(topVertices, mesh, followers, t);
    return UnitizeNormalSum(normal, members, mesh.m_vertexNormals.Array(), followers);
}

// followers is null when the mesh has no seam.
bool CornerPoint(const QX_MeshTopVertices& topVertices, const QX_Mesh& mesh,
                 const uint8_t* followers, int t, QX_3fPoint& point, QX_3fVector& normal)
{
    if (followers)
        return SeamCornerPoint(topVertices, mesh, followers, t, point, normal);
    const QX_IndexList members = topVertices.TopVertexMeshVertices(t);
    point = topVertices.TopVertexPoint(t);
    normal = QX_3fVector();
    for (const int v : members)
    {
        point += mesh.m_vertices[v];
        normal += mesh.m_vertexNormals[v];
    }
    point /= static_cast<float>(members.Count() + 1);
    if (!IsFinite(point))
        point = MeanInDouble(topVertices, mesh, nullptr, t);
    return UnitizeNormalSum(normal, members, mesh.m_vertexNormals.Array(), nullptr);
}

class CFaceBuilder
{
public:
    CFaceBuilder(QX_Mesh& mesh, CVertexAppender& appender, const QX_MeshTopVertices& topVertices,
                 const uint8_t* followers)
        : m_mesh(mesh), m_appender(appender), m_topVertices(topVertices), m_followers(followers)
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
    void Corners(const CCrease& c, QX_3fPoint& p0, QX_3fVector& n0, QX_3fPoint& p1, QX_3fVector& n1)
    {
        if (c.corner0End0 >= 0)
            Corner(c.end0, p0, n0);
        if (c.corner0End1 >= 0)
            Corner(c.end1, p1, n1);
    }

    // Every crease at a corner needs its point, and the creases of one corner come close
    // together in edge order, so a few recent points answer most requests. The mesh's own
    // vertices keep their positions and normals through step 7, so a kept point stays true.
    void Corner(int t, QX_3fPoint& p, QX_3fVector& n)
    {
        CornerSlot& slot = m_corners[static_cast<size_t>(t) % m_corners.size()];
        if (slot.topVertex != t)
        {
            CornerPoint(m_topVertices, m_mesh, m_followers, t, slot.point, slot.normal);
            slot.topVertex = t;
        }
        p = slot.point;
        n = slot.normal;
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
        const QX_3fPoint m0 = Midpoint(v[c.v0End0], v[c.v1End0]);
        const QX_3fPoint m1 = Midpoint(v[c.v0End1], v[c.v1End1]);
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
    const QX_MeshTopVertices& m_topVertices;
    const uint8_t* m_followers;
    struct CornerSlot
    {
        int topVertex = -1;
        QX_3fPoint point;
        QX_3fVector normal;
    };
    std::array<CornerSlot, 256> m_corners;
};

// ---------------------------------------------------------------------------------------
// leniencies

void Note(CSoftenFinding& finding, const QX_3fPoint& where)
{
    if (finding.count++ == 0)
        finding.example = where;
}

// The faces that dropZeroAreaFaces removed or mended, so that a mesh refused afterwards can be
// given back exactly as it came. Only changed faces are kept: on a clean mesh this costs
// nothing but one pass over the faces.
class CFaceRepairs
{
public:
    explicit CFaceRepairs(QX_Mesh& mesh) : m_mesh(mesh) {}
    CFaceRepairs(const CFaceRepairs&) = delete;
    CFaceRepairs& operator=(const CFaceRepairs&) = delete;
    ~CFaceRepairs()
    {
        if (!m_kept)
            Restore();
    }

    void Repair(CSoftenFinding& dropped, CSoftenFinding& collapsed)
    {
        QX_SimpleArray<QX_MeshFace>& faces = m_mesh.m_faces;
        const int faceCount = faces.Count();
        m_faceNormals = m_mesh.m_faceNormals.Count() == faceCount;
        const QX_3fPoint* p = m_mesh.m_vertices.Array();
        int kept = 0;
        for (int f = 0; f < faceCount; ++f)
        {
            const QX_MeshFace face = faces[f];
            const int* vi = face.vi;
            const int corners = face.IsTriangle() ? 3 : 4;
            int pairs = 0, first = -1, second = -1;
            for (int i = 0; i < corners; ++i)
                for (int j = i + 1; j < corners; ++j)
                    if (p[vi[i]] == p[vi[j]] && pairs++ == 0)
                    {
                        first = i;
                        second = j;
                    }
            if (pairs > 0)
            {
                const bool neighbours = second == first + 1 || (first == 0 && second == 3);
                if (corners == 4 && pairs == 1 && neighbours)
                {
                    m_changes.push_back({f, face, QX_3fVector(), false});
                    Note(collapsed, p[vi[first]]);
                    const int leaving = first == 0 && second == 3 ? 3 : second;
                    QX_MeshFace triangle;
                    for (int i = 0, k = 0; i < 4; ++i)
                        if (i != leaving)
                            triangle.vi[k++] = vi[i];
                    triangle.vi[3] = triangle.vi[2];
                    faces[f] = triangle;
                }
                else
                {
                    m_changes.push_back(
                        {f, face, m_faceNormals ? m_mesh.m_faceNormals[f] : QX_3fVector(), true});
                    ++m_dropped;
                    Note(dropped, p[vi[first]]);
                    continue;
                }
            }
            if (kept != f)
            {
                faces[kept] = faces[f];
                if (m_faceNormals)
                    m_mesh.m_faceNormals[kept] = m_mesh.m_faceNormals[f];
            }
            ++kept;
        }
        if (m_changes.empty())
            return;
        faces.SetCount(kept);
        if (m_faceNormals)
            m_mesh.m_faceNormals.SetCount(kept);
        m_mesh.DestroyTopology();
    }

    // The mesh is going to change for good: the repairs stay.
    void Keep() { m_kept = true; }

private:
    struct Change
    {
        int face; // its index before the repairs
        QX_MeshFace original;
        QX_3fVector faceNormal;
        bool dropped;
    };

    // Walks back from the end, so that every kept face moves down to its old place before the
    // place is needed.
    void Restore()
    {
        if (m_changes.empty())
            return;
        QX_SimpleArray<QX_MeshFace>& faces = m_mesh.m_faces;
        QX_SimpleArray<QX_3fVector>& normals = m_mesh.m_faceNormals;
        int from = faces.Count() - 1;
        const int total = faces.Count() + m_dropped;
        faces.SetCount(total);
        if (m_faceNormals)
            normals.SetCount(total);
        auto change = m_changes.rbegin();
        for (int to = total - 1; to >= 0; --to)
        {
            const bool changed = change != m_changes.rend() && change->face == to;
            if (changed && change->dropped)
            {
                faces[to] = change->original;
                if (m_faceNormals)
                    normals[to] = change->faceNormal;
            }
            else
            {
                faces[to] = changed ? change->original : faces[from];
                if (m_faceNormals)
                    normals[to] = normals[from];
                --from;
            }
            if (changed)
                ++change;
        }
    }

    QX_Mesh& m_mesh;
    std::vector<Change> m_changes;
    int m_dropped = 0;
    bool m_faceNormals = false;
    bool m_kept = false;
};

// Normals within the angle whose cosine is cosLimit; a zero or non-finite normal has no
// direction and is like no other.
bool NormalsAlike(const QX_3fVector& a, const QX_3fVector& b, double cosLimit)
{
    if (a == b && !a.IsZero())
        return std::isfinite(a.Length());
    const double la = a.Length(), lb = b.Length();
    if (!(la > 0.0) || !(lb > 0.0) || !std::isfinite(la) || !std::isfinite(lb))
        return false;
    const double dot = static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
                       static_cast<double>(a.z) * b.z;
    return dot / la / lb >= cosLimit;
}

// The vertices that seams join: each group is named by its lowest vertex, and counts once in
// its location's vertex count. Vertices that repaired faces no longer use count for nothing
// (they are followers of no group): left at a crease's end, one would make a corner patch
// there. All empty when there is neither.
struct CSeamGroups
{
    std::vector<int> representative; // per mesh vertex
    std::vector<uint8_t> follower;   // per mesh vertex: 1 unless it names its group
    std::vector<int> locationSize;   // per topological vertex: groups there

    bool Any() const { return !representative.empty(); }
    bool Same(int a, int b) const
    {
        return a == b || (Any() && representative[static_cast<size_t>(a)] ==
                                       representative[static_cast<size_t>(b)]);
    }
};

int FindGroup(std::vector<int>& parent, int v)
{
    while (parent[static_cast<size_t>(v)] != v)
    {
        int& up = parent[static_cast<size_t>(v)];
        up = parent[static_cast<size_t>(up)];
        v = up;
    }
    return v;
}

// Joins the vertices on the two sides of every seam (for a seamAngle above 0): a crease
// candidate (two faces with separate vertices) whose vertex pairs carry alike normals at both
// ends. Edges with a locked end are left out, being left alone anyway. With leaveOutUnused,
// vertices that no face uses are left out of their locations.
CSeamGroups FindSeams(const QX_Mesh& mesh, const QX_MeshTopVertices& topVertices,
                      const CCreaseEdges& edges, double seamAngle,
                      const std::vector<uint8_t>& locked, bool leaveOutUnused)
{
    CSeamGroups groups;
    const double cosLimit = std::cos(std::min(seamAngle, 180.0) * (3.14159265358979323846 / 180.0));
    const QX_3fVector* normals = mesh.m_vertexNormals.Array();
    std::vector<int> parent; // every vertex its own group until the first join
    const auto start = [&]
    {
        if (parent.empty())
        {
            parent.resize(static_cast<size_t>(mesh.VertexCount()));
            for (int v = 0; v < mesh.VertexCount(); ++v)
                parent[static_cast<size_t>(v)] = v;
        }
    };
    const auto join = [&](int a, int b)
    {
        start();
        a = FindGroup(parent, a);
        b = FindGroup(parent, b);
        parent[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
    };
    for (int i = 0; seamAngle > 0.0 && i < edges.creases.Count(); ++i)
    {
        uint8_t along[2];
        const CCrease c = CreaseRecord(mesh, topVertices, edges.creases[i], along);
        if (!locked.empty() &&
            (locked[static_cast<size_t>(c.end0)] || locked[static_cast<size_t>(c.end1)]))
            continue;
        if ((c.v0End0 == c.v1End0 ||
             NormalsAlike(normals[c.v0End0], normals[c.v1End0], cosLimit)) &&
            (c.v0End1 == c.v1End1 || NormalsAlike(normals[c.v0End1], normals[c.v1End1], cosLimit)))
        {
            join(c.v0End0, c.v1End0);
            join(c.v0End1, c.v1End1);
        }
    }
    const int vertexCount = mesh.VertexCount();
    std::vector<uint8_t> unused;
    if (leaveOutUnused)
    {
        unused.assign(static_cast<size_t>(vertexCount), 1);
        for (const QX_MeshFace& face : mesh.m_faces)
            for (const int v : face.vi)
                unused[static_cast<size_t>(v)] = 0;
        if (std::find(unused.begin(), unused.end(), 1) == unused.end())
            unused.clear();
        else
            start();
    }
    if (parent.empty())
        return groups;
    groups.follower.assign(static_cast<size_t>(vertexCount), 0);
    groups.locationSize.assign(static_cast<size_t>(topVertices.TopVertexCount()), 0);
    for (int v = 0; v < vertexCount; ++v)
    {
        const int r = FindGroup(parent, v);
        parent[static_cast<size_t>(v)] = r;
        if (r != v || (!unused.empty() && unused[static_cast<size_t>(v)]))
            groups.follower[static_cast<size_t>(v)] = 1;
        else
            ++groups.locationSize[static_cast<size_t>(topVertices.MeshVertexTopVertex(v))];
    }
    groups.representative = std::move(parent);
    return groups;
}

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
    const QX_MeshTopVertices topVertices(mesh);
    CCreaseEdges edges;
    if (!FindCreaseEdges(mesh, topVertices, false, false, edges))
        return 0;
    return edges.creases.Count();
}

bool SoftenMesh(QX_Mesh& mesh, float softening, bool chamfer)
{
    return SoftenMesh(mesh, softening, chamfer, CSoftenLeniency(), nullptr);
}

bool SoftenMesh(QX_Mesh& mesh, float softening, bool chamfer, const CSoftenLeniency& leniency,
                CSoftenReport* report)
{
    if (report)
        *report = CSoftenReport();
    CSoftenReport found;
    // 1. refuse what cannot be softened, before anything changes (face repairs are undone
    // when the mesh is refused after them)
    const int sourceVertexCount = mesh.VertexCount();
    if (sourceVertexCount == 0 || mesh.m_vertexNormals.Count() != sourceVertexCount ||
        std::isnan(softening) || !FaceIndicesInRange(mesh))
        return false;
    CFaceRepairs repairs(mesh);
    if (leniency.dropZeroAreaFaces)
        repairs.Repair(found.droppedFaces, found.collapsedQuads);
    // The topological vertices, and of the edges only the creases and those of more than two
    // faces (refused, or left alone with their ends): the softening reads edges through the
    // faces beside them, never around a vertex, and never needs the others.
    const QX_MeshTopVertices topVertices(mesh);
    CCreaseEdges edges;
    if (!FindCreaseEdges(mesh, topVertices, !leniency.skipNonManifold, leniency.skipNonManifold,
                         edges))
        return false;
    const int faceCount = mesh.FaceCount();
    const int topVertexCount = topVertices.TopVertexCount();
    const QX_3fVector* sourceNormals = mesh.m_vertexNormals.Array();
    const QX_MeshFace* meshFaces = mesh.m_faces.Array();

    const auto groupSize = [&topVertices](int t)
    { return topVertices.TopVertexMeshVertexCount(t); };

    // The leniencies' flags, empty when they find nothing: locations left alone, and the
    // vertices that seams join. A location's vertices decide on corner patches as groups.
    const std::vector<uint8_t>& locked = edges.overTwoFacesEnds;
    if (edges.overTwoFaces > 0)
    {
        found.nonManifoldEdges.count = edges.overTwoFaces;
        found.nonManifoldEdges.example = topVertices.TopVertexPoint(edges.firstOverTwoFaces);
    }
    const bool repaired = found.droppedFaces.count > 0 || found.collapsedQuads.count > 0;
    const CSeamGroups seams =
        leniency.seamAngle > 0.0 || repaired
            ? FindSeams(mesh, topVertices, edges, leniency.seamAngle, locked, repaired)
            : CSeamGroups();
    const auto isLocked = [&locked](int t)
    { return !locked.empty() && locked[static_cast<size_t>(t)]; };
    const auto cornerGroupSize = [&](int t)
    { return seams.Any() ? seams.locationSize[static_cast<size_t>(t)] : groupSize(t); };
    // a crease candidate that a leniency leaves alone, counted
    const auto leftAlone = [&](const CCrease& c)
    {
        if (seams.Same(c.v0End0, c.v1End0) && seams.Same(c.v0End1, c.v1End1))
        {
            Note(found.seams, topVertices.TopVertexPoint(c.end0));
            return true;
        }
        if (isLocked(c.end0) || isLocked(c.end1))
        {
            Note(found.lockedCreases,
                 topVertices.TopVertexPoint(isLocked(c.end0) ? c.end0 : c.end1));
            return true;
        }
        return false;
    };
    const bool lenient = !locked.empty() || seams.Any();

    // The mesh vertices that share their location: only they move, only faces with one of
    // them can have a crease side, and a byte each lets the later steps pass over the rest
    // without reading the vertex groups.
    QX_SimpleArray<uint8_t> shared;
    uint8_t* const isShared = shared.AppendUnwritten(sourceVertexCount);
    for (int v = 0; v < sourceVertexCount; ++v)
        isShared[v] = groupSize(topVertices.MeshVertexTopVertex(v)) > 1;

    // 2. creases, and the numbers of the vertices each one adds. Each crease also marks its
    // sides in the faces beside it, which step 3 reads instead of the edges.
    QX_SimpleArray<CompactCrease> creases;
    creases.Reserve(edges.creases.Count());
    std::vector<uint8_t> creaseSides(static_cast<size_t>(faceCount), 0);
    int nextVertex = sourceVertexCount;
    int newFaces = 0;
    int duplicates = 0;
    for (const CCreaseSides& sides : edges.creases)
    {
        uint8_t along[2];
        const CCrease c = CreaseRecord(mesh, topVertices, sides, along);
        if (lenient && leftAlone(c))
            continue;
        // the new vertices carry these normals, or sums of them
        if (!IsFinite(sourceNormals[c.v0End0]) || !IsFinite(sourceNormals[c.v0End1]) ||
            !IsFinite(sourceNormals[c.v1End0]) || !IsFinite(sourceNormals[c.v1End1]))
            return false;
        creaseSides[static_cast<size_t>(c.face0)] |= along[0];
        creaseSides[static_cast<size_t>(c.face1)] |= along[1];
        CompactCrease k;
        k.end0 = c.end0;
        k.end1 = c.end1;
        k.v0End0 = c.v0End0;
        k.v0End1 = c.v0End1;
        k.v1End0 = c.v1End0;
        k.v1End1 = c.v1End1;
        k.firstVertex = nextVertex;
        k.flags =
            static_cast<uint8_t>((c.reversed0 ? kReversed0 : 0) | (c.reversed1 ? kReversed1 : 0) |
                                 (!seams.Same(c.v0End0, c.v1End0) ? kStripEnd0 : 0) |
                                 (!seams.Same(c.v0End1, c.v1End1) ? kStripEnd1 : 0) |
                                 (cornerGroupSize(c.end0) >= 3 ? kCornerEnd0 : 0) |
                                 (cornerGroupSize(c.end1) >= 3 ? kCornerEnd1 : 0));
        nextVertex = k.firstVertex + NewVertexCount(k.flags);
        CountCreaseFaces(k.flags, newFaces, duplicates);
        creases.Append(k);
    }

    // One working record per mesh vertex for steps 3 to 5, set for the shared ones only (no
    // other is read), so that pages of vertices with nothing to do stay untouched; the moved
    // positions are written into the mesh itself once nothing can fail any more.
    struct Offset
    {
        QX_3fVector inward; // the sum of the inward directions until step 5
        float limit;
    };
    QX_SimpleArray<Offset> offsetBlock;
    Offset* const offsets = offsetBlock.AppendUnwritten(sourceVertexCount);
    for (int v = 0; v < sourceVertexCount; ++v)
    {
        if (isShared[v])
            new (&offsets[v]) Offset{QX_3fVector(), softening};
    }

    // 3 and 4 in one pass over the faces with a shared corner (no other has a crease side or
    // a limit to take). Inward directions: perpendicular to each crease, in the plane of the
    // face beside it. Offset limits: a third of each corner's distance to the line through
    // its neighbours; every limit is the softening or a float h, so float storage holds it
    // exactly. A limit is a minimum, so it does not matter that a vertex's direction is still
    // incomplete when its limit is taken.
    for (int face = 0; face < faceCount; ++face)
    {
        const int* vi = meshFaces[face].vi;
        if (!(isShared[vi[0]] | isShared[vi[1]] | isShared[vi[2]] | isShared[vi[3]]))
            continue;
        const int n = vi[2] == vi[3] ? 3 : 4;
        int tv[4];
        for (int i = 0; i < 4; ++i)
            tv[i] = topVertices.MeshVertexTopVertex(vi[i]);
        const unsigned sides = creaseSides[static_cast<size_t>(face)];
        if (sides != 0)
        {
            for (int r = 0; r < n; ++r)
            {
                const int g = (r + n - 1) % n;
                if (!(sides >> g & 1))
                    continue;
                const QX_3fVector x = InwardDirection(topVertices.TopVertexPoint(tv[g]),
                                                      topVertices.TopVertexPoint(tv[r]),
                                                      topVertices.TopVertexPoint(tv[(r + 1) % n]));
                offsets[static_cast<size_t>(vi[g])].inward += x;
                offsets[static_cast<size_t>(vi[r])].inward += x;
            }
        }
        for (int i = 0; i < n; ++i)
        {
            if (!isShared[vi[i]])
                continue;
            const int prev = (i + n - 1) % n;
            const int next = (i + 1) % n;
            // a side without length next to a corner leaves no direction to move it in
            if (tv[prev] == tv[i] || tv[i] == tv[next])
                return false;
            const float h =
                OffsetLimit(topVertices.TopVertexPoint(tv[i]), topVertices.TopVertexPoint(tv[prev]),
                            topVertices.TopVertexPoint(tv[next]));
            float& limit = offsets[static_cast<size_t>(vi[i])].limit;
            if (h < 0.0f)
                limit = 0.0f; // the neighbours coincide: no room to move
            else if (h < limit)
                limit = h;
        }
    }
    std::vector<uint8_t>().swap(creaseSides);
    if (seams.Any())
    {
        // A seam's vertices move as one vertex would: along the sum of their directions, by
        // the least of their limits; where they are all a location holds, they stay. Only
        // shared vertices have records: a seam joins vertices at one location.
        for (int v = 0; v < sourceVertexCount; ++v)
        {
            const int r = seams.representative[static_cast<size_t>(v)];
            if (r == v)
                continue;
            Offset& group = offsets[static_cast<size_t>(r)];
            group.inward += offsets[static_cast<size_t>(v)].inward;
            group.limit = std::min(group.limit, offsets[static_cast<size_t>(v)].limit);
        }
        for (int v = 0; v < sourceVertexCount; ++v)
        {
            if (!isShared[v])
                continue;
            Offset& offset = offsets[static_cast<size_t>(v)];
            if (seams.locationSize[static_cast<size_t>(topVertices.MeshVertexTopVertex(v))] <= 1)
                offset.inward = QX_3fVector();
            else
                offset = offsets[static_cast<size_t>(seams.representative[static_cast<size_t>(v)])];
        }
    }

    // 6, the part that can fail: the normals of a corner must not cancel. They are the
    // mesh's own, which the moves leave alone, so this is settled before anything changes.
    const uint8_t* followers = seams.Any() ? seams.follower.data() : nullptr;
    for (int t = 0; t < topVertexCount; ++t)
    {
        if (cornerGroupSize(t) <= 2 || isLocked(t))
            continue;
        QX_3fVector normal;
        for (const int v : topVertices.TopVertexMeshVertices(t))
        {
            if (!followers || !followers[v])
                normal += sourceNormals[v];
        }
        if (!UnitizeNormalSum(normal, topVertices.TopVertexMeshVertices(t), sourceNormals,
                              followers))
            return false;
    }

    // nothing failed so far: extend the mesh with step 2's vertices, then move its own
    repairs.Keep();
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
        const Offset& offset = offsets[static_cast<size_t>(v)];
        QX_3fVector inward = offset.inward;
        if (inward.IsZero())
            continue;
        inward.Unitize();
        const float d = softening <= offset.limit ? softening : offset.limit;
        points[v] = points[v] + inward * d;
        if (!IsFinite(points[v]))
        {
            appender.Truncate();
            return false;
        }
    }
    offsetBlock.Destroy();
    shared.Destroy();

    // 7. strip and corner faces
    CFaceBuilder builder(mesh, appender, topVertices, followers);
    for (const CompactCrease& k : creases)
    {
        const CCrease c = Expand(k);
        if (!(chamfer ? builder.Chamfered(c) : builder.Rounded(c)))
        {
            appender.Truncate();
            return false;
        }
    }
    found.creases = creases.Count();
    if (report)
        *report = found;
    return true;
}
