// glTF: scenes whose node graph places meshes many times, reading when memory runs out, and
// the writer's files read back by our reader and inspected with tinygltf.
#include "apps/meshio/MeshFile.h"

#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{

// Large allocations left before the next one fails; negative: none fails. Only large ones
// fail, as they do when memory runs short: the JSON library's destructors allocate a little
// and end the program if that fails, which no caller can prevent.
constexpr std::size_t kLargeAllocation = 1024;
std::atomic<long> g_largeAllocationsBeforeFailure{-1};
std::atomic<bool> g_allocationFailed{false};

} // namespace

// Every allocation of the program, the libraries' included, comes here, so that a test can
// make exactly one of them fail.
void* operator new(std::size_t size)
{
    if (size >= kLargeAllocation && g_largeAllocationsBeforeFailure.load() >= 0 &&
        g_largeAllocationsBeforeFailure.fetch_sub(1) == 0)
    {
        g_allocationFailed = true;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

// Kept out of line: inlined, the compiler sees a free of what operator new answered and warns.
[[gnu::noinline]] void operator delete(void* memory) noexcept
{
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace
{

template <class T> std::string Bytes(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string Glb(const std::string& json, std::string bin)
{
    std::string text = json;
    text.resize((text.size() + 3) / 4 * 4, ' ');
    bin.resize((bin.size() + 3) / 4 * 4, '\0');
    const uint32_t total = uint32_t(12 + 8 + text.size() + 8 + bin.size());
    return "glTF" + Bytes(uint32_t(2)) + Bytes(total) + Bytes(uint32_t(text.size())) + "JSON" +
           text + Bytes(uint32_t(bin.size())) + std::string("BIN\0", 4) + bin;
}

// One triangle at (0,0,0) (1,0,0) (0,1,0), drawn as `mode`, with `indices` corners that
// repeat 0 1 2 (none: drawn without indices), placed by the nodes given as JSON.
std::string TriangleScene(const std::string& roots, const std::string& nodes, int mode = 4,
                          int indices = 0)
{
    std::string bin;
    for (float v : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
        bin += Bytes(v);
    for (int i = 0; i < indices; ++i)
        bin += Bytes(uint16_t(i % 3));
    const std::string indexAccessor =
        indices == 0 ? ""
                     : R"(, {"bufferView": 1, "componentType": 5123, "type": "SCALAR", "count": )" +
                           std::to_string(indices) + "}";
    const std::string indexView = indices == 0
                                      ? ""
                                      : R"(, {"buffer": 0, "byteOffset": 36, "byteLength": )" +
                                            std::to_string(2 * indices) + "}";
    return Glb(R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": )" + roots +
                   R"(}], "nodes": )" + nodes +
                   R"(, "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "mode": )" +
                   std::to_string(mode) + (indices ? R"(, "indices": 1)" : "") +
                   R"(}]}], "buffers": [{"byteLength": )" + std::to_string(bin.size()) +
                   R"(}], "bufferViews": [{"buffer": 0, "byteLength": 36})" + indexView +
                   R"(], "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3,
                   "type": "VEC3"})" +
                   indexAccessor + "]}",
               bin);
}

// Node k lists node k + 1 twice for k < depth, so node k is reached by 2^k paths; the last
// node places the mesh.
std::string DoublingNodes(int depth)
{
    std::string nodes = "[";
    for (int k = 0; k < depth; ++k)
        nodes += R"({"children": [)" + std::to_string(k + 1) + ", " + std::to_string(k + 1) + "]},";
    return nodes + R"({"mesh": 0}])";
}

CMeshIoResult Read(const std::string& name, const std::string& bytes, QX_Mesh& mesh,
                   int64_t maxVertices = CMeshReadOptions().maxVertices)
{
    CMeshReadOptions options;
    options.maxVertices = maxVertices;
    return ReadMeshBytes(MeshFormatOf(name), name, bytes, mesh, options);
}

} // namespace

TEST(Gltf, placedSceneIsSizedFromTheGraphBeforeItIsBuilt)
{
    // Each file is a few hundred bytes; expanded, most would need more memory than there is.
    const std::string raise = "; the limit can be raised (--max-vertices N)";
    struct Case
    {
        const char* what;
        std::string bytes;
        int64_t limit;
        EMeshIoStatus status;
        std::string message; // after "name: "; empty for a read that succeeds
    };
    const Case cases[] = {
        {"2^40 paths", TriangleScene("[0]", DoublingNodes(40)), 50'000'000,
         EMeshIoStatus::Unsupported,
         "the scene needs 3298534883328 vertices, more than the limit of 50000000" + raise},
        {"2^70 paths overflow 64 bits", TriangleScene("[0]", DoublingNodes(70)), 50'000'000,
         EMeshIoStatus::Unsupported,
         "the scene needs 18446744073709551615 or more vertices, more than the limit of "
         "50000000" +
             raise},
        {"at the limit", TriangleScene("[0]", DoublingNodes(3)), 24, EMeshIoStatus::Ok, ""},
        {"one above", TriangleScene("[0]", DoublingNodes(3)), 23, EMeshIoStatus::Unsupported,
         "the scene needs 24 vertices, more than the limit of 23" + raise},
        {"a root listed twice counts twice", TriangleScene("[0, 0]", DoublingNodes(3)), 47,
         EMeshIoStatus::Unsupported, "the scene needs 48 vertices, more than the limit of 47"},
        {"few vertices, many faces", TriangleScene("[0]", DoublingNodes(2), 4, 30), 19,
         EMeshIoStatus::Unsupported,
         "the scene needs 40 faces, more than twice the vertex limit of 19" + raise},
        {"strip faces", TriangleScene("[0]", DoublingNodes(2), 5, 30), 55,
         EMeshIoStatus::Unsupported, "the scene needs 112 faces"},
        {"lines place nothing but cost a walk", TriangleScene("[0]", DoublingNodes(30), 1),
         50'000'000, EMeshIoStatus::Unsupported,
         "the node graph places nodes 2147483647 times, more than the vertex limit of 50000000" +
             raise},
        {"more than one mesh holds", TriangleScene("[0]", DoublingNodes(30)), 10'000'000'000,
         EMeshIoStatus::Unsupported,
         "the scene needs 3221225472 vertices and 1073741824 faces, more than one mesh holds "
         "(2147483647 of each)"},
        {"cycle", TriangleScene("[0]", R"([{"children": [1]}, {"children": [2]},
                                           {"children": [1], "mesh": 0}])"),
         50'000'000, EMeshIoStatus::Malformed,
         "node 1 is among its own descendants (the node graph has a cycle)"},
        {"node that is its own child", TriangleScene("[0]", R"([{"children": [0]}])"), 50'000'000,
         EMeshIoStatus::Malformed, "node 0 is among its own descendants"},
        {"missing child", TriangleScene("[0]", R"([{"children": [1, 7]}, {"mesh": 0}])"),
         50'000'000, EMeshIoStatus::Malformed, "node 7 does not exist"},
        {"missing mesh", TriangleScene("[0]", R"([{"mesh": 3}])"), 50'000'000,
         EMeshIoStatus::Malformed, "a node uses mesh 3, which does not exist"},
        {"scales that overflow along a path",
         TriangleScene("[0]", R"([{"children": [1, 1], "scale": [1e300, 1, 1]},
                                  {"mesh": 0, "scale": [1e300, 1, 1]}])"),
         50'000'000, EMeshIoStatus::Malformed, "mesh 0 primitive 0: position 0 is not finite"},
    };
    for (const Case& c : cases)
    {
        QX_Mesh mesh;
        const CMeshIoResult result = Read("scene.glb", c.bytes, mesh, c.limit);
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.message;
        if (c.status == EMeshIoStatus::Ok)
        {
            EXPECT_EQ(mesh.VertexCount(), 24) << c.what;
            EXPECT_EQ(mesh.FaceCount(), 8) << c.what;
            continue;
        }
        EXPECT_EQ(mesh.VertexCount(), 0) << c.what;
        EXPECT_EQ(result.message.rfind("scene.glb: " + c.message, 0), 0u)
            << c.what << ": " << result.message;
    }
}

TEST(Gltf, sharedChildrenArePlacedOncePerPath)
{
    // Node 3 is reached through node 1 once and through node 2 twice, and below a second
    // root hangs a graph of 2^60 paths without a mesh, which must cost nothing.
    const std::string nodes =
        R"([{"children": [1, 2], "translation": [10, 0, 0]},
            {"children": [3], "translation": [0, 1, 0]},
            {"children": [3, 3], "translation": [0, 2, 0]},
            {"mesh": 0, "translation": [0, 0, 5]},)";
    std::string empty = DoublingNodes(60);
    empty = empty.substr(1, empty.rfind(R"({"mesh": 0})") - 1) + "{}]";
    // The empty graph's nodes are numbered from 4: shift its child indices.
    std::string shifted;
    for (size_t at = 0; at < empty.size();)
    {
        if (std::isdigit(static_cast<unsigned char>(empty[at])))
        {
            size_t end = at;
            while (end < empty.size() && std::isdigit(static_cast<unsigned char>(empty[end])))
                ++end;
            shifted += std::to_string(std::stoi(empty.substr(at, end - at)) + 4);
            at = end;
        }
        else
            shifted += empty[at++];
    }
    QX_Mesh mesh;
    const CMeshIoResult result =
        Read("shared.glb", TriangleScene("[0, 4]", nodes + shifted), mesh, 9);
    ASSERT_TRUE(result.Ok()) << result.message;
    ASSERT_EQ(mesh.VertexCount(), 9);
    ASSERT_EQ(mesh.FaceCount(), 3);
    EXPECT_EQ(mesh.m_vertices[0], QX_3fPoint(10, 1, 5));
    EXPECT_EQ(mesh.m_vertices[3], QX_3fPoint(10, 2, 5));
    EXPECT_EQ(mesh.m_vertices[7], QX_3fPoint(11, 2, 5));
    EXPECT_EQ(mesh.m_faces[2], (QX_MeshFace{{6, 7, 8, 8}}));
}

namespace
{

// Six vertices with every per-vertex array, a quad and two triangles; the colours' alpha
// bytes differ so that a writer or reader that drops or inverts them shows.
QX_Mesh SampleMesh()
{
    QX_Mesh mesh;
    const QX_3fPoint points[] = {{0.1f, -0.0f, 1.0f / 3.0f},  {123456.789f, 1e-38f, -1e-8f},
                                 {3.4e38f, 0.3f, 2.0f},       {-7.0f, 1.17549435e-38f, 5.5f},
                                 {3.14159274f, -2.71828f, 0}, {1e30f, -1e-30f, 16777215.0f}};
    for (int v = 0; v < 6; ++v)
    {
        mesh.m_vertices.Append(points[v]);
        mesh.m_vertexNormals.Append(QX_3fVector(0.6f + float(v) * 1e-7f, -0.8f, 0.0f));
        mesh.m_textureCoords.Append(QX_2fPoint(float(v) / 7.0f, 1.0f - float(v) / 9.0f));
        mesh.m_colors.Append(QX_Color(v * 40, 255 - v, v, v * 51));
    }
    mesh.m_faces.Append(QX_MeshFace{{0, 1, 2, 3}});
    mesh.m_faces.Append(QX_MeshFace{{3, 2, 4, 4}});
    mesh.m_faces.Append(QX_MeshFace{{4, 2, 5, 5}});
    return mesh;
}

// A grid of columns x rows vertices in rows, quads between them; positions only, or with
// normals.
QX_Mesh GridMesh(int columns, int rows, bool normals)
{
    QX_Mesh mesh;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            mesh.m_vertices.Append(QX_3fPoint(float(x) * 0.1f, float(y) * -0.3f, float(x * y)));
            if (normals)
                mesh.m_vertexNormals.Append(QX_3fVector(0, 0, 1));
        }
    for (int y = 0; y + 1 < rows; ++y)
        for (int x = 0; x + 1 < columns; ++x)
        {
            const int v = y * columns + x;
            mesh.m_faces.Append(QX_MeshFace{{v, v + 1, v + columns + 1, v + columns}});
        }
    return mesh;
}

template <class T> bool SameArray(const QX_SimpleArray<T>& a, const QX_SimpleArray<T>& b)
{
    return a.Count() == b.Count() &&
           (a.Count() == 0 ||
            std::memcmp(a.Array(), b.Array(), sizeof(T) * size_t(a.Count())) == 0);
}

// The faces as triangles in place: quads split as (0,1,2),(0,2,3).
QX_SimpleArray<QX_MeshFace> Triangles(const QX_Mesh& mesh)
{
    QX_SimpleArray<QX_MeshFace> triangles;
    for (const QX_MeshFace& f : mesh.m_faces)
    {
        triangles.Append(QX_MeshFace{{f.vi[0], f.vi[1], f.vi[2], f.vi[2]}});
        if (f.IsQuad())
            triangles.Append(QX_MeshFace{{f.vi[0], f.vi[2], f.vi[3], f.vi[3]}});
    }
    return triangles;
}

} // namespace

TEST(Gltf, writtenFilesReadBackAsTheSameMesh)
{
    // This test verifies that both forms keep vertex order, every float bit for bit, the
    // per-vertex arrays the mesh has and no others, and the faces as triangles, with indices
    // in the smallest type that fits.
    struct Case
    {
        const char* what;
        QX_Mesh mesh;
        int indexType;
    };
    const Case cases[] = {
        {"every array", SampleMesh(), TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE},
        {"255 vertices", GridMesh(17, 15, false), TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE},
        {"256 vertices", GridMesh(16, 16, false), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
        {"65535 vertices", GridMesh(257, 255, true), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT},
        {"65536 vertices", GridMesh(256, 256, true), TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT},
    };
    for (const Case& c : cases)
        for (const char* name : {"out.gltf", "out.glb"})
        {
            SCOPED_TRACE(std::string(c.what) + " " + name);
            const bool binary = MeshFormatOf(name) == EMeshFormat::Glb;
            std::string bytes;
            ASSERT_TRUE(WriteMeshBytes(MeshFormatOf(name), c.mesh, {}, bytes));
            QX_Mesh back;
            const CMeshIoResult read = Read(name, bytes, back);
            ASSERT_TRUE(read.Ok()) << read.message;
            EXPECT_TRUE(read.warnings.empty()) << read.warnings.front();
            EXPECT_TRUE(SameArray(back.m_vertices, c.mesh.m_vertices));
            EXPECT_TRUE(SameArray(back.m_vertexNormals, c.mesh.m_vertexNormals));
            EXPECT_TRUE(SameArray(back.m_textureCoords, c.mesh.m_textureCoords));
            EXPECT_TRUE(SameArray(back.m_colors, c.mesh.m_colors));
            EXPECT_TRUE(SameArray(back.m_faces, Triangles(c.mesh)));

            // what our reader does not look at
            tinygltf::Model model;
            tinygltf::TinyGLTF loader;
            std::string err, warn;
            const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
            ASSERT_TRUE(binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, data,
                                                             unsigned(bytes.size()))
                               : loader.LoadASCIIFromString(&model, &err, &warn, bytes.data(),
                                                            unsigned(bytes.size()), ""))
                << err;
            EXPECT_EQ(model.asset.version, "2.0");
            EXPECT_EQ(model.asset.generator, "Calvora");
            ASSERT_EQ(model.scenes.size(), 1u);
            EXPECT_EQ(model.scenes[0].nodes, std::vector<int>{0});
            ASSERT_EQ(model.nodes.size(), 1u);
            EXPECT_EQ(model.nodes[0].mesh, 0);
            ASSERT_EQ(model.meshes.size(), 1u);
            ASSERT_EQ(model.meshes[0].primitives.size(), 1u);
            const tinygltf::Primitive& primitive = model.meshes[0].primitives[0];
            EXPECT_EQ(primitive.mode, TINYGLTF_MODE_TRIANGLES);
            EXPECT_EQ(model.accessors[size_t(primitive.indices)].componentType, c.indexType);
            const tinygltf::Accessor& positions =
                model.accessors[size_t(primitive.attributes.at("POSITION"))];
            std::vector<double> low(3, 1e300), high(3, -1e300);
            for (const QX_3fPoint& p : c.mesh.m_vertices)
                for (size_t k = 0; k < 3; ++k)
                    low[k] = std::min(low[k], double((&p.x)[k])),
                    high[k] = std::max(high[k], double((&p.x)[k]));
            EXPECT_EQ(positions.minValues, low);
            EXPECT_EQ(positions.maxValues, high);
            ASSERT_EQ(model.buffers.size(), 1u);
            // One file: the buffer is the BIN chunk or a data URI, never a file beside it.
            const size_t uri = bytes.find("\"uri\"");
            if (binary)
                EXPECT_EQ(uri, std::string::npos);
            else
            {
                const std::string dataUri = "\"uri\": \"data:application/octet-stream;base64,";
                EXPECT_EQ(bytes.compare(uri, dataUri.size(), dataUri), 0);
                EXPECT_EQ(bytes.find("\"uri\"", uri + 1), std::string::npos);
            }
        }
}

TEST(Gltf, writtenThroughTheFileFunctions)
{
    // The dispatch by extension, and the meshes with nothing to index: an empty mesh reads
    // back empty; vertices without faces are points, which our reader skips and says so.
    QX_Mesh points;
    points.m_vertices.Append(QX_3fPoint(1, 2, 3));
    for (const char* extension : {".gltf", ".glb"})
    {
        SCOPED_TRACE(extension);
        const std::string path = testing::TempDir() + "gltf_written" + extension;
        ASSERT_TRUE(WriteMeshFile(path, SampleMesh()).Ok());
        QX_Mesh back;
        ASSERT_TRUE(ReadMeshFile(path, back).Ok());
        EXPECT_TRUE(SameArray(back.m_vertices, SampleMesh().m_vertices));

        ASSERT_TRUE(WriteMeshFile(path, QX_Mesh()).Ok());
        const CMeshIoResult empty = ReadMeshFile(path, back);
        ASSERT_TRUE(empty.Ok()) << empty.message;
        EXPECT_EQ(back.VertexCount(), 0);
        EXPECT_TRUE(empty.warnings.empty());

        ASSERT_TRUE(WriteMeshFile(path, points).Ok());
        const CMeshIoResult skipped = ReadMeshFile(path, back);
        ASSERT_TRUE(skipped.Ok()) << skipped.message;
        EXPECT_EQ(back.VertexCount(), 0);
        ASSERT_EQ(skipped.warnings.size(), 1u);
        EXPECT_NE(skipped.warnings[0].find("1 point or line primitives skipped"),
                  std::string::npos);
    }
}

TEST(Gltf, runningOutOfMemoryAnywhereInReadingIsAFailure)
{
    // This test verifies that whichever large allocation fails, inside tinygltf or ours, the
    // read answers "out of memory" with an empty mesh instead of throwing or giving a wrong
    // mesh.
    const QX_Mesh grid = GridMesh(12, 12, true);
    std::string text, binary;
    ASSERT_TRUE(WriteMeshBytes(EMeshFormat::Gltf, grid, {}, text));
    ASSERT_TRUE(WriteMeshBytes(EMeshFormat::Glb, grid, {}, binary));
    const std::string files[][2] = {{"memory.gltf", text}, {"memory.glb", binary}};
    for (const auto& [name, bytes] : files)
    {
        bool completed = false;
        long n = 0;
        for (; n < 10'000 && !completed; ++n)
        {
            QX_Mesh mesh;
            g_allocationFailed = false;
            g_largeAllocationsBeforeFailure = n;
            const CMeshIoResult result = Read(name, bytes, mesh);
            g_largeAllocationsBeforeFailure = -1;
            completed = !g_allocationFailed;
            if (completed)
            {
                EXPECT_TRUE(result.Ok()) << name << ": " << result.message;
                EXPECT_EQ(mesh.VertexCount(), grid.VertexCount()) << name;
                break;
            }
            ASSERT_EQ(result.status, EMeshIoStatus::Malformed) << name << " allocation " << n;
            ASSERT_EQ(result.message, name + ": out of memory while reading the glTF")
                << "allocation " << n;
            ASSERT_EQ(mesh.VertexCount(), 0) << name << " allocation " << n;
        }
        EXPECT_TRUE(completed) << name;
        EXPECT_GE(n, 4) << name << ": hardly a large allocation was tried";
    }
}
