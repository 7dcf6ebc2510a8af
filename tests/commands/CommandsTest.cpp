// The commands SoftenMeshEdges and ExtractSoftenedEdgeMesh run by name in the host, with the
// module loaded through the host's loader and answers fed through the host's input channel.
#include "tests/plugin/CalvoraFixture.h"

#include "host/vexa/Command.h"
#include "host/vexa/EventWatcher.h"
#include "host/vexa/Shape.h"
#include "host/win/Module.h"
#include "host/win/afx/WinApp.h"

#include <algorithm>

namespace
{

using namespace calvoratest;

// The identifiers of objects deleted or replaced, in order.
class CDeleteLog : public CVexaEventWatcher
{
public:
    CDeleteLog()
    {
        Register();
        Enable();
    }
    ~CDeleteLog() override { UnRegister(); }
    void OnDeleteObject(CVexaDoc&, const CVexaObject& object) override
    {
        ids.push_back(object.Attributes().id);
    }
    std::vector<QX_UUID> ids;
};

// Deletes one object when another is replaced or deleted.
class CDeleter : public CVexaEventWatcher
{
public:
    CDeleter(const QX_UUID& trigger, const QX_UUID& victim) : m_trigger(trigger), m_victim(victim)
    {
        Register();
        Enable();
    }
    ~CDeleter() override { UnRegister(); }
    void OnDeleteObject(CVexaDoc& doc, const CVexaObject& object) override
    {
        if (object.Attributes().id == m_trigger && !m_done)
        {
            m_done = true;
            doc.DeleteObject(CVexaObjRef(m_victim));
        }
    }

private:
    QX_UUID m_trigger, m_victim;
    bool m_done = false;
};

bool AllTriangles(const QX_Mesh& mesh)
{
    for (int f = 0; f < mesh.FaceCount(); ++f)
    {
        if (!mesh.m_faces[f].IsTriangle())
            return false;
    }
    return mesh.FaceCount() > 0;
}

bool HasVertex(const QX_Mesh& mesh, const QX_3fPoint& point)
{
    for (int i = 0; i < mesh.VertexCount(); ++i)
    {
        if (mesh.m_vertices[i].DistanceTo(point) < 1e-5)
            return true;
    }
    return false;
}

bool SameMesh(const QX_Mesh& a, const QX_Mesh& b)
{
    if (a.VertexCount() != b.VertexCount() || a.FaceCount() != b.FaceCount())
        return false;
    for (int i = 0; i < a.VertexCount(); ++i)
    {
        if (a.m_vertices[i] != b.m_vertices[i] || a.m_vertexNormals[i] != b.m_vertexNormals[i])
            return false;
    }
    return true;
}

bool PromptShown(const std::u16string& text)
{
    for (const std::u16string& prompt : VexaApp().UserInput().PromptsShown())
    {
        if (prompt.find(text) != std::u16string::npos)
            return true;
    }
    return false;
}

using CommandsTest = CalvoraTest;

// This test verifies that picked meshes are softened and replaced in pick order, with the
// views regenerated once after the last, and that the entered amount is used in single
// precision with auto-align on.
TEST_F(CommandsTest, SoftenMeshEdgesReplacesInPickOrder)
{
    const CVexaObject* a = AddMesh(BoxMesh({0, 0, 0}), u"A");
    const CVexaObject* b = AddMesh(BoxMesh({2, 0, 0}), u"B");
    const CVexaObject* c = AddMesh(BoxMesh({4, 0, 0}), u"C");
    const QX_UUID ids[] = {c->Attributes().id, a->Attributes().id, b->Attributes().id};
    const int regens = Doc().RegenCount();
    CDeleteLog log;

    EXPECT_EQ(Run(u"SoftenMeshEdges", {Pick(c), Pick(a), Pick(b), Nothing(), Number(0.2)}),
              CVexaCommand::success);
    EXPECT_EQ(log.ids, std::vector<QX_UUID>(std::begin(ids), std::end(ids)));
    EXPECT_EQ(Doc().RegenCount(), regens + 1);
    EXPECT_TRUE(PromptShown(u"Select meshes"));
    EXPECT_TRUE(PromptShown(u"Softening <1>:")) << "the amount starts at 1";
    for (const QX_UUID& id : ids)
    {
        const QX_Mesh* softened = CVexaObjRef(id).Mesh();
        ASSERT_NE(softened, nullptr);
        EXPECT_GT(softened->VertexCount(), 24) << "strip and corner vertices were added";
    }
    // the corner (0, 0, 0) of A's bottom moves along the bisector by the amount
    const float along = static_cast<float>(static_cast<double>(0.2f) / std::sqrt(2.0));
    EXPECT_TRUE(HasVertex(*CVexaObjRef(ids[1]).Mesh(), {along, along, 0.0f}));
}

// This test verifies that selected meshes are taken without a pick prompt, that an amount of
// 0 is accepted, and that the objects' own settings (chamfer on, auto-align off) are not
// what this command softens with.
TEST_F(CommandsTest, SoftenMeshEdgesTakesSelectionAndIgnoresObjectSettings)
{
    const CVexaObject* plain = AddMesh(BoxMesh(), u"plain");
    const CVexaObject* tuned =
        Doc().AddObject(WithRecord(CVexaObject::MakeMesh(BoxMesh()),
                                   StoredRecord("<xml><calvora-object-data>"
                                                "<chamfer type=\"bool\">true</chamfer>"
                                                "<auto-align-on type=\"bool\">false</auto-align-on>"
                                                "</calvora-object-data></xml>")));
    ASSERT_NE(tuned, nullptr);
    const QX_UUID plainId = plain->Attributes().id, tunedId = tuned->Attributes().id;
    Doc().SelectObject(CVexaObjRef(plain));
    Doc().SelectObject(CVexaObjRef(tuned));

    EXPECT_EQ(Run(u"SoftenMeshEdges", {Number(0.1)}), CVexaCommand::success);
    EXPECT_FALSE(PromptShown(u"Select meshes")) << "the selection was taken";
    ASSERT_NE(CVexaObjRef(tunedId).Mesh(), nullptr);
    EXPECT_TRUE(SameMesh(*CVexaObjRef(plainId).Mesh(), *CVexaObjRef(tunedId).Mesh()))
        << "softened alike: the stored settings are not this command's";

    Doc().UnselectAll();
    const CVexaObject* zero = AddMesh(BoxMesh({3, 0, 0}));
    const QX_UUID zeroId = zero->Attributes().id;
    EXPECT_EQ(Run(u"SoftenMeshEdges", {Pick(zero), Nothing(), Number(0.0)}), CVexaCommand::success);
    EXPECT_NE(Lookup(zeroId), zero) << "replaced";
}

// This test verifies cancelling: at the pick, by ending it without objects, and at the
// amount; nothing changes.
TEST_F(CommandsTest, SoftenMeshEdgesCancelled)
{
    const CVexaObject* mesh = AddMesh(BoxMesh());
    CDeleteLog log;
    EXPECT_EQ(Run(u"SoftenMeshEdges", {Cancel()}), CVexaCommand::cancel);
    EXPECT_EQ(Run(u"SoftenMeshEdges", {Nothing()}), CVexaCommand::cancel);
    EXPECT_EQ(Run(u"SoftenMeshEdges", {Pick(mesh), Nothing(), Cancel()}), CVexaCommand::cancel);
    EXPECT_TRUE(log.ids.empty());
    EXPECT_EQ(Doc().ObjectAt(0), mesh);
}

// This test verifies the failures: a mesh that cannot be softened is left as it is and
// named, the others are still softened, and the run answers failure; a picked object that
// is no mesh any more when its turn comes stops the run at once, keeping what was replaced
// before it and leaving the views.
TEST_F(CommandsTest, SoftenMeshEdgesFailures)
{
    QX_Mesh noNormals = BoxMesh({2, 0, 0});
    noNormals.m_vertexNormals.Empty();
    const CVexaObject* first = AddMesh(BoxMesh());
    const CVexaObject* broken = AddMesh(noNormals, u"no normals");
    const CVexaObject* last = AddMesh(BoxMesh({4, 0, 0}));
    const QX_UUID firstId = first->Attributes().id, lastId = last->Attributes().id;
    const int regens = Doc().RegenCount();
    EXPECT_EQ(
        Run(u"SoftenMeshEdges", {Pick(first), Pick(broken), Pick(last), Nothing(), Number(0.1)}),
        CVexaCommand::failure);
    EXPECT_TRUE(PrintedContains(u"SoftenMeshEdges: \"no normals\" was left as it is"));
    EXPECT_EQ(Lookup(broken->Attributes().id), broken) << "not replaced by a twin";
    EXPECT_NE(Lookup(firstId), first);
    EXPECT_NE(Lookup(lastId), last);
    EXPECT_EQ(Doc().RegenCount(), regens + 1);

    // The second of three goes while the first is replaced (another plug-in's watcher
    // deleting it, say): the run stops there.
    const CVexaObject* a = AddMesh(BoxMesh({6, 0, 0}));
    const CVexaObject* gone = AddMesh(BoxMesh({8, 0, 0}), u"gone");
    const CVexaObject* c = AddMesh(BoxMesh({10, 0, 0}));
    const QX_UUID aId = a->Attributes().id, goneId = gone->Attributes().id;
    CDeleteLog log;
    CDeleter deleter(aId, goneId);
    printed.clear();
    EXPECT_EQ(Run(u"SoftenMeshEdges", {Pick(a), Pick(gone), Pick(c), Nothing(), Number(0.1)}),
              CVexaCommand::failure);
    ASSERT_EQ(Lookup(goneId), nullptr) << "the watcher deleted it";
    EXPECT_NE(Lookup(aId), a) << "replaced before the failure";
    EXPECT_EQ(Lookup(c->Attributes().id), c) << "not touched after it";
    EXPECT_EQ(log.ids, (std::vector<QX_UUID>{aId, goneId}));
    EXPECT_EQ(Doc().RegenCount(), regens + 1) << "no regeneration";
    EXPECT_TRUE(PrintedContains(u"is no mesh object any more"));
}

// This test verifies the extraction of a brep of three render meshes: one new mesh object of
// triangles only, softened with the brep's settings although its "on" is cleared; the brep
// stays, and the views are asked to redraw.
TEST_F(CommandsTest, ExtractAddsOneTriangleMeshAndKeepsTheObject)
{
    const CVexaObject* brep = AddShape(QX_BrepObject, {0, 0, 0}, 1, 3, u"Brep");
    const QX_UUID id = brep->Attributes().id;
    ASSERT_EQ(Settings({brep}, u"softening=0.2 on=no"), CVexaCommand::success);
    const int objects = Doc().ObjectCount(), redraws = Doc().RedrawCount();

    EXPECT_EQ(Run(u"ExtractSoftenedEdgeMesh", {Pick(Lookup(id))}), CVexaCommand::success);
    ASSERT_EQ(Doc().ObjectCount(), objects + 1);
    EXPECT_NE(Lookup(id), nullptr) << "the brep stays";
    const CVexaObject* added = Doc().ObjectAt(objects);
    ASSERT_EQ(added->ObjectType(), QX_MeshObject);
    EXPECT_TRUE(AllTriangles(*added->Mesh()));
    EXPECT_TRUE(HasVertex(*added->Mesh(), {0.0f, 0.2f, 0.0f})) << "the brep's 0.2";
    EXPECT_EQ(Doc().RedrawCount(), redraws + 1);
    EXPECT_TRUE(PromptShown(u"Select object"));
}

// This test verifies the extraction from the CAD kernel's cylinder, whose render meshes are
// three pieces: one mesh object of triangles, the cylinder kept.
TEST_F(CommandsTest, ExtractFromAKernelCylinder)
{
    std::string error;
    const CVexaShape shape =
        CVexaShape::Cylinder(QX_3dPoint(0, 0, 0), QX_3dVector(0, 0, 1), 1, 2, error);
    ASSERT_FALSE(shape.IsNull()) << error;
    const CVexaObject* cylinder = Doc().AddShapeObject(shape);
    ASSERT_NE(cylinder, nullptr);
    const int objects = Doc().ObjectCount();
    EXPECT_EQ(Run(u"ExtractSoftenedEdgeMesh", {Pick(cylinder)}), CVexaCommand::success);
    ASSERT_EQ(Doc().ObjectCount(), objects + 1);
    EXPECT_EQ(Doc().ObjectAt(0), cylinder) << "the cylinder stays as it was";
    QX_SimpleArray<const QX_Mesh*> own;
    EXPECT_EQ(cylinder->GetMeshes(CVexaObject::render_mesh, own), 3);
    const QX_Mesh* added = Doc().ObjectAt(objects)->Mesh();
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(AllTriangles(*added));
}

// This test verifies that ExtractSoftenedEdgeMesh runs with the class library's resource
// context switched to the module, so that its own resources are found first, and switches
// it back when it returns.
TEST_F(CommandsTest, ExtractRunsInTheModulesResourceContext)
{
    const CVexaObject* brep = AddShape();
    const win::HMODULE module = win::GetModuleHandle(u"Calvora.vxp");
    ASSERT_NE(module, nullptr);
    const win::HINSTANCE before = win::AfxGetResourceHandle();
    ASSERT_NE(before, module);
    win::HINSTANCE during = nullptr;
    const CVexaUserInput::PromptFunction previous = Input().SetPromptFunction(
        [&](const CVexaPromptRequest&) -> std::optional<std::u16string>
        {
            during = win::AfxGetResourceHandle();
            return u"#0";
        });
    EXPECT_EQ(Run(u"ExtractSoftenedEdgeMesh"), CVexaCommand::success);
    Input().SetPromptFunction(previous);
    EXPECT_EQ(during, module) << "asked for the pick inside the module's context";
    EXPECT_EQ(win::AfxGetResourceHandle(), before) << "switched back";
    EXPECT_NE(brep, nullptr);
}

// This test verifies that an object whose render meshes were not made yet gets them made
// with its own parameters, and that with "unweld" no vertex of the new mesh is shared.
TEST_F(CommandsTest, ExtractMakesMissingRenderMeshesAndUnwelds)
{
    const CVexaObject* brep = AddShape();
    const QX_UUID id = brep->Attributes().id;
    ASSERT_EQ(Settings({brep}, u"unweld=yes"), CVexaCommand::success);
    QX_SimpleArray<const QX_Mesh*> own;
    ASSERT_EQ(Lookup(id)->GetMeshes(CVexaObject::render_mesh, own), 0);

    Doc().SelectObject(CVexaObjRef(Lookup(id)));
    EXPECT_EQ(Run(u"ExtractSoftenedEdgeMesh"), CVexaCommand::success) << "the selection";
    QX_MeshParameters made;
    ASSERT_TRUE(Lookup(id)->GetMadeMeshParameters(made));
    EXPECT_EQ(made, Doc().RenderMeshParameters());
    const QX_Mesh* mesh = Doc().ObjectAt(Doc().ObjectCount() - 1)->Mesh();
    ASSERT_NE(mesh, nullptr);
    std::vector<int> uses(static_cast<size_t>(mesh->VertexCount()), 0);
    for (int f = 0; f < mesh->FaceCount(); ++f)
    {
        for (int corner = 0; corner < 3; ++corner)
            ++uses[static_cast<size_t>(mesh->m_faces[f].vi[corner])];
    }
    EXPECT_EQ(*std::max_element(uses.begin(), uses.end()), 1);
}

// This test verifies the pick and the failures: a curve is refused at the pick, a mesh is
// accepted, cancelling answers 1, and an object that can make no render meshes answers 3
// and leaves the document as it was.
TEST_F(CommandsTest, ExtractPickAndFailures)
{
    QX_SimpleArray<QX_3dPoint> polyline;
    polyline.Append(QX_3dPoint(0, 0, 0));
    polyline.Append(QX_3dPoint(1, 0, 0));
    const CVexaObject* curve = Doc().AddCurveObject(polyline);
    ASSERT_NE(curve, nullptr);
    const CVexaObject* mesh = AddMesh(BoxMesh());
    const CVexaObject* unmeshable = AddShape(QX_BrepObject, {0, 0, 0}, 1, 0, u"Unmeshable");
    int objects = Doc().ObjectCount();

    EXPECT_EQ(Run(u"ExtractSoftenedEdgeMesh", {Pick(curve), Cancel()}), CVexaCommand::cancel);
    EXPECT_FALSE(Input().Messages().empty()) << "the refused pick is explained";
    EXPECT_EQ(Doc().ObjectCount(), objects);

    EXPECT_EQ(Run(u"ExtractSoftenedEdgeMesh", {Pick(unmeshable)}), CVexaCommand::failure);
    EXPECT_TRUE(PrintedContains(u"\"Unmeshable\" has no render meshes and cannot make any"));
    EXPECT_EQ(Doc().ObjectCount(), objects);

    EXPECT_EQ(Run(u"ExtractSoftenedEdgeMesh", {Pick(mesh)}), CVexaCommand::success);
    EXPECT_EQ(Doc().ObjectCount(), objects + 1);

    // Render meshes without normals cannot be softened: nothing unsoftened is added.
    auto geometry = std::make_unique<CTestShapeGeometry>(QX_BrepObject, QX_3fPoint(5, 0, 0), 1);
    geometry->normals = false;
    QX_ObjectAttributes attributes;
    attributes.name = u"Bare";
    const CVexaObject* bare =
        Doc().AddObject(std::make_unique<CVexaObject>(std::move(geometry), attributes));
    objects = Doc().ObjectCount();
    printed.clear();
    EXPECT_EQ(Run(u"ExtractSoftenedEdgeMesh", {Pick(bare)}), CVexaCommand::failure);
    EXPECT_TRUE(PrintedContains(u"the render meshes of \"Bare\" could not be softened"));
    EXPECT_EQ(Doc().ObjectCount(), objects);
}

} // namespace
