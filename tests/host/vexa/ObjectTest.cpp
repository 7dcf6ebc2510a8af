/*
 * Exercises objects first as free-standing things and then as members of a document. A free object
 * is owned by a unique_ptr and can be changed directly. Once AddObject has taken it over, the
 * tests go on with the const pointer that comes back, and mesh parameters, material and the right
 * to change attributes depend on the document. User data records tagged with numbers make it
 * visible which records a duplicate carries and in what order.
 */
#include "VexaTest.h"

#include "host/quxel/UserData.h"
#include "host/vexa/Object.h"

namespace
{

using ObjectTest = VexaTest;

// A record whose copy count the test sets; copies keep the value.
class CTaggedRecord : public QX_UserData
{
public:
    CTaggedRecord() = default;
    CTaggedRecord(uint8_t id, int copyCount, int v) : value(v)
    {
        // Only the last byte of the id comes from the caller, so records with different numbers
        // stay distinct when they are attached to the same object.
        SetUserDataId({0x7A6, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, id}});
        SetCopyCount(copyCount);
    }
    const QX_ClassId* ClassId() const override { return &ClassRecord; }
    int value = 0;
    static const QX_ClassId ClassRecord;
};

// The class record carries a create and a copy function, so the geometry library can duplicate a
// record through its base class and still get a CTaggedRecord.
const QX_ClassId CTaggedRecord::ClassRecord("CTaggedRecord", "QX_UserData",
                                            {0x7E570002, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}},
                                            QX_CreateObject<CTaggedRecord>,
                                            QX_CopyObject<CTaggedRecord>);

TEST_F(ObjectTest, KindsAnswerTheirTypeCodesAndRenderMeshes)
{
    QX_SimpleArray<QX_3dPoint> polyline;
    polyline.Append({0, 0, 0});
    polyline.Append({1, 0, 0});
    struct Case
    {
        std::unique_ptr<CVexaObject> object;
        int type;
        int meshes; // after CreateMeshes
    };
    // The surface with three faces is expected to give one mesh per face, and the object without
    // geometry has type 0 and no meshes. The order matters, because the check after the loop takes
    // the mesh object by its index 3.
    Case cases[] = {
        {CVexaObject::MakePoint({1, 2, 3}), 1, 0},
        {CVexaObject::MakeCurve(polyline), 4, 0},
        {MakeTestSurface(3), 8, 3},
        {CVexaObject::MakeMesh(SquareMesh()), 32, 1},
        {std::make_unique<CVexaObject>(), 0, 0},
    };
    for (Case& c : cases)
    {
        EXPECT_EQ(c.object->ObjectType(), c.type);
        // One array serves the three GetMeshes calls, so entries left over from an earlier call
        // would show up in the counts.
        QX_SimpleArray<const QX_Mesh*> meshes;
        const int before = c.object->GetMeshes(CVexaObject::render_mesh, meshes);
        EXPECT_EQ(before, c.type == 32 ? 1 : 0) << "only a mesh has a render mesh unasked";
        EXPECT_EQ(c.object->CreateMeshes(1, QX_MeshParameters(), false), c.meshes);
        EXPECT_EQ(c.object->GetMeshes(1, meshes), c.meshes) << "type " << c.type;
        EXPECT_EQ(meshes.Count(), c.meshes);
        EXPECT_EQ(c.object->GetMeshes(2, meshes), 0) << "only render meshes exist";
        EXPECT_EQ(meshes.Count(), 0) << "GetMeshes replaces what the array held";
        EXPECT_EQ(c.object->Mesh() != nullptr, c.type == 32);
    }

    // A mesh object's render mesh is its mesh, not a copy.
    const CVexaObject& mesh = *cases[3].object;
    QX_SimpleArray<const QX_Mesh*> meshes;
    mesh.GetMeshes(1, meshes);
    EXPECT_EQ(meshes[0], mesh.Mesh());
}

TEST_F(ObjectTest, RenderMeshesKeepTheirParametersAndProblems)
{
    // One of the three faces refuses to be meshed. CreateMeshes therefore answers 2 and records
    // one problem instead of failing as a whole.
    std::unique_ptr<CVexaObject> surface = MakeTestSurface(3, true);
    const auto* geometry = static_cast<const CTestSurface*>(surface->Geometry());
    QX_MeshParameters coarse;
    coarse.tolerance = 5.0;
    EXPECT_EQ(surface->CreateMeshes(1, coarse, false), 2);
    EXPECT_EQ(surface->MeshProblems(), std::vector<std::string>{"face 2 cannot be meshed"});
    QX_MeshParameters made;
    ASSERT_TRUE(surface->GetMadeMeshParameters(made));
    EXPECT_EQ(made, coarse);

    // With true as the last argument, existing meshes are kept even though these parameters differ
    // from the coarse ones they were made with, so makes stays at 1. With false they are made
    // again and it rises to 2.
    EXPECT_EQ(surface->CreateMeshes(1, QX_MeshParameters(), true), 2) << "kept as they were";
    EXPECT_EQ(geometry->makes, 1);
    EXPECT_EQ(surface->CreateMeshes(1, QX_MeshParameters(), false), 2);
    EXPECT_EQ(geometry->makes, 2);

    surface->DestroyMeshes();
    QX_SimpleArray<const QX_Mesh*> meshes;
    EXPECT_EQ(surface->GetMeshes(1, meshes), 0);
    EXPECT_FALSE(surface->GetMadeMeshParameters(made));

    // Outside a document the parameters are the defaults, inside they are the document's.
    QX_MeshParameters parameters;
    // A value that is neither the default nor the document's shows that the call overwrites its
    // argument.
    parameters.tolerance = 9;
    surface->GetRenderMeshParameters(parameters);
    EXPECT_EQ(parameters, QX_MeshParameters());
    CVexaDoc& doc = NewDoc();
    QX_MeshParameters fine;
    fine.tolerance = 0.01;
    doc.SetRenderMeshParameters(fine);
    // The document takes the object over here, so surface is empty from now on and added is the
    // pointer to use.
    const CVexaObject* added = doc.AddObject(std::move(surface));
    added->GetRenderMeshParameters(parameters);
    EXPECT_EQ(parameters, fine);
}

// This test verifies that a duplicate carries every user data record of the object and of
// its geometry, also those whose copy count would keep them from a plain copy, in order.
TEST_F(ObjectTest, DuplicateCopiesEveryUserDataRecordInOrder)
{
    std::unique_ptr<CVexaObject> object = MakeTestSurface();
    QX_ObjectAttributes attributes;
    attributes.id = {9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
    attributes.name = u"part";
    attributes.layerIndex = 2;
    object->SetAttributes(attributes);
    // Copy counts 0 and 1 are mixed on purpose. The values 10 and 20 follow the order of
    // attaching, so the loop below can expect 10 * (i + 1): 10 for the first record and 20 for the
    // second.
    ASSERT_TRUE(object->Geometry()->AttachUserData(new CTaggedRecord(1, 0, 10)));
    ASSERT_TRUE(object->Geometry()->AttachUserData(new CTaggedRecord(2, 1, 20)));
    ASSERT_TRUE(object->AttachUserData(new CTaggedRecord(3, 0, 30)));
    // The meshes must exist before the duplication, or there would be none to compare at the end.
    object->CreateMeshes(1, QX_MeshParameters(), false);

    std::unique_ptr<CVexaObject> copy(object->Duplicate());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Attributes(), attributes);
    EXPECT_EQ(copy->Document(), nullptr);
    ASSERT_NE(copy->Geometry(), object->Geometry());
    EXPECT_TRUE(copy->Geometry()->IsKindOf(&CTestSurface::ClassRecord));
    ASSERT_EQ(copy->Geometry()->UserDataCount(), 2);
    for (int i = 0; i < 2; ++i)
    {
        const auto* record = dynamic_cast<const CTaggedRecord*>(copy->Geometry()->UserDataAt(i));
        ASSERT_NE(record, nullptr);
        EXPECT_NE(record, object->Geometry()->UserDataAt(i)) << "a copy, not the record itself";
        EXPECT_EQ(record->value, 10 * (i + 1)) << "records in their order";
    }
    ASSERT_EQ(copy->UserDataCount(), 1);
    EXPECT_EQ(static_cast<const CTaggedRecord*>(copy->UserDataAt(0))->value, 30);

    QX_SimpleArray<const QX_Mesh*> mine, theirs;
    ASSERT_EQ(copy->GetMeshes(1, theirs), object->GetMeshes(1, mine));
    EXPECT_NE(theirs[0], mine[0]) << "render meshes are copied, not shared";

    // Through the geometry library's duplication and its class records, the same.
    std::unique_ptr<QX_Object> generic(static_cast<const QX_Object&>(*object).Duplicate());
    // Duplicating through the base class gives back a QX_Object pointer, and Cast recovers the
    // real type from it.
    const CVexaObject* cast = CVexaObject::Cast(generic.get());
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->Geometry()->UserDataCount(), 2);
    // Cast answers null for an object of another class, here the surface geometry.
    EXPECT_EQ(CVexaObject::Cast(static_cast<QX_Object*>(copy->Geometry())), nullptr);
}

TEST_F(ObjectTest, MaterialComesFromTheDocumentsTable)
{
    CVexaDoc& doc = NewDoc();
    QX_Material wood;
    wood.name = u"wood";
    QX_Texture grain;
    grain.fileName = u"grain.png";
    grain.mappingChannel = 2;
    wood.AddTexture(grain);
    const int index = doc.MaterialTable().AddMaterial(wood);

    // The first index names the material just added. Both -1 and 7, which lies beyond the table,
    // have to fall back to the default material.
    for (int materialIndex : {index, -1, 7})
    {
        QX_ObjectAttributes attributes;
        attributes.materialIndex = materialIndex;
        const CVexaObject* object = doc.AddMeshObject(SquareMesh(), &attributes);
        const QX_Material material = object->ObjectMaterial();
        if (materialIndex == index)
        {
            EXPECT_EQ(material.name, QX_wString(u"wood"));
            ASSERT_EQ(material.textures.Count(), 1);
            EXPECT_EQ(material.textures[0].mappingChannel, 2);
        }
        else
            EXPECT_EQ(material.name, doc.MaterialTable().DefaultMaterial().name)
                << "index " << materialIndex;
    }
    // An object outside a document has no table to look in and still answers with a material, one
    // without textures.
    EXPECT_EQ(CVexaObject::MakePoint({0, 0, 0})->ObjectMaterial().textures.Count(), 0);
}

TEST_F(ObjectTest, AttributesChangeOnlyOutsideADocument)
{
    std::unique_ptr<CVexaObject> object = CVexaObject::MakeMesh(SquareMesh());
    QX_ObjectAttributes attributes;
    attributes.name = u"free";
    EXPECT_TRUE(object->SetAttributes(attributes));
    CVexaDoc& doc = NewDoc();
    const CVexaObject* added = doc.AddObject(std::move(object));
    attributes.name = u"sneaky";
    // The const_cast gets past the const pointer that the document hands out, so the refusal comes
    // from SetAttributes itself. Objects in a document are changed through the document's
    // ModifyObjectAttributes instead.
    EXPECT_FALSE(const_cast<CVexaObject*>(added)->SetAttributes(attributes));
    EXPECT_EQ(added->Attributes().name, QX_wString(u"free"));
}

} // namespace
