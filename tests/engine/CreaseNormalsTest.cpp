/*
 * Tests ComputeCreaseNormals, which splits mesh vertices along sharp edges and gives each
 * resulting vertex an angle-weighted normal. Small hand-built meshes pin down the numbering of
 * copies, the crease threshold, the weighting and the handling of bad input. A second,
 * straightforward implementation in the reference namespace then serves as the oracle: both run on
 * equal copies of a random rough mesh, and the results are compared byte by byte. The reference
 * works in a fixed order: check the input, compute face normals, join corners into wedges, sum
 * normals per wedge, number the vertex copies, and only then change the mesh. A change to the
 * engine's numbering or order of summation therefore shows up here even if the shading looks the
 * same.
 */
#include "engine/CreaseNormals.h"

#include "host/quxel/MeshTopology.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

namespace
{

// Only positions and faces are filled in, so the mesh starts without normals, and tests add the
// other per-vertex arrays themselves. Face indices are not checked here.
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
    // A triangle is stored as four indices with the third repeated, so code that renumbers the
    // third must renumber the fourth as well.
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
    // The angle between the two face normals equals bendDegrees: the first is (0,0,1) and the
    // second (-sin a, 0, cos a). At 90 degrees the far side of the second square lies at about x =
    // 1, z = 1.
    const double a = bendDegrees * std::numbers::pi / 180.0;
    const float x = float(1.0 + std::cos(a)), z = float(std::sin(a));
    return MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {x, 0, z}, {x, 1, z}},
                    {Quad(0, 1, 2, 3), Quad(1, 4, 5, 2)});
}

// The tolerance is absolute and leaves room for the rounding of unit normals to float; tests that
// need exact results compare with EXPECT_EQ or SameBits instead.
void ExpectNear(const QX_3fVector& v, double x, double y, double z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-6) << what;
    EXPECT_NEAR(v.y, y, 1e-6) << what;
    EXPECT_NEAR(v.z, z, 1e-6) << what;
}

// The derivation written the plain way, over the mesh's full topology with one union-find over
// all corners and a map of copies: slow, but each step is the definition. The engine must give
// exactly its output, bit for bit, however it gets there.
namespace reference
{

struct Vec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

Vec3 Sub(const QX_3fPoint& a, const QX_3fPoint& b)
{
    // Both operands are widened to double before the subtraction, so the difference is not rounded
    // to float.
    return {double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z};
}
Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Length(const Vec3& v)
{
    return std::sqrt(Dot(v, v));
}
int CornerCount(const QX_MeshFace& face)
{
    return face.IsTriangle() ? 3 : 4;
}

// Returns the zero vector for a face of no area or with a NaN or infinite length; callers use that
// as the mark of a face without a direction. The indices must already be known to be in range.
Vec3 UnitFaceNormal(const QX_Mesh& mesh, const QX_MeshFace& f)
{
    const QX_3fPoint* p = mesh.m_vertices.Array();
    // A quad uses the cross product of its diagonals, which also gives a direction when its
    // corners are not in one plane. For the unit square the diagonals (1,1,0) and (-1,1,0) give
    // (0,0,2), which normalises to (0,0,1).
    const Vec3 n = f.IsTriangle() ? Cross(Sub(p[f.vi[1]], p[f.vi[0]]), Sub(p[f.vi[2]], p[f.vi[0]]))
                                  : Cross(Sub(p[f.vi[2]], p[f.vi[0]]), Sub(p[f.vi[3]], p[f.vi[1]]));
    const double length = Length(n);
    // A NaN length fails the first comparison, so it ends in the zero vector too.
    if (length > 0.0 && std::isfinite(length))
        return {n.x / length, n.y / length, n.z / length};
    return {};
}

// Angle in radians between the two sides that meet at the corner, from 0 to pi. A right angle has
// cosine 0 and gives pi/2; a straight corner has sine 0 and a negative cosine and gives pi.
double CornerAngle(const QX_Mesh& mesh, const QX_MeshFace& face, int corner)
{
    const int count = CornerCount(face);
    const QX_3fPoint& at = mesh.m_vertices[face.vi[corner]];
    const Vec3 toNext = Sub(mesh.m_vertices[face.vi[(corner + 1) % count]], at);
    // Adding count before the modulo keeps the index from going negative: corner 0 of a triangle
    // gives (0 + 3 - 1) % 3 = 2.
    const Vec3 toPrev = Sub(mesh.m_vertices[face.vi[(corner + count - 1) % count]], at);
    const double sine = Length(Cross(toNext, toPrev));
    const double cosine = Dot(toNext, toPrev);
    // Both are zero when a side has no length. The case needs its own answer because the cosine
    // may be -0, and atan2(0, -0) is pi, which would give a collapsed corner the largest weight.
    if (sine == 0.0 && cosine == 0.0)
        return 0.0;
    return std::atan2(sine, cosine);
}

// Returns the root of the corner's set and shortens the path on the way by pointing visited
// corners at their grandparents. With 7 -> 5 -> 2, a call for 7 sets parent[7] to 2 and returns 2.
// Roots are their own parents.
int Find(std::vector<int>& parent, int corner)
{
    while (parent[corner] != corner)
        corner = parent[corner] = parent[parent[corner]];
    return corner;
}

// Extends one per-vertex array to match the new vertices, where from[i] is the old vertex that
// vertex i copies. An array whose length differs from the old vertex count is not in use and is
// emptied, so it cannot match the new count by chance.
template <class Array> void CopyOrDrop(Array& array, int oldCount, const std::vector<int>& from)
{
    if (array.Count() != oldCount)
    {
        array.Destroy();
        return;
    }
    for (size_t added = static_cast<size_t>(oldCount); added < from.size(); ++added)
    {
        // The item is copied out first, so Append is not handed a reference into the array that it
        // may have to move.
        const auto item = array[from[added]];
        array.Append(item);
    }
}

// Returns false, with the mesh untouched, for an angle that is not finite or a face index out of
// range. Otherwise it changes the mesh in place, and the vertex count can only grow.
bool ComputeCreaseNormals(QX_Mesh& mesh, double creaseAngleDegrees)
{
    const int vertexCount = mesh.VertexCount();
    const int faceCount = mesh.FaceCount();
    if (!std::isfinite(creaseAngleDegrees))
        return false;
    // All four indices are checked, including a triangle's repeated one, before anything reads a
    // position through them.
    for (const QX_MeshFace& face : mesh.m_faces)
        for (int v : face.vi)
            if (v < 0 || v >= vertexCount)
                return false;
    std::vector<Vec3> faceNormals;
    for (const QX_MeshFace& face : mesh.m_faces)
        faceNormals.push_back(UnitFaceNormal(mesh, face));
    // Angles outside 0 to 180 are brought to the nearer end, so -5 acts as 0 and 400 as 180.
    const double clamped = std::fmin(std::fmax(creaseAngleDegrees, 0.0), 180.0);
    // Comparing cosines avoids an acos per edge. At 30 degrees the limit is about 0.8660: a bend
    // of 29 has cosine 0.8746 and is smooth, one of 31 has 0.8572 and is a crease. The small
    // allowance keeps coplanar faces together at angle 0, where rounding may bring the dot product
    // just below 1.
    const double minCosine = std::cos(clamped * std::numbers::pi / 180.0) - 1e-12;

    // corners joined across every smooth edge at both of its ends; the lowest corner is the root
    std::vector<int> parent(static_cast<size_t>(faceCount) * 4);
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = static_cast<int>(i);
    const QX_MeshTopology topology(mesh);
    // Finds a face's lowest corner at a topology vertex. Comparing topology vertices instead of
    // mesh indices is what lets two faces join across a seam, where each has its own vertex at the
    // same place.
    const auto cornerAt = [&](int face, int topVertex)
    {
        for (int corner = 0; corner < CornerCount(mesh.m_faces[face]); ++corner)
            if (topology.MeshVertexTopVertex(mesh.m_faces[face].vi[corner]) == topVertex)
                return corner;
        return -1;
    };
    for (int edge = 0; edge < topology.TopEdgeCount(); ++edge)
    {
        const QX_IndexList faces = topology.TopEdgeFaces(edge);
        // An edge with one face has nothing to join, and with three or more there is no single
        // pair to smooth across, so both kinds separate their faces.
        if (faces.Count() != 2)
            continue;
        const Vec3& a = faceNormals[static_cast<size_t>(faces[0])];
        const Vec3& b = faceNormals[static_cast<size_t>(faces[1])];
        // A zero normal has no direction to compare, so its face is never joined. This also keeps
        // NaN weights from such a face out of its neighbours' sums.
        if (Dot(a, a) == 0.0 || Dot(b, b) == 0.0 || Dot(a, b) < minCosine)
            continue;
        for (int topVertex : topology.TopEdgeAt(edge).topVertex)
        {
            const int ra = Find(parent, faces[0] * 4 + cornerAt(faces[0], topVertex));
            const int rb = Find(parent, faces[1] * 4 + cornerAt(faces[1], topVertex));
            // Hanging the higher root under the lower one keeps the lowest corner as root. If both
            // roots are equal, the assignment changes nothing.
            parent[static_cast<size_t>(std::max(ra, rb))] = std::min(ra, rb);
        }
    }

    // Sums are stored at the roots, so this pass has to wait until the last join. Corners are
    // added in face order, because floating-point addition depends on order and the comparison
    // with the engine is exact.
    std::vector<Vec3> sums(parent.size());
    for (int face = 0; face < faceCount; ++face)
        for (int corner = 0; corner < CornerCount(mesh.m_faces[face]); ++corner)
        {
            const double weight = CornerAngle(mesh, mesh.m_faces[face], corner);
            const Vec3& n = faceNormals[static_cast<size_t>(face)];
            Vec3& sum = sums[static_cast<size_t>(Find(parent, face * 4 + corner))];
            sum.x += n.x * weight;
            sum.y += n.y * weight;
            sum.z += n.z * weight;
        }

    // The first wedge to use a vertex keeps that vertex's index; each further wedge gets a copy.
    // Here firstWedge remembers the first one, from names the source of each vertex, and
    // vertexWedge names the wedge its normal comes from, with -1 for a vertex that no face uses.
    std::vector<int> firstWedge(static_cast<size_t>(vertexCount), -1);
    std::vector<int> from(static_cast<size_t>(vertexCount));
    for (int v = 0; v < vertexCount; ++v)
        from[static_cast<size_t>(v)] = v;
    std::vector<int> vertexWedge(static_cast<size_t>(vertexCount), -1);
    std::unordered_map<uint64_t, int> copies;
    // New indices go into a separate array, so the mesh keeps its original faces until everything
    // else is done.
    QX_SimpleArray<QX_MeshFace> faces = mesh.m_faces;
    for (int face = 0; face < faceCount; ++face)
    {
        const int corners = CornerCount(mesh.m_faces[face]);
        for (int corner = 0; corner < corners; ++corner)
        {
            const int original = mesh.m_faces[face].vi[corner];
            const int wedge = Find(parent, face * 4 + corner);
            // This reference stays valid through the push_back calls below, since firstWedge
            // itself never grows.
            int& first = firstWedge[static_cast<size_t>(original)];
            if (first < 0)
                first = vertexWedge[static_cast<size_t>(original)] = wedge;
            if (first == wedge)
                continue;
            // The pair of original vertex and wedge fits in one 64-bit key: vertex 2 with wedge 5
            // becomes (2 << 32) | 5. Two seam vertices in one wedge have different keys and so get
            // separate copies.
            const uint64_t key = (uint64_t(uint32_t(original)) << 32) | uint32_t(wedge);
            // The new index is the size of from before the push, the next free number. A later
            // corner with the same vertex and wedge finds the entry and reuses its copy.
            auto [it, added] = copies.try_emplace(key, static_cast<int>(from.size()));
            if (added)
            {
                from.push_back(original);
                vertexWedge.push_back(wedge);
            }
            faces[face].vi[corner] = it->second;
        }
        if (corners == 3)
            faces[face].vi[3] = faces[face].vi[2];
    }

    const int newCount = static_cast<int>(from.size());
    for (int v = vertexCount; v < newCount; ++v)
    {
        const QX_3fPoint p = mesh.m_vertices[from[static_cast<size_t>(v)]];
        mesh.m_vertices.Append(p);
    }
    mesh.m_vertexNormals.SetCount(newCount);
    // A vertex with no wedge, or whose sum has zero or non-finite length, keeps the default
    // normal. Seam vertices of one wedge read the same sum and get identical normals.
    for (int v = 0; v < newCount; ++v)
    {
        QX_3fVector normal;
        const int wedge = vertexWedge[static_cast<size_t>(v)];
        if (wedge >= 0)
        {
            const Vec3& sum = sums[static_cast<size_t>(wedge)];
            const double length = Length(sum);
            if (length > 0.0 && std::isfinite(length))
                normal = QX_3fVector(float(sum.x / length), float(sum.y / length),
                                     float(sum.z / length));
        }
        mesh.m_vertexNormals[v] = normal;
    }
    CopyOrDrop(mesh.m_textureCoords, vertexCount, from);
    CopyOrDrop(mesh.m_surfaceParams, vertexCount, from);
    CopyOrDrop(mesh.m_colors, vertexCount, from);
    for (QX_TextureCoordinates& set : mesh.m_textureCoordSets)
        CopyOrDrop(set.coordinates, vertexCount, from);
    // This must be read before CopyOrDrop changes the array's length. The count is rebuilt only if
    // the flags were in use, because copies of hidden vertices are hidden as well.
    const bool hadHidden = mesh.m_hidden.Count() == vertexCount;
    CopyOrDrop(mesh.m_hidden, vertexCount, from);
    if (hadHidden)
    {
        mesh.m_hiddenCount = 0;
        for (bool flag : mesh.m_hidden)
            mesh.m_hiddenCount += flag ? 1 : 0;
    }
    mesh.m_faces = faces;
    return true;
}

} // namespace reference

// A rough mesh with what the derivation must cope with: a bumpy grid (shared and seam vertices
// at equal positions, quads and triangles, some flipped, some repeated, some with corners
// collapsed onto each other, -0 beside 0), a fin that gives one edge three faces, faces through
// a vertex with a NaN coordinate, an unused vertex, a quad with a straight corner, and a fan of
// many triangles around one point whose centre is spread over several vertices. Every vertex
// carries texture coordinates, a colour, a hidden flag and a second texture set; surface parameters
// are not in use.
QX_Mesh RoughMesh(unsigned seed, int rows, int columns)
{
    // Within one build, the seed and size fix the mesh, so a failure can be repeated from them.
    // C++ leaves the order of the corner calls inside one argument list open, so vertex numbering
    // may differ between compilers; the tests compare two results from the same input and do not
    // depend on it.
    std::mt19937 random(seed);
    const auto chance = [&](int in) { return random() % unsigned(in) == 0; };
    QX_Mesh mesh;
    // Over a grid step of 1, a rise of 0.025 slopes by about 1.4 degrees and one of 0.5 by about
    // 26.6, giving bends near the smaller crease angles tested. 0.0f and -0.0f compare equal but
    // have different bits.
    const float heights[] = {0.0f, -0.0f, 0.025f, 0.05f, 0.1f, 0.3f, 0.5f};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            mesh.m_vertices.Append(
                QX_3fPoint(float(c), float(r), heights[random() % std::size(heights)]));
    // About one use in six gets a fresh vertex at the same position, which makes a seam there.
    const auto corner = [&](int v)
    {
        if (!chance(6))
            return v;
        mesh.m_vertices.Append(mesh.m_vertices[v]);
        return mesh.VertexCount() - 1;
    };
    const auto add = [&](QX_MeshFace face)
    {
        if (chance(7))
            face.Flip();
        // Both draws may pick the same corner, and then the face stays as it was.
        if (chance(25))
            face.vi[random() % 3] = face.vi[random() % 3];
        mesh.m_faces.Append(face);
        if (chance(30))
            mesh.m_faces.Append(face);
    };
    for (int r = 0; r + 1 < rows; ++r)
        for (int c = 0; c + 1 < columns; ++c)
        {
            // The cell's corners run a, b, e, d in order. With 3 columns the first cell has a = 0,
            // b = 1, e = 4, d = 3.
            const int a = r * columns + c, b = a + 1, d = a + columns, e = d + 1;
            if (chance(2))
                add(Quad(corner(a), corner(b), corner(e), corner(d)));
            else if (chance(2))
            {
                add(Tri(corner(a), corner(b), corner(e)));
                add(Tri(corner(a), corner(e), corner(d)));
            }
            else
            {
                add(Tri(corner(a), corner(b), corner(d)));
                add(Tri(corner(b), corner(e), corner(d)));
            }
        }
    // The special vertices are numbered from n on, so the order of the appends below must match
    // the indices in the faces. Edge 0-1 lies on the grid's border; the fin and the first NaN
    // triangle add two faces to the one from the grid.
    const int n = mesh.VertexCount();
    mesh.m_vertices.Append(QX_3fPoint(0, 0, 1));
    mesh.m_vertices.Append(QX_3fPoint(1, 0, 1));
    mesh.m_faces.Append(Quad(0, 1, n + 1, n));
    mesh.m_vertices.Append(QX_3fPoint(std::nanf(""), 0, 0));
    mesh.m_faces.Append(Tri(0, n + 2, 1));
    mesh.m_faces.Append(Tri(n + 2, 0, columns));
    // This is vertex n + 3, which no face uses, so the four corners of the next quad start at n +
    // 4.
    mesh.m_vertices.Append(QX_3fPoint(5, 5, 5));
    for (const QX_3fPoint& p :
         {QX_3fPoint(20, 0, 0), QX_3fPoint(21, 0, 0), QX_3fPoint(22, 0, 0), QX_3fPoint(21, 1, 0)})
        mesh.m_vertices.Append(p);
    mesh.m_faces.Append(Quad(n + 4, n + 5, n + 6, n + 7)); // a straight corner at n + 5

    const QX_3fPoint centre(-10, -10, 0);
    const int centres = mesh.VertexCount(), centreCount = 1 + int(random() % 3);
    for (int i = 0; i < centreCount; ++i)
        mesh.m_vertices.Append(centre);
    // rim is taken before the fan is built; copies made by corner go to the end of the array, so
    // rim + i still names the right point. The modulo below closes the fan from the last spoke to
    // the first.
    const int rim = mesh.VertexCount(), spokes = 20 + int(random() % 40);
    for (int i = 0; i < spokes; ++i)
    {
        const double a = 2 * std::numbers::pi * i / spokes;
        mesh.m_vertices.Append(QX_3fPoint(centre.x + float(std::cos(a)),
                                          centre.y + float(std::sin(a)),
                                          0.3f * float(random() % 3)));
    }
    for (int i = 0; i < spokes; ++i)
        add(Tri(centres + int(random() % unsigned(centreCount)), rim + i,
                corner(rim + (i + 1) % spokes)));

    // The arrays are filled after the last vertex is added, since a shorter one would count as not
    // in use. Texture coordinates hold the vertex number, so a copy taken from the wrong source
    // shows up in the comparison.
    for (int v = 0; v < mesh.VertexCount(); ++v)
    {
        mesh.m_textureCoords.Append(QX_2fPoint(float(v), 0.5f));
        mesh.m_colors.Append(QX_Color(v % 256, 1, 2));
        mesh.m_hidden.Append(v % 7 == 0);
        mesh.m_hiddenCount += v % 7 == 0 ? 1 : 0;
    }
    QX_TextureCoordinates set;
    for (int v = 0; v < mesh.VertexCount(); ++v)
        set.coordinates.Append(QX_3fPoint(float(v), 1, 2));
    mesh.m_textureCoordSets.Append(set);
    mesh.m_surfaceParams.Append(QX_2dPoint(1, 1));
    return mesh;
}

// Comparing bytes tells 0 from -0 and lets a NaN match itself, neither of which == does. The count
// is tested first so that memcmp never gets the pointer of an empty array.
template <class Array> bool SameBits(const Array& a, const Array& b)
{
    return a.Count() == b.Count() &&
           (a.Count() == 0 || std::memcmp(a.Array(), b.Array(), sizeof(a[0]) * a.Count()) == 0);
}

void ExpectSameMesh(const QX_Mesh& actual, const QX_Mesh& expected, const std::string& what)
{
    EXPECT_TRUE(SameBits(actual.m_vertices, expected.m_vertices)) << what << ": positions";
    EXPECT_TRUE(SameBits(actual.m_vertexNormals, expected.m_vertexNormals)) << what << ": normals";
    EXPECT_TRUE(SameBits(actual.m_faces, expected.m_faces)) << what << ": faces";
    EXPECT_TRUE(SameBits(actual.m_textureCoords, expected.m_textureCoords)) << what;
    EXPECT_TRUE(SameBits(actual.m_surfaceParams, expected.m_surfaceParams)) << what;
    EXPECT_TRUE(SameBits(actual.m_colors, expected.m_colors)) << what;
    EXPECT_TRUE(SameBits(actual.m_hidden, expected.m_hidden)) << what;
    EXPECT_EQ(actual.m_hiddenCount, expected.m_hiddenCount) << what;
    // The assertion ends this helper before the loop could index past the shorter list of sets.
    ASSERT_EQ(actual.m_textureCoordSets.Count(), expected.m_textureCoordSets.Count()) << what;
    for (int i = 0; i < actual.m_textureCoordSets.Count(); ++i)
        EXPECT_TRUE(SameBits(actual.m_textureCoordSets[i].coordinates,
                             expected.m_textureCoordSets[i].coordinates))
            << what;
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
        // The same diagonal product as for quads in the reference. Face 0 has diagonals (1,1,0)
        // and (1,-1,0), which give (0,0,-2) and so an outward normal of (0,0,-1).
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
        // A split copies the two hinge vertices, which takes the count from 6 to 8.
        EXPECT_EQ(mesh.VertexCount(), c.split ? 8 : 6)
            << "bend " << c.bend << " crease " << c.crease;
        if (c.split)
        {
            // Vertices 1 and 2 were used first by the flat face, so the bent face gets 6 and 7 for
            // them, while 4 and 5 are its own.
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
    // The second triangle's normal runs along (-1,-1,1), about 54.7 degrees from the first.
    // Vertices 1 and 2 are copied as 4 and 5, and vertex 3 keeps its index.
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
    // Three right angles with equal weights give components of about 0.577. Weighting by area
    // would count the top half as much as the others at corner 5 and give (0.667, -0.667, 0.333).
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
    // Exact equality is expected because both vertices belong to one wedge and read the same sum.
    // The bend is about 11.3 degrees.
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
    // The 90-degree hinge splits at the default crease angle, which produces the copies examined
    // below.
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
    // At 180 degrees no bend is too sharp, so the split can come only from the edge having three
    // faces. Vertices 0 and 1 get two copies each, 8 + 4 = 12.
    ASSERT_TRUE(ComputeCreaseNormals(fins, 180.0));
    EXPECT_EQ(fins.VertexCount(), 12);

    // A sliver of zero area beside a flat square: the square's normal is not spoilt.
    QX_Mesh sliver = MakeMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}},
                              {Quad(0, 1, 2, 3), Tri(1, 4, 4)});
    // The triangle has only two distinct points and meets the square at vertex 1. The square uses
    // that vertex first, so index 1 still holds the square's normal.
    ASSERT_TRUE(ComputeCreaseNormals(sliver));
    ExpectNear(sliver.m_vertexNormals[1], 0, 0, 1, "square corner");
}

TEST(CreaseNormals, refusesBadInputAndLeavesTheMeshUnchanged)
{
    QX_Mesh outOfRange = Hinge(90);
    // The hinge has vertices 0 to 5, so 6 is the first index out of range.
    outOfRange.m_faces[1].vi[2] = 6;
    const QX_Mesh before = outOfRange;
    EXPECT_FALSE(ComputeCreaseNormals(outOfRange));
    EXPECT_EQ(outOfRange.VertexCount(), before.VertexCount());
    EXPECT_FALSE(outOfRange.HasVertexNormals());

    QX_Mesh mesh = Hinge(90);
    EXPECT_FALSE(ComputeCreaseNormals(mesh, std::nan("")));
    EXPECT_FALSE(mesh.HasVertexNormals());
}

TEST(CreaseNormals, roughMeshesComeOutBitForBitAsByThePlainDerivation)
{
    const double angles[] = {0.0, 1.0, 10.0, 30.0, 45.0, 90.0, 135.0, 180.0, -5.0, 400.0};
    for (unsigned seed = 1; seed <= 60; ++seed)
    {
        // The grids run from 3 to 11 rows and from 3 to 15 columns.
        const QX_Mesh input = RoughMesh(seed, 3 + int(seed % 9), 3 + int(seed % 5) * 3);
        for (const double angle : angles)
        {
            // Each angle starts from new copies, because a run changes its mesh and a second run
            // would begin with vertices already split.
            QX_Mesh actual = input, expected = input;
            ASSERT_TRUE(ComputeCreaseNormals(actual, angle));
            ASSERT_TRUE(reference::ComputeCreaseNormals(expected, angle));
            ExpectSameMesh(actual, expected,
                           "seed " + std::to_string(seed) + " angle " + std::to_string(angle));
        }
    }
}

TEST(CreaseNormals, meshesWithoutFacesKeepTheirVerticesWithZeroNormals)
{
    QX_Mesh empty;
    ASSERT_TRUE(ComputeCreaseNormals(empty));
    EXPECT_EQ(empty.VertexCount(), 0);

    // Vertices 0 and 2 share a position but stay separate, and the single old normal is replaced
    // by three zero ones.
    QX_Mesh loose = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, {});
    loose.m_vertexNormals.Append(QX_3fVector(0, 0, 1)); // not in use: too short
    ASSERT_TRUE(ComputeCreaseNormals(loose));
    ASSERT_EQ(loose.VertexCount(), 3);
    ASSERT_EQ(loose.m_vertexNormals.Count(), 3);
    for (const QX_3fVector& n : loose.m_vertexNormals)
        EXPECT_EQ(n, QX_3fVector(0, 0, 0));
}

TEST(CreaseNormals, meshLargeEnoughToShareOutAmongThreadsComesOutAsByThePlainDerivation)
{
    // Every pass is cut into chunks from two times 16384 faces or vertices on, wherever
    // threads are available.
    const QX_Mesh input = RoughMesh(7, 180, 180);
    // The grid alone has 180 * 180 = 32400 vertices, just under 32768; the seam copies and the fan
    // take it over. These assertions stop the test if a change to RoughMesh makes the mesh too
    // small to reach the chunked passes.
    ASSERT_GT(input.FaceCount(), 2 * 16384);
    ASSERT_GT(input.VertexCount(), 2 * 16384);
    for (const double angle : {30.0, 180.0})
    {
        QX_Mesh actual = input, expected = input;
        ASSERT_TRUE(ComputeCreaseNormals(actual, angle));
        ASSERT_TRUE(reference::ComputeCreaseNormals(expected, angle));
        ExpectSameMesh(actual, expected, "angle " + std::to_string(angle));
    }
}
