/*
 * Runs object picks against a small document, with queued answers or a prepared selection in place
 * of a user, and checks the result, the picked objects and the messages. GetObjects takes a
 * minimum and a maximum: answers are read in turn, unsuitable ones cost a message and another
 * prompt, and the pick ends at the maximum, at an empty answer once the minimum is met, or at a
 * cancel. With pre-selection enabled, a fitting selection is taken before a prompt is shown.
 */
#include "VexaTest.h"

#include "host/vexa/GetObject.h"
#include "host/vexa/Object.h"

namespace
{

// A document of a mesh "m0", a point "p", a mesh "m1" and a surface "s", in that order.
class GetObjectTest : public VexaTest
{
protected:
    // The order of adding fixes the indexes that PushIndex uses: 0 for m0, 1 for p, 2 for m1, 3
    // for s.
    void SetUp() override
    {
        VexaTest::SetUp();
        CVexaDoc& doc = NewDoc();
        QX_ObjectAttributes named;
        named.name = u"m0";
        m0 = doc.AddMeshObject(SquareMesh(), &named);
        named.name = u"p";
        p = doc.AddPointObject({0, 0, 0}, &named);
        named.name = u"m1";
        m1 = doc.AddMeshObject(SquareMesh(), &named);
        std::unique_ptr<CVexaObject> surface = MakeTestSurface();
        named.name = u"s";
        // Set before the move: AddObject takes the surface over and gives back a pointer kept as
        // const.
        surface->SetAttributes(named);
        s = doc.AddObject(std::move(surface));
        meshes.SetCommandPrompt(u"Select meshes");
        meshes.SetGeometryFilter(QX_MeshObject);
    }

    // Turns references into addresses in pick order, so comparisons check both identity and order.
    std::vector<const CVexaObject*> Picked(const CVexaGetObject& get)
    {
        std::vector<const CVexaObject*> picked;
        for (int i = 0; i < get.ObjectCount(); ++i)
            picked.push_back(get.Object(i).Object());
        return picked;
    }

    CVexaDoc& Doc() { return *VexaApp().ActiveDoc(); }

    const CVexaObject *m0 = nullptr, *p = nullptr, *m1 = nullptr, *s = nullptr;
    CVexaGetObject meshes;
};

TEST_F(GetObjectTest, PicksByObjectIndexAndNameThroughTheFilter)
{
    Input().PushName(u"m1");
    Input().PushIndex(1);    // the point: refused by the filter
    Input().PushObject(*m1); // picked already
    Input().PushName(u"nobody");
    Input().PushIndex(9);
    Input().PushNumber(2);
    Input().PushObject(*m0);
    Input().PushNothing();
    // A maximum of 0 sets no upper bound, so the empty answer is what ends this pick.
    EXPECT_EQ(meshes.GetObjects(1, 0), CVexaGetObject::object);
    EXPECT_EQ(meshes.Result(), 12);
    EXPECT_EQ(Picked(meshes), (std::vector<const CVexaObject*>{m1, m0}));
    EXPECT_EQ(Input().Messages(),
              (std::vector<std::u16string>{
                  u"The object \"p\" (point) is not of a kind asked for (mesh).",
                  u"The object \"m1\" (mesh) is picked already.",
                  u"The document has no object named \"nobody\".",
                  u"The document has no object #9 (it has 4).",
                  u"Select objects; a number is no answer here.",
              }));
    // Two picks, five refusals and the closing empty answer make eight prompts.
    EXPECT_EQ(Input().PromptsShown().size(), 8u);
    EXPECT_EQ(Input().PromptsShown()[0], u"Select meshes:");
}

TEST_F(GetObjectTest, TheMaximumEndsThePickAndNothingNeedsTheMinimum)
{
    Input().PushNothing(); // too few yet: asked again
    Input().PushIndex(0);
    Input().PushIndex(2);
    Input().PushIndex(3); // never asked for: two is the maximum
    CVexaGetObject get;
    EXPECT_EQ(get.GetObjects(2, 2), CVexaGetObject::object);
    EXPECT_EQ(Picked(get), (std::vector<const CVexaObject*>{m0, m1}));
    // The second pick reached the maximum and ended the question without an empty answer, so index
    // 3 is still queued.
    EXPECT_EQ(Input().PendingAnswers(), 1);
    EXPECT_EQ(Input().Messages(), std::vector<std::u16string>{u"Select at least 2 objects."});
}

TEST_F(GetObjectTest, AcceptNothingAndCancel)
{
    struct Case
    {
        bool acceptNothing;
        std::vector<CVexaAnswer::Kind> answers;
        int result;
        int count;
    };
    using K = CVexaAnswer::Kind;
    const Case cases[] = {
        {true, {K::Nothing}, CVexaGetObject::nothing, 0},
        {false, {K::Nothing, K::Cancel}, CVexaGetObject::cancel, 0},
        {true, {K::Cancel}, CVexaGetObject::cancel, 0},
    };
    for (const Case& c : cases)
    {
        for (K kind : c.answers)
        {
            CVexaAnswer answer;
            answer.kind = kind;
            Input().Push(answer);
        }
        // The getter is shared by the cases and keeps this setting, so it is set anew for each.
        meshes.AcceptNothing(c.acceptNothing ? 1 : 0);
        EXPECT_EQ(meshes.GetObjects(1, 0), c.result);
        EXPECT_EQ(meshes.ObjectCount(), c.count);
        // Shows that the second case read both answers: the empty one was refused and the cancel
        // then ended the pick.
        EXPECT_EQ(Input().PendingAnswers(), 0);
    }
    // A cancel after picks drops them.
    Input().PushIndex(0);
    Input().PushCancel();
    EXPECT_EQ(meshes.GetObjects(1, 0), CVexaGetObject::cancel);
    EXPECT_EQ(meshes.ObjectCount(), 0);
}

// This test verifies that enabled pre-selection takes selected objects without a prompt, and
// that objects the filter refuses are passed over or void the pre-selection as asked.
TEST_F(GetObjectTest, PreSelectionIsTakenWithoutAsking)
{
    // The point sits between the two meshes, so passing it over must leave m1 and m0 in selection
    // order.
    Doc().SelectObject(CVexaObjRef(m1));
    Doc().SelectObject(CVexaObjRef(p));
    Doc().SelectObject(CVexaObjRef(m0));

    meshes.EnablePreSelect(1, 1);
    EXPECT_EQ(meshes.GetObjects(1, 0), CVexaGetObject::object);
    EXPECT_EQ(Picked(meshes), (std::vector<const CVexaObject*>{m1, m0})) << "selection order";
    EXPECT_TRUE(Input().PromptsShown().empty()) << "no prompt with pre-selection";

    // The point voids the pre-selection when unacceptable objects are not passed over.
    meshes.EnablePreSelect(1, 0);
    Input().PushIndex(2);
    EXPECT_EQ(meshes.GetObjects(1, 1), CVexaGetObject::object);
    EXPECT_EQ(Picked(meshes), std::vector<const CVexaObject*>{m1});
    // One prompt in total: the first pick showed none.
    EXPECT_EQ(Input().PromptsShown().size(), 1u);

    // More selected than the maximum: the user is asked.
    meshes.EnablePreSelect(1, 1);
    // Two meshes remain once the point is passed over, one more than the maximum of 1, so the
    // selection is not cut down but set aside for the queued index.
    Input().PushIndex(0);
    EXPECT_EQ(meshes.GetObjects(1, 1), CVexaGetObject::object);
    EXPECT_EQ(Picked(meshes), std::vector<const CVexaObject*>{m0});

    // Pre-selection off: asked although objects are selected.
    CVexaGetObject any;
    // This getter has no filter either, so the surface is acceptable.
    Input().PushIndex(3);
    EXPECT_EQ(any.GetObjects(1, 1), CVexaGetObject::object);
    EXPECT_EQ(Picked(any), std::vector<const CVexaObject*>{s});
}

TEST_F(GetObjectTest, FilterMasksCombineTypes)
{
    CVexaGetObject shapes;
    // The types combine as bits, so either kind passes, and a refusal lists both.
    shapes.SetGeometryFilter(QX_SurfaceObject | QX_BrepObject);
    Input().PushName(u"m0");
    Input().PushName(u"s");
    EXPECT_EQ(shapes.GetObjects(1, 1), CVexaGetObject::object);
    EXPECT_EQ(Picked(shapes), std::vector<const CVexaObject*>{s});
    EXPECT_EQ(Input().Messages(),
              std::vector<std::u16string>{
                  u"The object \"m0\" (mesh) is not of a kind asked for (surface, brep)."});
}

TEST_F(GetObjectTest, WithoutADocumentThePickIsCancelled)
{
    VexaApp().CloseAllDocuments();
    Input().PushIndex(0);
    EXPECT_EQ(meshes.GetObjects(1, 0), CVexaGetObject::cancel);
    EXPECT_EQ(Input().PendingAnswers(), 1) << "nothing was asked";
}

} // namespace
