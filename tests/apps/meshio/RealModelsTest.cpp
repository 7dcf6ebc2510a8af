// Meshes written by other tools, from Debian packages that `make test` installs
// (assimp-testmodels, netgen-doc). They are not part of the repository; where a package is
// missing the tests skip and say so.
#include "apps/meshio/MeshFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

const char* const kAssimpModels = "/usr/share/assimp/models";
const char* const kNetgenExamples = "/usr/share/doc/netgen/examples";

bool IsMeshFile(const std::filesystem::path& path)
{
    return MeshFormatOf(path.string()) != EMeshFormat::Unknown;
}

} // namespace

TEST(RealModels, wellFormedFilesReadWithTheirCounts)
{
    if (!std::filesystem::is_directory(kAssimpModels) ||
        !std::filesystem::is_directory(kNetgenExamples))
        GTEST_SKIP() << "packages assimp-testmodels and netgen-doc are not installed";
    struct Case
    {
        const char* path;
        int vertices, faces;
        bool normals;
    };
    // Counts as the readers' rules give them: OBJ corners distinct by all their indices,
    // STL corners merged by position.
    const Case cases[] = {
        {"/usr/share/assimp/models/OBJ/box.obj", 8, 6, false},
        {"/usr/share/assimp/models/OBJ/spider.obj", -1, -1, true},
        {"/usr/share/assimp/models/PLY/cube.ply", 8, 6, false},
        {"/usr/share/assimp/models/PLY/cube_binary.ply", 8, 12, false},
        {"/usr/share/assimp/models/OFF/Cube.off", 8, 6, false},
        {"/usr/share/assimp/models/STL/Spider_ascii.stl", -1, -1, false},
        {"/usr/share/assimp/models/STL/Spider_binary.stl", -1, -1, false},
        {"/usr/share/assimp/models/glTF2/BoxTextured-glTF/BoxTextured.gltf", 24, 12, true},
        {"/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", 24, 12, true},
        {"/usr/share/assimp/models/glTF2/BoxTextured-glTF-Embedded/BoxTextured.gltf", 24, 12, true},
        {"/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", -1, -1,
         true},
        {"/usr/share/doc/netgen/examples/part1.stl", -1, -1, false},
        {"/usr/share/doc/netgen/examples/hinge.stl", -1, -1, false},
    };
    for (const Case& c : cases)
    {
        QX_Mesh mesh;
        const CMeshIoResult result = ReadMeshFile(c.path, mesh);
        ASSERT_TRUE(result.Ok()) << result.message;
        EXPECT_GT(mesh.FaceCount(), 0) << c.path;
        if (c.vertices >= 0)
        {
            EXPECT_EQ(mesh.VertexCount(), c.vertices) << c.path;
            EXPECT_EQ(mesh.FaceCount(), c.faces) << c.path;
        }
        EXPECT_EQ(mesh.HasVertexNormals(), c.normals) << c.path;
    }
}

TEST(RealModels, binaryAndTextStlOfOneModelAgree)
{
    // The same model exported twice: welding by position must give the same mesh.
    QX_Mesh text, binary;
    if (!std::filesystem::exists("/usr/share/assimp/models/STL/Spider_ascii.stl"))
        GTEST_SKIP() << "package assimp-testmodels is not installed";
    ASSERT_TRUE(ReadMeshFile("/usr/share/assimp/models/STL/Spider_ascii.stl", text).Ok());
    ASSERT_TRUE(ReadMeshFile("/usr/share/assimp/models/STL/Spider_binary.stl", binary).Ok());
    EXPECT_EQ(text.VertexCount(), binary.VertexCount());
    EXPECT_EQ(text.m_faces, binary.m_faces);
}

TEST(RealModels, everyFileReadsOrFailsWithAMessage)
{
    // Includes files made to break readers (invalid/, IndexOutOfRange/, RecursiveNodes/,
    // wrongTypes/): each must end in a mesh or a message naming the file, never a crash.
    if (!std::filesystem::is_directory(kAssimpModels))
        GTEST_SKIP() << "package assimp-testmodels is not installed";
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kAssimpModels))
    {
        if (!entry.is_regular_file() || !IsMeshFile(entry.path()))
            continue;
        ++files;
        QX_Mesh mesh;
        const std::string path = entry.path().string();
        const CMeshIoResult result = ReadMeshFile(path, mesh);
        if (!result.Ok())
        {
            EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
            EXPECT_EQ(mesh.VertexCount(), 0) << path;
        }
    }
    EXPECT_GT(files, 50);
}
