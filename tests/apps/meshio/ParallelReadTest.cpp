// Readers that split a large file over threads give the mesh and the messages of one serial
// pass, whatever the number of threads. Each input is large enough to be cut into many pieces,
// and each answer is checked against a plain one-pass rule written out here.
#include "apps/meshio/MeshFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
            text += " " + std::to_string(t[0]) + "/" + std::to_string(t[1]) + "/" +
                    std::to_string(t[2]);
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
