#include "host/quxel/Mesh.h"

#include "host/quxel/MeshTopology.h"

#include <cmath>

void QX_MeshFace::Flip()
{
    if (IsTriangle())
    {
        std::swap(vi[1], vi[2]);
        vi[3] = vi[2];
    }
    else
    {
        std::swap(vi[1], vi[3]);
    }
}

namespace
{

// A face whose corners all name vertices of the mesh; only such faces are read through.
bool FaceInRange(const QX_MeshFace& face, int vertexCount)
{
    for (int index : face.vi)
        if (index < 0 || index >= vertexCount)
            return false;
    return true;
}

// Twice the area vector of a face: the cross product of the two edges of a triangle, or of
// the two diagonals of a quad (which also gives a sensible normal for a non-planar quad).
// Computed in double so that thin faces keep their direction.
void AreaVector(const QX_Mesh& mesh, const QX_MeshFace& face, double out[3])
{
    const QX_3fPoint* v = mesh.m_vertices.Array();
    const QX_3fPoint& a = v[face.vi[0]];
    const QX_3fPoint& b = v[face.vi[1]];
    const QX_3fPoint& c = v[face.vi[2]];
    double u[3], w[3];
    if (face.IsTriangle())
    {
        u[0] = double(b.x) - a.x, u[1] = double(b.y) - a.y, u[2] = double(b.z) - a.z;
        w[0] = double(c.x) - a.x, w[1] = double(c.y) - a.y, w[2] = double(c.z) - a.z;
    }
    else
    {
        const QX_3fPoint& d = v[face.vi[3]];
        u[0] = double(c.x) - a.x, u[1] = double(c.y) - a.y, u[2] = double(c.z) - a.z;
        w[0] = double(d.x) - b.x, w[1] = double(d.y) - b.y, w[2] = double(d.z) - b.z;
    }
    out[0] = u[1] * w[2] - u[2] * w[1];
    out[1] = u[2] * w[0] - u[0] * w[2];
    out[2] = u[0] * w[1] - u[1] * w[0];
}

// Unit vector in float from a double direction; false (and the zero vector) when it has no
// direction.
bool UnitFromDouble(const double v[3], QX_3fVector& out)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0.0) || !std::isfinite(length))
    {
        out = QX_fzero_vector;
        return false;
    }
    out = QX_3fVector(static_cast<float>(v[0] / length), static_cast<float>(v[1] / length),
                      static_cast<float>(v[2] / length));
    return true;
}

// Appends the optional per-vertex array of other to that of mesh when both hold one element
// per vertex; otherwise the joined mesh loses the array, since part of its vertices would
// have no value.
template <class Array>
void JoinVertexArray(Array& mine, int myVertexCount, const Array& others, int otherVertexCount)
{
    if (mine.Count() == myVertexCount && others.Count() == otherVertexCount)
        mine.Append(others.Count(), others.Array());
    else
        mine.Destroy();
}

} // namespace

QX_Mesh::QX_Mesh() = default;

QX_Mesh::QX_Mesh(int faceCapacity, int vertexCapacity, bool hasVertexNormals, bool hasTextureCoords)
{
    m_faces.Reserve(faceCapacity);
    m_vertices.Reserve(vertexCapacity);
    if (hasVertexNormals)
        m_vertexNormals.Reserve(vertexCapacity);
    if (hasTextureCoords)
        m_textureCoords.Reserve(vertexCapacity);
}

// The topology refers to the mesh it was built from, so a copy never takes it over: the
// copy builds its own when asked.
QX_Mesh::QX_Mesh(const QX_Mesh& other)
    : m_vertices(other.m_vertices), m_faces(other.m_faces), m_vertexNormals(other.m_vertexNormals),
      m_faceNormals(other.m_faceNormals), m_textureCoords(other.m_textureCoords),
      m_textureCoordSets(other.m_textureCoordSets), m_surfaceParams(other.m_surfaceParams),
      m_colors(other.m_colors), m_hidden(other.m_hidden),
      m_textureMappingTag(other.m_textureMappingTag),
      m_colorMappingTag(other.m_colorMappingTag), m_surfaceDomain{other.m_surfaceDomain[0],
                                                                  other.m_surfaceDomain[1]},
      m_surfaceScale{other.m_surfaceScale[0], other.m_surfaceScale[1]},
      m_packedTextureDomain{other.m_packedTextureDomain[0], other.m_packedTextureDomain[1]},
      m_packedTextureRotated(other.m_packedTextureRotated), m_hiddenCount(other.m_hiddenCount)
{
}

QX_Mesh& QX_Mesh::operator=(const QX_Mesh& other)
{
    if (this != &other)
    {
        QX_Mesh copy(other);
        m_vertices = std::move(copy.m_vertices);
        m_faces = std::move(copy.m_faces);
        m_vertexNormals = std::move(copy.m_vertexNormals);
        m_faceNormals = std::move(copy.m_faceNormals);
        m_textureCoords = std::move(copy.m_textureCoords);
        m_textureCoordSets = std::move(copy.m_textureCoordSets);
        m_surfaceParams = std::move(copy.m_surfaceParams);
        m_colors = std::move(copy.m_colors);
        m_hidden = std::move(copy.m_hidden);
        m_textureMappingTag = copy.m_textureMappingTag;
        m_colorMappingTag = copy.m_colorMappingTag;
        for (int i = 0; i < 2; ++i)
        {
            m_surfaceDomain[i] = copy.m_surfaceDomain[i];
            m_surfaceScale[i] = copy.m_surfaceScale[i];
            m_packedTextureDomain[i] = copy.m_packedTextureDomain[i];
        }
        m_packedTextureRotated = copy.m_packedTextureRotated;
        m_hiddenCount = copy.m_hiddenCount;
        m_topology.reset();
    }
    return *this;
}

QX_Mesh::~QX_Mesh() = default;

int QX_Mesh::QuadCount() const
{
    int count = 0;
    for (const QX_MeshFace& face : m_faces)
        count += face.IsQuad() ? 1 : 0;
    return count;
}

int QX_Mesh::TriangleCount() const
{
    return FaceCount() - QuadCount();
}

bool QX_Mesh::HasVertexNormals() const
{
    return VertexCount() > 0 && m_vertexNormals.Count() == VertexCount();
}

bool QX_Mesh::HasFaceNormals() const
{
    return FaceCount() > 0 && m_faceNormals.Count() == FaceCount();
}

bool QX_Mesh::HasTextureCoordinates() const
{
    return VertexCount() > 0 && m_textureCoords.Count() == VertexCount();
}

bool QX_Mesh::HasSurfaceParameters() const
{
    return VertexCount() > 0 && m_surfaceParams.Count() == VertexCount();
}

bool QX_Mesh::HasVertexColors() const
{
    return VertexCount() > 0 && m_colors.Count() == VertexCount();
}

bool QX_Mesh::HasHiddenFlags() const
{
    return VertexCount() > 0 && m_hidden.Count() == VertexCount();
}

bool QX_Mesh::IsManifold() const
{
    return Topology().IsManifold();
}

const QX_MeshTopology& QX_Mesh::Topology() const
{
    if (!m_topology)
        m_topology = std::make_unique<QX_MeshTopology>(*this);
    return *m_topology;
}

void QX_Mesh::DestroyTopology()
{
    m_topology.reset();
}

void QX_Mesh::Append(const QX_Mesh& appended)
{
    if (&appended == this)
    {
        const QX_Mesh copy(appended);
        Append(copy);
        return;
    }
    if (VertexCount() == 0 && FaceCount() == 0)
    {
        // Nothing joined yet: the result is the other mesh, arrays and mesh-level values.
        *this = appended;
        return;
    }
    if (appended.VertexCount() == 0 && appended.FaceCount() == 0)
        return;
    DestroyTopology();

    const int myVertices = VertexCount(), theirVertices = appended.VertexCount();
    const int myFaces = FaceCount(), theirFaces = appended.FaceCount();

    JoinVertexArray(m_vertexNormals, myVertices, appended.m_vertexNormals, theirVertices);
    JoinVertexArray(m_textureCoords, myVertices, appended.m_textureCoords, theirVertices);
    JoinVertexArray(m_surfaceParams, myVertices, appended.m_surfaceParams, theirVertices);
    JoinVertexArray(m_colors, myVertices, appended.m_colors, theirVertices);
    JoinVertexArray(m_hidden, myVertices, appended.m_hidden, theirVertices);

    // Texture coordinate sets join set by set; they can only be matched up when both meshes
    // have the same number of sets, each with one coordinate per vertex.
    bool setsJoin = m_textureCoordSets.Count() == appended.m_textureCoordSets.Count();
    for (int i = 0; setsJoin && i < m_textureCoordSets.Count(); ++i)
        setsJoin = m_textureCoordSets[i].coordinates.Count() == myVertices &&
                   appended.m_textureCoordSets[i].coordinates.Count() == theirVertices;
    if (setsJoin)
    {
        for (int i = 0; i < m_textureCoordSets.Count(); ++i)
        {
            const auto& theirs = appended.m_textureCoordSets[i].coordinates;
            m_textureCoordSets[i].coordinates.Append(theirs.Count(), theirs.Array());
        }
    }
    else
    {
        m_textureCoordSets.Destroy();
    }

    m_hiddenCount = 0;
    for (bool hidden : m_hidden)
        m_hiddenCount += hidden ? 1 : 0;

    if (m_faceNormals.Count() == myFaces && appended.m_faceNormals.Count() == theirFaces)
        m_faceNormals.Append(theirFaces, appended.m_faceNormals.Array());
    else
        m_faceNormals.Destroy();

    m_vertices.Append(theirVertices, appended.m_vertices.Array());
    m_faces.Reserve(myFaces + theirFaces);
    for (const QX_MeshFace& face : appended.m_faces)
    {
        // An index that was out of range stays out of range: offsetting it could make it
        // name one of this mesh's vertices.
        QX_MeshFace joined;
        for (int i = 0; i < 4; ++i)
            joined.vi[i] =
                face.vi[i] >= 0 && face.vi[i] < theirVertices ? face.vi[i] + myVertices : -1;
        m_faces.Append(joined);
    }
}

bool QX_Mesh::ConvertQuadsToTriangles()
{
    const int quads = QuadCount();
    if (quads == 0)
        return false;
    DestroyTopology();
    const bool faceNormals = m_faceNormals.Count() == FaceCount();
    const int vertexCount = VertexCount();

    // Each quad becomes two triangles in its place, so the faces keep their order.
    QX_SimpleArray<QX_MeshFace> faces(FaceCount() + quads);
    QX_SimpleArray<QX_3fVector> normals(faceNormals ? FaceCount() + quads : 0);
    for (int f = 0; f < FaceCount(); ++f)
    {
        const QX_MeshFace& face = m_faces[f];
        if (face.IsTriangle())
        {
            faces.Append(face);
            if (faceNormals)
                normals.Append(m_faceNormals[f]);
            continue;
        }
        const int a = face.vi[0], b = face.vi[1], c = face.vi[2], d = face.vi[3];
        bool fromCorner0 = true;
        if (FaceInRange(face, vertexCount))
        {
            const double diagonal02 = m_vertices[a].DistanceTo(m_vertices[c]);
            const double diagonal13 = m_vertices[b].DistanceTo(m_vertices[d]);
            fromCorner0 = !(diagonal13 < diagonal02);
        }
        if (fromCorner0)
        {
            faces.Append(QX_MeshFace{{a, b, c, c}});
            faces.Append(QX_MeshFace{{a, c, d, d}});
        }
        else
        {
            faces.Append(QX_MeshFace{{a, b, d, d}});
            faces.Append(QX_MeshFace{{b, c, d, d}});
        }
        if (faceNormals)
        {
            normals.Append(m_faceNormals[f]);
            normals.Append(m_faceNormals[f]);
        }
    }
    m_faces = std::move(faces);
    if (faceNormals)
        m_faceNormals = std::move(normals);
    return true;
}

bool QX_Mesh::ComputeFaceNormals()
{
    const int vertexCount = VertexCount();
    m_faceNormals.SetCount(FaceCount());
    bool all = true;
    for (int f = 0; f < FaceCount(); ++f)
    {
        const QX_MeshFace& face = m_faces[f];
        if (!FaceInRange(face, vertexCount))
        {
            m_faceNormals[f] = QX_fzero_vector;
            all = false;
            continue;
        }
        double area[3];
        AreaVector(*this, face, area);
        all = UnitFromDouble(area, m_faceNormals[f]) && all;
    }
    return all;
}

bool QX_Mesh::ComputeVertexNormals()
{
    const int vertexCount = VertexCount();
    std::vector<double> sums(static_cast<size_t>(vertexCount) * 3, 0.0);
    for (const QX_MeshFace& face : m_faces)
    {
        if (!FaceInRange(face, vertexCount))
            continue;
        // The unnormalised cross product is twice the area, which weights each face.
        double area[3];
        AreaVector(*this, face, area);
        const int corners = face.IsTriangle() ? 3 : 4;
        for (int i = 0; i < corners; ++i)
            for (int k = 0; k < 3; ++k)
                sums[static_cast<size_t>(face.vi[i]) * 3 + k] += area[k];
    }
    m_vertexNormals.SetCount(vertexCount);
    bool all = vertexCount > 0;
    for (int v = 0; v < vertexCount; ++v)
        all = UnitFromDouble(&sums[static_cast<size_t>(v) * 3], m_vertexNormals[v]) && all;
    return all;
}

void QX_Mesh::Destroy()
{
    *this = QX_Mesh();
}
