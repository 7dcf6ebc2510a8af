// Welding of near-coincident vertices.
//
// Small meshes take the plain quadratic loop. Larger ones are welded through a spatial hash
// that answers the question the two-centre tree answers (the nearest earlier vertex, as it
// then stands, closer than the threshold) without the tree's weakness: render meshes list
// their vertices in spatial order, which makes the tree about as deep as a row is long.
//
// Why the hash stays linear: a vertex is stored only when it found no earlier position within
// the threshold, so stored positions lie at least the threshold apart and a cell of twice the
// threshold holds a bounded number of them, however large the threshold is. Vertices that
// moved, or already sat exactly on an earlier vertex, add no new position and are not stored.
#include "engine/AutoAlign.h"

#include "host/quxel/Mesh.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace
{

// Both weld paths measure with this one function, so that they agree to the last bit.
double SquaredDistance(const QX_3fPoint& a, const QX_3fPoint& b)
{
    const double dx = static_cast<double>(a.x) - static_cast<double>(b.x);
    const double dy = static_cast<double>(a.y) - static_cast<double>(b.y);
    const double dz = static_cast<double>(a.z) - static_cast<double>(b.z);
    return dx * dx + dy * dy + dz * dz;
}

double Distance(const QX_3fPoint& a, const QX_3fPoint& b)
{
    return std::sqrt(SquaredDistance(a, b));
}

bool IsFinite(const QX_3fPoint& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// ---------------------------------------------------------------------------------------
// quadratic loop for small meshes

void AlignBruteForce(QX_3fPoint* vertices, int count, double threshold)
{
    for (int i = 0; i + 1 < count; ++i)
    {
        const QX_3fPoint p = vertices[i];
        for (int j = i + 1; j < count; ++j)
        {
            if (Distance(p, vertices[j]) < threshold && p != vertices[j])
                vertices[j] = p;
        }
    }
}

// ---------------------------------------------------------------------------------------
// two-centre tree

CVertexTreeNode* NewChild(const QX_3fPoint& inherited, int inheritedIndex, const QX_3fPoint& p,
                          int index)
{
    CVertexTreeNode* node = new (std::nothrow) CVertexTreeNode;
    if (node)
    {
        node->pointA = inherited;
        node->indexA = inheritedIndex;
        node->pointB = p;
        node->indexB = index;
    }
    return node;
}

// A failed allocation leaves the child missing: the point is then not stored.
void TreeInsert(CVertexTreeNode* node, const QX_3fPoint& p, int index)
{
    for (;;)
    {
        const double dA = SquaredDistance(p, node->pointA);
        const double dB = SquaredDistance(p, node->pointB);
        if (dA <= dB)
        {
            if (node->radiusA * node->radiusA < dA)
                node->radiusA = std::sqrt(dA);
            if (!node->childA)
            {
                node->childA = NewChild(node->pointA, node->indexA, p, index);
                return;
            }
            node = node->childA;
        }
        else
        {
            if (node->radiusB * node->radiusB < dB)
                node->radiusB = std::sqrt(dB);
            if (!node->childB)
            {
                node->childB = NewChild(node->pointB, node->indexB, p, index);
                return;
            }
            node = node->childB;
        }
    }
}

struct TreeSearchFrame
{
    const CVertexTreeNode* node;
    double radius;
    double dA;
};

// The recursive search of the tree, unrolled onto an explicit stack because the tree can be
// as deep as the mesh has vertices. A node searches its B side first (a call whose answer it
// needs), then its A side (a tail call, so it needs no frame of its own).
double TreeSearch(const CVertexTreeNode* root, const QX_3fPoint& p, double radius,
                  QX_3fPoint& foundPoint, int& foundIndex, std::vector<TreeSearchFrame>& stack)
{
    stack.clear();
    const CVertexTreeNode* node = root;
    for (;;)
    {
        // enter node: its B side
        double dA = SquaredDistance(p, node->pointA);
        const double dB = SquaredDistance(p, node->pointB);
        double result = radius;
        double bound = radius * radius;
        if (!node->childB)
        {
            if (dB < radius * radius)
            {
                foundPoint = node->pointB;
                foundIndex = node->indexB;
                result = std::sqrt(dB);
                bound = dB;
            }
        }
        else
        {
            const double reach = node->radiusB + radius;
            if (reach * reach >= dB)
            {
                stack.push_back({node, radius, dA});
                node = node->childB;
                continue;
            }
        }

        // its A side, then hand the answer back up until some frame descends again
        for (;;)
        {
            double answer = result;
            if (!node->childA)
            {
                if (dA < bound)
                {
                    foundPoint = node->pointA;
                    foundIndex = node->indexA;
                    answer = std::sqrt(dA);
                }
            }
            else
            {
                const double reach = radius + node->radiusA;
                if (reach * reach >= dA)
                    break; // tail call into childA
            }
            if (stack.empty())
                return answer;
            const TreeSearchFrame frame = stack.back();
            stack.pop_back();
            node = frame.node;
            radius = frame.radius;
            dA = frame.dA;
            result = answer;
            bound = answer * answer;
        }
        node = node->childA;
        radius = result;
    }
}

void DeleteSubtrees(CVertexTreeNode& root)
{
    std::vector<CVertexTreeNode*> pending;
    if (root.childA)
        pending.push_back(root.childA);
    if (root.childB)
        pending.push_back(root.childB);
    while (!pending.empty())
    {
        CVertexTreeNode* node = pending.back();
        pending.pop_back();
        if (node->childA)
            pending.push_back(node->childA);
        if (node->childB)
            pending.push_back(node->childB);
        delete node;
    }
    root.childA = root.childB = nullptr;
}

// ---------------------------------------------------------------------------------------
// spatial hash

// Past this many cells from the origin, neighbouring floats lie more than two cells apart, so
// only an exactly equal coordinate can be within reach. Below it, a cell coordinate is exact
// to far better than the margin used to pick neighbour cells.
constexpr double kFarCells = 67108864.0; // 2^26
constexpr double kSideMargin = 1e-6;
constexpr int64_t kFarKeyBase = int64_t(1) << 40;

// The cell of one coordinate, and which neighbouring cells along this axis may hold a point
// closer than half a cell (the weld distance).
struct AxisCell
{
    int64_t key;
    int lo; // -1 when the cell below may hold one, else 0
    int hi; // +1 when the cell above may hold one, else 0
};

AxisCell CellOf(float x, double cellSize)
{
    const double s = static_cast<double>(x) / cellSize;
    if (!(std::fabs(s) < kFarCells))
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        return {kFarKeyBase + static_cast<int64_t>(bits), 0, 0};
    }
    const double q = std::floor(s);
    const double f = s - q;
    return {static_cast<int64_t>(q), f < 0.5 + kSideMargin ? -1 : 0, f > 0.5 - kSideMargin ? 1 : 0};
}

class CWeldGrid
{
public:
    CWeldGrid(const QX_3fPoint* vertices, double threshold)
        : m_vertices(vertices), m_threshold(threshold), m_threshold2(threshold * threshold),
          m_cellSize(2.0 * threshold)
    {
        Rehash(1024);
    }

    // The nearest stored position closer than the threshold, lowest vertex index on a tie;
    // -1 when there is none. On success squaredDistance holds its squared distance.
    int Nearest(const QX_3fPoint& p, const AxisCell (&c)[3], double& squaredDistance) const
    {
        int best = -1;
        double bestD = 0.0;
        // An exactly equal position is the unique nearest one: look in p's own cell first.
        if (const int head = Find(c[0].key, c[1].key, c[2].key); head >= 0)
        {
            for (int e = head; e >= 0; e = m_next[e])
            {
                const double d = SquaredDistance(p, m_vertices[m_vertex[e]]);
                if (d < m_threshold2 &&
                    (best < 0 || d < bestD || (d == bestD && m_vertex[e] < best)))
                {
                    best = m_vertex[e];
                    bestD = d;
                }
            }
            if (best >= 0 && bestD == 0.0)
            {
                squaredDistance = 0.0;
                return best;
            }
        }
        for (int dx = c[0].lo; dx <= c[0].hi; ++dx)
            for (int dy = c[1].lo; dy <= c[1].hi; ++dy)
                for (int dz = c[2].lo; dz <= c[2].hi; ++dz)
                {
                    if (dx == 0 && dy == 0 && dz == 0)
                        continue;
                    for (int e = Find(c[0].key + dx, c[1].key + dy, c[2].key + dz); e >= 0;
                         e = m_next[e])
                    {
                        const double d = SquaredDistance(p, m_vertices[m_vertex[e]]);
                        if (d < m_threshold2 &&
                            (best < 0 || d < bestD || (d == bestD && m_vertex[e] < best)))
                        {
                            best = m_vertex[e];
                            bestD = d;
                        }
                    }
                }
        squaredDistance = bestD;
        return best;
    }

    void Store(int vertex, const AxisCell (&c)[3])
    {
        if (2 * (m_used + 1) > static_cast<int64_t>(m_slots.size()))
            Rehash(m_slots.size() * 2);
        const int entry = static_cast<int>(m_vertex.size());
        m_vertex.push_back(vertex);
        size_t slot = SlotOf(c[0].key, c[1].key, c[2].key);
        for (;; slot = (slot + 1) & m_mask)
        {
            Slot& s = m_slots[slot];
            if (s.head < 0)
            {
                s = {c[0].key, c[1].key, c[2].key, entry};
                m_next.push_back(-1);
                ++m_used;
                return;
            }
            if (s.kx == c[0].key && s.ky == c[1].key && s.kz == c[2].key)
            {
                m_next.push_back(s.head);
                s.head = entry;
                return;
            }
        }
    }

    double CellSize() const { return m_cellSize; }

private:
    struct Slot
    {
        int64_t kx, ky, kz;
        int head; // first entry of the cell, -1 for an empty slot
    };

    size_t SlotOf(int64_t kx, int64_t ky, int64_t kz) const
    {
        uint64_t h = static_cast<uint64_t>(kx) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(ky) * 0xC2B2AE3D27D4EB4Full;
        h ^= static_cast<uint64_t>(kz) * 0x165667B19E3779F9ull;
        h ^= h >> 29;
        return static_cast<size_t>(h) & m_mask;
    }

    int Find(int64_t kx, int64_t ky, int64_t kz) const
    {
        for (size_t slot = SlotOf(kx, ky, kz);; slot = (slot + 1) & m_mask)
        {
            const Slot& s = m_slots[slot];
            if (s.head < 0)
                return -1;
            if (s.kx == kx && s.ky == ky && s.kz == kz)
                return s.head;
        }
    }

    void Rehash(size_t capacity)
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        m_slots.assign(capacity, Slot{0, 0, 0, -1});
        m_mask = capacity - 1;
        for (const Slot& s : old)
        {
            if (s.head < 0)
                continue;
            size_t slot = SlotOf(s.kx, s.ky, s.kz);
            while (m_slots[slot].head >= 0)
                slot = (slot + 1) & m_mask;
            m_slots[slot] = s;
        }
    }

    const QX_3fPoint* m_vertices;
    double m_threshold;
    double m_threshold2;
    double m_cellSize;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    int64_t m_used = 0;
    std::vector<int> m_vertex; // per entry: the stored vertex
    std::vector<int> m_next;   // per entry: the next entry of its cell, or -1
};

void AlignHashed(QX_3fPoint* vertices, int count, double threshold)
{
    CWeldGrid grid(vertices, threshold);
    // The tree path starts by snapping vertex 1 onto vertex 0 with a plain distance test.
    if (Distance(vertices[0], vertices[1]) < threshold)
        vertices[1] = vertices[0];
    for (int i = 0; i < count; ++i)
    {
        const QX_3fPoint p = vertices[i];
        if (!IsFinite(p))
            continue;
        const AxisCell cells[3] = {CellOf(p.x, grid.CellSize()), CellOf(p.y, grid.CellSize()),
                                   CellOf(p.z, grid.CellSize())};
        if (i >= 2)
        {
            double d = 0.0;
            const int found = grid.Nearest(p, cells, d);
            if (found >= 0 && std::sqrt(d) < threshold)
            {
                if (vertices[found] != p)
                    vertices[i] = vertices[found];
                continue; // its position is stored already
            }
        }
        else if (i == 1 && p == vertices[0])
            continue;
        grid.Store(i, cells);
    }
}

} // namespace

double ShortestEdgeLength(const QX_Mesh& mesh)
{
    const int vertexCount = mesh.VertexCount();
    if (mesh.FaceCount() == 0 || !mesh.m_faces[0].IsValid(vertexCount))
        return 0.0;
    const QX_3fPoint* v = mesh.m_vertices.Array();
    double shortest = v[mesh.m_faces[0].vi[0]].DistanceTo(v[mesh.m_faces[0].vi[1]]);
    for (const QX_MeshFace& face : mesh.m_faces)
    {
        if (!face.IsValid(vertexCount))
            continue;
        const int* vi = face.vi;
        const int corners = face.IsTriangle() ? 3 : 4;
        for (int i = 0; i < corners; ++i)
        {
            const double length = v[vi[i]].DistanceTo(v[vi[(i + 1) % corners]]);
            if (length < shortest)
                shortest = length;
        }
    }
    return shortest;
}

double WeldDistance(const QX_Mesh& mesh, double threshold)
{
    const double half = ShortestEdgeLength(mesh) * 0.5;
    return threshold < half ? threshold : half;
}

void AutoAlignVertices(QX_Mesh& mesh, double threshold)
{
    const int count = mesh.VertexCount();
    if (!(threshold > 0.0) || count < 2)
        return;
    if (count < 200)
        AlignBruteForce(mesh.m_vertices.Array(), count, threshold);
    else
        AlignHashed(mesh.m_vertices.Array(), count, threshold);
}

void AutoAlignVerticesTree(QX_Mesh& mesh, double threshold)
{
    const int count = mesh.VertexCount();
    if (count < 2)
        return;
    QX_3fPoint* v = mesh.m_vertices.Array();
    if (Distance(v[0], v[1]) < threshold)
        v[1] = v[0];

    CVertexTreeNode root;
    root.pointA = v[0];
    root.indexA = 0;
    root.pointB = v[1];
    root.indexB = 1;
    std::vector<TreeSearchFrame> stack;
    for (int i = 2; i < count; ++i)
    {
        QX_3fPoint found;
        int foundIndex = -1;
        const double d = TreeSearch(&root, v[i], threshold, found, foundIndex, stack);
        if (foundIndex != -1 && d < threshold && v[i] != found)
            v[i] = found;
        TreeInsert(&root, v[i], i);
    }
    DeleteSubtrees(root);
}
