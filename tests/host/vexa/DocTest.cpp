/*
 * Checks the document as the keeper of objects, selection and tables. Adding copies the geometry
 * and returns a const pointer to the document's object, or null with the reason in LastError.
 * CVexaObjRef finds an object again after it has been replaced; a reference made from an
 * identifier searches the active document, so NewDoc, which activates what it creates, changes
 * what it finds. Texture mappings are looked up by identifier and materials by index.
 */
#include "VexaTest.h"

#include "host/vexa/Object.h"

#include <set>

namespace
{

using DocTest = VexaTest;

TEST_F(DocTest, AddedMeshesAreCopiesWithFreshIdentifiersInCreationOrder)
{
    CVexaDoc& doc = NewDoc();
    QX_ObjectAttributes defaults;
    defaults.layerIndex = 4;
    defaults.name = u"default";
    defaults.id = {3, 3, 3, {3}}; // never used for new objects
    doc.SetDefaultAttributes(defaults);

    QX_Mesh mesh = SquareMesh();
    std::set<std::u16string> ids;
    for (int i = 0; i < 5; ++i)
    {
        const CVexaObject* object = doc.AddMeshObject(mesh);
        ASSERT_NE(object, nullptr) << doc.LastError();
        // Objects are indexed in the order they were added, so the newest has index i.
        EXPECT_EQ(doc.ObjectAt(i), object);
        EXPECT_FALSE(QX_UuidIsNil(object->Attributes().id));
        ids.insert(QX_UuidToString(object->Attributes().id));
        EXPECT_EQ(object->Attributes().layerIndex, 4);
        EXPECT_EQ(object->Attributes().name, QX_wString(u"default"));
        EXPECT_EQ(doc.LookupObject(object->Attributes().id), object);
    }
    // A set drops duplicates, so five entries mean five different identifiers.
    EXPECT_EQ(ids.size(), 5u);
    // Changes the caller's mesh after it was added; the stored vertex must keep its old
    // coordinate.
    mesh.m_vertices[0].x = 99;
    EXPECT_EQ(doc.ObjectAt(0)->Mesh()->m_vertices[0].x, 0.0f) << "the document holds a copy";

    // Given attributes keep their identifier when it is free, else the object gets another.
    QX_ObjectAttributes given;
    given.id = {0xAB, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    given.name = u"given";
    const CVexaObject* kept = doc.AddMeshObject(mesh, &given);
    EXPECT_EQ(kept->Attributes().id, given.id);
    EXPECT_EQ(kept->Attributes().name, QX_wString(u"given"));
    // The identifier now belongs to kept, so the same attributes lead to a new identifier and not
    // to a refusal.
    const CVexaObject* clash = doc.AddMeshObject(mesh, &given);
    EXPECT_NE(clash->Attributes().id, given.id);
    // Both objects are named "given", and the lookup returns the one added first.
    EXPECT_EQ(doc.LookupObjectByName(u"given"), kept);
    EXPECT_EQ(doc.LookupObject(QX_nil_uuid), nullptr);

    CVexaHistoryRecord history;
    history.commandName = u"ExtractSoftenedEdgeMesh";
    history.inputObjects.Append(given.id);
    const CVexaObject* made = doc.AddMeshObject(mesh, nullptr, &history, 1);
    ASSERT_NE(made->History(), nullptr);
    EXPECT_EQ(made->History()->commandName, QX_wString(u"ExtractSoftenedEdgeMesh"));
    EXPECT_TRUE(doc.IsSelected(made)) << "select 1 selects the new object";
}

TEST_F(DocTest, UnsoundGeometryIsRefusedWithTheReason)
{
    CVexaDoc& doc = NewDoc();
    QX_Mesh outOfRange = SquareMesh();
    // The square has vertices 0 to 3, so 4 is the first index past the end.
    outOfRange.m_faces[1].vi[2] = 4;
    QX_Mesh negative = SquareMesh();
    negative.m_faces[0].vi[0] = -1;
    struct Case
    {
        QX_Mesh mesh;
        std::string error;
    };
    const Case cases[] = {
        {QX_Mesh(), "The mesh has no faces."},
        {outOfRange,
         "Face 1 of the mesh names vertex 4, which the mesh (4 vertices) does not have."},
        {negative,
         "Face 0 of the mesh names vertex -1, which the mesh (4 vertices) does not have."},
    };
    // A valid object to replace, so that a failing ReplaceObject below is due to the mesh and not
    // to the reference.
    const CVexaObject* target = doc.AddMeshObject(SquareMesh());
    for (const Case& c : cases)
    {
        EXPECT_EQ(doc.AddMeshObject(c.mesh), nullptr);
        EXPECT_EQ(doc.LastError(), c.error);
        EXPECT_EQ(doc.ReplaceObject(CVexaObjRef(target), c.mesh), nullptr);
        EXPECT_EQ(doc.LastError(), c.error);
        // An object built outside the document passes through the same check when it is handed
        // over.
        EXPECT_EQ(doc.AddObject(CVexaObject::MakeMesh(c.mesh)), nullptr);
    }
    // A single point is one short of the smallest curve.
    QX_SimpleArray<QX_3dPoint> lone;
    lone.Append({0, 0, 0});
    EXPECT_EQ(doc.AddCurveObject(lone), nullptr);
    EXPECT_EQ(doc.LastError(), "A curve needs at least two points.");
    EXPECT_EQ(doc.AddObject(nullptr), nullptr);
    // Here there is an object but nothing in it, unlike the null pointer before; the message below
    // belongs to this call.
    EXPECT_EQ(doc.AddObject(std::make_unique<CVexaObject>()), nullptr);
    EXPECT_EQ(doc.LastError(), "The object has no geometry.");
    // Only target is left, so none of the refused calls added anything.
    EXPECT_EQ(doc.ObjectCount(), 1);
    EXPECT_EQ(doc.LookupObject(target->Attributes().id), target) << "refusals replace nothing";
}

TEST_F(DocTest, ReferencesFindTheObjectAgainAfterReplacement)
{
    CVexaDoc& doc = NewDoc();
    const CVexaObject* point = doc.AddPointObject({1, 2, 3});
    const CVexaObject* mesh = doc.AddMeshObject(SquareMesh());
    // Two ways to refer to one object: this one remembers where the object lives, the next one
    // knows only its identifier. They part once another document becomes active.
    const CVexaObjRef byObject(mesh);
    const CVexaObjRef byId(mesh->Attributes().id);
    EXPECT_EQ(byObject.Object(), mesh);
    EXPECT_EQ(byObject.Mesh(), mesh->Mesh());
    EXPECT_EQ(CVexaObjRef(point).Mesh(), nullptr) << "a point is no mesh";

    // The replacement takes over the identifier, so both references lead to it. Code that must
    // outlast a replacement should hold a reference and not the old object pointer.
    const CVexaObject* replaced = doc.ReplaceObject(byObject, SquareMesh(2));
    EXPECT_EQ(byObject.Object(), replaced);
    EXPECT_EQ(byId.Object(), replaced);

    // An identifier reference looks in the active document; an object reference in its own.
    CVexaDoc& other = NewDoc();
    // NewDoc has made other the active document, and it has no object with this identifier.
    EXPECT_EQ(byId.Object(), nullptr);
    EXPECT_EQ(byObject.Object(), replaced);
    EXPECT_EQ(byObject.Document(), &doc);
    EXPECT_EQ(other.ReplaceObject(byObject, SquareMesh()), nullptr)
        << "another document's object is not this document's";

    // This object belongs to no document, so the reference leads straight to it. The unique_ptr
    // remains the owner and has to outlive any use of the reference.
    std::unique_ptr<CVexaObject> free = CVexaObject::MakeMesh(SquareMesh());
    EXPECT_EQ(CVexaObjRef(free.get()).Object(), free.get());
    EXPECT_EQ(CVexaObjRef().Object(), nullptr);

    VexaApp().CloseDocument(&doc);
    // The reference notices that its document is gone and answers null instead of a stale pointer.
    EXPECT_EQ(byObject.Object(), nullptr) << "its document is closed";
}

TEST_F(DocTest, SelectionKeepsItsOrder)
{
    CVexaDoc& doc = NewDoc();
    const CVexaObject* a = doc.AddMeshObject(SquareMesh());
    const CVexaObject* b = doc.AddMeshObject(SquareMesh());
    const CVexaObject* c = doc.AddMeshObject(SquareMesh());
    // a is selected twice: the second call succeeds but neither adds an entry nor moves it, which
    // leaves c, a, b.
    for (const CVexaObject* o : {c, a, b, a})
        EXPECT_TRUE(doc.SelectObject(CVexaObjRef(o)));
    ASSERT_EQ(doc.SelectedObjectCount(), 3);
    EXPECT_EQ(doc.SelectedObject(0), c);
    EXPECT_EQ(doc.SelectedObject(1), a);
    EXPECT_EQ(doc.SelectedObject(2), b);
    EXPECT_EQ(doc.SelectedObject(3), nullptr);
    doc.SelectObject(CVexaObjRef(a), false);
    // Deleting a selected object also takes it out of the selection. With a unselected just
    // before, b moves up to index 0.
    doc.DeleteObject(CVexaObjRef(c));
    ASSERT_EQ(doc.SelectedObjectCount(), 1);
    EXPECT_EQ(doc.SelectedObject(0), b);
    doc.UnselectAll();
    EXPECT_EQ(doc.SelectedObjectCount(), 0);
}

TEST_F(DocTest, ViewRequestsAreCounted)
{
    CVexaDoc& doc = NewDoc();
    doc.Regen();
    doc.Regen();
    doc.DeferredRedraw();
    // Two requests in a row count as two and are not merged, and redraws have a counter of their
    // own.
    EXPECT_EQ(doc.RegenCount(), 2);
    EXPECT_EQ(doc.RedrawCount(), 1);
}

TEST_F(DocTest, TextureMappingsAreFoundByIdentifier)
{
    CVexaDoc& doc = NewDoc();
    CVexaTextureMappingTable& table = doc.TextureMappingTable();
    QX_TextureMapping planar;
    planar.type = QX_TextureMapping::Type::Plane;
    QX_UUID id;
    // The identifier given to the stored mapping comes back through id, since planar itself is
    // passed in without one.
    ASSERT_TRUE(table.AddTextureMapping(planar, &id));
    EXPECT_FALSE(QX_UuidIsNil(id)) << "a nil identifier gets a fresh one";
    QX_TextureMapping named = planar;
    named.id = id;
    EXPECT_FALSE(table.AddTextureMapping(named)) << "identifiers are unique in the table";

    QX_TextureMapping found;
    ASSERT_TRUE(table.GetTextureMapping(id, found));
    EXPECT_EQ(found.type, QX_TextureMapping::Type::Plane);
    // Taken before the change, as a fingerprint that the new type must alter.
    const uint32_t crc = found.MappingCRC();
    found.type = QX_TextureMapping::Type::Box;
    // found is a copy, so the edit reaches the table only through this call, which picks the entry
    // by the identifier inside found.
    ASSERT_TRUE(table.ModifyTextureMapping(found));
    // Read back through the document to show that table refers to the document's own table and not
    // to a copy.
    ASSERT_TRUE(doc.TextureMappingTable().GetTextureMapping(id, found));
    EXPECT_NE(found.MappingCRC(), crc);
    EXPECT_TRUE(table.DeleteTextureMapping(id));
    // Once the entry is deleted, reading, modifying and deleting it again all fail; modifying does
    // not bring it back.
    EXPECT_FALSE(table.GetTextureMapping(id, found));
    EXPECT_FALSE(table.ModifyTextureMapping(found));
    EXPECT_FALSE(table.DeleteTextureMapping(id));
}

TEST_F(DocTest, MaterialsAreFoundByIndex)
{
    CVexaMaterialTable table;
    QX_Material red;
    red.diffuse = QX_Color(255, 0, 0);
    // AddMaterial answers the index of the new entry, counted from 0.
    EXPECT_EQ(table.AddMaterial(red), 0);
    EXPECT_EQ(table.AddMaterial(QX_Material()), 1);
    EXPECT_EQ(table.Material(0)->diffuse, QX_Color(255, 0, 0));
    EXPECT_TRUE(table.ModifyMaterial(1, red));
    // Index 2 is one past the end: modifying refuses it and does not append.
    EXPECT_FALSE(table.ModifyMaterial(2, red));
    EXPECT_EQ(table.Material(-1), nullptr);
    EXPECT_EQ(table.Material(2), nullptr);
}

} // namespace
