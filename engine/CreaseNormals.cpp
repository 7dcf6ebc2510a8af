// Crease-aware vertex normals. The corners of all faces around one point fall into wedges:
// corners of neighbouring faces are joined across every smooth edge, so each wedge is a fan of
// faces that meet smoothly. A wedge's normal is the sum of its faces' unit normals weighted by
// the corner angles (the weighting of Thürmer and Wüthrich, which unlike area weighting does
// not depend on how a flat region happens to be tessellated). Each mesh vertex then gets one
// copy per wedge that uses it.
//
// Everything a wedge needs lies around its point: the faces of an edge all have a corner at
// each of its ends, so the corners gathered at one point tell which edges there are smooth,
// and the joins there touch only that point's corners. So the work needs no topology: corners
// are grouped by exact position and every point is settled on its own, which also lets
// threads share the points out with results that do not depend on how they are shared. Only
// numbering the copies is global (in the order faces and their corners first use them): the
// points mark the corner that starts each copy, and chunks of faces count their copies and then
// number them from the counts of the chunks before them.
#include "engine/CreaseNormals.h"

#include "host/quxel/PointHash.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <exception>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

namespace
{

// Plain values, so that large arrays of them are not written twice (zeroed, then filled).
struct Vec3
{
    double x, y, z;
};
struct Float3
{
    float x, y, z;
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

// A unit normal has a component of at least 1/sqrt(3), so this is Dot(v, v) != 0 for the
// face normals, without the arithmetic.
bool HasLength(const Vec3& v)
{
    return v.x != 0.0 || v.y != 0.0 || v.z != 0.0;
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

bool HasNaN(const QX_3fPoint& p)
{
    return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z);
}

// Unit normal of a face (zero for a face without area); a quad's normal comes from its
// diagonals so that a slightly bent quad gets the average of its two halves.
Vec3 UnitFaceNormal(const QX_3fPoint* points, const QX_MeshFace& f)
{
    const Vec3 n =
        f.IsTriangle()
            ? Cross(Sub(points[f.vi[1]], points[f.vi[0]]), Sub(points[f.vi[2]], points[f.vi[0]]))
            : Cross(Sub(points[f.vi[2]], points[f.vi[0]]), Sub(points[f.vi[3]], points[f.vi[1]]));
    const double length = Length(n);
    if (length > 0.0 && std::isfinite(length))
        return {n.x / length, n.y / length, n.z / length};
    return {};
}

// The interior angle at a corner from the positions of it and its two neighbours; zero where
// a side has no length.
double CornerAngle(const QX_3fPoint& at, const QX_3fPoint& next, const QX_3fPoint& prev)
{
    const Vec3 toNext = Sub(next, at);
    const Vec3 toPrev = Sub(prev, at);
    const double sine = Length(Cross(toNext, toPrev));
    const double cosine = Dot(toNext, toPrev);
    if (sine == 0.0 && cosine == 0.0)
        return 0.0;
    return std::atan2(sine, cosine);
}

int ChunkCount(int count, int minPerChunk, int threads)
{
    return threads <= 1 ? 1 : std::min(count / std::max(minPerChunk, 1), 4 * threads);
}

// Runs work(begin, end) over contiguous chunks of [0, count), each of at least minPerChunk
// items, on up to `threads` threads that take the chunks in turn, so that a thread the machine
// holds back leaves its share to the others. Each chunk's results must land where no other
// chunk writes, so the outcome depends neither on the split nor on who runs what. The first
// exception thrown by a chunk is rethrown here once every thread has ended.
template <class Work> void InChunks(int count, int minPerChunk, int threads, Work work)
{
    const int chunks = ChunkCount(count, minPerChunk, threads);
    if (threads <= 1 || chunks <= 1)
    {
        work(0, count);
        return;
    }
    threads = std::min(threads, chunks);
    std::atomic<int> next{0};
    std::vector<std::exception_ptr> failures(static_cast<size_t>(threads));
    const auto run = [&](int thread)
    {
        try
        {
            for (int chunk; (chunk = next.fetch_add(1, std::memory_order_relaxed)) < chunks;)
                work(static_cast<int>(int64_t(count) * chunk / chunks),
                     static_cast<int>(int64_t(count) * (chunk + 1) / chunks));
        }
        catch (...)
        {
            failures[static_cast<size_t>(thread)] = std::current_exception();
            next.store(chunks);
        }
    };
    // Threads that cannot be started leave their chunks to the others.
    std::vector<std::thread> started;
    try
    {
        started.reserve(static_cast<size_t>(threads - 1));
        for (int thread = 1; thread < threads; ++thread)
            started.emplace_back(run, thread);
    }
    catch (const std::exception&)
    {
    }
    run(0);
    for (std::thread& thread : started)
        thread.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

int ThreadCount()
{
    const unsigned hardware = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hardware, 1u, 8u));
}

// Corners grouped by point. A point is named by its lowest vertex: vertices at exactly equal
// positions share it (-0 equals 0), and a position with a NaN coordinate equals nothing. The
// corners (face * 4 + corner) at point p are the run corners[start[p], start[p + 1]), in no
// particular order until the point is settled (the threads fill the runs as they come).
struct CPointCorners
{
    std::unique_ptr<int[]> pointOf; // per mesh vertex
    std::unique_ptr<int[]> start;   // vertexCount + 1 offsets into corners
    std::unique_ptr<int[]> corners;
};

// Each of `parts` shares of the hash range takes the positions that fall in it, into a table of
// its own, visiting the vertices in ascending order so that the first of a position is the
// lowest; a share writes pointOf only for its own vertices.
void FindPoints(const QX_Mesh& mesh, int parts, int* pointOf)
{
    const int vertexCount = mesh.VertexCount();
    const QX_3fPoint* points = mesh.m_vertices.Array();
    const auto hashes =
        std::make_unique_for_overwrite<uint64_t[]>(static_cast<size_t>(vertexCount));
    InChunks(vertexCount, 16384, parts,
             [&](int begin, int end)
             {
                 for (int v = begin; v < end; ++v)
                     hashes[static_cast<size_t>(v)] = QX_PointHash(points[v]);
             });
    parts = std::max(1, std::min(parts, vertexCount / 16384));
    InChunks(parts, 1, parts,
             [&](int firstShare, int endShare)
             {
                 for (int share = firstShare; share < endShare; ++share)
                 {
                     const auto shareOf = [parts](uint64_t hash)
                     { return static_cast<int>(((hash >> 32) * uint64_t(parts)) >> 32); };
                     std::vector<int> mine;
                     for (int v = 0; v < vertexCount; ++v)
                         if (shareOf(hashes[static_cast<size_t>(v)]) == share)
                             mine.push_back(v);
                     struct Slot
                     {
                         uint32_t tag;
                         int vertex; // the point's lowest vertex, -1 when empty
                     };
                     // At most half full; the slot comes from the hash's low half scaled to
                     // the size, which need not be a power of two. Blocks of slots are
                     // prefetched together so that the misses of a table larger than the
                     // cache overlap.
                     const uint64_t size = 2 * static_cast<uint64_t>(mine.size()) + 16;
                     std::vector<Slot> table(size, Slot{0, -1});
                     const auto slotOf = [size](uint64_t hash)
                     { return ((hash & 0xffffffffu) * size) >> 32; };
                     constexpr size_t block = 32;
                     for (size_t first = 0; first < mine.size(); first += block)
                     {
                         const size_t last = std::min(mine.size(), first + block);
                         for (size_t i = first; i < last; ++i)
                             __builtin_prefetch(
                                 &table[slotOf(hashes[static_cast<size_t>(mine[i])])]);
                         for (size_t i = first; i < last; ++i)
                         {
                             const int v = mine[i];
                             const QX_3fPoint& p = points[v];
                             if (HasNaN(p))
                             {
                                 pointOf[v] = v;
                                 continue;
                             }
                             const uint64_t hash = hashes[static_cast<size_t>(v)];
                             const uint32_t tag = static_cast<uint32_t>(hash >> 32);
                             uint64_t slot = slotOf(hash);
                             while (table[slot].vertex >= 0 &&
                                    (table[slot].tag != tag || points[table[slot].vertex] != p))
                             {
                                 if (++slot == size)
                                     slot = 0;
                             }
                             if (table[slot].vertex < 0)
                                 table[slot] = Slot{tag, v};
                             pointOf[v] = table[slot].vertex;
                         }
                     }
                 }
             });
}

void GroupCorners(const QX_Mesh& mesh, int threads, CPointCorners& out)
{
    const int vertexCount = mesh.VertexCount();
    const int faceCount = mesh.FaceCount();
    const QX_MeshFace* faces = mesh.m_faces.Array();
    out.pointOf = std::make_unique_for_overwrite<int[]>(static_cast<size_t>(vertexCount));
    FindPoints(mesh, threads, out.pointOf.get());
    const int* pointOf = out.pointOf.get();

    // Counting sort of the corners by point: counts go to start[p + 2], so that filling from
    // start[p + 1] onwards leaves start[p] at the beginning of p's run.
    out.start = std::make_unique<int[]>(static_cast<size_t>(vertexCount) + 2);
    int* start = out.start.get();
    // Counters shared between threads need atomic steps, which a lone thread can do without.
    const bool shared = ChunkCount(faceCount, 16384, threads) > 1;
    const auto increment = [shared](int& counter)
    {
        return shared ? std::atomic_ref<int>(counter).fetch_add(1, std::memory_order_relaxed)
                      : counter++;
    };
    InChunks(faceCount, 16384, threads,
             [&](int begin, int end)
             {
                 for (int f = begin; f < end; ++f)
                     for (int c = 0, n = CornerCount(faces[f]); c < n; ++c)
                         increment(start[pointOf[faces[f].vi[c]] + 2]);
             });
    for (int i = 2; i < vertexCount + 2; ++i)
        start[i] += start[i - 1];
    out.corners =
        std::make_unique_for_overwrite<int[]>(static_cast<size_t>(start[vertexCount + 1]));
    int* corners = out.corners.get();
    int* cursor = start + 1;
    InChunks(faceCount, 16384, threads,
             [&](int begin, int end)
             {
                 for (int f = begin; f < end; ++f)
                     for (int c = 0, n = CornerCount(faces[f]); c < n; ++c)
                         corners[increment(cursor[pointOf[faces[f].vi[c]]])] = f * 4 + c;
             });
}

// What settling a point leaves in a face corner of the new face list until the copies are
// numbered: the vertex itself (>= 0), kCopyStart for the corner that starts a copy, or
// kCopyOf - lead for a later corner of the copy that corner lead starts.
constexpr int kCopyStart = -1;
constexpr int kCopyOf = -2;

// Settles the points of one chunk; buffers grow to the largest point and are reused.
class CPointSettler
{
public:
    CPointSettler(const QX_Mesh& mesh, CPointCorners& points, const Vec3* faceNormals,
                  double minCosine, QX_MeshFace* newFaces, QX_3fVector* vertexNormals,
                  Float3* copyNormals)
        : m_points(mesh.m_vertices.Array()), m_faces(mesh.m_faces.Array()), m_grouping(points),
          m_faceNormals(faceNormals), m_minCosine(minCosine), m_newFaces(newFaces),
          m_vertexNormals(vertexNormals), m_copyNormals(copyNormals)
    {
    }

    void Settle(int point);

private:
    // A corner at the point, by its place in the point's ascending list.
    struct Corner
    {
        int face, corner, vertex;
        int parent; // in the wedges' union-find, later the wedge's first corner
        int lead;   // the first corner of the same vertex in the same wedge
        bool keeps; // that wedge is the one of the vertex's first corner
        double weight;
    };
    struct Side
    {
        int point; // the far end
        int face;
        int first; // the face's first corner at this point
    };
    struct Use
    {
        int vertex, wedge, local;
        bool operator<(const Use& o) const
        {
            return vertex != o.vertex ? vertex < o.vertex
                                      : (wedge != o.wedge ? wedge < o.wedge : local < o.local);
        }
    };

    int Find(int local)
    {
        while (m_corners[local].parent != local)
        {
            m_corners[local].parent = m_corners[m_corners[local].parent].parent;
            local = m_corners[local].parent;
        }
        return local;
    }
    // The lower corner becomes the root, so a wedge is named by its first corner whatever
    // the order of the joins.
    void Join(int a, int b)
    {
        a = Find(a);
        b = Find(b);
        if (a < b)
            m_corners[b].parent = a;
        else if (b < a)
            m_corners[a].parent = b;
    }
    void Gather(int point);
    void JoinAcrossSmoothEdges();
    void FindCopies();

    const QX_3fPoint* m_points;
    const QX_MeshFace* m_faces;
    CPointCorners& m_grouping;
    const Vec3* m_faceNormals;
    double m_minCosine;
    QX_MeshFace* m_newFaces;
    QX_3fVector* m_vertexNormals;
    Float3* m_copyNormals;

    std::vector<Corner> m_corners;
    std::vector<Side> m_sides;
    std::vector<Vec3> m_sums;
    std::vector<Use> m_uses;
};

// The point's corners with their angles, and both sides of every corner that leave the
// point, each with its far end. A face's corners are neighbours in the ascending list, so its
// first corner here is found in passing.
void CPointSettler::Gather(int point)
{
    const int begin = m_grouping.start[point];
    const int count = m_grouping.start[point + 1] - begin;
    int* corners = m_grouping.corners.get() + begin;
    const int* pointOf = m_grouping.pointOf.get();
    if (count <= 16)
    {
        for (int i = 1; i < count; ++i)
        {
            const int corner = corners[i];
            int j = i;
            for (; j > 0 && corners[j - 1] > corner; --j)
                corners[j] = corners[j - 1];
            corners[j] = corner;
        }
    }
    else
    {
        std::sort(corners, corners + count);
    }
    m_corners.resize(static_cast<size_t>(count));
    m_sides.clear();
    int first = 0;
    for (int i = 0; i < count; ++i)
    {
        const int face = corners[i] >> 2, corner = corners[i] & 3;
        if (i > 0 && m_corners[static_cast<size_t>(i) - 1].face != face)
            first = i;
        const QX_MeshFace& f = m_faces[face];
        const int n = CornerCount(f);
        const int vertex = f.vi[corner];
        const int next = f.vi[(corner + 1) % n], prev = f.vi[(corner + n - 1) % n];
        m_corners[static_cast<size_t>(i)] = {
            face,
            corner,
            vertex,
            i,
            i,
            false,
            CornerAngle(m_points[vertex], m_points[next], m_points[prev])};
        if (pointOf[next] != point)
            m_sides.push_back({pointOf[next], face, first});
        if (pointOf[prev] != point)
            m_sides.push_back({pointOf[prev], face, first});
    }
}

void CPointSettler::JoinAcrossSmoothEdges()
{
    // By far end, faces ascending within it (they arrive ascending; the small sort is stable).
    if (m_sides.size() <= 24)
    {
        for (size_t i = 1; i < m_sides.size(); ++i)
        {
            const Side side = m_sides[i];
            size_t j = i;
            for (; j > 0 && m_sides[j - 1].point > side.point; --j)
                m_sides[j] = m_sides[j - 1];
            m_sides[j] = side;
        }
    }
    else
    {
        std::sort(m_sides.begin(), m_sides.end(),
                  [](const Side& a, const Side& b)
                  { return a.point != b.point ? a.point < b.point : a.face < b.face; });
    }
    // An edge is smooth when exactly two faces use it and their normals meet within the
    // crease angle; a face of zero area has no normal and meets nothing.
    for (size_t run = 0; run < m_sides.size();)
    {
        size_t end = run + 1;
        int faces = 1;
        size_t other = run;
        for (; end < m_sides.size() && m_sides[end].point == m_sides[run].point; ++end)
            if (m_sides[end].face != m_sides[end - 1].face)
            {
                ++faces;
                other = end;
            }
        if (faces == 2)
        {
            const Vec3& a = m_faceNormals[m_sides[run].face];
            const Vec3& b = m_faceNormals[m_sides[other].face];
            if (HasLength(a) && HasLength(b) && !(Dot(a, b) < m_minCosine))
                Join(m_sides[run].first, m_sides[other].first);
        }
        run = end;
    }
}

// Sets lead and keeps: a vertex keeps its index for the wedge of its first corner, and every
// other wedge makes a copy of it. All corners of a vertex lie at its point.
void CPointSettler::FindCopies()
{
    const size_t count = m_corners.size();
    if (count <= 16)
    {
        for (size_t i = 0; i < count; ++i)
        {
            Corner& c = m_corners[i];
            size_t firstUse = i;
            for (size_t t = i; t-- > 0;)
                if (m_corners[t].vertex == c.vertex)
                {
                    firstUse = t;
                    if (m_corners[t].parent == c.parent)
                        c.lead = static_cast<int>(t);
                }
            c.keeps = m_corners[firstUse].parent == c.parent;
        }
        return;
    }
    m_uses.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_uses[i] = {m_corners[i].vertex, m_corners[i].parent, static_cast<int>(i)};
    std::sort(m_uses.begin(), m_uses.end());
    for (size_t run = 0; run < count;)
    {
        size_t end = run;
        int firstUse = m_uses[run].local;
        for (; end < count && m_uses[end].vertex == m_uses[run].vertex; ++end)
            firstUse = std::min(firstUse, m_uses[end].local);
        const int firstWedge = m_corners[static_cast<size_t>(firstUse)].parent;
        for (size_t group = run; group < end;)
        {
            size_t next = group;
            for (; next < end && m_uses[next].wedge == m_uses[group].wedge; ++next)
            {
                Corner& c = m_corners[static_cast<size_t>(m_uses[next].local)];
                c.lead = m_uses[group].local;
                c.keeps = m_uses[group].wedge == firstWedge;
            }
            group = next;
        }
        run = end;
    }
}

void CPointSettler::Settle(int point)
{
    Gather(point);
    JoinAcrossSmoothEdges();
    const size_t count = m_corners.size();
    for (size_t i = 0; i < count; ++i)
        m_corners[i].parent = Find(static_cast<int>(i));

    // angle-weighted sums at each wedge's first corner, corners in ascending order
    m_sums.assign(count, Vec3{0.0, 0.0, 0.0});
    for (const Corner& c : m_corners)
    {
        const Vec3& n = m_faceNormals[c.face];
        Vec3& sum = m_sums[static_cast<size_t>(c.parent)];
        sum.x += n.x * c.weight;
        sum.y += n.y * c.weight;
        sum.z += n.z * c.weight;
    }

    FindCopies();
    for (size_t i = 0; i < count; ++i)
    {
        const Corner& c = m_corners[i];
        int& slot = m_newFaces[c.face].vi[c.corner];
        if (c.lead != static_cast<int>(i))
        {
            if (!c.keeps)
            {
                const Corner& lead = m_corners[static_cast<size_t>(c.lead)];
                slot = kCopyOf - (lead.face * 4 + lead.corner);
            }
            continue;
        }
        Float3 normal{0.0f, 0.0f, 0.0f};
        const Vec3& sum = m_sums[static_cast<size_t>(c.parent)];
        const double length = Length(sum);
        if (length > 0.0 && std::isfinite(length))
            normal = {float(sum.x / length), float(sum.y / length), float(sum.z / length)};
        if (c.keeps)
        {
            m_vertexNormals[c.vertex] = QX_3fVector(normal.x, normal.y, normal.z);
        }
        else
        {
            slot = kCopyStart;
            m_copyNormals[c.face * 4 + c.corner] = normal;
        }
    }
}

} // namespace

bool ComputeCreaseNormals(QX_Mesh& mesh, double creaseAngleDegrees)
{
    // Corners (face * 4 + corner) and vertices with their copies (at most one per corner) are
    // numbered in an int.
    if (!std::isfinite(creaseAngleDegrees) ||
        int64_t(mesh.VertexCount()) + 4 * int64_t(mesh.FaceCount()) > INT_MAX ||
        !FacesInRange(mesh))
        return false;
    const int vertexCount = mesh.VertexCount();
    const int faceCount = mesh.FaceCount();
    const int threads = ThreadCount();
    const QX_MeshFace* faces = mesh.m_faces.Array();

    // face normals, and the least cosine of a smooth edge: the small slack keeps coplanar
    // faces together at a crease angle of 0 despite rounding
    const QX_3fPoint* points = mesh.m_vertices.Array();
    const auto faceNormals = std::make_unique_for_overwrite<Vec3[]>(static_cast<size_t>(faceCount));
    InChunks(faceCount, 16384, threads,
             [&](int begin, int end)
             {
                 for (int f = begin; f < end; ++f)
                     faceNormals[static_cast<size_t>(f)] = UnitFaceNormal(points, faces[f]);
             });
    const double clamped = std::fmin(std::fmax(creaseAngleDegrees, 0.0), 180.0);
    const double minCosine = std::cos(clamped * std::numbers::pi / 180.0) - 1e-12;

    CPointCorners grouping;
    GroupCorners(mesh, threads, grouping);

    // every point settled on its own: the vertices keep their index for their first wedge,
    // and the corners that start copies hold the copies' normals until they are numbered
    QX_SimpleArray<QX_MeshFace> newFaces = mesh.m_faces;
    QX_SimpleArray<QX_3fVector> normals;
    normals.SetCount(vertexCount);
    const auto copyNormals =
        std::make_unique_for_overwrite<Float3[]>(static_cast<size_t>(faceCount) * 4);
    InChunks(vertexCount, 4096, threads,
             [&](int begin, int end)
             {
                 CPointSettler settler(mesh, grouping, faceNormals.get(), minCosine,
                                       newFaces.Array(), normals.Array(), copyNormals.get());
                 for (int point = begin; point < end; ++point)
                     if (grouping.start[point + 1] > grouping.start[point])
                         settler.Settle(point);
             });

    // The copies are numbered in the order the faces and their corners first use them: each
    // part of the faces counts the copies it starts, numbers them from the sum of the counts
    // before it, and once all are numbered points the later corners of each copy at it.
    const int faceParts = std::max(1, std::min(4 * threads, faceCount / 16384));
    std::vector<int> firstCopy(static_cast<size_t>(faceParts) + 1, 0);
    const auto partFaces = [&](int part, auto use)
    {
        const int begin = static_cast<int>(int64_t(faceCount) * part / faceParts);
        const int end = static_cast<int>(int64_t(faceCount) * (part + 1) / faceParts);
        for (int face = begin; face < end; ++face)
            for (int corner = 0, n = CornerCount(faces[face]); corner < n; ++corner)
                use(face, corner, newFaces[face].vi[corner]);
    };
    InChunks(faceParts, 1, threads,
             [&](int begin, int end)
             {
                 for (int part = begin; part < end; ++part)
                     partFaces(part, [&](int, int, int slot)
                               { firstCopy[static_cast<size_t>(part) + 1] += slot == kCopyStart; });
             });
    for (int part = 0; part < faceParts; ++part)
        firstCopy[static_cast<size_t>(part) + 1] += firstCopy[static_cast<size_t>(part)];
    const int copyCount = firstCopy.back();
    std::vector<int> from(static_cast<size_t>(copyCount)); // the original of each copy
    normals.SetCount(vertexCount + copyCount);
    InChunks(faceParts, 1, threads,
             [&](int begin, int end)
             {
                 for (int part = begin; part < end; ++part)
                 {
                     int copy = firstCopy[static_cast<size_t>(part)];
                     partFaces(part,
                               [&](int face, int corner, int& slot)
                               {
                                   if (slot != kCopyStart)
                                       return;
                                   from[static_cast<size_t>(copy)] = faces[face].vi[corner];
                                   const Float3& n =
                                       copyNormals[static_cast<size_t>(face) * 4 + corner];
                                   normals[vertexCount + copy] = QX_3fVector(n.x, n.y, n.z);
                                   slot = vertexCount + copy++;
                               });
                 }
             });
    InChunks(faceParts, 1, threads,
             [&](int begin, int end)
             {
                 for (int part = begin; part < end; ++part)
                     partFaces(part,
                               [&](int face, int corner, int& slot)
                               {
                                   if (slot <= kCopyOf)
                                   {
                                       const int lead = kCopyOf - slot;
                                       slot = newFaces[lead >> 2].vi[lead & 3];
                                   }
                                   if (corner == 2 && faces[face].IsTriangle())
                                       newFaces[face].vi[3] = slot;
                               });
             });
    grouping = CPointCorners();

    // new vertices; per-vertex arrays follow the copies
    const auto copyInto = [&](auto& array)
    {
        array.SetCount(vertexCount + copyCount);
        auto* items = array.Array();
        InChunks(copyCount, 65536, threads,
                 [&](int begin, int end)
                 {
                     for (int copy = begin; copy < end; ++copy)
                         items[vertexCount + copy] = items[from[static_cast<size_t>(copy)]];
                 });
    };
    const auto copyOrDrop = [&](auto& array)
    {
        if (array.Count() == vertexCount)
            copyInto(array);
        else
            array.Destroy();
    };
    copyInto(mesh.m_vertices);
    mesh.m_vertexNormals = std::move(normals);
    copyOrDrop(mesh.m_textureCoords);
    copyOrDrop(mesh.m_surfaceParams);
    copyOrDrop(mesh.m_colors);
    for (QX_TextureCoordinates& set : mesh.m_textureCoordSets)
        copyOrDrop(set.coordinates);
    const bool hadHidden = mesh.m_hidden.Count() == vertexCount;
    copyOrDrop(mesh.m_hidden);
    if (hadHidden)
    {
        int hidden = 0;
        for (bool flag : mesh.m_hidden)
            hidden += flag ? 1 : 0;
        mesh.m_hiddenCount = hidden;
    }
    mesh.m_faces = std::move(newFaces);
    mesh.DestroyTopology();
    return true;
}
