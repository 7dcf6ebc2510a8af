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
//
// Most vertices of a render mesh sit exactly on an earlier vertex (split normals): a look
// into their own cell, whose slot was fetched ahead, finds that position at once (distance
// 0, the vertex stays), and only a vertex at a new position looks into the cells around it.
// The own cell serves as the table of exact positions: a second table keyed by position
// would cost every new position one more miss.
#include "engine/AutoAlign.h"

#include "host/quxel/Mesh.h"
#include "host/quxel/PointHash.h"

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

// cellsPerUnit is 1 / cellSize unless that overflows (a threshold below the smallest normal
// doubles). The product is then as exact as the quotient, to far better than the margin.
AxisCell CellOf(float x, double cellSize, double cellsPerUnit)
{
    const double s = std::isfinite(cellsPerUnit) ? static_cast<double>(x) * cellsPerUnit
                                                 : static_cast<double>(x) / cellSize;
    if (!(std::fabs(s) < kFarCells))
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        return {kFarKeyBase + static_cast<int64_t>(bits), 0, 0};
    }
    // floor without a library call: s is far inside the range of int64_t here
    double q = static_cast<double>(static_cast<int64_t>(s));
    if (q > s)
        q -= 1.0;
    const double f = s - q;
    return {static_cast<int64_t>(q), f < kReach + kSideMargin ? -1 : 0,
            f > 1.0 - kReach - kSideMargin ? 1 : 0};
}

struct PointCells
{
    AxisCell axis[3];
    bool finite;
};

// Two cells sharing a hash only share a slot: a query measures every entry it scans.
uint64_t CellHash(int64_t kx, int64_t ky, int64_t kz)
{
    return QX_MixBits(static_cast<uint64_t>(kx) * 0x9E3779B97F4A7C15ull ^
                      static_cast<uint64_t>(ky) * 0xC2B2AE3D27D4EB4Full ^
                      static_cast<uint64_t>(kz) * 0x165667B19E3779F9ull);
}

// What the weld works out for a vertex before its turn, from its position alone.
struct VertexKeys
{
    uint64_t cell; // hash of its own cell
    PointCells cells;
};

// Stored positions, in the order they were stored, found by cell.
class CWeldGrid
{
public:
    CWeldGrid(int count, double threshold)
        : m_threshold2(threshold * threshold), m_cellSize(kCellsPerDistance * threshold),
          m_cellsPerUnit(1.0 / m_cellSize)
    {
        // Every vertex stores at most one position: the table stays at most half full and
        // never grows.
        m_size = 2 * static_cast<size_t>(count) + 16;
        m_cells.assign(m_size, Slot{0, -1});
        size_t bits = 1024;
        while (bits < 8 * static_cast<size_t>(count))
            bits *= 2;
        m_occupied.assign(bits / 64, 0);
        m_occupiedMask = bits - 1;
        m_entries.reserve(static_cast<size_t>(count));
    }

    VertexKeys KeysOf(const QX_3fPoint& p) const
    {
        VertexKeys k{};
        if (!IsFinite(p))
            return k;
        k.cells = {{CellOf(p.x, m_cellSize, m_cellsPerUnit),
                    CellOf(p.y, m_cellSize, m_cellsPerUnit),
                    CellOf(p.z, m_cellSize, m_cellsPerUnit)},
                   true};
        k.cell = CellHash(k.cells.axis[0].key, k.cells.axis[1].key, k.cells.axis[2].key);
        return k;
    }

    // Asks the memory for what a later query will read: the slot of its own cell and the
    // occupancy bits of its cells. Inlined by force: a prefetch has no effect the compiler can see,
    // so a call left out of line is found to do nothing and dropped.
    [[gnu::always_inline]] void Prefetch(const VertexKeys& k) const
    {
        if (!k.cells.finite)
            return;
        __builtin_prefetch(&m_cells[SlotOf(k.cell)]);
        const PointCells& c = k.cells;
        for (int dx = c.axis[0].lo; dx <= c.axis[0].hi; ++dx)
            for (int dy = c.axis[1].lo; dy <= c.axis[1].hi; ++dy)
                for (int dz = c.axis[2].lo; dz <= c.axis[2].hi; ++dz)
                {
                    // the own cell's bit is written if the vertex turns out to be new
                    const bool own = dx == 0 && dy == 0 && dz == 0;
                    const uint64_t hash =
                        own ? k.cell
                            : CellHash(c.axis[0].key + dx, c.axis[1].key + dy, c.axis[2].key + dz);
                    __builtin_prefetch(&m_occupied[OccupiedBit(hash) >> 6]);
                }
    }

    // Whether a position exactly equal to p is stored (it lies in p's own cell): p's nearest
    // then lies at distance 0.
    bool Holds(const QX_3fPoint& p, const VertexKeys& k) const
    {
        for (int entry = CellEntries(k.cell); entry >= 0;
             entry = m_entries[static_cast<size_t>(entry)].next)
            if (m_entries[static_cast<size_t>(entry)].point == p)
                return true;
        return false;
    }

    // The nearest stored position closer than the threshold, lowest vertex index on a tie;
    // -1 when there is none. On success squaredDistance holds its squared distance.
    int Nearest(const QX_3fPoint& p, const VertexKeys& k, double& squaredDistance) const
    {
        int best = -1;
        double bestD = 0.0;
        const PointCells& c = k.cells;
        for (int dx = c.axis[0].lo; dx <= c.axis[0].hi; ++dx)
            for (int dy = c.axis[1].lo; dy <= c.axis[1].hi; ++dy)
                for (int dz = c.axis[2].lo; dz <= c.axis[2].hi; ++dz)
                {
                    // The own cell's slot was prefetched: its occupancy bit would only add a
                    // miss.
                    const bool own = dx == 0 && dy == 0 && dz == 0;
                    const uint64_t hash =
                        own ? k.cell
                            : CellHash(c.axis[0].key + dx, c.axis[1].key + dy, c.axis[2].key + dz);
                    if (own || Occupied(hash))
                        Scan(CellEntries(hash), p, best, bestD);
                }
        squaredDistance = bestD;
        return best;
    }

    // Stores vertex's position p, which no stored position equals.
    void Store(int vertex, const QX_3fPoint& p, const VertexKeys& k)
    {
        const int entry = static_cast<int>(m_entries.size());
        const size_t bit = OccupiedBit(k.cell);
        m_occupied[bit >> 6] |= uint64_t(1) << (bit & 63);
        const uint32_t tag = static_cast<uint32_t>(k.cell);
        for (size_t slot = SlotOf(k.cell);; slot = Next(slot))
        {
            Slot& s = m_cells[slot];
            if (s.entry < 0 || s.tag == tag)
            {
                m_entries.push_back({p, vertex, s.entry});
                s = {tag, entry};
                return;
            }
        }
    }

private:
    // entry is the cell's latest entry, -1 for an empty slot.
    struct Slot
    {
        uint32_t tag; // low bits of the hash
        int entry;
    };

    // A cell slot holds the entries of every cell whose hash shares its tag and home slot:
    // seldom more than one cell, and never a wrong answer, since a stored position closer than
    // the threshold lies in one of the cells a query looks into anyway. So an entry needs no
    // cell keys, and it keeps its position beside it (a stored vertex never moves again).
    struct Entry
    {
        QX_3fPoint point;
        int vertex;
        int next; // the cell slot's previous entry, or -1
    };

    // The home slot comes from the hash's high half scaled to the table size rather than
    // masked, so the table need not be a power of two: rounding up to one could double its
    // size, and every page of it is touched.
    size_t SlotOf(uint64_t hash) const
    {
        return static_cast<size_t>(((hash >> 32) * m_size) >> 32);
    }
    size_t Next(size_t slot) const { return slot + 1 == m_size ? 0 : slot + 1; }
    size_t OccupiedBit(uint64_t hash) const { return static_cast<size_t>(hash) & m_occupiedMask; }

    // Most cells a query looks into are empty. A bit per hashed cell, in a table small enough
    // to stay in cache, answers that without touching the slot table.
    bool Occupied(uint64_t hash) const
    {
        const size_t bit = OccupiedBit(hash);
        return m_occupied[bit >> 6] >> (bit & 63) & 1;
    }

    // The latest entry of the cells of this hash, -1 when there is none.
    int CellEntries(uint64_t hash) const
    {
        const uint32_t tag = static_cast<uint32_t>(hash);
        for (size_t slot = SlotOf(hash);; slot = Next(slot))
        {
            const Slot& s = m_cells[slot];
            if (s.entry < 0 || s.tag == tag)
                return s.entry;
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

    double m_threshold2;
    double m_cellSize;
    double m_cellsPerUnit;
    size_t m_size = 0; // slots of m_cells
    std::vector<Slot> m_cells;
    std::vector<uint64_t> m_occupied;
    size_t m_occupiedMask = 0;
    std::vector<Entry> m_entries;
};

void AlignHashed(QX_3fPoint* vertices, int count, double threshold)
{
    CWeldGrid grid(count, threshold);
    // The tree path starts by snapping vertex 1 onto vertex 0 with a plain distance test.
    if (Distance(vertices[0], vertices[1]) < threshold)
        vertices[1] = vertices[0];

    // The keys of vertex i + kAhead are worked out, and their slots fetched, while vertex i is
    // welded: a later vertex keeps its position until its own turn.
    constexpr int kAhead = 64;
    VertexKeys ahead[kAhead];
    for (int i = 0; i < kAhead && i < count; ++i)
    {
        ahead[i] = grid.KeysOf(vertices[i]);
        grid.Prefetch(ahead[i]);
    }
    for (int i = 0; i < count; ++i)
    {
        const VertexKeys keys = ahead[i % kAhead];
        if (i + kAhead < count)
        {
            ahead[i % kAhead] = grid.KeysOf(vertices[i + kAhead]);
            grid.Prefetch(ahead[i % kAhead]);
        }
        const QX_3fPoint p = vertices[i];
        // Non-finite positions neither move nor attract; a vertex already standing on a
        // stored position is at distance 0 from it and stays, adding nothing new.
        if (!keys.cells.finite || grid.Holds(p, keys))
            continue;
        if (i >= 2)
        {
            double d = 0.0;
            const int found = grid.Nearest(p, keys, d);
            if (found >= 0 && std::sqrt(d) < threshold)
            {
                vertices[i] = vertices[found];
                continue; // its new position is stored already
            }
        }
        grid.Store(i, p, keys);
    }
}

} // namespace

double ShortestEdgeLength(const QX_Mesh& mesh)
{
    const int vertexCount = mesh.VertexCount();
    if (mesh.FaceCount() == 0 || !mesh.m_faces[0].IsValid(vertexCount))
        return 0.0;
    const QX_3fPoint* v = mesh.m_vertices.Array();
    double shortest = 0.0; // none found yet
    for (const QX_MeshFace& face : mesh.m_faces)
    {
        if (!face.IsValid(vertexCount))
            continue;
        const int* vi = face.vi;
        const int corners = face.IsTriangle() ? 3 : 4;
        for (int i = 0; i < corners; ++i)
        {
            // also false for a side with a coordinate that is not a number
            const double length = v[vi[i]].DistanceTo(v[vi[(i + 1) % corners]]);
            if (length > 0.0 && (shortest == 0.0 || length < shortest))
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
