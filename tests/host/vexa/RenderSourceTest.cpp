/*
 * Checks how a render source built on a document lists its objects and hands out their render
 * meshes. Each test fills a document from the fixture, asks the source by index or by object, and
 * compares the answers with what the document's own objects report. Meshes are made on the first
 * request and belong to the object, so a later request must return the same pointers. The test
 * surface counts how often it is asked to make meshes, which shows whether a request caused new
 * work.
 */
#include "VexaTest.h"

#include "host/vexa/RenderSource.h"

namespace
{

using RenderSourceTest = VexaTest;

TEST_F(RenderSourceTest, ListsTheDocumentsObjectsInOrder)
{
    CVexaDoc& doc = NewDoc();
    // Built while the document is still empty, so the counts further down can only be right if the
    // source looks at the document on each call.
    CVexaDocRenderSource source(doc);
    EXPECT_EQ(source.ObjectCount(), 0);
    EXPECT_EQ(source.Object(0), nullptr);

    const CVexaObject* point = doc.AddPointObject({1, 2, 3});
    const CVexaObject* surface = doc.AddObject(MakeTestSurface());
    ASSERT_NE(point, nullptr);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(source.ObjectCount(), 2) << "the source follows the document, it keeps no copy";
    EXPECT_EQ(source.Object(0), point);
    EXPECT_EQ(source.Object(1), surface);
    // With two objects the valid indexes are 0 and 1, so -1 and 2 test both edges; each gives
    // null.
    EXPECT_EQ(source.Object(-1), nullptr);
    EXPECT_EQ(source.Object(2), nullptr);
    EXPECT_EQ(source.ObjectType(*point), 1);
    EXPECT_EQ(source.ObjectType(*surface), 8);
    EXPECT_EQ(source.ObjectId(*surface), surface->Attributes().id);
}

// This test verifies that missing render meshes are made once, with the document's
// parameters, and that the kit's array is appended to, not replaced.
TEST_F(RenderSourceTest, MakesMissingRenderMeshesWithTheDocumentsParameters)
{
    CVexaDoc& doc = NewDoc();
    QX_MeshParameters fine;
    fine.tolerance = 0.25;
    doc.SetRenderMeshParameters(fine);
    const CVexaObject* surface = doc.AddObject(MakeTestSurface(3));
    ASSERT_NE(surface, nullptr);
    // Points at the object's own geometry, so its counter shows calls made later through the
    // source.
    const auto* geometry = static_cast<const CTestSurface*>(surface->Geometry());
    CVexaDocRenderSource source(doc);

    QX_SimpleArray<const QX_Mesh*> meshes;
    meshes.Append(nullptr); // what the kit already collected stays
    ASSERT_EQ(source.GetRenderMeshes(*surface, meshes), 3);
    ASSERT_EQ(meshes.Count(), 4);
    EXPECT_EQ(meshes[0], nullptr);
    // One call makes all three meshes, so the counter reads 1, not 3.
    EXPECT_EQ(geometry->makes, 1);
    QX_MeshParameters made;
    ASSERT_TRUE(surface->GetMadeMeshParameters(made));
    EXPECT_EQ(made, fine);
    // The test surface's first square is as large as the tolerance that made it.
    EXPECT_FLOAT_EQ(meshes[1]->m_vertices[1].x, 0.25f);

    QX_SimpleArray<const QX_Mesh*> again;
    EXPECT_EQ(source.GetRenderMeshes(*surface, again), 3);
    EXPECT_EQ(geometry->makes, 1) << "meshes that exist are not made again";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(again[i], meshes[i + 1]) << "the object's own meshes, not copies";
}

TEST_F(RenderSourceTest, AnswersWhatEachKindOfObjectHas)
{
    CVexaDoc& doc = NewDoc();
    QX_SimpleArray<QX_3dPoint> polyline;
    polyline.Append({0, 0, 0});
    polyline.Append({1, 0, 0});
    const CVexaObject* point = doc.AddPointObject({0, 0, 0});
    const CVexaObject* curve = doc.AddCurveObject(polyline);
    const CVexaObject* mesh = doc.AddMeshObject(SquareMesh());
    // Three faces, one of which fails to mesh, hence the 2 expected below.
    const CVexaObject* failing = doc.AddObject(MakeTestSurface(3, true));
    CVexaDocRenderSource source(doc);

    struct Case
    {
        const CVexaObject* object;
        int meshes;
        const char* what;
    };
    const Case cases[] = {
        {point, 0, "a point has no render mesh"},
        {curve, 0, "a curve has no render mesh"},
        {mesh, 1, "a mesh object is its own render mesh"},
        {failing, 2, "a face that cannot be meshed is left out"},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(c.object, nullptr) << c.what;
        QX_SimpleArray<const QX_Mesh*> meshes;
        EXPECT_EQ(source.GetRenderMeshes(*c.object, meshes), c.meshes) << c.what;
        EXPECT_EQ(meshes.Count(), c.meshes) << c.what;
    }
    // The loop checks only counts; this also checks that the mesh handed out is the object's own.
    QX_SimpleArray<const QX_Mesh*> meshes;
    source.GetRenderMeshes(*mesh, meshes);
    EXPECT_EQ(meshes[0], mesh->Mesh());
}

} // namespace
