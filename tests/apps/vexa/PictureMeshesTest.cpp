#include "apps/vexa/PictureMeshes.h"

#include "tests/apps/vexa/PictureTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace picturetest;

namespace
{

std::string Temp(const std::string& name)
{
    return testing::TempDir() + "picture_" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

// A turn of 90 degrees about z, then a move: normals must turn with the faces.
QX_Xform Turned()
{
    QX_Xform xform = Translation(5, -1, 2);
    xform.m[0][0] = 0, xform.m[0][1] = -1;
    xform.m[1][0] = 1, xform.m[1][1] = 0;
    return xform;
}

} // namespace

TEST(PictureMeshes, JoinPlacesEveryItemThroughItsTransform)
{
    // Two items of different meshes and transforms (one scaled unevenly, whose normals need
    // the inverse transpose): every vertex is the transformed vertex, every normal the turned
    // unit normal, every face the item's face after the vertices of the items before it.
    const QX_Mesh box = SharpBox(), softened = SoftenedBox();
    const std::vector<CPictureItem> items = {{&box, Scale(2, 1, 0.5)}, {&softened, Turned()}};
    QX_Mesh joined;
    ASSERT_TRUE(JoinPictureMeshes(items, joined));
    ASSERT_EQ(joined.VertexCount(), box.VertexCount() + softened.VertexCount());
    ASSERT_EQ(joined.FaceCount(), box.FaceCount() + softened.FaceCount());
    ASSERT_TRUE(joined.HasVertexNormals());
    int vertex = 0, face = 0;
    for (const CPictureItem& item : items)
    {
        QX_Xform normals;
        ASSERT_TRUE(item.xform.NormalTransform(normals));
        const int offset = vertex;
        for (int k = 0; k < item.mesh->VertexCount(); ++k, ++vertex)
        {
            ASSERT_EQ(joined.m_vertices[vertex], item.xform * item.mesh->m_vertices[k])
                << "vertex " << vertex;
            QX_3fVector n = normals.TransformVector(item.mesh->m_vertexNormals[k]);
            n.Unitize();
            ASSERT_EQ(joined.m_vertexNormals[vertex], n) << "normal " << vertex;
            ASSERT_NEAR(joined.m_vertexNormals[vertex].Length(), 1.0, 1e-6);
        }
        for (int k = 0; k < item.mesh->FaceCount(); ++k, ++face)
        {
            QX_MeshFace expected = item.mesh->m_faces[k];
            for (int& index : expected.vi)
                index += offset;
            ASSERT_EQ(joined.m_faces[face], expected) << "face " << face;
        }
    }
}

TEST(PictureMeshes, ObjFileReadsBackAsTheJoinedMeshes)
{
    // The OBJ reader numbers vertices by first use, so the comparison goes corner by corner:
    // each face of the file, in order, has the positions and normals of the joined face.
    const QX_Mesh box = SharpBox(), softened = SoftenedBox();
    const std::vector<CPictureItem> items = {{&box, Scale(2, 1, 0.5)}, {&softened, Turned()}};
    QX_Mesh joined;
    ASSERT_TRUE(JoinPictureMeshes(items, joined));
    const std::string path = Temp("scene.obj");
    const CMeshIoResult written = WritePictureMeshes(path, items);
    ASSERT_TRUE(written.Ok()) << written.message;
    QX_Mesh read;
    const CMeshIoResult result = ReadMeshFile(path, read);
    ASSERT_TRUE(result.Ok()) << result.message;
    std::filesystem::remove(path);

    ASSERT_EQ(read.FaceCount(), joined.FaceCount());
    ASSERT_TRUE(read.HasVertexNormals());
    for (int f = 0; f < joined.FaceCount(); ++f)
    {
        ASSERT_EQ(read.m_faces[f].IsTriangle(), joined.m_faces[f].IsTriangle()) << "face " << f;
        for (int corner = 0; corner < 4; ++corner)
        {
            const int r = read.m_faces[f].vi[corner], j = joined.m_faces[f].vi[corner];
            ASSERT_EQ(read.m_vertices[r], joined.m_vertices[j]) << "face " << f;
            ASSERT_EQ(read.m_vertexNormals[r], joined.m_vertexNormals[j]) << "face " << f;
        }
    }
}

TEST(PictureMeshes, JoinKeepsWhatIsDrawnAndOnlyThat)
{
    const QX_Mesh box = SharpBox(), welded = WeldedBox(), empty;
    QX_Mesh broken = SharpBox();
    broken.m_faces.Append(enginetest::Face(0, 1, 2, 24)); // names a vertex past the end

    // Items without a mesh or a face to draw are left out; a face naming a missing vertex
    // goes, as the picture leaves it out.
    {
        const std::vector<CPictureItem> items = {{nullptr}, {&empty}, {&broken}};
        QX_Mesh joined;
        ASSERT_TRUE(JoinPictureMeshes(items, joined));
        EXPECT_EQ(joined.VertexCount(), 24);
        EXPECT_EQ(joined.FaceCount(), 6);
        EXPECT_TRUE(joined.HasVertexNormals());
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(joined.m_faces[k], box.m_faces[k]);
    }
    // One item without normals: the joined mesh has none, as no mesh has them in part.
    {
        const std::vector<CPictureItem> items = {{&box}, {&welded, Translation(3, 0, 0)}};
        QX_Mesh joined;
        ASSERT_TRUE(JoinPictureMeshes(items, joined));
        EXPECT_EQ(joined.VertexCount(), 32);
        EXPECT_EQ(joined.FaceCount(), 12);
        EXPECT_FALSE(joined.HasVertexNormals());
        EXPECT_EQ(joined.m_vertices[24 + 7], QX_3fPoint(4, 1, 1));
    }
}

TEST(PictureMeshes, MirroredItemsKeepTheirWindingOutward)
{
    // A mirror turns a face's winding over while the inverse transpose keeps its normal
    // pointing outward; turning the face back keeps the file's windings and normals agreed.
    const QX_Mesh box = SharpBox();
    const std::vector<CPictureItem> items = {{&box, Scale(-1, 1, 1)}};
    QX_Mesh joined;
    ASSERT_TRUE(JoinPictureMeshes(items, joined));
    ASSERT_EQ(joined.FaceCount(), 6);
    for (int k = 0; k < joined.FaceCount(); ++k)
    {
        const QX_MeshFace& face = joined.m_faces[k];
        const QX_3fPoint& a = joined.m_vertices[face.vi[0]];
        const QX_3fVector winding =
            QX_CrossProduct(joined.m_vertices[face.vi[1]] - a, joined.m_vertices[face.vi[2]] - a);
        EXPECT_GT(QX_DotProduct(winding, joined.m_vertexNormals[face.vi[0]]), 0.0f)
            << "face " << k << " winds against its normal";
    }
}

TEST(PictureMeshes, WriteFailureNamesThePath)
{
    const QX_Mesh box = SharpBox();
    const std::vector<CPictureItem> items = {{&box}};
    const std::string path = Temp("missing") + "/scene.obj";
    const CMeshIoResult result = WritePictureMeshes(path, items);
    EXPECT_EQ(result.status, EMeshIoStatus::CannotWrite);
    EXPECT_NE(result.message.find(path), std::string::npos) << result.message;
}
