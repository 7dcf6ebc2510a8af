#include "engine/UnweldMesh.h"

#include "TestMeshes.h"

namespace
{

using namespace enginetest;

// This test verifies that every face corner gets a vertex of its own with the face normal,
// that arrays as long as the vertex array follow, and that shorter ones are dropped.
TEST(UnweldMesh, GivesEveryCornerItsOwnVertex)
{
    QX_Mesh* mesh = new QX_Mesh;
    const QX_3fVector any(0, 1, 0); // vertex normals are replaced
    AddVertex(*mesh, {0, 0, 0}, any);
    AddVertex(*mesh, {1, 0, 0}, any);
    AddVertex(*mesh, {1, 1, 0}, any);
    AddVertex(*mesh, {0, 1, 0}, any);
    AddVertex(*mesh, {0, 0, 1}, any);
    mesh->m_faces.Append(Face(0, 1, 2, 3));
    mesh->m_faces.Append(Triangle(1, 0, 4)); // shares an edge, normal (0,1,0)
    for (int v = 0; v < 5; ++v)
        mesh->m_textureCoords.Append(QX_2fPoint(float(v), 0));
    mesh->m_colors.Append(QX_Color(1)); // shorter: dropped
    mesh->m_textureMappingTag.mappingCRC = 77;
    mesh->m_packedTextureRotated = true;

    ASSERT_TRUE(UnweldMesh(mesh));
    ASSERT_EQ(mesh->VertexCount(), 7);
    ASSERT_EQ(mesh->FaceCount(), 2);
    EXPECT_EQ(mesh->m_faces[0], Face(0, 1, 2, 3));
    EXPECT_EQ(mesh->m_faces[1], Triangle(4, 5, 6));
    const int source[7] = {0, 1, 2, 3, 1, 0, 4};
    const QX_3fVector up(0, 0, 1), back(0, 1, 0);
    for (int v = 0; v < 7; ++v)
    {
        EXPECT_EQ(mesh->m_vertices[v],
                  QX_3fPoint(float(source[v] == 1 || source[v] == 2),
                             float(source[v] == 2 || source[v] == 3), float(source[v] == 4)));
        EXPECT_EQ(mesh->m_textureCoords[v], QX_2fPoint(float(source[v]), 0));
        ExpectNear(mesh->m_vertexNormals[v], v < 4 ? up : back, 1e-6f, "face normal");
    }
    EXPECT_EQ(mesh->m_colors.Count(), 0);
    EXPECT_EQ(mesh->m_faceNormals.Count(), 2);
    EXPECT_EQ(mesh->m_textureMappingTag.mappingCRC, 77u);
    EXPECT_TRUE(mesh->m_packedTextureRotated);
    delete mesh;
}

TEST(UnweldMesh, LeavesWhatItCannotUnweld)
{
    QX_Mesh* none = nullptr;
    EXPECT_FALSE(UnweldMesh(none));

    QX_Mesh* bad = new QX_Mesh(TwoSquares());
    bad->m_faces[1].vi[2] = 8;
    QX_Mesh* const before = bad;
    EXPECT_FALSE(UnweldMesh(bad)) << "a face index past the end";
    EXPECT_EQ(bad, before);
    EXPECT_EQ(bad->VertexCount(), 8);
    delete bad;
}

} // namespace
