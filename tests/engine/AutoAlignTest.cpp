#include "engine/AutoAlign.h"

#include "TestMeshes.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{

using namespace enginetest;

QX_Mesh PointsOnly(const std::vector<QX_3fPoint>& points)
{
    QX_Mesh mesh;
    for (const QX_3fPoint& p : points)
        mesh.m_vertices.Append(p);
    return mesh;
}

// `count` vertices: the given ones first, the rest far apart from everything.
QX_Mesh Padded(std::vector<QX_3fPoint> points, int count)
{
    for (int i = static_cast<int>(points.size()); i < count; ++i)
        points.push_back(QX_3fPoint(100.0f + i, 0, 0));
    return PointsOnly(points);
}

using Weld = void (*)(QX_Mesh&, double);
const struct
{
    const char* name;
    Weld weld;
    int count;
} kPaths[] = {
    {"quadratic loop", AutoAlignVertices, 199},
    {"hash", AutoAlignVertices, 200},
    {"tree", AutoAlignVerticesTree, 200},
};

// This test verifies the rules every path shares: strict comparison with the threshold, the
// later vertex moving onto the earlier one, equal vertices left alone (-0 stays -0), and no
// movement at all for a threshold of 0 or less.
TEST(AutoAlign, SharedRules)
{
    struct Case
    {
        const char* what;
        QX_3fPoint a, b;
        double threshold;
        bool moves;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"exactly at the threshold", {0, 0, 0}, {0.25f, 0, 0}, 0.25, false},
        {"just inside", {0, 0, 0}, {0.001f, 0, 0}, 0.01, true},
        {"threshold 0", {0, 0, 0}, {0, 0, 0}, 0.0, false},
        {"negative threshold", {0, 0, 0}, {0.001f, 0, 0}, -1.0, false},
        {"threshold not a number", {0, 0, 0}, {0.001f, 0, 0}, std::nan(""), false},
        {"equal, -0 against 0", {0, 0, 0}, {-0.0f, 0, 0}, 0.01, false},
        {"not a number", {0, 0, 0}, {nan, 0, 0}, 1e30, false},
        {"infinite threshold",
         {0, 0, 0},
         {50, 60, 70},
         std::numeric_limits<double>::infinity(),
         true},
    };
    for (const auto& path : kPaths)
        for (const Case& c : cases)
            for (const int later : {1, 7})
            {
                // the pair at indices 0 and `later`: the tree treats vertex 1 on its own
                std::vector<QX_3fPoint> points(static_cast<size_t>(later) + 1);
                for (int i = 1; i < later; ++i)
                    points[static_cast<size_t>(i)] = QX_3fPoint(-10.0f - 10 * i, 0, 0);
                points[0] = c.a;
                points[static_cast<size_t>(later)] = c.b;
                if (c.threshold == std::numeric_limits<double>::infinity() && later > 1)
                    continue; // the padding would move too
                if (c.a == c.b && later == 1 && path.count >= 200)
                    continue; // both large-mesh paths start by setting vertex 1 to vertex 0
                QX_Mesh mesh = Padded(points, path.count);
                path.weld(mesh, c.threshold);
                const QX_3fPoint got = mesh.m_vertices[later];
                EXPECT_EQ(mesh.m_vertices[0], c.a) << path.name << ": " << c.what;
                if (c.moves)
                    EXPECT_EQ(got, c.a) << path.name << ": " << c.what;
                else
                    EXPECT_TRUE(std::memcmp(&got, &c.b, sizeof got) == 0)
                        << path.name << ": " << c.what;
            }
}

// This test verifies where the paths differ: the quadratic loop moves a vertex onto each
// earlier vertex in order (the last move stands), the others onto the nearest one.
TEST(AutoAlign, ClusterOfThree)
{
    // vertex 2 lies within 0.01 of both: 0.008 from vertex 0, 0.007 from vertex 1
    const std::vector<QX_3fPoint> cluster = {{0, 0, 0}, {0.015f, 0, 0}, {0.008f, 0, 0}};
    const QX_3fPoint expected[] = {cluster[0], cluster[1], cluster[1]};
    for (int k = 0; k < 3; ++k)
    {
        QX_Mesh mesh = Padded(cluster, kPaths[k].count);
        kPaths[k].weld(mesh, 0.01);
        EXPECT_EQ(mesh.m_vertices[2], expected[k]) << kPaths[k].name;
        EXPECT_EQ(mesh.m_vertices[1], cluster[1]) << kPaths[k].name;
    }

    // two distinct positions exactly equally near: the hash takes the lower index
    for (const float first : {0.5f, -0.5f})
    {
        QX_Mesh tie = Padded({{first, 0, 0}, {-first, 0, 0}, {0, 0, 0}}, 200);
        AutoAlignVertices(tie, 0.6);
        EXPECT_EQ(tie.m_vertices[2], QX_3fPoint(first, 0, 0));
    }
}

// A vertex set without equally near distinct earlier positions: random coordinates never tie.
struct Scene
{
    const char* name;
    std::vector<QX_3fPoint> points;
    double threshold;
};

std::vector<Scene> DifferentialScenes()
{
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> jitter(-1.0f, 1.0f);
    std::vector<Scene> scenes;

    Scene cloud{"random cloud", {}, 0.03};
    for (int i = 0; i < 3000; ++i)
        cloud.points.push_back({unit(random), unit(random), unit(random)});
    scenes.push_back(cloud);

    // row-ordered grid whose near neighbours are within reach: long chains of moves
    Scene grid{"jittered grid", {}, 0.012};
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            grid.points.push_back(
                {x * 0.01f + 0.002f * jitter(random), y * 0.01f + 0.002f * jitter(random), 0});
    scenes.push_back(grid);

    // split-normal boxes: exact duplicates and near duplicates of each corner
    Scene boxes{"near-duplicate box corners", {}, 1e-3};
    for (int b = 0; b < 60; ++b)
        for (int c = 0; c < 24; ++c)
        {
            const int corner = c % 8;
            QX_3fPoint p(float(b * 2 + (corner & 1)), float((corner >> 1) & 1), float(corner >> 2));
            if (c >= 16)
                p = QX_3fPoint(p.x + 4e-4f * jitter(random), p.y + 4e-4f * jitter(random), p.z);
            boxes.points.push_back(p);
        }
    scenes.push_back(boxes);

    // far from the origin relative to the threshold along x, where only equal coordinates
    // are within reach; near duplicates along y; points that are not finite
    Scene far{"far from the origin", {}, 1e-3};
    for (int i = 0; i < 400; ++i)
        far.points.push_back({i % 2 ? 3e9f : -3e9f, (i / 4) * 0.01f + 4e-4f * jitter(random), 1});
    far.points.push_back({std::numeric_limits<float>::infinity(), 0, 1});
    far.points.push_back({std::numeric_limits<float>::infinity(), 0, 1});
    far.points.push_back({std::numeric_limits<float>::quiet_NaN(), 0, 1});
    scenes.push_back(far);

    // a threshold larger than the whole cloud: everything gathers on few positions
    Scene huge{"huge threshold", {}, 0.8};
    for (int i = 0; i < 500; ++i)
        huge.points.push_back({unit(random), unit(random), unit(random)});
    scenes.push_back(huge);
    return scenes;
}

// This test verifies that the hashed weld gives the tree's result to the last bit.
TEST(AutoAlign, HashMatchesTree)
{
    for (const Scene& scene : DifferentialScenes())
    {
        QX_Mesh hashed = PointsOnly(scene.points);
        QX_Mesh tree = PointsOnly(scene.points);
        AutoAlignVertices(hashed, scene.threshold);
        AutoAlignVerticesTree(tree, scene.threshold);
        int moved = 0, differ = 0;
        for (int i = 0; i < hashed.VertexCount(); ++i)
        {
            moved += std::memcmp(&hashed.m_vertices[i], &scene.points[size_t(i)],
                                 sizeof(QX_3fPoint)) != 0;
            differ +=
                std::memcmp(&hashed.m_vertices[i], &tree.m_vertices[i], sizeof(QX_3fPoint)) != 0;
        }
        EXPECT_EQ(differ, 0) << scene.name;
        EXPECT_GT(moved, 0) << scene.name << " must exercise the weld";
    }
}

// This test verifies the edge measure, which must never use an index a face holds to read
// outside the vertex array.
TEST(AutoAlign, ShortestEdgeLengthAndWeldDistance)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // vertex 6 lies on vertex 1, vertices 7 and 9 on vertex 0
    QX_Mesh mesh = PointsOnly({{0, 0, 0},
                               {1, 0, 0},
                               {1, 1, 0},
                               {0, 1, 0},
                               {0.25f, 0, 0},
                               {0.1f, 0, 0},
                               {1, 0, 0},
                               {0, 0, 0},
                               {nan, 0, 0},
                               {0, 0, 0}});
    struct Case
    {
        const char* what;
        std::vector<QX_MeshFace> faces;
        double shortest;
    };
    const Case cases[] = {
        {"no faces", {}, 0},
        {"first face not valid", {Triangle(0, 0, 1), Face(0, 1, 2, 3)}, 0},
        {"first face out of range", {Triangle(0, 1, 99), Face(0, 1, 2, 3)}, 0},
        {"quad", {Face(0, 1, 2, 3)}, 1},
        {"triangle's closing side", {Triangle(0, 2, 5)}, 0.1},
        {"quad's closing side", {Face(5, 1, 2, 0)}, 0.1},
        {"a quad's diagonal is no edge", {Face(5, 2, 0, 3)}, 1},
        {"later faces", {Face(0, 1, 2, 3), Triangle(1, 2, 4)}, 0.75},
        {"later faces out of range are skipped",
         {Face(0, 1, 2, 3), Triangle(0, 4, 1 << 30), Triangle(-7, 4, 0), Face(0, 5, 99, 2)},
         1},
        {"zero-length edges are skipped", {Face(0, 1, 6, 2), Triangle(2, 6, 1)}, 1},
        {"first side of zero length", {Face(7, 0, 1, 3), Triangle(1, 2, 3)}, 1},
        {"only edges of zero length", {Triangle(0, 7, 9)}, 0},
        {"a side that is not a number", {Triangle(8, 0, 4), Face(0, 1, 2, 3)}, 0.25},
    };
    for (const Case& c : cases)
    {
        mesh.m_faces.Empty();
        for (const QX_MeshFace& f : c.faces)
            mesh.m_faces.Append(f);
        EXPECT_NEAR(ShortestEdgeLength(mesh), c.shortest, 1e-7) << c.what;
    }

    // the weld distance is the threshold only below half the shortest edge
    mesh.m_faces.Empty();
    mesh.m_faces.Append(Triangle(0, 4, 3)); // shortest edge 0.25
    struct Rule
    {
        double threshold, expected;
    };
    for (const Rule r : {Rule{0.001, 0.001}, Rule{0.125, 0.125}, Rule{0.2, 0.125}, Rule{5, 0.125}})
        EXPECT_EQ(WeldDistance(mesh, r.threshold), r.expected) << r.threshold;
    mesh.m_faces.Empty();
    EXPECT_EQ(WeldDistance(mesh, 1e-10), 0.0) << "no faces, no weld";
}

} // namespace
