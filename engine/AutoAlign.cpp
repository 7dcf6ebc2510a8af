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

// Cells are four weld distances wide: a point then needs a neighbouring cell along an axis
// only when it lies within a quarter cell of that side, so most points look into one to
// three cells instead of eight, while a cell still holds a bounded number of stored positions.
constexpr double kCellsPerDistance = 4.0;
constexpr double kReach = 1.0 / kCellsPerDistance;
// Past this many cells from the origin, neighbouring floats lie farther apart than the weld
// distance, so only an exactly equal coordinate is within reach. Below it, a cell coordinate
// is exact to far better than the margin used to pick neighbour cells.
constexpr double kFarCells = 67108864.0; // 2^26
constexpr double kSideMargin = 1e-6;
constexpr int64_t kFarKeyBase = int64_t(1) << 40;

// The cell of one coordinate, and which neighbouring cells along this axis may hold a point
// closer than the weld distance.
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
    return {static_cast<int64_t>(q), f < kReach + kSideMargin ? -1 : 0,
            f > 1.0 - kReach - kSideMargin ? 1 : 0};
}

struct PointCells
{
    AxisCell axis[3];
    bool finite;
};

class CWeldGrid
{
public:
    CWeldGrid(const QX_3fPoint* vertices, int count, double threshold)
        : m_vertices(vertices), m_threshold2(threshold * threshold),
          m_cellSize(kCellsPerDistance * threshold)
    {
        // every vertex stores at most one position: the table never needs to grow
        size_t capacity = 1024;
        while (capacity < 2 * static_cast<size_t>(count))
            capacity *= 2;
        m_slots.assign(capacity, Slot{0, -1});
        m_mask = capacity - 1;
        m_occupied.assign(capacity / 8, 0); // four bits per slot, eight per possible position
        m_occupiedMask = capacity * 4 - 1;
        m_entries.reserve(static_cast<size_t>(count));
    }

    PointCells CellsOf(const QX_3fPoint& p) const
    {
        if (!IsFinite(p))
            return {{}, false};
        return {{CellOf(p.x, m_cellSize), CellOf(p.y, m_cellSize), CellOf(p.z, m_cellSize)}, true};
    }

    // Asks the memory for what a later query will read: the occupancy bits of the cells it
    // looks into, and the slot of its own cell, where it finds its position or stores it.
    void Prefetch(const PointCells& c) const
    {
        __builtin_prefetch(&m_slots[SlotOf(Hash(c.axis[0].key, c.axis[1].key, c.axis[2].key))]);
        for (int dx = c.axis[0].lo; dx <= c.axis[0].hi; ++dx)
            for (int dy = c.axis[1].lo; dy <= c.axis[1].hi; ++dy)
                for (int dz = c.axis[2].lo; dz <= c.axis[2].hi; ++dz)
                    __builtin_prefetch(
                        &m_occupied[OccupiedBit(Hash(c.axis[0].key + dx, c.axis[1].key + dy,
                                                     c.axis[2].key + dz)) >>
                                    6]);
    }

    // The nearest stored position closer than the threshold, lowest vertex index on a tie;
    // -1 when there is none. On success squaredDistance holds its squared distance.
    int Nearest(const QX_3fPoint& p, const PointCells& c, double& squaredDistance) const
    {
        int best = -1;
        double bestD = 0.0;
        // An exactly equal position is the unique nearest one: look in p's own cell first.
        Scan(Find(c.axis[0].key, c.axis[1].key, c.axis[2].key), p, best, bestD);
        if (best >= 0 && bestD == 0.0)
        {
            squaredDistance = 0.0;
            return best;
        }
        for (int dx = c.axis[0].lo; dx <= c.axis[0].hi; ++dx)
            for (int dy = c.axis[1].lo; dy <= c.axis[1].hi; ++dy)
                for (int dz = c.axis[2].lo; dz <= c.axis[2].hi; ++dz)
                {
                    if (dx != 0 || dy != 0 || dz != 0)
                        Scan(Find(c.axis[0].key + dx, c.axis[1].key + dy, c.axis[2].key + dz), p,
                             best, bestD);
                }
        squaredDistance = bestD;
        return best;
    }

    void Store(int vertex, const PointCells& c)
    {
        const uint64_t hash = Hash(c.axis[0].key, c.axis[1].key, c.axis[2].key);
        const uint32_t tag = static_cast<uint32_t>(hash >> 32);
        const int entry = static_cast<int>(m_entries.size());
        const size_t bit = OccupiedBit(hash);
        m_occupied[bit >> 6] |= uint64_t(1) << (bit & 63);
        for (size_t slot = SlotOf(hash);; slot = (slot + 1) & m_mask)
        {
            Slot& s = m_slots[slot];
            if (s.head < 0)
            {
                m_entries.push_back({m_vertices[vertex], vertex, -1});
                s = {tag, entry};
                return;
            }
            if (s.tag == tag)
            {
                m_entries.push_back({m_vertices[vertex], vertex, s.head});
                s.head = entry;
                return;
            }
        }
    }

private:
    struct Slot
    {
        uint32_t tag; // high bits of the cell's hash
        int head;     // the cell's latest entry, -1 for an empty slot
    };

    // A slot holds the entries of every cell whose hash shares its tag and home slot: seldom
    // more than one cell, and never a wrong answer, since a stored position closer than the
    // threshold lies in one of the cells a query looks into anyway. So an entry needs no cell
    // keys, and it keeps its position beside it (a stored vertex never moves again).
    struct Entry
    {
        QX_3fPoint point;
        int vertex;
        int next; // the slot's previous entry, or -1
    };

    static uint64_t Hash(int64_t kx, int64_t ky, int64_t kz)
    {
        uint64_t h = static_cast<uint64_t>(kx) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(ky) * 0xC2B2AE3D27D4EB4Full;
        h ^= static_cast<uint64_t>(kz) * 0x165667B19E3779F9ull;
        return h ^ (h >> 29);
    }

    size_t SlotOf(uint64_t hash) const { return static_cast<size_t>(hash) & m_mask; }
    size_t OccupiedBit(uint64_t hash) const
    {
        return static_cast<size_t>(hash >> 16) & m_occupiedMask;
    }

    // Most cells a query looks into are empty. A bit per hashed cell, in a table small enough
    // to stay in cache, answers that without touching the slot table.
    int Find(int64_t kx, int64_t ky, int64_t kz) const
    {
        const uint64_t hash = Hash(kx, ky, kz);
        const size_t bit = OccupiedBit(hash);
        if (!(m_occupied[bit >> 6] >> (bit & 63) & 1))
            return -1;
        const uint32_t tag = static_cast<uint32_t>(hash >> 32);
        for (size_t slot = SlotOf(hash);; slot = (slot + 1) & m_mask)
        {
            const Slot& s = m_slots[slot];
            if (s.head < 0)
                return -1;
            if (s.tag == tag)
                return s.head;
        }
    }

    void Scan(int entry, const QX_3fPoint& p, int& best, double& bestD) const
    {
        for (; entry >= 0; entry = m_entries[static_cast<size_t>(entry)].next)
        {
            const Entry& e = m_entries[static_cast<size_t>(entry)];
            const int vertex = e.vertex;
            const double d = SquaredDistance(p, e.point);
            if (d < m_threshold2 && (best < 0 || d < bestD || (d == bestD && vertex < best)))
            {
                best = vertex;
                bestD = d;
            }
        }
    }

    const QX_3fPoint* m_vertices;
    double m_threshold2;
    double m_cellSize;
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    std::vector<uint64_t> m_occupied;
    size_t m_occupiedMask = 0;
    std::vector<Entry> m_entries;
};

void AlignHashed(QX_3fPoint* vertices, int count, double threshold)
{
    CWeldGrid grid(vertices, count, threshold);
    // The tree path starts by snapping vertex 1 onto vertex 0 with a plain distance test.
    if (Distance(vertices[0], vertices[1]) < threshold)
        vertices[1] = vertices[0];

    // The cells of vertex i + kAhead are worked out, and their slots fetched, while vertex i
    // is welded: a later vertex keeps its position until its own turn.
    constexpr int kAhead = 64;
    PointCells ahead[kAhead];
    for (int i = 0; i < kAhead && i < count; ++i)
    {
        ahead[i] = grid.CellsOf(vertices[i]);
        grid.Prefetch(ahead[i]);
    }
    for (int i = 0; i < count; ++i)
    {
        const PointCells cells = ahead[i % kAhead];
        if (i + kAhead < count)
        {
            ahead[i % kAhead] = grid.CellsOf(vertices[i + kAhead]);
            grid.Prefetch(ahead[i % kAhead]);
        }
        if (!cells.finite)
            continue;
        const QX_3fPoint p = vertices[i];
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
