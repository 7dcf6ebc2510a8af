// Readers that split a large file over threads give the mesh and the messages of one serial
// pass, whatever the number of threads. Each input is large enough to be cut into many pieces,
// and each answer is checked against a plain one-pass rule written out here.
#include "apps/meshio/MeshFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>

namespace
{

const size_t kThreadCounts[] = {1, 2, 3, 8, 0};

template <class T> void Put(std::string& bytes, T value)
{
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Triangles on a small lattice, so that positions repeat far apart in the file; -0 stands
// for 0 in every seventh corner.
std::string LatticeStl(uint32_t triangles, std::vector<QX_3fPoint>& corners)
{
    std::string bytes(80, ' ');
    Put(bytes, triangles);
    uint32_t state = 12345;
    for (uint32_t t = 0; t < triangles; ++t)
    {
        for (int k = 0; k < 3; ++k)
            Put(bytes, 0.0f);
        for (int c = 0; c < 3; ++c)
        {
            float xyz[3];
            for (float& v : xyz)
            {
                state = state * 1103515245u + 12345u;
                v = float((state >> 16) % 23) * 0.25f;
                if (v == 0 && (t + c) % 7 == 0)
                    v = -0.0f;
                Put(bytes, v);
            }
            corners.push_back(QX_3fPoint(xyz[0], xyz[1], xyz[2]));
        }
        Put(bytes, uint16_t(0));
    }
    return bytes;
}

} // namespace

TEST(ParallelRead, stlWeldsEqualPositionsInOrderOfFirstUse)
{
    std::vector<QX_3fPoint> corners;
    const std::string bytes = LatticeStl(200'000, corners);
    // One pass: a new position becomes the next vertex (-0 and 0 are one position).
    std::map<std::tuple<float, float, float>, int> seen;
    std::vector<QX_3fPoint> vertices;
    std::vector<int> vertexOf;
    for (const QX_3fPoint& p : corners)
    {
        const auto key = std::make_tuple(p.x + 0.0f, p.y + 0.0f, p.z + 0.0f);
        auto [it, added] = seen.try_emplace(key, int(vertices.size()));
        if (added)
            vertices.push_back(p);
        vertexOf.push_back(it->second);
    }
    ASSERT_LT(vertices.size(), corners.size() / 10);
    for (size_t threads : kThreadCounts)
    {
        QX_Mesh mesh;
        const CMeshIoResult result =
            ReadMeshBytes(EMeshFormat::Stl, "lattice.stl", bytes, mesh, {50'000'000, threads});
        ASSERT_TRUE(result.Ok()) << result.message;
        ASSERT_EQ(mesh.VertexCount(), int(vertices.size())) << threads << " threads";
        ASSERT_EQ(mesh.FaceCount(), int(corners.size() / 3));
        for (size_t v = 0; v < vertices.size(); ++v)
            ASSERT_EQ(std::memcmp(&mesh.m_vertices[int(v)], &vertices[v], sizeof vertices[v]), 0)
                << "vertex " << v << ", " << threads << " threads";
        for (int f = 0; f < mesh.FaceCount(); ++f)
        {
            const int* n = &vertexOf[size_t(f) * 3];
            ASSERT_EQ(mesh.m_faces[f], (QX_MeshFace{{n[0], n[1], n[2], n[2]}}))
                << "face " << f << ", " << threads << " threads";
        }
    }
}

TEST(ParallelRead, stlReportsTheFirstCoordinateThatIsNotFinite)
{
    std::vector<QX_3fPoint> corners;
    std::string bytes = LatticeStl(100'000, corners);
    // Corners far apart, the later one first in memory order of the pieces' work.
    const float nan = std::nanf("");
    const float inf = INFINITY;
    std::memcpy(&bytes[84 + 90'000 * 50 + 12 + 24 + 4], &nan, 4);
    std::memcpy(&bytes[84 + 61'234 * 50 + 12 + 12 + 8], &inf, 4);
    for (size_t threads : kThreadCounts)
    {
        QX_Mesh mesh;
        const CMeshIoResult result =
            ReadMeshBytes(EMeshFormat::Stl, "bad.stl", bytes, mesh, {50'000'000, threads});
        EXPECT_EQ(result.message, "bad.stl: byte offset " + std::to_string(84 + 61'234 * 50 + 24) +
                                      ": triangle 61234 has a coordinate that is not finite");
        EXPECT_EQ(mesh.VertexCount(), 0);
    }
}

TEST(ParallelRead, objNumbersCornerTriplesInOrderOfFirstUse)
{
    // Few positions, texture coordinates and normals, combined at random by quads and
    // pentagons over several MB, so that one triple comes back in many chunks.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "v " + std::to_string(i) + " 1 2\nvt 0." + std::to_string(i) + " 1\nvn 0 0 " +
                std::to_string(i) + "\n";
    std::map<std::tuple<int, int, int>, int> seen;
    std::vector<std::tuple<int, int, int>> triples;
    std::vector<int> corners;
    std::vector<int> sizes;
    uint32_t state = 99;
    for (int f = 0; f < 200'000; ++f)
    {
        const int n = f % 5 == 0 ? 5 : 4;
        text += "f";
        for (int k = 0; k < n; ++k)
        {
            int t[3];
            for (int& x : t)
            {
                state = state * 1103515245u + 12345u;
                x = int((state >> 16) % 40) + 1;
            }
            // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on
            // " " + std::to_string(...).
            for (int i = 0; i < 3; ++i)
            {
                text += i == 0 ? ' ' : '/';
                text += std::to_string(t[i]);
            }
            auto [it, added] =
                seen.try_emplace(std::make_tuple(t[0], t[1], t[2]), int(triples.size()));
            if (added)
                triples.push_back(it->first);
            corners.push_back(it->second);
        }
        sizes.push_back(n);
        text += "\n";
    }
    ASSERT_GT(text.size(), 4u << 20);
    for (size_t threads : kThreadCounts)
    {
        QX_Mesh mesh;
        const CMeshIoResult result =
            ReadMeshBytes(EMeshFormat::Obj, "mix.obj", text, mesh, {50'000'000, threads});
        ASSERT_TRUE(result.Ok()) << result.message;
        ASSERT_EQ(mesh.VertexCount(), int(triples.size())) << threads << " threads";
        ASSERT_TRUE(mesh.HasTextureCoordinates() && mesh.HasVertexNormals());
        for (size_t v = 0; v < triples.size(); ++v)
        {
            const auto [p, t, n] = triples[v];
            ASSERT_EQ(mesh.m_vertices[int(v)], QX_3fPoint(float(p - 1), 1, 2)) << v;
            ASSERT_EQ(mesh.m_textureCoords[int(v)].x, std::stof("0." + std::to_string(t - 1)));
            ASSERT_EQ(mesh.m_vertexNormals[int(v)].z, float(n - 1));
        }
        int face = 0;
        size_t corner = 0;
        for (int n : sizes)
        {
            const int* c = &corners[corner];
            if (n == 4)
                ASSERT_EQ(mesh.m_faces[face++], (QX_MeshFace{{c[0], c[1], c[2], c[3]}}));
            else
                for (int k = 1; k + 1 < n; ++k)
                    ASSERT_EQ(mesh.m_faces[face++], (QX_MeshFace{{c[0], c[k], c[k + 1], c[k + 1]}}))
                        << threads << " threads";
            corner += size_t(n);
        }
        ASSERT_EQ(face, mesh.FaceCount());
    }
}

namespace
{

// A binary PLY of a few MB: a vertex grid with normals, texture coordinates and byte colours,
// and faces of 2 to 6 corners (or only quads). With `detour` the header ends with an empty
// element of its own, a layout only the general reader takes, so the two readers can be
// compared on the same data; without it, a comment of the same length takes its place.
std::string GridPly(int vertices, int faces, bool mixed, bool detour)
{
    std::string header = "ply\nformat binary_little_endian 1.0\nelement vertex " +
                         std::to_string(vertices) +
                         "\nproperty float x\nproperty float y\nproperty float z\n"
                         "property float nx\nproperty float ny\nproperty float nz\n"
                         "property float s\nproperty float t\nproperty uchar red\n"
                         "property uchar green\nproperty uchar blue\nproperty uchar alpha\n"
                         "element face " +
                         std::to_string(faces) + "\nproperty list uchar int vertex_indices\n";
    // Either line has the same length, so that both files give the same byte offsets.
    header += detour ? "element extra 0\nproperty float w\n" : "comment padding to 33 bytes.....\n";
    std::string bytes = header + "end_header\n";
    for (int v = 0; v < vertices; ++v)
    {
        for (float value : {float(v % 97), float(v / 97), 0.5f * float(v % 5), 0.0f, 0.6f, 0.8f,
                            float(v % 11) / 11.0f, float(v % 13) / 13.0f})
            Put(bytes, value);
        for (int c = 0; c < 4; ++c)
            Put(bytes, uint8_t((v * 7 + c * 31) % 256));
    }
    uint32_t state = 99;
    for (int f = 0; f < faces; ++f)
    {
        const uint8_t corners = mixed ? uint8_t(2 + f % 5) : uint8_t(4);
        Put(bytes, corners);
        for (int k = 0; k < corners; ++k)
        {
            state = state * 1103515245u + 12345u;
            Put(bytes, int32_t((state >> 8) % uint32_t(vertices)));
        }
    }
    return bytes;
}

CMeshIoResult ReadPlyBytes(const std::string& bytes, QX_Mesh& mesh, size_t threads)
{
    return ReadMeshBytes(EMeshFormat::Ply, "grid.ply", bytes, mesh, {50'000'000, threads});
}

template <class A> bool SameBytes(const A& a, const A& b)
{
    return a.Count() == b.Count() &&
           (a.Count() == 0 || std::memcmp(a.Array(), b.Array(), sizeof(a[0]) * a.Count()) == 0);
}

// Where in the file vertex v's property at byte `within` of its record lies.
size_t VertexOffset(const std::string& bytes, int v, size_t within)
{
    return bytes.find("end_header\n") + 11 + size_t(v) * 36 + within;
}

} // namespace

TEST(ParallelRead, binaryPlyGivesTheMeshOfTheGeneralReader)
{
    for (const bool mixed : {true, false})
    {
        const std::string fast = GridPly(120'000, 90'000, mixed, false);
        QX_Mesh expected;
        const CMeshIoResult general =
            ReadPlyBytes(GridPly(120'000, 90'000, mixed, true), expected, 1);
        ASSERT_TRUE(general.Ok()) << general.message;
        ASSERT_EQ(expected.VertexCount(), 120'000);
        // 2 corners make no face, 3 and 4 one, 5 and 6 a fan of 3 and 4
        ASSERT_EQ(expected.FaceCount(), mixed ? 18'000 * (0 + 1 + 1 + 3 + 4) : 90'000);
        for (size_t threads : kThreadCounts)
        {
            QX_Mesh mesh;
            const CMeshIoResult result = ReadPlyBytes(fast, mesh, threads);
            ASSERT_TRUE(result.Ok()) << result.message;
            EXPECT_EQ(result.warnings, general.warnings) << threads << " threads";
            EXPECT_TRUE(SameBytes(mesh.m_vertices, expected.m_vertices)) << threads;
            EXPECT_TRUE(SameBytes(mesh.m_vertexNormals, expected.m_vertexNormals)) << threads;
            EXPECT_TRUE(SameBytes(mesh.m_textureCoords, expected.m_textureCoords)) << threads;
            EXPECT_TRUE(SameBytes(mesh.m_colors, expected.m_colors)) << threads;
            EXPECT_TRUE(SameBytes(mesh.m_faces, expected.m_faces)) << threads;
        }
    }
}

TEST(ParallelRead, binaryPlyReportsTheFirstFaultInFileOrder)
{
    const float nan = std::nanf("");
    const int32_t badIndex = 120'000;
    const struct
    {
        const char* what;
        std::function<void(std::string&)> spoil;
        std::string message;
    } cases[] = {
        {"coordinate near the end, a later normal first in memory",
         [&](std::string& b)
         {
             std::memcpy(&b[VertexOffset(b, 119'990, 16)], &nan, 4);
             std::memcpy(&b[VertexOffset(b, 119'000, 4)], &nan, 4);
         },
         "vertex 119000 property 'y' is not finite"},
        {"texture coordinate of the last vertex",
         [&](std::string& b) { std::memcpy(&b[VertexOffset(b, 119'999, 28)], &nan, 4); },
         "vertex 119999 property 't' is not finite"},
        {"index of the last face",
         [&](std::string& b) { std::memcpy(&b[b.size() - 4], &badIndex, 4); },
         "face 89999 uses vertex 120000, out of range for 120000 vertices"},
        {"negative index, a later bad one too",
         [&](std::string& b)
         {
             const int32_t negative = -3;
             std::memcpy(&b[b.size() - 4], &badIndex, 4);
             std::memcpy(&b[b.size() - 17 * 3 - 4], &negative, 4);
         },
         "face 89996 uses vertex -3, out of range for 120000 vertices"},
        {"a count past the end", [&](std::string& b) { b[b.size() - 17] = char(200); },
         "byte offset 5850364: a list of 200 items is longer than the rest of the file"},
    };
    for (const auto& c : cases)
    {
        std::string fast = GridPly(120'000, 90'000, false, false);
        std::string general = GridPly(120'000, 90'000, false, true);
        c.spoil(fast);
        c.spoil(general);
        QX_Mesh mesh;
        const std::string expected = ReadPlyBytes(general, mesh, 1).message;
        EXPECT_NE(expected.find(c.message), std::string::npos) << c.what << ": " << expected;
        for (size_t threads : kThreadCounts)
        {
            const CMeshIoResult result = ReadPlyBytes(fast, mesh, threads);
            EXPECT_EQ(result.message, expected) << c.what << ", " << threads << " threads";
            EXPECT_EQ(mesh.VertexCount(), 0);
            EXPECT_EQ(mesh.FaceCount(), 0);
        }
    }
}

TEST(ParallelRead, meshCheckNamesTheFirstFaultInElementOrder)
{
    // Large enough that each kind of element is checked in several pieces; every case has a
    // second fault that a piece further on, or a kind checked later, would find first.
    QX_Mesh sound;
    for (int v = 0; v < 200'000; ++v)
    {
        sound.m_vertices.Append(QX_3fPoint(float(v), 1, 2));
        sound.m_vertexNormals.Append(QX_3fVector(0, 0, 1));
        sound.m_textureCoords.Append(QX_2fPoint(0.5f, 0.5f));
    }
    for (int f = 0; f < 150'000; ++f)
        sound.m_faces.Append(QX_MeshFace{{f, f + 1, f + 2, f + 3}});
    const float nan = std::nanf("");
    const struct
    {
        const char* what;
        std::function<void(QX_Mesh&)> spoil;
        std::string problem;
    } cases[] = {
        {"two vertices and a face",
         [&](QX_Mesh& m)
         {
             m.m_faces[3].vi[2] = -1;
             m.m_vertices[199'000].z = INFINITY;
             m.m_vertices[130'001].x = nan;
         },
         "vertex 130001 has a coordinate that is not finite"},
        {"a normal before a texture coordinate",
         [&](QX_Mesh& m)
         {
             m.m_textureCoords[5].y = nan;
             m.m_vertexNormals[180'000].y = nan;
         },
         "the normal of vertex 180000 is not finite"},
        {"the last texture coordinate",
         [&](QX_Mesh& m) { m.m_textureCoords[199'999].x = -INFINITY; },
         "the texture coordinate of vertex 199999 is not finite"},
        {"two faces, the later one in an earlier corner",
         [&](QX_Mesh& m)
         {
             m.m_faces[149'990].vi[0] = 200'000;
             m.m_faces[70'000].vi[3] = 300'000;
         },
         "face 70000 uses vertex 300000, out of range for 200000 vertices"},
    };
    const std::string path = ::testing::TempDir() + "calvora_never_written.ply";
    for (const auto& c : cases)
    {
        QX_Mesh mesh = sound;
        c.spoil(mesh);
        EXPECT_EQ(WriteMeshFile(path, mesh, {true}).message,
                  path + ": cannot write this mesh: " + c.problem)
            << c.what;
    }
    EXPECT_TRUE(WriteMeshFile(path, sound, {true}).Ok());
    std::remove(path.c_str());
}
