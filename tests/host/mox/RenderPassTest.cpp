/*
 * Runs whole render passes over a small fake document and checks the draws, their meshes and
 * transforms, the counts and the problems. A pass asks the providers that serve the viewport
 * whether they will build for an object; what they build becomes draws, and an object that gets
 * nothing from them falls back to its own render meshes. The fixture keeps one pass for the whole
 * test, so a second Run shows what is cached and what starts afresh. Draws refer to meshes owned
 * by providers and objects, and may be read only while those owners keep them.
 */
#include "Fakes.h"

#include "host/mox/CustomRenderMeshManager.h"
#include "host/mox/RenderPass.h"

#include <gtest/gtest.h>

namespace
{

const QX_UUID requester = {0x5EE, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};

// Reduces a draw to its mesh pointers, so tests compare whose mesh was handed out and not merely
// equal geometry.
std::vector<const QX_Mesh*> MeshesOf(const CVxMoxRenderPass& pass,
                                     const CVxMoxRenderPass::Draw& draw)
{
    std::vector<const QX_Mesh*> meshes;
    for (const CVxMoxRenderPass::DrawMesh& m : pass.Meshes(draw))
        meshes.push_back(m.mesh);
    return meshes;
}

// A document of one of each kind: a softened brep, a brep and a surface left alone, a mesh,
// a point and a curve.
class MoxRenderPass : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Read after the fixture's members were constructed, so kit objects among them are already
        // in this number and cancel out in TearDown.
        objectsBefore = CVxMoxObject::LiveObjectCount();
        CTestProvider::LiveCount() = 0;
        // The order of these calls fixes the indices and identifiers that the tests expect: brep
        // has index 0 and surface index 2 with identifier 3. The pointers stay good while the
        // document grows, because it holds each object by unique_ptr.
        brep = &document.AddObject(16);
        plainBrep = &document.AddObject(16);
        plainBrep->softened = false;
        surface = &document.AddObject(8);
        surface->softened = false;
        // Several meshes in one object make the number of meshes differ from the number of draws.
        surface->renderMeshCount = 3;
        mesh = &document.AddObject(32);
        point = &document.AddObject(1);
        curve = &document.AddObject(4);
    }
    void TearDown() override
    {
        // Ended here by hand, because as a member the plug-in would otherwise live on past these
        // checks.
        plugIn.reset();
        EXPECT_EQ(CTestProvider::LiveCount(), 0);
        EXPECT_EQ(CVxMoxObject::LiveObjectCount(), objectsBefore);
    }
    // The provider returned belongs to the plug-in and is good until that is uninitialized or
    // destroyed. The registration refers to the local variable, so a plug-in made here must not be
    // initialized again after this method has returned.
    CTestProvider* Register(bool caching)
    {
        CTestProvider* provider = nullptr;
        plugIn = std::make_unique<CTestPlugIn>(OneProvider(caching, provider));
        EXPECT_TRUE(plugIn->Initialize());
        return provider;
    }
    bool Run() { return pass.Run(document, viewport, requester); }

    int objectsBefore = 0;
    CFakeDocument document;
    CVexaObject *brep, *plainBrep, *surface, *mesh, *point, *curve;
    CVxMoxViewport viewport{800, 600, QX_Xform(1.0)};
    std::unique_ptr<CTestPlugIn> plugIn;
    CVxMoxRenderPass pass;
};

TEST_F(MoxRenderPass, ACachingProviderBuildsOnTheFirstPassAndHitsOnTheSecond)
{
    CTestProvider* provider = Register(true);
    ASSERT_TRUE(Run());
    // Fields not set here keep their defaults and are compared as well, so an unexpected hit,
    // refusal or undrawable object also fails the test.
    CVxMoxRenderPassCounts first;
    first.objects = 6;
    first.skipped = 2;        // the point and the curve
    first.willBuildCalls = 4; // one question per drawn object
    first.buildCalls = 1;     // only the softened brep
    first.builds = 1;
    first.ownMeshes = 3;
    first.draws = 4;
    // In draw order: the provider's mesh for brep, one of plainBrep, three of surface and one of
    // mesh, 6 meshes in 4 draws.
    first.meshes = 1 + 1 + 3 + 1;
    EXPECT_EQ(pass.Counts(), first);

    ASSERT_TRUE(Run());
    CVxMoxRenderPassCounts second = first;
    // A build is a served request whose list was marked freshly built, a hit one without that
    // mark. The caching provider marks the list only when it makes the mesh, so the same request
    // moves from one count to the other.
    second.builds = 0;
    second.hits = 1;
    EXPECT_EQ(pass.Counts(), second) << "an unchanged document builds nothing";
    EXPECT_EQ(provider->builds, 1);

    // The draw of the served brep is the provider's cached mesh, not the brep's own.
    const CVxMoxRenderPass::Draw& draw = pass.Draws()[0];
    EXPECT_EQ(draw.object, brep);
    EXPECT_EQ(draw.objectIndex, 0);
    EXPECT_EQ(draw.provider, provider);
    EXPECT_FALSE(draw.freshlyBuilt);
    EXPECT_TRUE(pass.Transform(draw).IsIdentity());
    EXPECT_EQ(MeshesOf(pass, draw), (std::vector<const QX_Mesh*>{provider->MeshOf(brep)}));
    EXPECT_TRUE(brep->renderMeshes.empty()) << "a served object's own meshes are not needed";
}

TEST_F(MoxRenderPass, ANonCachingProviderBuildsOnEveryPass)
{
    CTestProvider* provider = Register(false);
    for (int passNumber = 1; passNumber <= 3; ++passNumber)
    {
        ASSERT_TRUE(Run());
        EXPECT_EQ(pass.Counts().builds, 1);
        EXPECT_EQ(pass.Counts().hits, 0);
        // Taken anew on each turn, because Run replaces the draws that this refers to.
        const CVxMoxRenderPass::Draw& draw = pass.Draws()[0];
        EXPECT_TRUE(draw.freshlyBuilt);
        // MeshOf gives the mesh of the latest build. The one drawn in the pass before was deleted
        // when this one took its place, so the draw must not hold an older pointer.
        EXPECT_EQ(MeshesOf(pass, draw), (std::vector<const QX_Mesh*>{provider->MeshOf(brep)}));
    }
    EXPECT_EQ(provider->builds, 3);
}

TEST_F(MoxRenderPass, ObjectsNoProviderServesDrawTheirOwnMeshesMadeWhenMissing)
{
    // No plug-in at all: every drawn object falls back to its own render meshes.
    ASSERT_TRUE(Run());
    EXPECT_EQ(pass.Counts().ownMeshes, 4);
    EXPECT_EQ(pass.Counts().buildCalls, 0);
    ASSERT_EQ(pass.Draws().size(), 4u);
    const CVexaObject* drawn[] = {brep, plainBrep, surface, mesh};
    const int indices[] = {0, 1, 2, 3};
    for (size_t i = 0; i < 4; ++i)
    {
        const CVxMoxRenderPass::Draw& draw = pass.Draws()[i];
        EXPECT_EQ(draw.object, drawn[i]);
        EXPECT_EQ(draw.objectIndex, indices[i]);
        EXPECT_EQ(draw.provider, nullptr);
        EXPECT_TRUE(pass.Transform(draw).IsIdentity());
        EXPECT_FALSE(draw.freshlyBuilt);
        EXPECT_EQ(drawn[i]->meshesMade, 1);
        std::vector<const QX_Mesh*> own;
        for (const auto& m : drawn[i]->renderMeshes)
            own.push_back(m.get());
        EXPECT_EQ(MeshesOf(pass, draw), own);
        for (const auto& m : pass.Meshes(draw))
            EXPECT_EQ(m.material, nullptr);
    }
    EXPECT_EQ(point->meshesMade, 0) << "points and curves are never asked for meshes";
    EXPECT_EQ(curve->meshesMade, 0);

    // The fake document makes meshes only for an object that has none, so a count of 1 after two
    // passes means the first ones were kept.
    ASSERT_TRUE(Run());
    EXPECT_EQ(brep->meshesMade, 1) << "meshes once made are reused";
}

TEST_F(MoxRenderPass, AnObjectWithNoMeshesAtAllIsReportedByIdentifier)
{
    // The fake document now leaves this object without meshes. The pass still draws the other
    // objects, and Run reports the failure by its answer.
    surface->meshable = false; // the kernel could not mesh it
    EXPECT_FALSE(Run());
    EXPECT_EQ(pass.Counts().undrawable, 1);
    EXPECT_EQ(pass.Counts().ownMeshes, 3);
    ASSERT_EQ(pass.Problems().size(), 1u);
    // The identifier starts with 3 because the surface was the third object added to the document.
    EXPECT_EQ(pass.Problems()[0].Str(), u"object 00000003-0000-0000-0000-000000000000: no "
                                        u"render meshes, and none could be made");
    for (const auto& draw : pass.Draws())
        EXPECT_NE(draw.object, surface);
    // Nothing in an empty document can fail, so a problem still listed after this run would be
    // left over from the one before.
    CFakeDocument empty;
    ASSERT_TRUE(pass.Run(empty, viewport, requester)) << "problems are per pass";
    EXPECT_TRUE(pass.Problems().empty());
}

TEST_F(MoxRenderPass, AProviderThatDeclinesLeavesTheObjectToItsOwnMeshes)
{
    // Says it will build, adds a mesh, then answers false after all.
    struct CDecliningProvider : CTestProvider
    {
        CDecliningProvider() : CTestProvider(true) {}
        bool BuildCustomMeshes(const CVxMoxViewport& viewport, const QX_UUID& requester,
                               CVxMoxCustomMeshList& list, int type) override
        {
            // Adds a mesh, marks the list freshly built and sets a transform, all of which must
            // count for nothing after the false answer.
            CTestProvider::BuildCustomMeshes(viewport, requester, list, type);
            return false;
        }
    };
    plugIn = std::make_unique<CTestPlugIn>([](CVxMoxCustomRenderMeshProviderList& list)
                                           { list.Add(new CDecliningProvider); });
    ASSERT_TRUE(plugIn->Initialize());
    ASSERT_TRUE(Run());
    EXPECT_EQ(pass.Counts().buildCalls, 1);
    EXPECT_EQ(pass.Counts().declined, 1);
    EXPECT_EQ(pass.Counts().builds, 0);
    // The brep is drawn from its own meshes after all, which makes 4 here where a serving provider
    // would leave 3.
    EXPECT_EQ(pass.Counts().ownMeshes, 4);
    const CVxMoxRenderPass::Draw& draw = pass.Draws()[0];
    EXPECT_EQ(draw.object, brep);
    EXPECT_EQ(draw.provider, nullptr);
    EXPECT_EQ(MeshesOf(pass, draw), (std::vector<const QX_Mesh*>{brep->renderMeshes[0].get()}))
        << "what the declining provider added is dropped";
}

TEST_F(MoxRenderPass, EveryServingProviderDrawsWithItsOwnTransform)
{
    CTestProvider* left = nullptr;
    CTestProvider* right = nullptr;
    plugIn = std::make_unique<CTestPlugIn>(
        [&](CVxMoxCustomRenderMeshProviderList& list)
        {
            left = new CTestProvider(true);
            right = new CTestProvider(false);
            // Opposite shifts along x show that each draw keeps the transform of its own provider,
            // not the one that was set last.
            left->transform.m[0][3] = -1.0;
            right->transform.m[0][3] = 1.0;
            list.Add(left);
            list.Add(right);
        });
    ASSERT_TRUE(plugIn->Initialize());
    ASSERT_TRUE(Run());
    // Both providers are asked about each of the four drawn objects, 2 * 4 = 8, but only the
    // softened brep is built, once by each, and so has two draws.
    EXPECT_EQ(pass.Counts().willBuildCalls, 8);
    EXPECT_EQ(pass.Counts().buildCalls, 2);
    EXPECT_EQ(pass.Counts().builds, 2);
    ASSERT_GE(pass.Draws().size(), 2u);
    const CVxMoxRenderPass::Draw& first = pass.Draws()[0];
    const CVxMoxRenderPass::Draw& second = pass.Draws()[1];
    EXPECT_EQ(first.provider, left);
    EXPECT_EQ(pass.Transform(first), left->transform);
    EXPECT_EQ(second.provider, right);
    EXPECT_EQ(second.object, brep);
    EXPECT_EQ(pass.Transform(second), right->transform);
    EXPECT_EQ(MeshesOf(pass, second), (std::vector<const QX_Mesh*>{right->MeshOf(brep)}));
}

TEST_F(MoxRenderPass, ProvidersSeeTheRequestWithTheDocumentDrawn)
{
    CTestProvider* provider = Register(true);
    const QX_UUID other = {7, 7, 7, {7, 7, 7, 7, 7, 7, 7, 7}};
    // The fixture's Run leaves the mesh type at its default, so it is given here to see that it
    // reaches the provider unchanged.
    ASSERT_TRUE(pass.Run(document, viewport, other, 5));
    EXPECT_EQ(provider->lastRequester, other);
    EXPECT_EQ(provider->lastMeshType, 5);
    EXPECT_EQ(provider->lastViewport.Width(), 800);
    EXPECT_EQ(provider->lastViewport.Height(), 600);
    // The fixture's viewport has no document, so the pass has to fill it in on a copy before it
    // asks a provider.
    EXPECT_EQ(provider->lastViewport.Document(), &document);
    EXPECT_EQ(viewport.Document(), nullptr) << "the caller's viewport stays as it was";
}

TEST_F(MoxRenderPass, APlugInThatDoesNotServeTheViewportIsLeftOut)
{
    CTestProvider* provider = Register(true);
    plugIn->serves = false;
    ASSERT_TRUE(Run());
    // The provider counts a question each time it is asked whether it will build, so 0 means that
    // it was passed over entirely.
    EXPECT_EQ(provider->questions, 0);
    EXPECT_EQ(pass.Counts().ownMeshes, 4);
    EXPECT_EQ(plugIn->passesDone, 0);

    plugIn->serves = true;
    ASSERT_TRUE(Run());
    EXPECT_EQ(pass.Counts().builds, 1);
    EXPECT_EQ(plugIn->passesDone, 1) << "told once the pass it took part in is over";
}

TEST_F(MoxRenderPass, ResultsStayUntilTheNextRun)
{
    Register(true);
    ASSERT_TRUE(Run());
    CFakeDocument empty;
    ASSERT_TRUE(pass.Run(empty, viewport, requester));
    // A pass over an empty document leaves every count at its default, so this fails if any number
    // is carried over from the first run, where objects alone was 6.
    EXPECT_EQ(pass.Counts(), CVxMoxRenderPassCounts());
    EXPECT_TRUE(pass.Draws().empty());
}

// The meshes of a pass are borrowed from the providers and the objects: ending the
// providers and the pass frees each mesh once (the address sanitizer checks the deletes and
// the reads of what the pass handed out).
TEST_F(MoxRenderPass, NeverDeletesBorrowedMeshes)
{
    CTestProvider* provider = Register(true);
    ASSERT_TRUE(Run());
    // This pass draws from the provider's cache, so a mesh deleted by the first pass would be read
    // below after its end.
    ASSERT_TRUE(Run());
    for (const auto& draw : pass.Draws())
        for (const auto& m : pass.Meshes(draw))
            EXPECT_EQ(m.mesh->VertexCount(), 3);
    EXPECT_EQ(provider->MeshOf(brep)->FaceCount(), 1);
    plugIn->Uninitialize(); // the provider deletes its cached meshes
    // The provider served the brep in both passes, so no meshes of its own were ever made.
    EXPECT_EQ(brep->renderMeshes.size(), 0u);
    // This triangle belongs to the document's object and must still be readable after the provider
    // is gone.
    EXPECT_EQ(mesh->renderMeshes[0]->FaceCount(), 1);
}

} // namespace
