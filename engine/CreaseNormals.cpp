// Crease-aware vertex normals. The corners of all faces around one point fall into wedges:
// corners of neighbouring faces are joined (union-find) across every smooth edge, so each
// wedge is a fan of faces that meet smoothly. A wedge's normal is the sum of its faces'
// unit normals weighted by the corner angles (the weighting of Thürmer and Wüthrich, which
// unlike area weighting does not depend on how a flat region happens to be tessellated).
// Each mesh vertex then gets one copy per wedge that uses it.
#include "engine/CreaseNormals.h"

#include "host/quxel/MeshTopology.h"

#include <cmath>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace
{

struct Vec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

Vec3 Sub(const QX_3fPoint& a, const QX_3fPoint& b)
{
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

bool FacesInRange(const QX_Mesh& mesh)
{
    const int vertexCount = mesh.VertexCount();
    for (const QX_MeshFace& face : mesh.m_faces)
        for (int meshVertex : face.vi)
            if (meshVertex < 0 || meshVertex >= vertexCount)
                return false;
    return true;
}

// Unit normal of each face (zero for a face without area); a quad's normal comes from its
// diagonals so that a slightly bent quad gets the average of its two halves.
std::vector<Vec3> UnitFaceNormals(const QX_Mesh& mesh)
{
    std::vector<Vec3> normals(static_cast<size_t>(mesh.FaceCount()));
    const QX_3fPoint* points = mesh.m_vertices.Array();
    for (int face = 0; face < mesh.FaceCount(); ++face)
    {
        const QX_MeshFace& f = mesh.m_faces[face];
        const Vec3 n = f.IsTriangle() ? Cross(Sub(points[f.vi[1]], points[f.vi[0]]),
                                              Sub(points[f.vi[2]], points[f.vi[0]]))
                                      : Cross(Sub(points[f.vi[2]], points[f.vi[0]]),
                                              Sub(points[f.vi[3]], points[f.vi[1]]));
        const double length = Length(n);
        if (length > 0.0 && std::isfinite(length))
            normals[static_cast<size_t>(face)] = {n.x / length, n.y / length, n.z / length};
    }
    return normals;
}

// The interior angle of a face at one corner; zero where a side has no length.
double CornerAngle(const QX_Mesh& mesh, const QX_MeshFace& face, int corner)
{
    const int count = CornerCount(face);
    const QX_3fPoint& at = mesh.m_vertices[face.vi[corner]];
    const Vec3 toNext = Sub(mesh.m_vertices[face.vi[(corner + 1) % count]], at);
    const Vec3 toPrev = Sub(mesh.m_vertices[face.vi[(corner + count - 1) % count]], at);
    const double sine = Length(Cross(toNext, toPrev));
    const double cosine = Dot(toNext, toPrev);
    if (sine == 0.0 && cosine == 0.0)
        return 0.0;
    return std::atan2(sine, cosine);
}

// Union-find over face corners (face * 4 + corner) with path halving.
class CCornerSets
{
public:
    explicit CCornerSets(size_t count) : m_parent(count)
    {
        for (size_t i = 0; i < count; ++i)
            m_parent[i] = static_cast<int>(i);
    }
    int Find(int corner)
    {
        while (m_parent[corner] != corner)
        {
            m_parent[corner] = m_parent[m_parent[corner]];
            corner = m_parent[corner];
        }
        return corner;
    }
    // The lower corner becomes the root, which keeps the outcome independent of call order.
    void Join(int a, int b)
    {
        a = Find(a);
        b = Find(b);
        if (a < b)
            m_parent[b] = a;
        else if (b < a)
            m_parent[a] = b;
    }

private:
    std::vector<int> m_parent;
};

// The corner of a face that sits at a topological vertex, or -1.
int CornerAt(const QX_MeshTopology& topology, const QX_MeshFace& face, int topVertex)
{
    for (int corner = 0; corner < CornerCount(face); ++corner)
        if (topology.MeshVertexTopVertex(face.vi[corner]) == topVertex)
            return corner;
    return -1;
}

// Joins the corners of the two faces of every smooth edge at both of its ends.
void JoinAcrossSmoothEdges(const QX_Mesh& mesh, const std::vector<Vec3>& faceNormals,
                           double minCosine, CCornerSets& wedges)
{
    const QX_MeshTopology& topology = mesh.Topology();
    for (int edge = 0; edge < topology.TopEdgeCount(); ++edge)
    {
        const QX_IndexList faces = topology.TopEdgeFaces(edge);
        if (faces.Count() != 2)
            continue;
        const int faceA = faces[0], faceB = faces[1];
        const Vec3& nA = faceNormals[static_cast<size_t>(faceA)];
        const Vec3& nB = faceNormals[static_cast<size_t>(faceB)];
        if (Dot(nA, nA) == 0.0 || Dot(nB, nB) == 0.0 || Dot(nA, nB) < minCosine)
            continue;
        const QX_MeshTopEdge& ends = topology.TopEdgeAt(edge);
        for (int topVertex : ends.topVertex)
        {
            const int cornerA = CornerAt(topology, mesh.m_faces[faceA], topVertex);
            const int cornerB = CornerAt(topology, mesh.m_faces[faceB], topVertex);
            if (cornerA >= 0 && cornerB >= 0)
                wedges.Join(faceA * 4 + cornerA, faceB * 4 + cornerB);
        }
    }
}

template <class Array> void CopyOrDrop(Array& array, int oldCount, const std::vector<int>& from)
{
    if (array.Count() != oldCount)
    {
        array.Destroy();
        return;
    }
    for (size_t added = static_cast<size_t>(oldCount); added < from.size(); ++added)
    {
        const auto item = array[from[added]];
        array.Append(item);
    }
}

} // namespace

bool ComputeCreaseNormals(QX_Mesh& mesh, double creaseAngleDegrees)
{
    if (!std::isfinite(creaseAngleDegrees) || !FacesInRange(mesh))
        return false;
    const int vertexCount = mesh.VertexCount();
    const int faceCount = mesh.FaceCount();

    // face normals and the smooth edges between them; the small slack keeps coplanar faces
    // together at a crease angle of 0 despite rounding
    mesh.DestroyTopology(); // a cached topology may predate the current positions
    const std::vector<Vec3> faceNormals = UnitFaceNormals(mesh);
    const double clamped = std::fmin(std::fmax(creaseAngleDegrees, 0.0), 180.0);
    const double minCosine = std::cos(clamped * std::numbers::pi / 180.0) - 1e-12;
    CCornerSets wedges(static_cast<size_t>(faceCount) * 4);
    JoinAcrossSmoothEdges(mesh, faceNormals, minCosine, wedges);

    // wedge normals: angle-weighted sums at each wedge's root corner
    std::vector<Vec3> wedgeSums(static_cast<size_t>(faceCount) * 4);
    for (int face = 0; face < faceCount; ++face)
    {
        const QX_MeshFace& f = mesh.m_faces[face];
        const Vec3& n = faceNormals[static_cast<size_t>(face)];
        for (int corner = 0; corner < CornerCount(f); ++corner)
        {
            const double weight = CornerAngle(mesh, f, corner);
            Vec3& sum = wedgeSums[static_cast<size_t>(wedges.Find(face * 4 + corner))];
            sum.x += n.x * weight;
            sum.y += n.y * weight;
            sum.z += n.z * weight;
        }
    }

    // one mesh vertex per (original vertex, wedge): the first keeps the original's index
    std::vector<int> firstWedge(static_cast<size_t>(vertexCount), -1);
    std::vector<int> from(static_cast<size_t>(vertexCount)); // original of each vertex
    for (int v = 0; v < vertexCount; ++v)
        from[static_cast<size_t>(v)] = v;
    std::vector<int> vertexWedge(static_cast<size_t>(vertexCount), -1);
    std::unordered_map<uint64_t, int> copies;
    QX_SimpleArray<QX_MeshFace> faces = mesh.m_faces;
    for (int face = 0; face < faceCount; ++face)
    {
        QX_MeshFace& f = faces[face];
        const int corners = CornerCount(mesh.m_faces[face]); // f changes as corners move
        for (int corner = 0; corner < corners; ++corner)
        {
            const int original = f.vi[corner];
            const int wedge = wedges.Find(face * 4 + corner);
            int& first = firstWedge[static_cast<size_t>(original)];
            if (first < 0)
            {
                first = wedge;
                vertexWedge[static_cast<size_t>(original)] = wedge;
            }
            if (first == wedge)
                continue;
            const uint64_t key = (uint64_t(uint32_t(original)) << 32) | uint32_t(wedge);
            auto [it, added] = copies.try_emplace(key, static_cast<int>(from.size()));
            if (added)
            {
                from.push_back(original);
                vertexWedge.push_back(wedge);
            }
            f.vi[corner] = it->second;
        }
        if (corners == 3)
            f.vi[3] = f.vi[2];
    }

    // new vertices and their normals; per-vertex arrays follow the copies
    const int newCount = static_cast<int>(from.size());
    mesh.m_vertices.Reserve(newCount);
    for (int v = vertexCount; v < newCount; ++v)
    {
        const QX_3fPoint p = mesh.m_vertices[from[static_cast<size_t>(v)]];
        mesh.m_vertices.Append(p);
    }
    mesh.m_vertexNormals.SetCount(newCount);
    for (int v = 0; v < newCount; ++v)
    {
        QX_3fVector normal;
        const int wedge = vertexWedge[static_cast<size_t>(v)];
        if (wedge >= 0)
        {
            const Vec3& sum = wedgeSums[static_cast<size_t>(wedge)];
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
    const bool hadHidden = mesh.m_hidden.Count() == vertexCount;
    CopyOrDrop(mesh.m_hidden, vertexCount, from);
    if (hadHidden)
    {
        int hidden = 0;
        for (bool flag : mesh.m_hidden)
            hidden += flag ? 1 : 0;
        mesh.m_hiddenCount = hidden;
    }
    mesh.m_faces = faces;
    mesh.DestroyTopology();
    return true;
}
