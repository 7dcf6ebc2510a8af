/*
 * Checks document undo and redo by making changes through the document or a command, stepping back
 * and forth, and comparing object addresses, ids, positions and step counts. Address comparisons
 * matter: they tell the very same object coming back from an equal copy. A watcher created partway
 * through a test records the events raised from then on, so undo and redo are also checked for
 * what they announce.
 */
#include "VexaTest.h"

#include "host/vexa/Command.h"
#include "host/vexa/EventWatcher.h"
#include "host/vexa/Object.h"

namespace
{

// Keeps raw addresses for identity checks and does not own the objects. It registers and enables
// itself on construction, so where it is declared in a test decides which events it sees.
class CDeleteCounter : public CVexaEventWatcher
{
public:
    CDeleteCounter()
    {
        Register();
        Enable();
    }
    void OnDeleteObject(CVexaDoc&, const CVexaObject& object) override
    {
        deleted.push_back(&object);
    }
    void OnModifyObjectAttributes(CVexaDoc&, const CVexaObject& object,
                                  const QX_ObjectAttributes& previous) override
    {
        // Written as new<-old: undoing a rename from "first" to "second" gives "first<-second".
        modified.push_back(object.Attributes().name.Str() + u"<-" + previous.name.Str());
    }
    std::vector<const CVexaObject*> deleted;
    std::vector<std::u16string> modified;
};

using UndoTest = VexaTest;

TEST_F(UndoTest, AddAndDeleteAreTakenBackInPlace)
{
    CVexaDoc& doc = NewDoc();
    const CVexaObject* a = doc.AddMeshObject(SquareMesh());
    const CVexaObject* b = doc.AddMeshObject(SquareMesh());
    const CVexaObject* c = doc.AddMeshObject(SquareMesh());
    const QX_UUID bId = b->Attributes().id;
    // Outside a command or open record, each addition is a step of its own.
    EXPECT_EQ(doc.UndoStepCount(), 3);
    EXPECT_EQ(doc.UndoDescription(), QX_wString(u"Add object"));

    CDeleteCounter watcher;
    ASSERT_TRUE(doc.DeleteObject(CVexaObjRef(b)));
    ASSERT_TRUE(doc.Undo());
    ASSERT_EQ(doc.ObjectCount(), 3);
    EXPECT_EQ(doc.ObjectAt(1), b) << "the deleted object itself comes back in its place";
    EXPECT_EQ(doc.LookupObject(bId), b);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.LookupObject(bId), nullptr);
    // One entry comes from the delete and one from its redo; the undo between them must not add
    // any.
    EXPECT_EQ(watcher.deleted, (std::vector<const CVexaObject*>{b, b}));

    // Undoing the additions removes them, newest first, with their events.
    ASSERT_TRUE(doc.Undo()); // the delete
    ASSERT_TRUE(doc.Undo()); // c's addition
    EXPECT_EQ(doc.ObjectCount(), 2);
    EXPECT_EQ(watcher.deleted.back(), c);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.ObjectAt(2), c);
    EXPECT_EQ(doc.ObjectAt(0), a);
}

TEST_F(UndoTest, ReplacementAndAttributeChangesSwapBack)
{
    CVexaDoc& doc = NewDoc();
    QX_ObjectAttributes first;
    first.name = u"first";
    const CVexaObject* original = doc.AddMeshObject(SquareMesh(), &first);
    const QX_UUID id = original->Attributes().id;
    // The replacement takes over the id, which is why one id can find either object below.
    const CVexaObject* replacement = doc.ReplaceObject(CVexaObjRef(original), SquareMesh(3));
    QX_ObjectAttributes second = first;
    second.name = u"second";
    doc.ModifyObjectAttributes(CVexaObjRef(replacement), second);

    // Created after the replacement and the rename, so both lists hold only what undo raises.
    CDeleteCounter watcher;
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.LookupObject(id)->Attributes().name, QX_wString(u"first"));
    EXPECT_EQ(watcher.modified, std::vector<std::u16string>{u"first<-second"});
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.LookupObject(id), original) << "the replaced object itself is back";
    EXPECT_EQ(watcher.deleted, std::vector<const CVexaObject*>{replacement});
    ASSERT_TRUE(doc.Redo());
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.LookupObject(id), replacement);
    EXPECT_EQ(replacement->Attributes().name, QX_wString(u"second"));
    // Both steps have been redone, so nothing is left to redo.
    EXPECT_FALSE(doc.Redo());
}

class CTripleReplace : public CVexaCommand
{
public:
    QX_UUID CommandUUID() const override { return {0xD0, 0, 0x4000, {0x80, 1}}; }
    const char16_t* CommandName() const override { return u"TripleReplace"; }
    int RunCommand(const CVexaCommandContext& context) override
    {
        CVexaDoc& doc = *context.Document();
        // Replacing keeps the index and the count, so the loop visits each object once. With an
        // empty document it changes nothing and still succeeds.
        for (int i = 0; i < doc.ObjectCount(); ++i)
            doc.ReplaceObject(CVexaObjRef(doc.ObjectAt(i)), SquareMesh(2));
        return success;
    }
};

TEST_F(UndoTest, OneCommandRunIsOneStep)
{
    CVexaDoc& doc = NewDoc();
    std::vector<const CVexaObject*> originals;
    for (int i = 0; i < 3; ++i)
        originals.push_back(doc.AddMeshObject(SquareMesh()));
    // Drops the three addition steps, so the count of 1 below can only come from the command.
    doc.ClearUndo();
    // Constructing it is enough for the run by name to find it; it has to outlive both runs.
    CTripleReplace command;
    ASSERT_EQ(VexaApp().RunCommand(u"TripleReplace"), 0);
    EXPECT_EQ(doc.UndoStepCount(), 1);
    EXPECT_EQ(doc.UndoDescription(), QX_wString(u"TripleReplace"));
    ASSERT_TRUE(doc.Undo());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(doc.ObjectAt(i), originals[static_cast<size_t>(i)]);
    EXPECT_EQ(doc.RedoDescription(), QX_wString(u"TripleReplace"));

    // A run that changes nothing leaves no step; a new change forgets what could be redone.
    VexaApp().CloseAllDocuments();
    CVexaDoc& empty = NewDoc();
    ASSERT_EQ(VexaApp().RunCommand(u"TripleReplace"), 0);
    EXPECT_FALSE(empty.CanUndo());
    empty.AddMeshObject(SquareMesh());
    ASSERT_TRUE(empty.Undo());
    EXPECT_TRUE(empty.CanRedo());
    empty.AddPointObject({0, 0, 0});
    EXPECT_FALSE(empty.CanRedo());
}

TEST_F(UndoTest, RecordsNestAndUndoWaitsForTheirEnd)
{
    CVexaDoc& doc = NewDoc();
    doc.BeginUndoRecord(u"outer");
    doc.AddMeshObject(SquareMesh());
    doc.BeginUndoRecord(u"inner");
    doc.AddMeshObject(SquareMesh());
    doc.EndUndoRecord();
    // One of two ends has been called, so the depth is still 1 and undo refuses.
    EXPECT_FALSE(doc.Undo()) << "the outer record is still open";
    doc.EndUndoRecord();
    EXPECT_EQ(doc.UndoStepCount(), 1);
    // The inner record adds no step and its name is dropped; both additions go back together.
    EXPECT_EQ(doc.UndoDescription(), QX_wString(u"outer"));
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.ObjectCount(), 0);
    doc.EndUndoRecord(); // an end without a beginning changes nothing
    // The stray end must not count as a new change, since that would clear the redo step.
    EXPECT_TRUE(doc.CanRedo());
}

TEST_F(UndoTest, OldestStepsGoBeyondTheLimit)
{
    CVexaDoc& doc = NewDoc();
    doc.SetMaxUndoSteps(2);
    for (int i = 0; i < 4; ++i)
        doc.AddMeshObject(SquareMesh());
    // Four additions with a limit of 2 keep the steps for the third and fourth. Undoing those
    // leaves the first two objects, which can no longer be undone.
    EXPECT_EQ(doc.UndoStepCount(), 2);
    ASSERT_TRUE(doc.Undo());
    ASSERT_TRUE(doc.Undo());
    EXPECT_FALSE(doc.Undo());
    EXPECT_EQ(doc.ObjectCount(), 2);
}

} // namespace
