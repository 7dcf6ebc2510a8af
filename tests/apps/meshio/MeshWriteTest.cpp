// Writing files: a failed write leaves the target as it was, a good one replaces it whole with
// the mode the user expects, and large outputs formatted in parallel come out in order.
#include "apps/meshio/MeshFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// A fresh folder per test and process (builds of other trees may run the same test at once), so
// that a temporary file left behind shows in its listing.
class MeshWrite : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = fs::path(testing::TempDir()) /
                   ("meshio_write_" + std::to_string(getpid()) + "_" +
                    std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string Path(const std::string& name) const { return (m_folder / name).string(); }
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_folder;
};

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Store(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A grid of side x side vertices with normals and texture coordinates, coordinates that need
// many digits, quads and triangles mixed.
QX_Mesh Grid(int side)
{
    QX_Mesh mesh;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            mesh.m_vertices.Append(
                QX_3fPoint(float(x) / 3.0f, float(y) * 0.7f, float(x * y) / 7.0f));
            mesh.m_vertexNormals.Append(QX_3fVector(0, 0, 1));
            mesh.m_textureCoords.Append(QX_2fPoint(float(x) / float(side), float(y) / 9.0f));
        }
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x)
        {
            const int v = y * side + x;
            if ((x + y) % 3 == 0)
            {
                mesh.m_faces.Append(QX_MeshFace{{v, v + 1, v + side + 1, v + side + 1}});
                mesh.m_faces.Append(QX_MeshFace{{v, v + side + 1, v + side, v + side}});
            }
            else
                mesh.m_faces.Append(QX_MeshFace{{v, v + 1, v + side + 1, v + side}});
        }
    return mesh;
}

// Files may grow to limit bytes until the object is destroyed; a write past it fails with
// EFBIG, as on a full disk, instead of raising SIGXFSZ.
class CFileSizeLimit
{
public:
    explicit CFileSizeLimit(rlim_t limit)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lower = m_old;
        lower.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int);
};

struct CFormat
{
    const char* name;
    bool binary;
};
const CFormat kFormats[] = {
    {"mesh.obj", false}, {"mesh.ply", true},  {"mesh.ply", false},
    {"mesh.stl", true},  {"mesh.stl", false}, {"mesh.off", false},
};

} // namespace

TEST_F(MeshWrite, failedWriteLeavesTargetIntactAndNoTemporaryFile)
{
    const QX_Mesh mesh = Grid(120); // several hundred KB in every format
    for (const CFormat& format : kFormats)
    {
        const std::string path = Path(format.name);
        const std::string original = "the user's file\n\0with a zero byte";
        Store(path, original);
        CMeshIoResult result;
        {
            CFileSizeLimit limit(64 * 1024);
            result = WriteMeshFile(path, mesh, {format.binary});
        }
        EXPECT_EQ(result.status, EMeshIoStatus::CannotWrite) << format.name;
        EXPECT_EQ(result.message.rfind(path + ": cannot write: ", 0), 0u) << result.message;
        EXPECT_EQ(Contents(path), original) << format.name;
        EXPECT_EQ(Listing(), std::vector<std::string>{format.name}) << format.name;
        fs::remove(path);
    }
}

TEST_F(MeshWrite, replacedFileHoldsExactlyTheNewContents)
{
    // The file is written in parallel blocks: its bytes must be those of the in-memory writer,
    // which reads back to the same mesh.
    const QX_Mesh mesh = Grid(300);
    for (const CFormat& format : kFormats)
    {
        const std::string path = Path(format.name);
        Store(path, std::string(1 << 20, 'x')); // other contents of another length
        ASSERT_TRUE(WriteMeshFile(path, mesh, {format.binary}).Ok()) << format.name;
        std::string expected;
        ASSERT_TRUE(WriteMeshBytes(MeshFormatOf(path), mesh, {format.binary}, expected));
        EXPECT_EQ(Contents(path), expected) << format.name;
        EXPECT_EQ(Listing(), std::vector<std::string>{format.name});
        QX_Mesh back;
        const CMeshIoResult read = ReadMeshFile(path, back);
        ASSERT_TRUE(read.Ok()) << read.message;
        EXPECT_EQ(back.VertexCount(), mesh.VertexCount()) << format.name;
        // OBJ and STL number the vertices by first use, which differs from this mesh's order.
        const EMeshFormat kind = MeshFormatOf(path);
        if (kind == EMeshFormat::Ply || kind == EMeshFormat::Off)
        {
            EXPECT_EQ(back.m_vertices, mesh.m_vertices) << format.name;
            EXPECT_EQ(back.m_faces, mesh.m_faces) << format.name;
        }
        fs::remove(path);
    }
}

TEST_F(MeshWrite, fileModeIsTheExistingOneOrWhatAFreshFileGets)
{
    const QX_Mesh mesh = Grid(3);
    const mode_t oldMask = umask(027);
    const std::string fresh = Path("fresh.obj");
    const bool written = WriteMeshFile(fresh, mesh).Ok();
    umask(oldMask);
    ASSERT_TRUE(written);
    EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0640));

    const std::string existing = Path("existing.ply");
    Store(existing, "old");
    fs::permissions(existing, fs::perms(0604));
    ASSERT_TRUE(WriteMeshFile(existing, mesh).Ok());
    EXPECT_EQ(fs::status(existing).permissions(), fs::perms(0604));
}

TEST_F(MeshWrite, readOnlyTargetIsNotReplaced)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    const std::string path = Path("locked.stl");
    Store(path, "keep me");
    fs::permissions(path, fs::perms(0444));
    const CMeshIoResult result = WriteMeshFile(path, Grid(3));
    EXPECT_EQ(result.status, EMeshIoStatus::CannotWrite);
    EXPECT_NE(result.message.find("Permission denied"), std::string::npos) << result.message;
    EXPECT_EQ(Contents(path), "keep me");
    EXPECT_EQ(Listing(), std::vector<std::string>{"locked.stl"});
}

TEST_F(MeshWrite, writingThroughALinkKeepsTheLink)
{
    const std::string target = Path("real.off");
    const std::string link = Path("link.off");
    Store(target, "old");
    fs::create_symlink("real.off", link);
    ASSERT_TRUE(WriteMeshFile(link, Grid(3)).Ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(Contents(target).find("OFF\n9 5 0\n"), std::string::npos);
}
