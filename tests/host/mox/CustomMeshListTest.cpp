/*
 * Checks the list that carries borrowed meshes from a provider to the render kit, and the bounding
 * box that grows around points. The list tests fill a list by hand and read it back through its
 * getters; two of them also reset it, since one list can be used for several objects in turn. The
 * meshes come from MakeTriangle and stay owned by the test. The last box test goes through a
 * provider and a fake document instead, so that the default box is computed from an object's own
 * render meshes.
 */
#include "Fakes.h"

#include <gtest/gtest.h>

namespace
{

TEST(MoxCustomMeshList, BorrowsMeshesWithTheirMaterialsInOrder)
{
    CVexaObject object;
    CVxMoxCustomMeshList list(&object);
    EXPECT_EQ(list.Object(), &object);
    EXPECT_EQ(list.MeshCount(), 0);
    EXPECT_FALSE(list.FreshlyBuilt());
    EXPECT_FALSE(list.HasTransform());
    EXPECT_TRUE(list.Transform().IsIdentity());

    auto a = MakeTriangle(0);
    auto b = MakeTriangle(1);
    QX_Material red;
    EXPECT_TRUE(list.Add(a.get(), nullptr));
    // A null mesh is refused and takes no slot, so b lands at index 1 and the count ends at 3, not
    // 4.
    EXPECT_FALSE(list.Add(nullptr, &red));
    EXPECT_TRUE(list.Add(b.get(), &red));
    EXPECT_TRUE(list.Add(a.get(), nullptr)) << "a mesh may be drawn twice";
    ASSERT_EQ(list.MeshCount(), 3);
    EXPECT_EQ(list.Mesh(0), a.get());
    EXPECT_EQ(list.Material(0), nullptr);
    EXPECT_EQ(list.Mesh(1), b.get());
    EXPECT_EQ(list.Material(1), &red);
    EXPECT_EQ(list.Mesh(2), a.get());
}

TEST(MoxCustomMeshList, FreshnessAndTransformAreTheLastSetAndResetClearsAll)
{
    CVexaObject first, second;
    CVxMoxCustomMeshList list(&first);
    QX_Xform moved(1.0);
    // An entry off the diagonal keeps this transform apart from both the identity and the one set
    // before it.
    moved.m[0][3] = 5.0;
    list.SetFreshlyBuilt(true);
    list.SetTransform(QX_Xform(2.0));
    list.SetTransform(moved);
    auto mesh = MakeTriangle(0);
    list.Add(mesh.get(), nullptr);
    EXPECT_TRUE(list.FreshlyBuilt());
    EXPECT_TRUE(list.HasTransform());
    EXPECT_EQ(list.Transform(), moved);
    list.SetFreshlyBuilt(false);
    EXPECT_FALSE(list.FreshlyBuilt());

    // Set again because the flag was just cleared; otherwise the check after Reset would pass even
    // if Reset left the flag alone.
    list.SetFreshlyBuilt(true);
    list.Reset(&second);
    EXPECT_EQ(list.Object(), &second);
    EXPECT_EQ(list.MeshCount(), 0);
    EXPECT_FALSE(list.FreshlyBuilt());
    EXPECT_FALSE(list.HasTransform());
    EXPECT_TRUE(list.Transform().IsIdentity());
}

// The list never deletes what it borrows, fresh or not: under the address sanitizer a
// delete here would make the reads below (and the owner's own delete) fail.
TEST(MoxCustomMeshList, NeverDeletesABorrowedMesh)
{
    auto owned = MakeTriangle(7);
    for (bool fresh : {false, true})
    {
        CVxMoxCustomMeshList list;
        list.SetFreshlyBuilt(fresh);
        list.Add(owned.get(), nullptr);
        // Both ways of letting go of a mesh are run: Reset while the list holds it, then the
        // destructor at the end of the loop body after it was added again.
        list.Reset(nullptr);
        list.Add(owned.get(), nullptr);
    }
    EXPECT_EQ(owned->VertexCount(), 3);
    EXPECT_EQ(owned->m_vertices[0].x, 7.0f);
}

TEST(MoxBoundingBox, GrowsFromEmptyAndLeavesNaNOut)
{
    CVxMoxBoundingBox box;
    EXPECT_FALSE(box.IsValid());
    box.Include(QX_3dPoint(1, 2, 3));
    EXPECT_TRUE(box.IsValid());
    EXPECT_EQ(box.Min(), QX_3dPoint(1, 2, 3));
    EXPECT_EQ(box.Max(), QX_3dPoint(1, 2, 3));
    // Each coordinate is taken by itself: x = -1 lowers the minimum and z = 5 raises the maximum,
    // while the NaN in y leaves both y bounds at 2.
    box.Include(QX_3dPoint(-1, std::nan(""), 5));
    EXPECT_EQ(box.Min(), QX_3dPoint(-1, 2, 3));
    EXPECT_EQ(box.Max(), QX_3dPoint(1, 2, 5));
}

TEST(MoxBoundingBox, TheDefaultBoxBoundsTheObjectsOwnRenderMeshes)
{
    CFakeDocument document;
    CVexaObject& brep = document.AddObject(16);
    brep.renderMeshCount = 2; // triangles at x = 0 and x = 10
    CVexaObject& point = document.AddObject(1);
    CTestProvider provider(true);
    const CVxMoxViewport viewport(640, 480, QX_Xform(1.0), &document);

    // The two triangles span x from 0 to 1 and from 10 to 11, y from 0 to 1 and z from 0 to 2,
    // which gives the box (0, 0, 0) to (11, 1, 2).
    const CVxMoxBoundingBox box = provider.BoundingBox(viewport, &brep, QX_nil_uuid, 1);
    EXPECT_EQ(brep.meshesMade, 1) << "render meshes are made when missing";
    EXPECT_EQ(box, CVxMoxBoundingBox(QX_3dPoint(0, 0, 0), QX_3dPoint(11, 1, 2)));

    EXPECT_FALSE(provider.BoundingBox(viewport, &point, QX_nil_uuid, 1).IsValid())
        << "a point has no render meshes";
    EXPECT_FALSE(provider.BoundingBox(viewport, nullptr, QX_nil_uuid, 1).IsValid());
    EXPECT_FALSE(provider.BoundingBox(CVxMoxViewport(), &brep, QX_nil_uuid, 1).IsValid())
        << "a viewport without a document has nothing to read";
}

} // namespace
