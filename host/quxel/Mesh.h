#pragma once
// Polygon meshes of triangles and quads. A mesh holds its vertices and faces, vertex and
// face normals, and optional per-vertex arrays; an optional array is "in use" when its count
// equals the vertex count. The topology (coincident vertices grouped, edges and their faces)
// is built on first request and cached until DestroyTopology or a change through
// ConvertQuadsToTriangles or Append.
#include "host/quxel/Array.h"
#include "host/quxel/Point.h"
#include "host/quxel/Uuid.h"

#include <memory>

class QX_MeshTopology;

// Four vertex indices; a triangle repeats its third index in the fourth.
struct QX_MeshFace
{
    int vi[4] = {-1, -1, -1, -1};

    bool IsTriangle() const { return vi[2] == vi[3]; }
    bool IsQuad() const { return vi[2] != vi[3]; }
    // Indices in [0, vertexCount) and no two of the corners that the face uses equal.
    bool IsValid(int vertexCount) const
    {
        const int corners = IsTriangle() ? 3 : 4;
        for (int i = 0; i < 4; ++i)
            if (vi[i] < 0 || vi[i] >= vertexCount)
                return false;
        for (int i = 0; i < corners; ++i)
            for (int j = i + 1; j < corners; ++j)
                if (vi[i] == vi[j])
                    return false;
        return true;
    }
    // Keeps corner 0 and reverses the others: (a,b,c,d) -> (a,d,c,b), (a,b,c,c) -> (a,c,b,b).
    void Flip();

    friend bool operator==(const QX_MeshFace&, const QX_MeshFace&) = default;
};

// The mapping tag of texture coordinates or vertex colours: which mapping made them.
struct QX_MappingTag
{
    QX_UUID mappingId = QX_nil_uuid;
    int mappingType = 0;
    uint32_t mappingCRC = 0;
    QX_Xform meshXform = QX_Xform(1.0);

    friend bool operator==(const QX_MappingTag&, const QX_MappingTag&) = default;
};

// One tagged set of texture coordinates (of dimension 1 to 3).
struct QX_TextureCoordinates
{
    QX_MappingTag tag;
    int dimension = 2;
    QX_SimpleArray<QX_3fPoint> coordinates;

    bool operator==(const QX_TextureCoordinates& o) const
    {
        return tag == o.tag && dimension == o.dimension && coordinates == o.coordinates;
    }
};

struct QX_Interval
{
    double t0 = 0.0, t1 = 0.0;
    friend bool operator==(const QX_Interval&, const QX_Interval&) = default;
};

class QX_Mesh
{
public:
    QX_Mesh();
    // Reserves room for the given numbers of faces and vertices (counts stay 0).
    QX_Mesh(int faceCapacity, int vertexCapacity, bool hasVertexNormals, bool hasTextureCoords);
    QX_Mesh(const QX_Mesh& other);
    QX_Mesh& operator=(const QX_Mesh& other);
    ~QX_Mesh();

    int VertexCount() const { return m_vertices.Count(); }
    int FaceCount() const { return m_faces.Count(); }
    int QuadCount() const;
    int TriangleCount() const;

    // An array counts only when it holds one element per vertex (face normals: per face)
    // and the mesh has vertices (faces).
    bool HasVertexNormals() const;
    bool HasFaceNormals() const;
    bool HasTextureCoordinates() const;
    bool HasSurfaceParameters() const;
    bool HasVertexColors() const;
    bool HasHiddenFlags() const;

    // Topological test: every edge has one or two faces.
    bool IsManifold() const;

    // Built on first call from the current vertices and faces, then cached.
    const QX_MeshTopology& Topology() const;
    void DestroyTopology();

    // Appends the vertices and faces of other, its face indices offset by the vertex count.
    // A per-vertex array (vertex normals included) is kept when both meshes hold it at full
    // length, otherwise the joined mesh drops it; texture-coordinate sets are kept when both
    // have the same number of full-length sets. Face normals are kept when both hold one per
    // face.
    // Onto a mesh without vertices and faces the other mesh is copied whole, mesh-level
    // values included; otherwise this mesh's mesh-level values stay and the hidden count is
    // recounted. A face index outside other's vertices becomes -1, so that it cannot come to
    // name one of this mesh's vertices.
    void Append(const QX_Mesh& other);
    // Splits every quad along its shorter diagonal (on a tie along the one from corner 0)
    // into two triangles that take its place in the face order: (a,b,c) and (a,c,d), or
    // (a,b,d) and (b,c,d). Face normals, when present, are repeated for both halves. Answers
    // false when the mesh has no quads.
    bool ConvertQuadsToTriangles();
    // Recomputes one unit normal per face; answers false when some face had none (zero area
    // or an index out of range), which then gets the zero vector.
    bool ComputeFaceNormals();
    // Recomputes area-weighted vertex normals from the faces; answers false when some vertex
    // got none (used by no face of non-zero area), which then gets the zero vector.
    bool ComputeVertexNormals();

    void Destroy();

    // Geometry.
    QX_SimpleArray<QX_3fPoint> m_vertices;
    QX_SimpleArray<QX_MeshFace> m_faces;
    QX_SimpleArray<QX_3fVector> m_vertexNormals;
    QX_SimpleArray<QX_3fVector> m_faceNormals;

    // Optional per-vertex arrays.
    QX_SimpleArray<QX_2fPoint> m_textureCoords;
    QX_ClassArray<QX_TextureCoordinates> m_textureCoordSets;
    QX_SimpleArray<QX_2dPoint> m_surfaceParams;
    QX_SimpleArray<QX_Color> m_colors;
    QX_SimpleArray<bool> m_hidden;

    // Mesh-level values.
    QX_MappingTag m_textureMappingTag;
    QX_MappingTag m_colorMappingTag;
    QX_Interval m_surfaceDomain[2];
    double m_surfaceScale[2] = {0.0, 0.0};
    QX_Interval m_packedTextureDomain[2] = {{0.0, 1.0}, {0.0, 1.0}};
    bool m_packedTextureRotated = false;
    int m_hiddenCount = 0;

private:
    mutable std::unique_ptr<QX_MeshTopology> m_topology;
};
