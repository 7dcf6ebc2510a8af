// Surfaces and breps as document objects, on the CAD kernel's shapes.
#include "VexaTest.h"

#include "host/vexa/Object.h"
#include "host/vexa/Shape.h"
#include "host/vexa/ShapeGeometry.h"

namespace
{

using ShapeObjectTest = VexaTest;

// Adds up the vertices of the render meshes (type 1) the object holds at this moment. It only
// fetches, so an object whose meshes are not yet made gives 0.
int TotalVertices(const CVexaObject& object)
{
    QX_SimpleArray<const QX_Mesh*> meshes;
    int total = 0;
    object.GetMeshes(1, meshes);
    for (const QX_Mesh* mesh : meshes)
        total += mesh->VertexCount();
    return total;
}

// This test verifies that a brep gets one render mesh per face, made with the document's
// parameters, and that a single face is a surface with one.
TEST_F(ShapeObjectTest, BrepsAndSurfacesHaveOneRenderMeshPerFace)
{
    std::string error;
    const CVexaShape cylinder = CVexaShape::Cylinder({0, 0, 0}, {0, 0, 1}, 1.0, 2.0, error);
    ASSERT_FALSE(cylinder.IsNull()) << error;
    // Takes face 0 out as a shape of its own, which the document then files as a surface, not a
    // brep.
    const CVexaShape face = CVexaShape::Face(cylinder, 0, error);
    ASSERT_FALSE(face.IsNull()) << error;

    CVexaDoc& doc = NewDoc();
    const CVexaObject* brep = doc.AddShapeObject(cylinder);
    const CVexaObject* surface = doc.AddShapeObject(face);
    ASSERT_NE(brep, nullptr) << doc.LastError();
    ASSERT_NE(surface, nullptr) << doc.LastError();
    EXPECT_EQ(brep->ObjectType(), QX_BrepObject);
    EXPECT_EQ(surface->ObjectType(), QX_SurfaceObject);
    // A brep is not a mesh object, so its triangles are reached through GetMeshes alone.
    EXPECT_EQ(brep->Mesh(), nullptr);
    ASSERT_NE(brep->Shape(), nullptr);

    QX_SimpleArray<const QX_Mesh*> meshes;
    // Fetching must not make meshes; CreateMeshes does that, and the same fetch then gives 3.
    EXPECT_EQ(brep->GetMeshes(1, meshes), 0) << "nothing made yet";
    QX_MeshParameters parameters;
    brep->GetRenderMeshParameters(parameters);
    EXPECT_EQ(brep->CreateMeshes(1, parameters, false), 3) << "side, top and bottom";
    ASSERT_EQ(brep->GetMeshes(1, meshes), 3);
    for (const QX_Mesh* mesh : meshes)
    {
        EXPECT_GT(mesh->FaceCount(), 0);
        EXPECT_TRUE(mesh->HasVertexNormals());
    }
    // An empty list means no face was left out for failing to mesh.
    EXPECT_TRUE(brep->MeshProblems().empty());
    EXPECT_EQ(surface->CreateMeshes(1, parameters, false), 1);
}

TEST_F(ShapeObjectTest, FinerParametersRemakeTheMeshesFiner)
{
    std::string error;
    const CVexaShape sphere = CVexaShape::Sphere({0, 0, 0}, 10.0, error);
    ASSERT_FALSE(sphere.IsNull()) << error;
    CVexaDoc& doc = NewDoc();
    QX_MeshParameters coarse = doc.RenderMeshParameters();
    coarse.tolerance = 1.0;
    doc.SetRenderMeshParameters(coarse);
    const CVexaObject* object = doc.AddShapeObject(sphere);
    // Without meshes made here the coarse count would be 0, and any later mesh would pass as
    // finer.
    object->CreateMeshes(1, doc.RenderMeshParameters(), false);
    const int coarseVertices = TotalVertices(*object);

    QX_MeshParameters fine = coarse;
    fine.tolerance = 0.01;
    // No CreateMeshes follows, so the new vertex count shows that setting the parameters remakes
    // the meshes the object already has. The tolerance drops from 1.0 to 0.01 on a sphere of
    // radius 10.
    ASSERT_TRUE(doc.SetRenderMeshParameters(fine));
    EXPECT_GT(TotalVertices(*object), coarseVertices);
    QX_MeshParameters made;
    ASSERT_TRUE(object->GetMadeMeshParameters(made));
    EXPECT_EQ(made, fine);
}

TEST_F(ShapeObjectTest, DuplicatesOwnTheirShapes)
{
    std::string error;
    const CVexaShape box = CVexaShape::Box({0, 0, 0}, 1, 2, 3, error);
    ASSERT_FALSE(box.IsNull()) << error;
    CVexaDoc& doc = NewDoc();
    const CVexaObject* object = doc.AddShapeObject(box);
    // The caller owns the duplicate, which never enters the document, so the unique_ptr must
    // delete it.
    std::unique_ptr<CVexaObject> copy(object->Duplicate());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->Shape(), nullptr);
    // Different addresses show that the copy holds its own shape; the 6 box faces and the class
    // record show that shape and geometry kind came along.
    EXPECT_NE(copy->Shape(), object->Shape());
    EXPECT_EQ(copy->Shape()->FaceCount(), 6);
    EXPECT_TRUE(copy->Geometry()->IsKindOf(&CVexaShapeGeometry::ClassRecord));

    // An empty shape adds no object: the result is null and the reason is left in LastError.
    EXPECT_EQ(doc.AddShapeObject(CVexaShape()), nullptr);
    EXPECT_EQ(doc.LastError(), "The shape is empty.");
}

} // namespace
