/*
 * Replaces, deletes, remeshes and edits objects of a document and checks which events watchers
 * hear, in what order and in what state of the document. A recording watcher turns each callback
 * into a Heard entry, filled while the callback runs, so a test can still compare the log once the
 * object is gone. The watcher registers in its constructor, so tests set up their objects first to
 * keep those steps out of the log. The onEvent hook lets a test act in the middle of an event.
 */
#include "VexaTest.h"

#include "host/vexa/EventWatcher.h"
#include "host/vexa/Object.h"

#include <functional>

namespace
{

// One event as a watcher heard it, with what it could see of the document at that moment.
struct Heard
{
    std::string event;
    std::u16string object;   // the object's name
    std::u16string previous; // previous attributes' name (attribute changes)
    // Holds the reason code of a change event, or the mesh tolerance cut to a whole number for a
    // properties event; 0 for the rest.
    int reason = 0;
    bool lookupFindsIt = false; // the document's lookup of the id answers this very object
    int vertexCount = -1;       // the object's mesh is still whole

    bool operator==(const Heard&) const = default;
};

// GoogleTest finds this overload through the namespace of Heard when a comparison fails. Names are
// narrowed one char16_t at a time, which suits ASCII names such as "a".
void PrintTo(const Heard& h, std::ostream* os)
{
    *os << h.event << "(" << std::string(h.object.begin(), h.object.end()) << ", "
        << std::string(h.previous.begin(), h.previous.end()) << ", " << h.reason << ", lookup "
        << h.lookupFindsIt << ", vertices " << h.vertexCount << ")";
}

class CRecordingWatcher : public CVexaEventWatcher
{
public:
    CRecordingWatcher()
    {
        Register();
        Enable();
    }
    void OnDocumentPropertiesChanged(CVexaDoc& doc) override
    {
        Heard h{"properties", u"", u""};
        if (doc.ObjectCount() > 0)
        {
            // Object 0 speaks for the whole document, so a test must add the object whose meshes
            // it wants to observe before the others.
            QX_MeshParameters made;
            doc.ObjectAt(0)->GetMadeMeshParameters(made);
            h.reason = static_cast<int>(made.tolerance); // which parameters the meshes have
        }
        Hear(h);
    }
    void OnDeleteObject(CVexaDoc& doc, const CVexaObject& object) override
    {
        Hear(Describe("delete", doc, object));
    }
    void OnModifyObjectAttributes(CVexaDoc& doc, const CVexaObject& object,
                                  const QX_ObjectAttributes& previous) override
    {
        Heard h = Describe("attributes", doc, object);
        h.previous = previous.name.Str();
        Hear(h);
    }
    void OnObjectChanged(CVexaDoc& doc, const CVexaObject& object, int reason) override
    {
        Heard h = Describe("changed", doc, object);
        h.reason = reason;
        Hear(h);
    }

    std::vector<Heard> heard;
    std::function<void()> onEvent;

private:
    static Heard Describe(const char* event, CVexaDoc& doc, const CVexaObject& object)
    {
        Heard h{event, object.Attributes().name.Str(), u""};
        // Compares addresses, not identifiers. During a replacement the successor already answers
        // to the same id, so the lookup succeeds but yields another object and this becomes false;
        // during a plain deletion it is still true.
        h.lookupFindsIt = doc.LookupObject(object.Attributes().id) == &object;
        h.vertexCount = object.Mesh() != nullptr ? object.Mesh()->VertexCount() : -1;
        return h;
    }
    void Hear(const Heard& h)
    {
        // Logs before calling the hook, so the event is counted even when the hook unregisters
        // this watcher.
        heard.push_back(h);
        if (onEvent)
            onEvent();
    }
};

QX_ObjectAttributes Named(const char16_t* name)
{
    QX_ObjectAttributes attributes;
    attributes.name = name;
    return attributes;
}

QX_Mesh Triangle()
{
    QX_Mesh mesh;
    mesh.m_vertices.Append({0, 0, 0});
    mesh.m_vertices.Append({1, 0, 0});
    mesh.m_vertices.Append({0, 1, 0});
    // A face has four vertex indexes; repeating the last one, 2, makes it a triangle.
    mesh.m_faces.Append({{0, 1, 2, 2}});
    return mesh;
}

using EventTest = VexaTest;

TEST_F(EventTest, ReplacingWithAMeshTellsOfTheOldObjectWhileItIsWhole)
{
    CVexaDoc& doc = NewDoc();
    const QX_ObjectAttributes a = Named(u"a");
    const CVexaObject* old = doc.AddMeshObject(SquareMesh(), &a);
    doc.SelectObject(CVexaObjRef(old));
    const QX_UUID id = old->Attributes().id;
    CRecordingWatcher watcher;

    const CVexaObject* replacement = doc.ReplaceObject(CVexaObjRef(old), Triangle());
    ASSERT_NE(replacement, nullptr);
    // The old square (4 vertices) is heard of while the lookup already finds its successor.
    EXPECT_EQ(watcher.heard, (std::vector<Heard>{{"delete", u"a", u"", 0, false, 4}}));
    EXPECT_EQ(doc.LookupObject(id), replacement);
    QX_ObjectAttributes kept = a;
    kept.id = id;
    EXPECT_EQ(replacement->Attributes(), kept);
    EXPECT_EQ(replacement->Mesh()->VertexCount(), 3);
    EXPECT_TRUE(doc.IsSelected(replacement)) << "the replacement keeps the selection";
    EXPECT_EQ(doc.ObjectCount(), 1);
}

TEST_F(EventTest, ReplacingWithAnObjectKeepsIdentifierAndChosenAttributes)
{
    CVexaDoc& doc = NewDoc();
    const QX_ObjectAttributes a = Named(u"a");
    const CVexaObject* original = doc.AddMeshObject(SquareMesh(), &a);
    const QX_UUID id = original->Attributes().id;
    CRecordingWatcher watcher;

    for (bool keepNew : {false, true})
    {
        // In round one keepNew is false: the copy arrives named "b" but takes over "a". Round two
        // duplicates that object and keeps the new name, so "b" stays. That is why both deletions
        // below tell of an object named "a".
        CVexaObject* copy = doc.LookupObject(id)->Duplicate();
        QX_ObjectAttributes renamed = Named(u"b");
        renamed.id = {1, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1}};
        copy->SetAttributes(renamed);
        // On success the document owns the copy, hence the raw pointer; on refusal, as below, the
        // caller still does.
        ASSERT_TRUE(doc.ReplaceObject(CVexaObjRef(doc.LookupObject(id)), copy, keepNew));
        EXPECT_EQ(doc.LookupObject(id), copy);
        EXPECT_EQ(copy->Attributes().id, id) << "the identifier always stays";
        EXPECT_EQ(copy->Attributes().name, QX_wString(keepNew ? u"b" : u"a"));
    }
    EXPECT_EQ(watcher.heard, (std::vector<Heard>{{"delete", u"a", u"", 0, false, 4},
                                                 {"delete", u"a", u"", 0, false, 4}}));

    // Refusals leave the caller owning the object and the document untouched.
    std::unique_ptr<CVexaObject> spare(doc.LookupObject(id)->Duplicate());
    // An unknown id leaves nothing to replace. The spare stays with its unique_ptr throughout,
    // since a refused call does not take it over.
    EXPECT_FALSE(doc.ReplaceObject(CVexaObjRef(QX_UUID{7, 7, 7, {7}}), spare.get(), false));
    EXPECT_FALSE(doc.ReplaceObject(CVexaObjRef(doc.LookupObject(id)), nullptr, false));
    auto* inDocument = const_cast<CVexaObject*>(doc.LookupObject(id));
    EXPECT_FALSE(doc.ReplaceObject(CVexaObjRef(inDocument), inDocument, false));
    EXPECT_FALSE(doc.ReplaceObject(CVexaObjRef(spare.get()), spare.get(), false))
        << "a reference to a free object names nothing in the document";
    EXPECT_EQ(watcher.heard.size(), 2u);
}

TEST_F(EventTest, AttributeChangesTellThePreviousAttributes)
{
    CVexaDoc& doc = NewDoc();
    const QX_ObjectAttributes a = Named(u"a");
    const CVexaObject* object = doc.AddMeshObject(SquareMesh(), &a);
    const QX_UUID id = object->Attributes().id;
    CRecordingWatcher watcher;

    QX_ObjectAttributes changed = Named(u"b");
    changed.id = {5, 5, 5, {5}}; // ignored: identifiers stay
    changed.layerIndex = 3;
    const int redraws = doc.RedrawCount();
    // The last argument selects a quiet change: 0 asks for a redraw, 1 does not. Both raise an
    // event.
    ASSERT_TRUE(doc.ModifyObjectAttributes(CVexaObjRef(object), changed, 0));
    ASSERT_TRUE(doc.ModifyObjectAttributes(CVexaObjRef(object), Named(u"c"), 1));
    // The object already has its new name when the event comes; the old one travels in the
    // previous attributes.
    EXPECT_EQ(watcher.heard, (std::vector<Heard>{{"attributes", u"b", u"a", 0, true, 4},
                                                 {"attributes", u"c", u"b", 0, true, 4}}));
    EXPECT_EQ(doc.LookupObject(id), object) << "changed in place, not replaced";
    EXPECT_EQ(object->Attributes().id, id);
    EXPECT_EQ(doc.RedrawCount(), redraws + 1) << "a quiet change asks for no redraw";
    EXPECT_FALSE(doc.ModifyObjectAttributes(CVexaObjRef(QX_UUID{5, 5, 5, {5}}), changed));
}

TEST_F(EventTest, DocumentPropertiesRemakeRenderMeshesBeforeTheEvent)
{
    CVexaDoc& doc = NewDoc();
    std::unique_ptr<CVexaObject> surface = MakeTestSurface(2);
    surface->SetAttributes(Named(u"s"));
    const CVexaObject* object = doc.AddObject(std::move(surface));
    const CVexaObject* untouched = doc.AddObject(MakeTestSurface(2));
    QX_MeshParameters parameters = doc.RenderMeshParameters();
    // Gives the first object meshes with the old parameters; the second gets none, to show that
    // remaking skips it.
    object->CreateMeshes(1, parameters, false);
    CRecordingWatcher watcher;

    parameters.tolerance = 7;
    ASSERT_TRUE(doc.SetRenderMeshParameters(parameters));
    EXPECT_EQ(watcher.heard, (std::vector<Heard>{{"properties", u"", u"", 7}}))
        << "one event, after the meshes were made with the new parameters, none per object";
    QX_SimpleArray<const QX_Mesh*> meshes;
    ASSERT_EQ(object->GetMeshes(1, meshes), 2);
    // The test surface puts the tolerance into this coordinate, so 7 proves that the mesh was made
    // with the new parameters.
    EXPECT_EQ(meshes[0]->m_vertices[1].x, 7.0f);
    EXPECT_EQ(untouched->GetMeshes(1, meshes), 0) << "meshes never made stay unmade";

    EXPECT_FALSE(doc.SetRenderMeshParameters(parameters)) << "no change, no event";
    CVexaDocProperties properties = doc.Properties();
    properties.notes = u"checked";
    EXPECT_TRUE(doc.SetProperties(properties));
    EXPECT_EQ(watcher.heard.size(), 2u);
    // Made twice: by CreateMeshes above and again for the new tolerance. A third make would mean
    // that changing the notes remade them.
    EXPECT_EQ(static_cast<const CTestSurface*>(object->Geometry())->makes, 2)
        << "other properties leave the meshes alone";
}

TEST_F(EventTest, MeshesMadeAnewInADocumentAreAnObjectChange)
{
    CVexaDoc& doc = NewDoc();
    std::unique_ptr<CVexaObject> surface = MakeTestSurface(1);
    surface->SetAttributes(Named(u"s"));
    const CVexaObject* object = doc.AddObject(std::move(surface));
    CRecordingWatcher watcher;
    object->CreateMeshes(1, QX_MeshParameters(), false);
    EXPECT_TRUE(watcher.heard.empty()) << "first meshes replace nothing";
    // This call replaces the meshes made above and DestroyMeshes then removes them, so each of the
    // two raises a change event.
    object->CreateMeshes(1, QX_MeshParameters(), false);
    object->DestroyMeshes();
    EXPECT_EQ(watcher.heard,
              (std::vector<Heard>{
                  {"changed", u"s", u"", CVexaEventWatcher::render_meshes_changed, true, -1},
                  {"changed", u"s", u"", CVexaEventWatcher::render_meshes_changed, true, -1}}));
}

TEST_F(EventTest, DeletingTellsFirstAndOnlyEnabledWatchersHear)
{
    CVexaDoc& doc = NewDoc();
    const QX_ObjectAttributes a = Named(u"a");
    const CVexaObject* object = doc.AddMeshObject(SquareMesh(), &a);
    CRecordingWatcher enabled;
    CRecordingWatcher disabled;
    disabled.Enable(false);
    CRecordingWatcher unregistered;
    unregistered.UnRegister();
    EXPECT_FALSE(unregistered.IsRegistered());

    ASSERT_TRUE(doc.DeleteObject(CVexaObjRef(object)));
    // A deletion is told before the object leaves the document, so the lookup still finds it,
    // unlike in a replacement, where the successor has its place by then.
    EXPECT_EQ(enabled.heard, (std::vector<Heard>{{"delete", u"a", u"", 0, true, 4}}));
    EXPECT_TRUE(disabled.heard.empty());
    EXPECT_TRUE(unregistered.heard.empty());
    EXPECT_EQ(doc.ObjectCount(), 0);
    EXPECT_FALSE(doc.DeleteObject(CVexaObjRef(object)));
}

// This test verifies that watchers may leave, and even be destroyed, inside an event: a
// watcher gone during an event is not called for it, the others are.
TEST_F(EventTest, WatchersMayUnregisterOrDestroyThemselvesInsideAnEvent)
{
    CVexaDoc& doc = NewDoc();
    const CVexaObject* first = doc.AddMeshObject(SquareMesh());
    const CVexaObject* second = doc.AddMeshObject(SquareMesh());

    CRecordingWatcher leaving;
    // Held by pointer so that another watcher's hook can destroy it during the event. It registers
    // between the other two, so its turn has not come by then.
    auto doomed = std::make_unique<CRecordingWatcher>();
    CRecordingWatcher staying;
    leaving.onEvent = [&]
    {
        leaving.UnRegister(); // itself
        doomed.reset();       // and a watcher after it
    };
    // Counts leaving, doomed and staying; the hook removes the first two, hence the drop of 2.
    const int watchers = VexaApp().WatcherCount();
    ASSERT_TRUE(doc.DeleteObject(CVexaObjRef(first)));
    EXPECT_EQ(leaving.heard.size(), 1u);
    EXPECT_EQ(staying.heard.size(), 1u) << "a watcher after the ones that left still hears";
    EXPECT_EQ(VexaApp().WatcherCount(), watchers - 2);

    // A watcher registered during an event first hears the next one.
    CRecordingWatcher late;
    // The constructor has registered and enabled it already, so it has to leave before it can join
    // during the event.
    late.UnRegister();
    staying.onEvent = [&]
    {
        late.Register();
        late.Enable();
    };
    ASSERT_TRUE(doc.DeleteObject(CVexaObjRef(second)));
    EXPECT_EQ(leaving.heard.size(), 1u);
    EXPECT_TRUE(late.heard.empty());
}

} // namespace
