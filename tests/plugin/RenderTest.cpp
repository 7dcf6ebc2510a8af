// Render-time softening as the render kit sees it: render passes over documents, with the
// plug-in's provider serving surfaces and breps whose "on" is set, and its cache.
#include "tests/plugin/CalvoraFixture.h"

#include "host/mox/CustomRenderMeshManager.h"
#include "host/vexa/Command.h"
#include "host/vexa/Shape.h"

#include <cmath>

namespace
{

using namespace calvoratest;

bool HasVertex(const QX_Mesh& mesh, const QX_3fPoint& point)
{
    for (int i = 0; i < mesh.VertexCount(); ++i)
    {
        if (mesh.m_vertices[i].DistanceTo(point) < 1e-5)
            return true;
    }
    return false;
}

bool AllTriangles(const QX_Mesh& mesh)
{
    for (int f = 0; f < mesh.FaceCount(); ++f)
    {
        if (!mesh.m_faces[f].IsTriangle())
            return false;
    }
    return mesh.FaceCount() > 0;
}

class RenderTest : public CalvoraTest
{
protected:
    // A brep switched on with these further options; answers its identifier.
    QX_UUID OnShape(const std::u16string& options = u"", int pieces = 6, float gap = 0.0f,
                    int type = QX_BrepObject)
    {
        const CVexaObject* shape = AddShape(type, {0, 0, 0}, 1.0f, pieces, nullptr, gap);
        const QX_UUID id = shape->Attributes().id;
        EXPECT_EQ(Settings({shape}, u"on=yes " + options), CVexaCommand::success);
        return id;
    }
    // The one mesh the plug-in drew for the object in the last pass, or null.
    const QX_Mesh* Softened(const QX_UUID& id)
    {
        const CVexaObject* object = Lookup(id);
        if (!DrawnByPlugIn(object))
            return nullptr;
        const std::vector<const QX_Mesh*> meshes = DrawnMeshes(object);
        return meshes.size() == 1 ? meshes[0] : nullptr;
    }
};

// This test verifies the main road: a brep with "on" and three render meshes is drawn with
// exactly one mesh, made of triangles only, softened by its own amount; the brep itself
// keeps its render meshes.
TEST_F(RenderTest, BrepIsDrawnWithOneSoftenedTriangleMesh)
{
    const QX_UUID id = OnShape(u"softening=0.2", 3);
    const CVxMoxRenderPassCounts counts = Render().Counts();
    EXPECT_EQ(counts.builds, 1);
    const QX_Mesh* mesh = Softened(id);
    ASSERT_NE(mesh, nullptr) << "one custom mesh";
    EXPECT_TRUE(AllTriangles(*mesh));
    // The bottom side meets only the front one: its corner (0, 0, 0) moves 0.2 into it.
    EXPECT_TRUE(HasVertex(*mesh, {0.0f, 0.2f, 0.0f})) << "softened by the object's 0.2";
    EXPECT_FALSE(HasVertex(*mesh, {0.0f, 0.1f, 0.0f})) << "not by the default";
    QX_SimpleArray<const QX_Mesh*> own;
    EXPECT_EQ(Lookup(id)->GetMeshes(CVexaObject::render_mesh, own), 3) << "the brep is untouched";
}

// This test verifies the cache: a second pass over an unchanged document hands out the very
// mesh of the first without building; a change of the settings builds anew.
TEST_F(RenderTest, SecondPassHandsOutTheCachedMesh)
{
    const QX_UUID id = OnShape();
    Render();
    const QX_Mesh* first = Softened(id);
    ASSERT_NE(first, nullptr);
    const unsigned int changes = VxMoxCustomRenderMeshManager().ChangeCount();

    const CVxMoxRenderPassCounts again = Render().Counts();
    EXPECT_EQ(again.builds, 0);
    EXPECT_EQ(again.hits, 1);
    EXPECT_EQ(Softened(id), first) << "the very mesh";
    EXPECT_EQ(VxMoxCustomRenderMeshManager().ChangeCount(), changes) << "nothing changed";

    ASSERT_EQ(Settings({Lookup(id)}, u"softening=0.15"), CVexaCommand::success);
    EXPECT_GT(VxMoxCustomRenderMeshManager().ChangeCount(), changes) << "the kit was told";
    EXPECT_EQ(Render().Counts().builds, 1);
    const QX_Mesh* rebuilt = Softened(id);
    ASSERT_NE(rebuilt, nullptr);
    // Between two creases a corner moves 0.15 along the bisector.
    const float along = static_cast<float>(0.15 / std::sqrt(2.0));
    EXPECT_TRUE(HasVertex(*rebuilt, {along, along, 0.0f}));
}

// This test verifies which objects are served: surfaces and breps with "on", never meshes
// (even with "on" in their record) and never objects with "on" cleared.
TEST_F(RenderTest, ServesOnlySurfacesAndBrepsThatAreOn)
{
    const QX_UUID brep = OnShape();
    const QX_UUID surface = OnShape(u"", 1, 0.0f, QX_SurfaceObject);
    const QX_UUID off = OnShape();
    EXPECT_EQ(Settings({Lookup(off)}, u"on=no"), CVexaCommand::success);
    const CVexaObject* never = AddShape();
    const CVexaObject* mesh = AddMesh(BoxMesh({3, 0, 0}));

    const CVxMoxRenderPassCounts counts = Render().Counts();
    EXPECT_NE(Softened(brep), nullptr);
    EXPECT_NE(Softened(surface), nullptr);
    EXPECT_FALSE(DrawnByPlugIn(Lookup(off)));
    EXPECT_FALSE(DrawnByPlugIn(never));
    EXPECT_FALSE(DrawnByPlugIn(mesh));
    EXPECT_EQ(counts.builds, 2);
    EXPECT_EQ(counts.ownMeshes, 3);
}

// This test verifies that an object whose render meshes were never made gets them made with
// the document's parameters before it is softened.
TEST_F(RenderTest, MissingRenderMeshesAreMadeFirst)
{
    const QX_UUID id = OnShape();
    QX_SimpleArray<const QX_Mesh*> own;
    ASSERT_EQ(Lookup(id)->GetMeshes(CVexaObject::render_mesh, own), 0) << "none made yet";
    const int requests = CTestShapeGeometry::meshRequests;
    Render();
    EXPECT_EQ(CTestShapeGeometry::meshRequests, requests + 1);
    ASSERT_NE(Softened(id), nullptr);
    QX_MeshParameters made;
    ASSERT_TRUE(Lookup(id)->GetMadeMeshParameters(made));
    EXPECT_EQ(made, Doc().RenderMeshParameters());
}

// This test verifies "unweld": no vertex of the drawn mesh is used by two faces, and every
// vertex normal is its face's normal.
TEST_F(RenderTest, UnweldedMeshSharesNoVertex)
{
    const QX_UUID id = OnShape(u"unweld=yes");
    Render();
    const QX_Mesh* mesh = Softened(id);
    ASSERT_NE(mesh, nullptr);
    ASSERT_TRUE(AllTriangles(*mesh));
    std::vector<int> uses(static_cast<size_t>(mesh->VertexCount()), 0);
    for (int f = 0; f < mesh->FaceCount(); ++f)
    {
        const QX_MeshFace& face = mesh->m_faces[f];
        for (int corner = 0; corner < 3; ++corner)
        {
            ++uses[static_cast<size_t>(face.vi[corner])];
            const QX_3fVector& normal = mesh->m_vertexNormals[face.vi[corner]];
            EXPECT_LT((normal - mesh->m_faceNormals[f]).Length(), 1e-6) << "face " << f;
        }
    }
    for (const int count : uses)
        ASSERT_EQ(count, 1);
}

// This test verifies the weld threshold taken from "decimals": sides 0.0007 apart meet after
// a weld at 10^-3, and stay apart (no crease, nothing softened) at 10^-4.
TEST_F(RenderTest, DecimalsSetTheWeldDistance)
{
    const QX_UUID welded = OnShape(u"decimals=3", 6, 0.0005f);
    const QX_UUID apart = OnShape(u"decimals=4", 6, 0.0005f);
    Render();
    const QX_Mesh* softened = Softened(welded);
    const QX_Mesh* unsoftened = Softened(apart);
    ASSERT_NE(softened, nullptr);
    ASSERT_NE(unsoftened, nullptr);
    EXPECT_EQ(unsoftened->FaceCount(), 12) << "six quads as triangles: no crease was found";
    EXPECT_GT(softened->FaceCount(), 12) << "strips and corners were added";
}

// This test verifies the cache's host events: the document's properties drop every entry, a
// changed texture mapping assignment drops the object's entry while a new name does not, and
// editing a mapping in the document's table changes the object's stamp.
TEST_F(RenderTest, HostEventsAndMappingsDecideWhatIsBuiltAgain)
{
    const QX_UUID id = OnShape();
    const QX_UUID other = OnShape();
    ASSERT_EQ(Render().Counts().builds, 2);

    // a new name: kept
    QX_ObjectAttributes attributes = Lookup(id)->Attributes();
    attributes.name = u"renamed";
    attributes.layerIndex = 3;
    ASSERT_TRUE(Doc().ModifyObjectAttributes(CVexaObjRef(Lookup(id)), attributes));
    EXPECT_EQ(Render().Counts().builds, 0);

    // a mapping for the default renderer on channel 1, used by the material's texture
    QX_TextureMapping plane;
    plane.type = QX_TextureMapping::Type::Plane;
    QX_UUID planeId;
    ASSERT_TRUE(Doc().TextureMappingTable().AddTextureMapping(plane, &planeId));
    QX_Material material;
    QX_Texture texture;
    texture.mappingChannel = 0; // the default channel, 1
    material.AddTexture(texture);
    attributes.materialIndex = Doc().MaterialTable().AddMaterial(material);
    attributes.renderingAttributes.AddMappingRef(VexaApp().GetDefaultRenderApp())
        .AddMappingChannel(1, planeId);
    ASSERT_TRUE(Doc().ModifyObjectAttributes(CVexaObjRef(Lookup(id)), attributes));
    CVxMoxRenderPassCounts counts = Render().Counts();
    EXPECT_EQ(counts.builds, 1) << "a mapping assigned";
    EXPECT_EQ(counts.hits, 1);

    // the mapping edited in the table, the object untouched
    QX_TextureMapping edited;
    ASSERT_TRUE(Doc().TextureMappingTable().GetTextureMapping(planeId, edited));
    edited.pointTransform.m[0][3] = 0.5;
    ASSERT_TRUE(Doc().TextureMappingTable().ModifyTextureMapping(edited));
    EXPECT_EQ(Render().Counts().builds, 1) << "the stamp saw the edited mapping";
    EXPECT_EQ(Render().Counts().builds, 0);

    // another mapping on the channel: dropped at the attribute change
    QX_TextureMapping box;
    box.type = QX_TextureMapping::Type::Box;
    QX_UUID boxId;
    ASSERT_TRUE(Doc().TextureMappingTable().AddTextureMapping(box, &boxId));
    attributes = Lookup(id)->Attributes();
    attributes.renderingAttributes.MappingRef(VexaApp().GetDefaultRenderApp())
        ->ChangeMappingChannel(1, boxId);
    ASSERT_TRUE(Doc().ModifyObjectAttributes(CVexaObjRef(Lookup(id)), attributes));
    EXPECT_EQ(Render().Counts().builds, 1);

    // the document's properties: everything
    QX_MeshParameters parameters = Doc().RenderMeshParameters();
    parameters.gridAngle /= 2;
    ASSERT_TRUE(Doc().SetRenderMeshParameters(parameters));
    EXPECT_EQ(Render().Counts().builds, 2);
    EXPECT_NE(Softened(other), nullptr);
}

// This test verifies that deleting and undoing keeps the drawn meshes right: the deleted
// object's meshes go, the restored object is built again.
TEST_F(RenderTest, DeletedObjectsLeaveTheCache)
{
    const QX_UUID id = OnShape();
    Render();
    ASSERT_TRUE(Doc().DeleteObject(CVexaObjRef(Lookup(id))));
    EXPECT_EQ(Render().Counts().buildCalls, 0);
    ASSERT_TRUE(Doc().Undo());
    EXPECT_EQ(Render().Counts().builds, 1);
    EXPECT_NE(Softened(id), nullptr);
}

// This test verifies the road with the CAD kernel's breps: a box (six faces) and a cylinder
// (three) are each drawn with one softened triangle mesh that has more triangles than their
// own render meshes together: the strips and corners.
TEST_F(RenderTest, KernelBrepsAreSoftened)
{
    std::string error;
    const CVexaShape box = CVexaShape::Box(QX_3dPoint(0, 0, 0), 2, 2, 2, error);
    const CVexaShape cylinder =
        CVexaShape::Cylinder(QX_3dPoint(4, 0, 0), QX_3dVector(0, 0, 1), 1, 2, error);
    ASSERT_FALSE(box.IsNull() || cylinder.IsNull()) << error;
    const CVexaObject* boxObject = Doc().AddShapeObject(box);
    const CVexaObject* cylinderObject = Doc().AddShapeObject(cylinder);
    ASSERT_NE(boxObject, nullptr);
    ASSERT_NE(cylinderObject, nullptr);
    const QX_UUID ids[] = {boxObject->Attributes().id, cylinderObject->Attributes().id};
    ASSERT_EQ(Settings({boxObject, cylinderObject}, u"on=yes softening=0.05"),
              CVexaCommand::success);

    EXPECT_EQ(Render().Counts().builds, 2);
    for (const QX_UUID& id : ids)
    {
        const QX_Mesh* softened = Softened(id);
        ASSERT_NE(softened, nullptr);
        EXPECT_TRUE(AllTriangles(*softened));
        QX_SimpleArray<const QX_Mesh*> own;
        Lookup(id)->GetMeshes(CVexaObject::render_mesh, own);
        int ownTriangles = 0;
        for (int i = 0; i < own.Count(); ++i)
        {
            for (int f = 0; f < own[i]->FaceCount(); ++f)
                ownTriangles += own[i]->m_faces[f].IsTriangle() ? 1 : 2;
        }
        EXPECT_GT(softened->FaceCount(), ownTriangles) << "strips and corners were added";
    }
    EXPECT_EQ(Render().Counts().hits, 2);
}

} // namespace
