// Crease edges from bucketed face sides.
//
// Every face side between two different topological vertices goes into the bucket of its
// lower vertex, carrying its upper vertex and its number (face * 4 + side). Sorted by upper
// vertex and number, a bucket holds each edge as one run, its sides in face order, so a run
// tells at once how many faces the edge has and which side meets it first; that first side is
// where QX_MeshTopology, numbering edges as the faces meet them, gives the edge its number.
// Only a run of two faces with a shared end can be a crease, and only then are its faces'
// corners read. A crease marks its first side, and one pass over the faces in order then lists
// the creases in edge order without sorting them.
#include "engine/CreaseEdges.h"

#include "host/quxel/Mesh.h"
#include "host/quxel/MeshTopology.h"

#include <algorithm>
#include <limits>

namespace
{

struct BucketEntry
{
    int high; // the side's upper topological vertex
    int side; // face * 4 + side
};

// The topological vertices at a face's corners and how many corners it uses.
struct Corners
{
    int tv[4];
    int n; // 3 for a triangle (its fourth index repeats its third), else 4
};

Corners CornersOf(const QX_MeshFace& face, const int* meshToTopVertex)
{
    Corners c;
    for (int i = 0; i < 4; ++i)
        c.tv[i] = meshToTopVertex[face.vi[i]];
    c.n = face.vi[2] == face.vi[3] ? 3 : 4;
    return c;
}

// The corner after corner s: side s runs from corner s to it.
int NextCorner(int s, int n)
{
    return s + 1 < n ? s + 1 : 0;
}

// The mesh vertex at the highest corner of face at topological vertex topVertex, as
// FaceCornerVertex answers it (a triangle's repeated corner answers for its third).
int CornerVertex(const QX_MeshFace& face, const int* meshToTopVertex, int topVertex)
{
    for (int i = 3; i >= 0; --i)
    {
        if (meshToTopVertex[face.vi[i]] == topVertex)
            return face.vi[i];
    }
    return -1;
}

// Stable for equal upper vertices, so that a run keeps its sides in face order; a bucket too
// large for insertion (a pole of many faces) sorts by both.
void SortBucket(BucketEntry* begin, BucketEntry* end)
{
    if (end - begin > 16)
    {
        std::sort(begin, end,
                  [](const BucketEntry& a, const BucketEntry& b)
                  { return a.high != b.high ? a.high < b.high : a.side < b.side; });
        return;
    }
    for (BucketEntry* i = begin + 1; i < end; ++i)
    {
        const BucketEntry entry = *i;
        BucketEntry* j = i;
        for (; j != begin && j[-1].high > entry.high; --j)
            *j = j[-1];
        *j = entry;
    }
}

} // namespace

bool FindCreaseEdges(const QX_Mesh& mesh, const QX_MeshTopVertices& topVertices, bool stopAtOverTwo,
                     bool markEnds, CCreaseEdges& edges)
{
    edges = CCreaseEdges();
    const int faceCount = mesh.FaceCount();
    if (faceCount > std::numeric_limits<int>::max() / 4)
        return false; // the sides could not be numbered
    const QX_MeshFace* faces = mesh.m_faces.Array();
    const int* meshToTopVertex = topVertices.MeshVertexTopVertices();
    const int topVertexCount = topVertices.TopVertexCount();

    // count the sides of each lower vertex, at start[t + 2], so that the fill below leaves
    // start[t] at the beginning of bucket t (as QX_MeshTopology fills its lists)
    QX_SimpleArray<int> start;
    start.SetCount(topVertexCount + 2);
    int* const counts = start.Array();
    int sideCount = 0;
    for (int f = 0; f < faceCount; ++f)
    {
        const Corners c = CornersOf(faces[f], meshToTopVertex);
        for (int s = 0; s < c.n; ++s)
        {
            const int from = c.tv[s], to = c.tv[NextCorner(s, c.n)];
            if (from != to)
            {
                ++counts[std::min(from, to) + 2];
                ++sideCount;
            }
        }
    }
    for (int i = 2; i < topVertexCount + 2; ++i)
        counts[i] += counts[i - 1];
    QX_SimpleArray<BucketEntry> bucket;
    BucketEntry* const entries = bucket.AppendUnwritten(sideCount);
    int* const cursor = counts + 1;
    for (int f = 0; f < faceCount; ++f)
    {
        const Corners c = CornersOf(faces[f], meshToTopVertex);
        for (int s = 0; s < c.n; ++s)
        {
            const int from = c.tv[s], to = c.tv[NextCorner(s, c.n)];
            if (from != to)
                entries[cursor[std::min(from, to)]++] = {std::max(from, to), 4 * f + s};
        }
    }

    // The runs. A crease's lower face records, at its first side, the first side of the other
    // face; sides of one face are neighbours in a run, their numbers being consecutive.
    QX_SimpleArray<uint8_t> creaseStart; // per face: the sides that start a crease, as bits
    uint8_t* const startsCrease = creaseStart.AppendUnwritten(faceCount);
    std::fill_n(startsCrease, faceCount, uint8_t(0));
    QX_SimpleArray<int> partnerBlock; // per side, written only where a crease starts
    int* const partner = partnerBlock.AppendUnwritten(4 * faceCount);
    int creaseCount = 0;
    int firstOverTwoSide = -1;
    for (int t = 0; t < topVertexCount; ++t)
    {
        BucketEntry* const begin = entries + counts[t];
        BucketEntry* const end = entries + counts[t + 1];
        if (begin == end)
            continue;
        SortBucket(begin, end);
        const bool lowShared = topVertices.TopVertexMeshVertexCount(t) > 1;
        for (BucketEntry* run = begin; run != end;)
        {
            const int high = run->high;
            int faceCountOfRun = 1;
            int otherSide = -1;
            BucketEntry* next = run + 1;
            for (; next != end && next->high == high; ++next)
            {
                if (next->side >> 2 != next[-1].side >> 2 && ++faceCountOfRun == 2)
                    otherSide = next->side;
            }
            if (faceCountOfRun > 2)
            {
                if (stopAtOverTwo)
                    return false;
                ++edges.overTwoFaces;
                if (firstOverTwoSide < 0 || run->side < firstOverTwoSide)
                {
                    firstOverTwoSide = run->side;
                    edges.firstOverTwoFaces = t;
                }
                if (markEnds)
                {
                    if (edges.overTwoFacesEnds.empty())
                        edges.overTwoFacesEnds.assign(static_cast<size_t>(topVertexCount), 0);
                    edges.overTwoFacesEnds[static_cast<size_t>(t)] = 1;
                    edges.overTwoFacesEnds[static_cast<size_t>(high)] = 1;
                }
            }
            else if (faceCountOfRun == 2 &&
                     (lowShared || topVertices.TopVertexMeshVertexCount(high) > 1))
            {
                // where each end is a single mesh vertex the faces share both, and the edge is
                // smooth without reading them
                const QX_MeshFace& face0 = faces[run->side >> 2];
                const QX_MeshFace& face1 = faces[otherSide >> 2];
                const bool smooth = CornerVertex(face0, meshToTopVertex, t) ==
                                        CornerVertex(face1, meshToTopVertex, t) &&
                                    CornerVertex(face0, meshToTopVertex, high) ==
                                        CornerVertex(face1, meshToTopVertex, high);
                if (!smooth)
                {
                    startsCrease[run->side >> 2] |= static_cast<uint8_t>(1 << (run->side & 3));
                    partner[run->side] = otherSide;
                    ++creaseCount;
                }
            }
            run = next;
        }
    }
    bucket.Destroy();
    start.Destroy();

    CCreaseSides* listed = edges.creases.AppendUnwritten(creaseCount);
    for (int f = 0; f < faceCount; ++f)
    {
        const unsigned sides = startsCrease[f];
        if (sides == 0)
            continue;
        for (int s = 0; s < 4; ++s)
        {
            if (sides >> s & 1)
                *listed++ = {4 * f + s, partner[4 * f + s]};
        }
    }
    return true;
}
