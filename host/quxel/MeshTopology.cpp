// Building the topology in expected linear time: coincident vertices and shared edges are
// found with open-addressing hash tables over flat arrays, and since vertices and faces are
// visited in index order the first-meet numbering falls out of the same pass. The lists
// (mesh vertices of a topological vertex, edges of a vertex, faces of an edge) are stored
// as offset tables into one array each, filled by counting.
#include "host/quxel/MeshTopology.h"

#include "host/quxel/Mesh.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{

uint64_t Mix(uint64_t h)
{
    // 64-bit finaliser that spreads every input bit over the whole word.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// Room for at least twice the entries, a power of two so that probing can mask.
size_t TableSize(size_t entries)
{
    size_t size = 16;
    while (size < entries * 2)
        size *= 2;
    return size;
}

// The bits of a coordinate such that exactly the equal floats have equal bits: -0 becomes 0.
uint32_t CoordinateBits(float value)
{
    if (value == 0.0f)
        value = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool HasNaN(const QX_3fPoint& p)
{
    return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z);
}

// Offsets from counts: start[i] is where list i begins, start[n] the total.
void CountsToOffsets(QX_SimpleArray<int>& start)
{
    int total = 0;
    for (int& entry : start)
    {
        const int count = entry;
        entry = total;
        total += count;
    }
}

// A face's corners that exist in the mesh; false for a face with an index out of range.
bool FaceCorners(const QX_MeshFace& face, int vertexCount)
{
    for (int index : face.vi)
        if (index < 0 || index >= vertexCount)
            return false;
    return true;
}

} // namespace

QX_MeshTopology::QX_MeshTopology(const QX_Mesh& mesh) : m_mesh(&mesh)
{
    const int vertexCount = mesh.VertexCount();
    const int faceCount = mesh.FaceCount();
    const QX_3fPoint* points = mesh.m_vertices.Array();

    // group coincident vertices, numbered by their lowest mesh vertex
    m_meshToTopVertex.SetCount(vertexCount);
    m_topVertexPoints.Reserve(vertexCount);
    {
        const size_t size = TableSize(static_cast<size_t>(vertexCount));
        const size_t mask = size - 1;
        std::vector<int> table(size, -1); // the first mesh vertex of a group
        for (int v = 0; v < vertexCount; ++v)
        {
            const QX_3fPoint& p = points[v];
            // A NaN coordinate equals nothing, not even itself: such a vertex stands alone.
            if (HasNaN(p))
            {
                m_meshToTopVertex[v] = m_topVertexPoints.Count();
                m_topVertexPoints.Append(p);
                continue;
            }
            const uint32_t x = CoordinateBits(p.x), y = CoordinateBits(p.y),
                           z = CoordinateBits(p.z);
            size_t slot = Mix((uint64_t(x) << 32 | y) ^ Mix(z)) & mask;
            while (table[slot] >= 0 && points[table[slot]] != p)
                slot = (slot + 1) & mask;
            if (table[slot] < 0)
            {
                table[slot] = v;
                m_meshToTopVertex[v] = m_topVertexPoints.Count();
                m_topVertexPoints.Append(p);
            }
            else
            {
                m_meshToTopVertex[v] = m_meshToTopVertex[table[slot]];
            }
        }
    }
    const int topVertexCount = m_topVertexPoints.Count();

    // list the mesh vertices of each topological vertex; visiting in index order keeps each
    // list ascending
    m_topVertexMeshStart.SetCount(topVertexCount + 1);
    m_topVertexMeshStart.Zero();
    for (int v = 0; v < vertexCount; ++v)
        ++m_topVertexMeshStart[m_meshToTopVertex[v]];
    CountsToOffsets(m_topVertexMeshStart);
    m_topVertexMesh.SetCount(vertexCount);
    {
        std::vector<int> fill(m_topVertexMeshStart.begin(), m_topVertexMeshStart.end() - 1);
        for (int v = 0; v < vertexCount; ++v)
            m_topVertexMesh[fill[static_cast<size_t>(m_meshToTopVertex[v])]++] = v;
    }

    // number the edges as the faces meet them side by side; sides are recorded per face so
    // that the faces of each edge can be listed without a second hash pass
    m_topFaces.SetCount(faceCount);
    std::vector<int> sideEdge; // edge of each recorded side, faces ascending
    std::vector<int> sideFace;
    sideEdge.reserve(static_cast<size_t>(faceCount) * 4);
    sideFace.reserve(static_cast<size_t>(faceCount) * 4);
    {
        const size_t size = TableSize(static_cast<size_t>(faceCount) * 4);
        const size_t mask = size - 1;
        std::vector<int> table(size, -1); // edge index
        m_topEdges.Reserve(faceCount * 2);
        for (int f = 0; f < faceCount; ++f)
        {
            const QX_MeshFace& face = mesh.m_faces[f];
            QX_MeshTopFace& topFace = m_topFaces[f];
            topFace.isTriangle = face.IsTriangle();
            // A face naming a vertex the mesh does not have is kept, but it joins no edge.
            if (!FaceCorners(face, vertexCount))
                continue;
            const int sides = topFace.isTriangle ? 3 : 4;
            for (int s = 0; s < sides; ++s)
            {
                const int from = m_meshToTopVertex[face.vi[s]];
                const int to = m_meshToTopVertex[face.vi[(s + 1) % sides]];
                // A side between coincident corners has no length and is no edge.
                if (from == to)
                    continue;
                const int low = std::min(from, to), high = std::max(from, to);
                size_t slot = Mix(uint64_t(uint32_t(low)) << 32 | uint32_t(high)) & mask;
                while (table[slot] >= 0 && (m_topEdges[table[slot]].topVertex[0] != low ||
                                            m_topEdges[table[slot]].topVertex[1] != high))
                    slot = (slot + 1) & mask;
                if (table[slot] < 0)
                {
                    table[slot] = m_topEdges.Count();
                    QX_MeshTopEdge& edge = m_topEdges.AppendNew();
                    edge.topVertex[0] = low;
                    edge.topVertex[1] = high;
                }
                const int e = table[slot];
                topFace.topEdge[s] = e;
                topFace.reversed[s] = from > to;
                // A face running along one edge on two of its sides is listed once.
                bool seen = false;
                for (int t = 0; t < s; ++t)
                    seen = seen || topFace.topEdge[t] == e;
                if (!seen)
                {
                    sideEdge.push_back(e);
                    sideFace.push_back(f);
                }
            }
            if (topFace.isTriangle)
            {
                topFace.topEdge[3] = topFace.topEdge[2];
                topFace.reversed[3] = topFace.reversed[2];
            }
        }
    }
    const int edgeCount = m_topEdges.Count();

    // list the faces of each edge; sides were recorded with faces ascending
    m_edgeFaceStart.SetCount(edgeCount + 1);
    m_edgeFaceStart.Zero();
    for (int e : sideEdge)
        ++m_edgeFaceStart[e];
    CountsToOffsets(m_edgeFaceStart);
    m_edgeFace.SetCount(static_cast<int>(sideEdge.size()));
    {
        std::vector<int> fill(m_edgeFaceStart.begin(), m_edgeFaceStart.end() - 1);
        for (size_t i = 0; i < sideEdge.size(); ++i)
            m_edgeFace[fill[static_cast<size_t>(sideEdge[i])]++] = sideFace[i];
    }

    // list the edges at each topological vertex, ascending
    m_topVertexEdgeStart.SetCount(topVertexCount + 1);
    m_topVertexEdgeStart.Zero();
    for (const QX_MeshTopEdge& edge : m_topEdges)
    {
        ++m_topVertexEdgeStart[edge.topVertex[0]];
        ++m_topVertexEdgeStart[edge.topVertex[1]];
    }
    CountsToOffsets(m_topVertexEdgeStart);
    m_topVertexEdge.SetCount(edgeCount * 2);
    {
        std::vector<int> fill(m_topVertexEdgeStart.begin(), m_topVertexEdgeStart.end() - 1);
        for (int e = 0; e < edgeCount; ++e)
            for (int end : m_topEdges[e].topVertex)
                m_topVertexEdge[fill[static_cast<size_t>(end)]++] = e;
    }
}

QX_IndexList QX_MeshTopology::TopVertexMeshVertices(int topVertex) const
{
    if (topVertex < 0 || topVertex >= TopVertexCount())
        return {};
    const int start = m_topVertexMeshStart[topVertex];
    return {m_topVertexMesh.Array() + start, m_topVertexMeshStart[topVertex + 1] - start};
}

QX_IndexList QX_MeshTopology::TopVertexEdges(int topVertex) const
{
    if (topVertex < 0 || topVertex >= TopVertexCount())
        return {};
    const int start = m_topVertexEdgeStart[topVertex];
    return {m_topVertexEdge.Array() + start, m_topVertexEdgeStart[topVertex + 1] - start};
}

QX_IndexList QX_MeshTopology::TopEdgeFaces(int edge) const
{
    if (edge < 0 || edge >= TopEdgeCount())
        return {};
    const int start = m_edgeFaceStart[edge];
    return {m_edgeFace.Array() + start, m_edgeFaceStart[edge + 1] - start};
}

int QX_MeshTopology::TopEdge(int topVertexA, int topVertexB) const
{
    if (topVertexA < 0 || topVertexA >= TopVertexCount() || topVertexB < 0 ||
        topVertexB >= TopVertexCount() || topVertexA == topVertexB)
        return -1;
    // Scan the shorter of the two edge lists.
    const QX_IndexList edgesA = TopVertexEdges(topVertexA);
    const QX_IndexList edgesB = TopVertexEdges(topVertexB);
    const QX_IndexList& scan = edgesA.Count() <= edgesB.Count() ? edgesA : edgesB;
    const int low = std::min(topVertexA, topVertexB), high = std::max(topVertexA, topVertexB);
    for (int e : scan)
        if (m_topEdges[e].topVertex[0] == low && m_topEdges[e].topVertex[1] == high)
            return e;
    return -1;
}

bool QX_MeshTopology::GetTopFaceVertices(int face, int topVertices[4]) const
{
    // The mesh may have been edited since the topology was built; read only what both hold.
    if (face < 0 || face >= TopFaceCount() || face >= m_mesh->FaceCount())
        return false;
    const QX_MeshFace& meshFace = m_mesh->m_faces[face];
    if (!FaceCorners(meshFace, m_meshToTopVertex.Count()))
        return false;
    for (int i = 0; i < 4; ++i)
        topVertices[i] = m_meshToTopVertex[meshFace.vi[i]];
    return true;
}

bool QX_MeshTopology::IsManifold() const
{
    for (int e = 0; e < TopEdgeCount(); ++e)
    {
        const int faces = m_edgeFaceStart[e + 1] - m_edgeFaceStart[e];
        if (faces < 1 || faces > 2)
            return false;
    }
    return true;
}
