// Building the topology in n log n at worst and close to linear time on real meshes.
// - Coincident vertices are found with an open-addressing hash table; vertices are visited
//   in index order, so a group's number is given when its lowest vertex comes. The table
//   holds a tag of the hash beside the vertex, and the slots of a block of vertices are
//   prefetched together: a million-vertex table does not fit in cache, and this turns one
//   dependent miss per vertex into many overlapping ones.
// - Edges are found without hashing: every face side is bucketed by its lower topological
//   vertex, each bucket sorted by the upper one, and a run of equal sides is one edge, first
//   met at the run's lowest side. Topological vertices follow the mesh order, so the buckets
//   of neighbouring faces are close in memory.
// - Every list (mesh vertices of a topological vertex, edges of a vertex, faces of an edge)
//   is a run in one flat array, found through an offset table filled by counting.
#include "host/quxel/MeshTopology.h"

#include "host/quxel/Mesh.h"
#include "host/quxel/PointHash.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

bool HasNaN(const QX_3fPoint& p)
{
    return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z);
}

// Lists by counting sort, filled without a cursor array: the counts of group g go to
// start[g + 2] and the running offsets of group g fill from start[g + 1], which leaves start[g]
// at the beginning of list g. start must hold groupCount + 2 zeros and ends with
// groupCount + 1 entries.
void CountsToCursors(QX_SimpleArray<int>& start)
{
    for (int i = 2; i < start.Count(); ++i)
        start[i] += start[i - 1];
}

// Fills list[] with the items 0..n-1 grouped by owner(item), ascending within each group;
// start must hold the group sizes at start[g + 2] and ends as the offset table.
template <class Owner>
void FillLists(QX_SimpleArray<int>& start, QX_SimpleArray<int>& list, int n, Owner owner)
{
    CountsToCursors(start);
    list.SetCount(start.Last());
    int* cursor = start.Array() + 1;
    int* items = list.Array();
    for (int item = 0; item < n; ++item)
        owner(item, [&](int group) { items[cursor[group]++] = item; });
    start.SetCount(start.Count() - 1);
}

// A face's corners all exist in the mesh; a face with an index out of range is kept in the
// topology but joins no edge.
bool FaceCorners(const QX_MeshFace& face, int vertexCount)
{
    for (int index : face.vi)
        if (index < 0 || index >= vertexCount)
            return false;
    return true;
}

// Calls side(s, from, to) for each side of a face that makes an edge: the corners exist
// and lie at different topological vertices (a side between coincident corners has no
// length and no edge).
template <class Side>
void ForEachEdgeSide(const QX_MeshFace& face, const int* meshToTopVertex, int vertexCount,
                     Side side)
{
    if (!FaceCorners(face, vertexCount))
        return;
    const int sides = face.IsTriangle() ? 3 : 4;
    for (int s = 0; s < sides; ++s)
    {
        const int from = meshToTopVertex[face.vi[s]];
        const int to = meshToTopVertex[face.vi[(s + 1) % sides]];
        if (from != to)
            side(s, from, to);
    }
}

} // namespace

QX_MeshTopVertices::QX_MeshTopVertices(const QX_Mesh& mesh)
{
    const int vertexCount = mesh.VertexCount();
    const QX_3fPoint* points = mesh.m_vertices.Array();

    // group coincident vertices, numbered by their lowest mesh vertex
    m_meshToTopVertex.SetCount(vertexCount);
    m_topVertexPoints.Reserve(vertexCount);
    {
        struct Slot
        {
            uint32_t tag;
            int meshVertex; // the group's lowest, -1 when empty
        };
        // At most half full however many positions are distinct. The slot comes from the
        // hash's high half scaled to the table size rather than masked, so the table need not
        // be a power of two: rounding up to one could double its size, and every page of it
        // is touched.
        const uint64_t size = 2 * static_cast<uint64_t>(vertexCount) + 16;
        QX_SimpleArray<Slot> table;
        table.Reserve(static_cast<int>(size));
        Slot* const slots = table.AppendUnwritten(static_cast<int>(size));
        std::fill_n(slots, size, Slot{0, -1});
        const auto slotOf = [size](uint64_t hash) { return ((hash >> 32) * size) >> 32; };
        constexpr int block = 32;
        uint64_t hashes[block];
        for (int first = 0; first < vertexCount; first += block)
        {
            const int last = std::min(vertexCount, first + block);
            for (int v = first; v < last; ++v)
            {
                hashes[v - first] = QX_PointHash(points[v]);
                __builtin_prefetch(&slots[slotOf(hashes[v - first])]);
            }
            for (int v = first; v < last; ++v)
            {
                const QX_3fPoint& p = points[v];
                // A NaN coordinate equals nothing, not even itself: such a vertex stands alone.
                if (HasNaN(p))
                {
                    m_meshToTopVertex[v] = m_topVertexPoints.Count();
                    m_topVertexPoints.Append(p);
                    continue;
                }
                const uint64_t hash = hashes[v - first];
                const uint32_t tag = static_cast<uint32_t>(hash);
                uint64_t slot = slotOf(hash);
                while (slots[slot].meshVertex >= 0 &&
                       (slots[slot].tag != tag || points[slots[slot].meshVertex] != p))
                {
                    if (++slot == size)
                        slot = 0;
                }
                if (slots[slot].meshVertex < 0)
                {
                    slots[slot] = Slot{tag, v};
                    m_meshToTopVertex[v] = m_topVertexPoints.Count();
                    m_topVertexPoints.Append(p);
                }
                else
                {
                    m_meshToTopVertex[v] = m_meshToTopVertex[slots[slot].meshVertex];
                }
            }
        }
    }
    const int topVertexCount = m_topVertexPoints.Count();

    // list the mesh vertices of each topological vertex
    m_topVertexMeshStart.SetCount(topVertexCount + 2);
    m_topVertexMeshStart.Zero();
    for (int v = 0; v < vertexCount; ++v)
        ++m_topVertexMeshStart[m_meshToTopVertex[v] + 2];
    FillLists(m_topVertexMeshStart, m_topVertexMesh, vertexCount,
              [&](int v, auto add) { add(m_meshToTopVertex[v]); });
}

QX_MeshTopology::QX_MeshTopology(const QX_Mesh& mesh, VertexEdges vertexEdges)
    : m_mesh(&mesh), m_vertexEdgesListed(vertexEdges == VertexEdges::Listed), m_topVertices(mesh)
{
    const int faceCount = mesh.FaceCount();
    const int topVertexCount = m_topVertices.TopVertexCount();
    const int* const meshToTopVertex = m_topVertices.MeshVertexTopVertices();
    const int vertexCount = m_topVertices.MeshVertexCount();

    // Bucket the face sides by their lower topological vertex. A bucket entry carries the
    // upper vertex beside the side's number, so that sorting a bucket reads nothing else.
    struct BucketEntry
    {
        int high;
        int side;
    };
    QX_SimpleArray<int> bucketStart;
    bucketStart.SetCount(topVertexCount + 2);
    bucketStart.Zero();
    int sideCount = 0;
    for (const QX_MeshFace& face : mesh.m_faces)
        ForEachEdgeSide(face, meshToTopVertex, vertexCount,
                        [&](int, int from, int to)
                        {
                            ++bucketStart[std::min(from, to) + 2];
                            ++sideCount;
                        });
    CountsToCursors(bucketStart);
    // every entry and every side's edge below is written before it is read
    QX_SimpleArray<BucketEntry> bucket;
    bucket.Reserve(sideCount);
    BucketEntry* const buckets = bucket.AppendUnwritten(sideCount);
    {
        int* cursor = bucketStart.Array() + 1;
        int side = 0;
        for (const QX_MeshFace& face : mesh.m_faces)
            ForEachEdgeSide(
                face, meshToTopVertex, vertexCount,
                [&](int, int from, int to) {
                    buckets[cursor[std::min(from, to)]++] = {std::max(from, to), side++};
                });
    }

    // within each bucket equal sides form one edge; sideEdge first names the lowest side of
    // the run, which is where the faces, in order, first meet the edge
    QX_SimpleArray<int> sideEdge;
    sideEdge.Reserve(sideCount);
    int* const sideEdges = sideEdge.AppendUnwritten(sideCount);
    for (int t = 0; t < topVertexCount; ++t)
    {
        BucketEntry* begin = buckets + bucketStart[t];
        BucketEntry* end = buckets + bucketStart[t + 1];
        // Sides arrive in ascending order, so a stable insertion sort by the upper vertex keeps
        // each run's lowest side first; a bucket too large for that (a pole of many faces)
        // sorts by both. An empty bucket never forms begin + 1: past the end of the array, or
        // off the null data of a mesh without edges, that pointer is undefined.
        if (end - begin > 16)
        {
            std::sort(begin, end,
                      [](const BucketEntry& a, const BucketEntry& b)
                      { return a.high != b.high ? a.high < b.high : a.side < b.side; });
        }
        else if (end - begin > 1)
        {
            for (BucketEntry* i = begin + 1; i < end; ++i)
            {
                const BucketEntry entry = *i;
                BucketEntry* j = i;
                for (; j != begin && j[-1].high > entry.high; --j)
                    *j = j[-1];
                *j = entry;
            }
        }
        for (BucketEntry* run = begin; run != end;)
        {
            BucketEntry* next = run + 1;
            while (next != end && next->high == run->high)
                sideEdges[(next++)->side] = run->side;
            sideEdges[run->side] = run->side;
            run = next;
        }
    }
    bucket.Destroy();
    bucketStart.Destroy();

    // Number the edges in the order of their first sides, which the faces meet in order: a
    // later side's first side has already been given its edge number.
    m_topFaces.SetCount(faceCount);
    m_topEdges.Reserve(sideCount / 2);
    {
        int side = 0;
        for (int f = 0; f < faceCount; ++f)
        {
            const QX_MeshFace& face = mesh.m_faces[f];
            QX_MeshTopFace& topFace = m_topFaces[f];
            topFace.isTriangle = face.IsTriangle();
            ForEachEdgeSide(face, meshToTopVertex, vertexCount,
                            [&](int s, int from, int to)
                            {
                                int& edge = sideEdges[side];
                                if (edge == side)
                                {
                                    edge = m_topEdges.Count();
                                    QX_MeshTopEdge& topEdge = m_topEdges.AppendNew();
                                    topEdge.topVertex[0] = std::min(from, to);
                                    topEdge.topVertex[1] = std::max(from, to);
                                }
                                else
                                {
                                    edge = sideEdges[edge];
                                }
                                ++side;
                                topFace.topEdge[s] = edge;
                                topFace.reversed[s] = from > to;
                            });
            if (topFace.isTriangle)
            {
                topFace.topEdge[3] = topFace.topEdge[2];
                topFace.reversed[3] = topFace.reversed[2];
            }
        }
    }
    sideEdge.Destroy();
    const int edgeCount = m_topEdges.Count();

    // the faces of each edge, each face once, faces ascending; a face running along one edge
    // on two sides lists it once
    const auto forEachFaceEdge = [&](int f, auto use)
    {
        const QX_MeshTopFace& topFace = m_topFaces[f];
        const int sides = topFace.isTriangle ? 3 : 4;
        for (int s = 0; s < sides; ++s)
        {
            const int e = topFace.topEdge[s];
            if (e < 0)
                continue;
            bool repeated = false;
            for (int t = 0; t < s; ++t)
                repeated |= topFace.topEdge[t] == e;
            if (!repeated)
                use(e);
        }
    };
    m_edgeFaceStart.SetCount(edgeCount + 2);
    m_edgeFaceStart.Zero();
    for (int f = 0; f < faceCount; ++f)
        forEachFaceEdge(f, [&](int e) { ++m_edgeFaceStart[e + 2]; });
    FillLists(m_edgeFaceStart, m_edgeFace, faceCount,
              [&](int f, auto add) { forEachFaceEdge(f, add); });

    // list the edges at each topological vertex
    if (!m_vertexEdgesListed)
        return;
    m_topVertexEdgeStart.SetCount(topVertexCount + 2);
    m_topVertexEdgeStart.Zero();
    for (const QX_MeshTopEdge& edge : m_topEdges)
    {
        ++m_topVertexEdgeStart[edge.topVertex[0] + 2];
        ++m_topVertexEdgeStart[edge.topVertex[1] + 2];
    }
    FillLists(m_topVertexEdgeStart, m_topVertexEdge, edgeCount,
              [&](int e, auto add)
              {
                  add(m_topEdges[e].topVertex[0]);
                  add(m_topEdges[e].topVertex[1]);
              });
}

int QX_MeshTopology::TopEdge(int topVertexA, int topVertexB) const
{
    if (topVertexA < 0 || topVertexA >= TopVertexCount() || topVertexB < 0 ||
        topVertexB >= TopVertexCount() || topVertexA == topVertexB)
        return -1;
    const int low = std::min(topVertexA, topVertexB), high = std::max(topVertexA, topVertexB);
    if (!m_vertexEdgesListed)
    {
        for (int e = 0; e < TopEdgeCount(); ++e)
            if (m_topEdges[e].topVertex[0] == low && m_topEdges[e].topVertex[1] == high)
                return e;
        return -1;
    }
    // Scan the shorter of the two edge lists.
    const QX_IndexList edgesA = TopVertexEdges(topVertexA);
    const QX_IndexList edgesB = TopVertexEdges(topVertexB);
    const QX_IndexList& scan = edgesA.Count() <= edgesB.Count() ? edgesA : edgesB;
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
    if (!FaceCorners(meshFace, m_topVertices.MeshVertexCount()))
        return false;
    for (int i = 0; i < 4; ++i)
        topVertices[i] = m_topVertices.MeshVertexTopVertex(meshFace.vi[i]);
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
