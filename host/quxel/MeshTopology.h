#pragma once
// The topology of a mesh: mesh vertices at exactly equal positions grouped into topological
// vertices, the edges between them with the faces that use each edge, and for every face its
// four edges. Numbering:
// - topological vertices in the order of their lowest mesh vertex, each listing its mesh
//   vertices in ascending order;
// - edges in the order in which the faces, in index order, meet them side by side (sides
//   (0,1) (1,2) (2,3) (3,0); a triangle's fourth side repeats its third); an edge's first
//   topological vertex is the smaller index, its faces ascend, each listed once;
// - a face side is reversed when the face runs along it from the edge's second vertex to its
//   first.
// Faces the topology cannot read are kept, one topology face per mesh face, but join nothing:
// - a face with a vertex index outside the mesh has all four edges -1 and
//   GetTopFaceVertices answers false for it;
// - a side whose two corners lie at the same topological vertex has no length and no edge
//   (edge -1); a face running along one edge on two sides is listed once for that edge.
// A position with a NaN coordinate equals nothing, so each such vertex stands alone.
// Built in O(n log n); all lists are flat arrays so a million-face mesh costs few allocations.
// The topology reads the mesh it was built from; it is stale once that mesh changes.
#include "host/quxel/Array.h"
#include "host/quxel/Point.h"

class QX_Mesh;

// A read-only view of a run of indices inside one of the topology's flat arrays.
struct QX_IndexList
{
    const int* items = nullptr;
    int count = 0;

    int Count() const { return count; }
    int operator[](int i) const { return items[i]; }
    const int* begin() const { return items; }
    const int* end() const { return items + count; }
};

struct QX_MeshTopEdge
{
    int topVertex[2] = {-1, -1}; // topVertex[0] < topVertex[1]
};

struct QX_MeshTopFace
{
    int topEdge[4] = {-1, -1, -1, -1}; // side i runs from corner i to corner i+1
    bool reversed[4] = {false, false, false, false};
    bool isTriangle = false;

    bool IsTriangle() const { return isTriangle; }
    bool IsQuad() const { return !isTriangle; }
};

// The topological vertices of a mesh alone: its mesh vertices grouped by exactly equal
// position, numbered and listed as QX_MeshTopology numbers and lists them, for a caller that
// finds the edges it needs by itself. Built with a hash table in about linear time.
class QX_MeshTopVertices
{
public:
    explicit QX_MeshTopVertices(const QX_Mesh& mesh);

    int TopVertexCount() const { return static_cast<int>(m_topVertexPoints.Count()); }
    // The mesh vertices grouped in topological vertex t, ascending.
    QX_IndexList TopVertexMeshVertices(int topVertex) const
    {
        if (topVertex < 0 || topVertex >= TopVertexCount())
            return {};
        return {m_topVertexMesh.Array() + m_topVertexMeshStart[topVertex],
                m_topVertexMeshStart[topVertex + 1] - m_topVertexMeshStart[topVertex]};
    }
    // How many mesh vertices topological vertex t groups (t in range).
    int TopVertexMeshVertexCount(int topVertex) const
    {
        return m_topVertexMeshStart[topVertex + 1] - m_topVertexMeshStart[topVertex];
    }
    QX_3fPoint TopVertexPoint(int topVertex) const { return m_topVertexPoints[topVertex]; }
    // The topological vertex of a mesh vertex.
    int MeshVertexTopVertex(int meshVertex) const { return m_meshToTopVertex[meshVertex]; }
    // MeshVertexTopVertex for every mesh vertex, in mesh vertex order.
    const int* MeshVertexTopVertices() const { return m_meshToTopVertex.Array(); }
    int MeshVertexCount() const { return m_meshToTopVertex.Count(); }

private:
    QX_SimpleArray<int> m_meshToTopVertex;
    QX_SimpleArray<QX_3fPoint> m_topVertexPoints;
    QX_SimpleArray<int> m_topVertexMeshStart; // TopVertexCount()+1 offsets into m_topVertexMesh
    QX_SimpleArray<int> m_topVertexMesh;
};

class QX_MeshTopology
{
public:
    // A caller that walks faces and edges but never asks which edges meet at a vertex can
    // leave out those lists: they are the largest part of the topology after the faces.
    enum class VertexEdges
    {
        Listed,
        Omitted, // TopVertexEdges answers empty lists; TopEdge scans every edge
    };
    explicit QX_MeshTopology(const QX_Mesh& mesh, VertexEdges vertexEdges = VertexEdges::Listed);

    const QX_Mesh& Mesh() const { return *m_mesh; }

    int TopVertexCount() const { return m_topVertices.TopVertexCount(); }
    int TopEdgeCount() const { return m_topEdges.Count(); }
    int TopFaceCount() const { return m_topFaces.Count(); }

    // The mesh vertices grouped in topological vertex t, ascending.
    QX_IndexList TopVertexMeshVertices(int topVertex) const
    {
        return m_topVertices.TopVertexMeshVertices(topVertex);
    }
    // The edges that end at topological vertex t, ascending; empty when the lists were
    // omitted.
    QX_IndexList TopVertexEdges(int topVertex) const
    {
        if (!m_vertexEdgesListed)
            return {};
        return List(m_topVertexEdgeStart, m_topVertexEdge, topVertex, TopVertexCount());
    }
    QX_3fPoint TopVertexPoint(int topVertex) const
    {
        return m_topVertices.TopVertexPoint(topVertex);
    }
    // The topological vertex of a mesh vertex.
    int MeshVertexTopVertex(int meshVertex) const
    {
        return m_topVertices.MeshVertexTopVertex(meshVertex);
    }
    const QX_MeshTopVertices& TopVertices() const { return m_topVertices; }

    const QX_MeshTopEdge& TopEdgeAt(int edge) const { return m_topEdges[edge]; }
    // The faces that use edge e, ascending, each once.
    QX_IndexList TopEdgeFaces(int edge) const
    {
        return List(m_edgeFaceStart, m_edgeFace, edge, TopEdgeCount());
    }
    // The edge joining two topological vertices (in either order), or -1.
    int TopEdge(int topVertexA, int topVertexB) const;

    const QX_MeshTopFace& TopFace(int face) const { return m_topFaces[face]; }
    // The topological vertices at the face's four corners (a triangle repeats its third);
    // false when the face index is out of range or the face uses an invalid mesh vertex.
    bool GetTopFaceVertices(int face, int topVertices[4]) const;

    // True when every edge has one or two faces.
    bool IsManifold() const;

private:
    // Run i of a flat list through its offset table; empty for i outside [0, count).
    static QX_IndexList List(const QX_SimpleArray<int>& start, const QX_SimpleArray<int>& list,
                             int i, int count)
    {
        if (i < 0 || i >= count)
            return {};
        return {list.Array() + start[i], start[i + 1] - start[i]};
    }

    const QX_Mesh* m_mesh;
    bool m_vertexEdgesListed = true;
    QX_MeshTopVertices m_topVertices;
    QX_SimpleArray<int> m_topVertexEdgeStart; // TopVertexCount()+1 offsets into m_topVertexEdge
    QX_SimpleArray<int> m_topVertexEdge;
    QX_SimpleArray<QX_MeshTopEdge> m_topEdges;
    QX_SimpleArray<int> m_edgeFaceStart; // TopEdgeCount()+1 offsets into m_edgeFace
    QX_SimpleArray<int> m_edgeFace;
    QX_SimpleArray<QX_MeshTopFace> m_topFaces;
};
