// Files made to hang, crash or exhaust a reader, each the smallest that showed the fault, and
// running out of memory while reading or writing.
#include "apps/meshio/MeshFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

template <class T> std::string Bytes(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

const std::string kVertexHeader = "element vertex 3\nproperty float x\nproperty float y\n"
                                  "property float z\n";

} // namespace

TEST(MeshHostile, countsAndListLengthsAreBoundedByTheBytesLeft)
{
    const std::string binary = "ply\nformat binary_little_endian 1.0\n" + kVertexHeader;
    const std::string text = "ply\nformat ascii 1.0\n" + kVertexHeader;
    const std::string vertices(36, '\0');
    const std::string textVertices = "0 0 0\n1 0 0\n0 1 0\n";
    const std::string face = "element face 1\nproperty list uint int vertex_indices\nend_header\n";
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* expected; // empty: the file reads
    };
    const Case cases[] = {
        // An element without properties and a count near 2^63 was walked item by item.
        {"empty-element.ply",
         binary + "element nothing 9223372036854775807\nend_header\n" + vertices, ""},
        {"empty-element-text.ply",
         text + "element nothing 9223372036854775807\nend_header\n" + textVertices,
         "declares 9223372036854775807 nothing elements"},
        {"empty-element-fits.ply", text + "element nothing 2\nend_header\n" + textVertices + "\n\n",
         ""},
        // A list count of 2^63 - 1 became 2^63 as a double and was cast to a 64-bit integer.
        {"list-count-text.ply",
         text + "element face 1\nproperty list int int vertex_indices\nend_header\n" +
             textVertices + "9223372036854775807 0 1 2\n",
         "line 13: a list of 9223372036854775808 items is longer than the rest of the file"},
        {"list-count.ply", binary + face + vertices + Bytes(uint32_t(0xFFFFFFFF)) + "0123",
         "byte offset 208: a list of 4294967295 items is longer than the rest of the file"},
    };
    for (const Case& c : cases)
    {
        QX_Mesh mesh;
        const CMeshIoResult result = ReadMeshBytes(EMeshFormat::Ply, c.name, c.bytes, mesh);
        if (*c.expected == '\0')
        {
            EXPECT_TRUE(result.Ok()) << result.message;
            EXPECT_EQ(mesh.VertexCount(), 3) << c.name;
            continue;
        }
        EXPECT_EQ(result.status, EMeshIoStatus::Malformed) << c.name;
        EXPECT_NE(result.message.find(c.expected), std::string::npos) << result.message;
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define CALVORA_ADDRESS_LIMIT_WORKS 0 // the sanitizer's shadow memory needs terabytes of it
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CALVORA_ADDRESS_LIMIT_WORKS 0
#endif
#endif
#ifndef CALVORA_ADDRESS_LIMIT_WORKS
#define CALVORA_ADDRESS_LIMIT_WORKS 1
#endif

namespace
{

// The process may map only `room` more bytes than it has now until the object is destroyed.
class CAddressLimit
{
public:
    explicit CAddressLimit(size_t room)
    {
        size_t pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r"))
        {
            if (std::fscanf(statm, "%zu", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        getrlimit(RLIMIT_AS, &m_old);
        rlimit lower = m_old;
        lower.rlim_cur = pages * size_t(sysconf(_SC_PAGESIZE)) + room;
        setrlimit(RLIMIT_AS, &lower);
    }
    ~CAddressLimit() { setrlimit(RLIMIT_AS, &m_old); }

private:
    rlimit m_old{};
};

} // namespace

TEST(MeshHostile, outOfMemoryIsAFailureWithAMessage)
{
    if (!CALVORA_ADDRESS_LIMIT_WORKS)
        GTEST_SKIP() << "an address space limit cannot be set under AddressSanitizer";
    // Two million vertices take 24 MB in the file and as many in the mesh.
    const int count = 2'000'000;
    const std::string ply = "ply\nformat binary_little_endian 1.0\nelement vertex " +
                            std::to_string(count) +
                            "\nproperty float x\nproperty float y\nproperty float z\nend_header\n" +
                            std::string(size_t(count) * 12, '\0');
    QX_Mesh mesh;
    mesh.m_vertices.SetCount(count);
    for (int v = 0; v + 2 < count; v += 3)
        mesh.m_faces.Append(QX_MeshFace{{v, v + 1, v + 2, v + 2}});
    const std::string path = testing::TempDir() + "meshio_out_of_memory.obj";
    std::ofstream(path) << "the old file";

    // In a process of its own that has run no threads yet: glibc serves an allocation the limit
    // refused from the reserved heaps of arenas that earlier threads made, so the limit would
    // not bite after tests that read or wrote on several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto limited = [&]
    {
        CMeshIoResult read, written;
        bool inMemory = true;
        std::string bytes;
        QX_Mesh back;
        {
            CAddressLimit limit(1 << 20);
            read = ReadMeshBytes(EMeshFormat::Ply, "big.ply", ply, back);
            written = WriteMeshFile(path, mesh);
            inMemory = WriteMeshBytes(EMeshFormat::Obj, mesh, {}, bytes);
        }
        std::string failures;
        auto expect = [&](bool holds, const std::string& what)
        {
            if (!holds)
                failures += what + "\n";
        };
        expect(read.status == EMeshIoStatus::Malformed, "read status");
        expect(read.message.rfind("big.ply: out of memory", 0) == 0, "read: " + read.message);
        expect(back.VertexCount() == 0, "the mesh read is not empty");
        expect(written.status == EMeshIoStatus::CannotWrite, "write status");
        expect(written.message.rfind(path + ": out of memory", 0) == 0,
               "write: " + written.message);
        expect(!inMemory, "the write in memory succeeded");
        std::fputs(failures.c_str(), stderr);
        std::exit(failures.empty() ? 0 : 1);
    };
    EXPECT_EXIT(limited(), testing::ExitedWithCode(0), "");
    std::ifstream in(path);
    std::string old;
    std::getline(in, old);
    EXPECT_EQ(old, "the old file");
    std::filesystem::remove(path);
}
