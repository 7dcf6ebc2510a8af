/*
 * Checks the process-wide manager of custom render meshes and the event sinks it notifies. Two
 * signals are followed: a change count that Changed raises by one, and a stale flag that is also
 * raised when providers are registered or ended and is lowered by a render pass. The manager and
 * the live sink count are shared by the whole process, so tests compare them with a value read
 * earlier and not with fixed numbers. The sink tests log each event with its receiver into one
 * vector, which shows both the order and who was left out.
 */
#include "Fakes.h"

#include "host/mox/CustomRenderMeshManager.h"
#include "host/mox/EventSink.h"
#include "host/mox/RenderPass.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Logs each event as its own address and the change count, into a vector that the test owns and
// that must outlive the sink. A copy takes over the log pointer and the onEvent hook, so it logs
// to the same place under an address of its own.
class CRecordingSink : public CVxMoxEventSink
{
public:
    explicit CRecordingSink(std::vector<std::pair<const CRecordingSink*, unsigned>>* heard)
        : m_heard(heard)
    {
    }
    void OnCustomRenderMeshesChanged(unsigned int changeCount) override
    {
        // Logged before the hook runs, so the entry is there whatever sinks the hook makes or
        // ends.
        m_heard->push_back({this, changeCount});
        if (onEvent)
            onEvent();
    }
    std::function<void()> onEvent;

private:
    std::vector<std::pair<const CRecordingSink*, unsigned>>* m_heard;
};

TEST(MoxManager, ChangedCountsAndMarksTheRenderStaleUntilTheNextPass)
{
    IVxMoxCustomRenderMeshManager& manager = VxMoxCustomRenderMeshManager();
    EXPECT_EQ(&manager, &VxMoxCustomRenderMeshManager()) << "one manager per process";
    CFakeDocument document;
    document.AddObject(32);
    CVxMoxRenderPass pass;
    // The flag may still be raised from an earlier test, so a pass first brings it to a known
    // state.
    pass.Run(document, CVxMoxViewport(), QX_nil_uuid);
    EXPECT_FALSE(manager.RenderStale());

    const unsigned before = manager.ChangeCount();
    manager.Changed();
    manager.Changed();
    EXPECT_EQ(manager.ChangeCount(), before + 2);
    EXPECT_TRUE(manager.RenderStale());
    pass.Run(document, CVxMoxViewport(), QX_nil_uuid);
    EXPECT_FALSE(manager.RenderStale());
    EXPECT_EQ(manager.ChangeCount(), before + 2) << "a pass is no change";
}

TEST(MoxManager, RegisteringOrEndingProvidersMarksTheRenderStaleWithoutCounting)
{
    IVxMoxCustomRenderMeshManager& manager = VxMoxCustomRenderMeshManager();
    CFakeDocument document;
    CVxMoxRenderPass pass;
    // The registration function keeps a reference to this variable, so it has to outlive every
    // Initialize of the plug-in.
    CTestProvider* provider = nullptr;
    CTestPlugIn plugIn(OneProvider(true, provider));
    const unsigned before = manager.ChangeCount();

    // Lowers the flag so that only Initialize can be what raises it; the second pass does the same
    // for Uninitialize.
    pass.Run(document, CVxMoxViewport(), QX_nil_uuid);
    ASSERT_TRUE(plugIn.Initialize());
    EXPECT_TRUE(manager.RenderStale());
    pass.Run(document, CVxMoxViewport(), QX_nil_uuid);
    plugIn.Uninitialize();
    EXPECT_TRUE(manager.RenderStale());
    EXPECT_EQ(manager.ChangeCount(), before);
}

TEST(MoxManager, AChangeDuringAPassLeavesTheRenderStale)
{
    // A provider whose request changes what it would build (as a settings change would).
    struct CChangingProvider : CTestProvider
    {
        CChangingProvider() : CTestProvider(true) {}
        bool BuildCustomMeshes(const CVxMoxViewport& viewport, const QX_UUID& requester,
                               CVxMoxCustomMeshList& list, int type) override
        {
            // Raised while the pass is running: a pass that simply cleared the flag at its end
            // would lose this change.
            VxMoxCustomRenderMeshManager().Changed();
            return CTestProvider::BuildCustomMeshes(viewport, requester, list, type);
        }
    };
    CTestPlugIn plugIn([](CVxMoxCustomRenderMeshProviderList& list)
                       { list.Add(new CChangingProvider); });
    ASSERT_TRUE(plugIn.Initialize());
    CFakeDocument document;
    // Type 16 and softened by default, so the provider is asked to build and the change does take
    // place.
    document.AddObject(16);
    CVxMoxRenderPass pass;
    pass.Run(document, CVxMoxViewport(), QX_nil_uuid);
    EXPECT_TRUE(VxMoxCustomRenderMeshManager().RenderStale());
    plugIn.Uninitialize();
}

TEST(MoxEventSink, LiveSinksHearEachChangeInTheOrderTheyWereMade)
{
    std::vector<std::pair<const CRecordingSink*, unsigned>> heard;
    const int sinksBefore = CVxMoxEventSink::LiveSinkCount();
    IVxMoxCustomRenderMeshManager& manager = VxMoxCustomRenderMeshManager();
    {
        CRecordingSink a(&heard);
        auto b = std::make_unique<CRecordingSink>(&heard);
        CRecordingSink c(a); // a copy is a sink of its own
        EXPECT_EQ(CVxMoxEventSink::LiveSinkCount(), sinksBefore + 3);
        manager.Changed();
        const unsigned count = manager.ChangeCount();
        EXPECT_EQ(heard, (std::vector<std::pair<const CRecordingSink*, unsigned>>{
                             {&a, count}, {b.get(), count}, {&c, count}}));
        heard.clear();
        b.reset();
        manager.Changed();
        EXPECT_EQ(heard, (std::vector<std::pair<const CRecordingSink*, unsigned>>{
                             {&a, count + 1}, {&c, count + 1}}));
    }
    EXPECT_EQ(CVxMoxEventSink::LiveSinkCount(), sinksBefore);
    heard.clear();
    // No sink of this test is alive now; one that was still called would write to heard.
    manager.Changed();
    EXPECT_TRUE(heard.empty());
}

TEST(MoxEventSink, SinksMayComeAndGoInsideAnEvent)
{
    std::vector<std::pair<const CRecordingSink*, unsigned>> heard;
    const int sinksBefore = CVxMoxEventSink::LiveSinkCount();
    IVxMoxCustomRenderMeshManager& manager = VxMoxCustomRenderMeshManager();

    // Has to be made with new, and nothing may touch its members once the event has returned.
    struct CSelfEndingSink : CRecordingSink
    {
        using CRecordingSink::CRecordingSink;
        void OnCustomRenderMeshesChanged(unsigned int changeCount) override
        {
            CRecordingSink::OnCustomRenderMeshesChanged(changeCount);
            delete this;
        }
    };
    auto first = std::make_unique<CRecordingSink>(&heard);
    // A raw pointer, because the sink deletes itself on its first event and a smart pointer would
    // delete it a second time.
    auto* selfEnding = new CSelfEndingSink(&heard);
    auto victim = std::make_unique<CRecordingSink>(&heard);
    std::unique_ptr<CRecordingSink> madeInEvent;
    // The first sink makes a new sink and ends the third; the second ends itself.
    first->onEvent = [&]
    {
        // The hook runs again on the second Changed. Without this guard it would then replace the
        // very sink that is expected to hear that event.
        if (!madeInEvent)
            madeInEvent = std::make_unique<CRecordingSink>(&heard);
        victim.reset();
    };
    // Used for comparing addresses only; the object is gone once Changed returns.
    const CRecordingSink* selfEndingAddress = selfEnding;

    manager.Changed();
    ASSERT_EQ(heard.size(), 2u) << "the ended sink hears nothing, the new one not yet";
    EXPECT_EQ(heard[0].first, first.get());
    EXPECT_EQ(heard[1].first, selfEndingAddress);
    // Three sinks at the start, one made and two ended: 3 + 1 - 2 = 2, namely first and
    // madeInEvent.
    EXPECT_EQ(CVxMoxEventSink::LiveSinkCount(), sinksBefore + 2);

    heard.clear();
    manager.Changed();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].first, first.get());
    EXPECT_EQ(heard[1].first, madeInEvent.get());
}

} // namespace
