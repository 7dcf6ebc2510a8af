/*
 * Follows a render kit plug-in from Initialize to Uninitialize, and with it the ownership of the
 * providers it adds. Initialize checks the kit version and the identifier, runs the plug-in's
 * registration on a provider list and then makes those providers visible through the manager;
 * Uninitialize takes them out again and ends them with DeleteThis. The fixture compares the counts
 * after each test, so a test that leaves a plug-in registered fails in its own TearDown. Two tests
 * use a provider list by itself, without a plug-in.
 */
#include "Fakes.h"

#include "host/mox/CustomRenderMeshManager.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

// Every test leaves the kit as it found it: no plug-in registered, no kit object alive.
class MoxPlugIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The kit's counter is compared with its starting value, while the provider counters
        // belong to the fakes and are set to 0, so that tests can expect plain numbers.
        objectsBefore = CVxMoxObject::LiveObjectCount();
        CTestProvider::LiveCount() = 0;
        CTestProvider::DeletedCount() = 0;
    }
    // Runs after the test body has returned, so plug-ins and lists that were local to it are
    // already destroyed here.
    void TearDown() override
    {
        EXPECT_EQ(VxMoxCustomRenderMeshManager().ProviderCount(), 0);
        EXPECT_EQ(CVxMoxObject::LiveObjectCount(), objectsBefore);
        EXPECT_EQ(CTestProvider::LiveCount(), 0);
    }
    int objectsBefore = 0;
};

TEST_F(MoxPlugIn, InitializeRegistersThenAsksForProvidersAndUninitializeEndsThem)
{
    // These pointers only observe: the list owns the providers once Add accepts them, and the
    // pointers dangle after Uninitialize.
    CTestProvider* first = nullptr;
    CTestProvider* second = nullptr;
    auto* plugIn = new CTestPlugIn(
        [&](CVxMoxCustomRenderMeshProviderList& list)
        {
            // The kit has registered the plug-in before it asks for providers.
            EXPECT_EQ(VxMoxCustomRenderMeshManager().ProviderCount(), 0);
            first = new CTestProvider(true);
            second = new CTestProvider(false);
            EXPECT_TRUE(list.Add(first));
            EXPECT_TRUE(list.Add(second));
        });
    EXPECT_EQ(CVxMoxObject::LiveObjectCount(), objectsBefore + 1);
    EXPECT_FALSE(plugIn->IsInitialized());

    ASSERT_TRUE(plugIn->Initialize());
    EXPECT_TRUE(plugIn->IsInitialized());
    EXPECT_TRUE(plugIn->InitializeError().IsEmpty());
    EXPECT_EQ(plugIn->registrations, 1);
    IVxMoxCustomRenderMeshManager& manager = VxMoxCustomRenderMeshManager();
    ASSERT_EQ(manager.ProviderCount(), 2);
    EXPECT_EQ(manager.Provider(0), first);
    EXPECT_EQ(manager.Provider(1), second);
    EXPECT_EQ(manager.Provider(2), nullptr);
    EXPECT_EQ(manager.Provider(-1), nullptr);
    ASSERT_NE(plugIn->Providers(), nullptr);
    EXPECT_EQ(plugIn->Providers()->Count(), 2);

    // A second Initialize while registered asks nothing again.
    EXPECT_TRUE(plugIn->Initialize());
    EXPECT_EQ(plugIn->registrations, 1);
    EXPECT_EQ(manager.ProviderCount(), 2);

    plugIn->Uninitialize();
    EXPECT_FALSE(plugIn->IsInitialized());
    EXPECT_EQ(plugIn->Providers(), nullptr);
    EXPECT_EQ(CTestProvider::DeletedCount(), 2) << "providers are ended with DeleteThis";
    EXPECT_EQ(manager.ProviderCount(), 0);
    plugIn->Uninitialize(); // nothing left to end
    EXPECT_EQ(CTestProvider::DeletedCount(), 2);

    delete plugIn;
}

TEST_F(MoxPlugIn, ReinitializingAsksForNewProviders)
{
    CTestProvider* provider = nullptr;
    // The registration writes through its reference each time it runs, so after the second
    // Initialize the variable points to the new provider and not to the ended one.
    CTestPlugIn plugIn(OneProvider(true, provider));
    ASSERT_TRUE(plugIn.Initialize());
    plugIn.Uninitialize();
    ASSERT_TRUE(plugIn.Initialize());
    EXPECT_EQ(plugIn.registrations, 2);
    EXPECT_EQ(CTestProvider::LiveCount(), 1);
    EXPECT_EQ(CTestProvider::DeletedCount(), 1);
    EXPECT_EQ(VxMoxCustomRenderMeshManager().Provider(0), provider);
    plugIn.Uninitialize();
}

TEST_F(MoxPlugIn, DestroyingARegisteredPlugInUninitializesIt)
{
    CTestProvider* provider = nullptr;
    auto* plugIn = new CTestPlugIn(OneProvider(true, provider));
    ASSERT_TRUE(plugIn->Initialize());
    // There is no Uninitialize first: the destructor has to do that work, or the manager would be
    // left with the providers of a dead plug-in.
    delete plugIn;
    EXPECT_EQ(CTestProvider::DeletedCount(), 1);
    EXPECT_EQ(VxMoxCustomRenderMeshManager().ProviderCount(), 0);
}

TEST_F(MoxPlugIn, PlugInsForAnotherKitVersionAreRefused)
{
    // The rows show the rule: major and minor must match the kit, while the revision may differ.
    // Against kit 4.0.0, 4.0.7 is accepted, and 4.1.0, 3.0.0 and 5.2.1 are refused.
    struct Case
    {
        int major, minor, revision;
        const char16_t* refusal; // null: accepted
    } cases[] = {
        {4, 0, 0, nullptr},
        {4, 0, 7, nullptr},
        {4, 1, 0, u"built for render kit 4.1.0, this is render kit 4.0.0"},
        {3, 0, 0, u"built for render kit 3.0.0, this is render kit 4.0.0"},
        {5, 2, 1, u"built for render kit 5.2.1, this is render kit 4.0.0"},
    };
    for (const Case& c : cases)
    {
        CTestProvider* provider = nullptr;
        CTestPlugIn plugIn(OneProvider(true, provider));
        plugIn.version[0] = c.major;
        plugIn.version[1] = c.minor;
        plugIn.version[2] = c.revision;
        const bool accepted = c.refusal == nullptr;
        EXPECT_EQ(plugIn.Initialize(), accepted) << c.major << "." << c.minor;
        EXPECT_EQ(plugIn.IsInitialized(), accepted);
        EXPECT_EQ(plugIn.registrations, accepted ? 1 : 0) << "refused before being asked";
        if (!accepted)
        {
            EXPECT_EQ(plugIn.InitializeError().Str(),
                      std::u16string(u"render kit plug-in 11111111-2222-3333-4444-555555555555: ") +
                          c.refusal);
        }
    }
}

TEST_F(MoxPlugIn, ASecondPlugInWithTheSameIdentifierIsRefused)
{
    CTestProvider* provider = nullptr;
    CTestPlugIn first(OneProvider(true, provider));
    // Both plug-ins take TestPlugInId by default, which makes them clash. They share the provider
    // variable, but a refused plug-in never runs its registration and so does not write to it.
    CTestPlugIn second(OneProvider(true, provider));
    ASSERT_TRUE(first.Initialize());
    EXPECT_FALSE(second.Initialize());
    EXPECT_FALSE(second.IsInitialized());
    EXPECT_EQ(second.registrations, 0);
    EXPECT_NE(second.InitializeError().Str().find(u"already registered"), std::u16string::npos);
    EXPECT_EQ(VxMoxCustomRenderMeshManager().ProviderCount(), 1);

    // Once the first is gone the identifier is free again, and a success clears the error.
    first.Uninitialize();
    EXPECT_TRUE(second.Initialize());
    EXPECT_TRUE(second.InitializeError().IsEmpty());
    second.Uninitialize();
}

TEST_F(MoxPlugIn, ProvidersOfSeveralPlugInsComeInRegistrationOrder)
{
    const QX_UUID otherId = {0x99, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    CTestProvider* a = nullptr;
    CTestProvider* b = nullptr;
    CTestPlugIn first(OneProvider(true, a));
    CTestPlugIn second(OneProvider(false, b), otherId);
    // Registered in the opposite order to their construction, so the expected result can come only
    // from the order of the Initialize calls.
    ASSERT_TRUE(second.Initialize());
    ASSERT_TRUE(first.Initialize());
    IVxMoxCustomRenderMeshManager& manager = VxMoxCustomRenderMeshManager();
    ASSERT_EQ(manager.ProviderCount(), 2);
    EXPECT_EQ(manager.Provider(0), b);
    EXPECT_EQ(manager.Provider(1), a);
    // Taking out the earlier plug-in moves the other one's provider from index 1 down to index 0.
    second.Uninitialize();
    EXPECT_EQ(manager.Provider(0), a);
    first.Uninitialize();
}

TEST_F(MoxPlugIn, AFailingRegistrationEndsWhatItAddedAndRegistersNothing)
{
    CTestPlugIn plugIn(
        [](CVxMoxCustomRenderMeshProviderList& list)
        {
            // The list owns this provider by the time the exception is thrown, so it has to be
            // ended while the exception passes through Initialize to the caller.
            list.Add(new CTestProvider(true));
            throw std::runtime_error("out of something");
        });
    EXPECT_THROW(plugIn.Initialize(), std::runtime_error);
    EXPECT_FALSE(plugIn.IsInitialized());
    EXPECT_EQ(CTestProvider::DeletedCount(), 1);
    EXPECT_EQ(VxMoxCustomRenderMeshManager().ProviderCount(), 0);
}

TEST_F(MoxPlugIn, TheProviderListOwnsEachProviderOnce)
{
    // Made outside the block, whose end destroys both lists; the single deletion counted
    // afterwards shows that just one of them owned it.
    auto* provider = new CTestProvider(true);
    {
        CVxMoxCustomRenderMeshProviderList list;
        EXPECT_FALSE(list.Add(nullptr));
        EXPECT_TRUE(list.Add(provider));
        EXPECT_FALSE(list.Add(provider)) << "a provider added twice would be ended twice";
        CVxMoxCustomRenderMeshProviderList other;
        EXPECT_FALSE(other.Add(provider)) << "owned by another list already";
        EXPECT_EQ(list.Count(), 1);
        EXPECT_EQ(other.Count(), 0);
        EXPECT_EQ(list.Provider(0), provider);
        EXPECT_EQ(list.Provider(1), nullptr);
    }
    EXPECT_EQ(CTestProvider::DeletedCount(), 1);
}

TEST_F(MoxPlugIn, TheListEndsItsProvidersNewestFirst)
{
    // Declared before the list, because the providers still write to it while the list is being
    // destroyed.
    std::vector<int> ended;
    struct CEndingProvider : CTestProvider
    {
        CEndingProvider(std::vector<int>& ended, int number)
            : CTestProvider(true), m_ended(ended), m_number(number)
        {
        }
        void DeleteThis() override
        {
            // Noted before the delete, since no member may be read after it.
            m_ended.push_back(m_number);
            delete this;
        }
        std::vector<int>& m_ended;
        int m_number;
    };
    {
        CVxMoxCustomRenderMeshProviderList list;
        for (int i = 1; i <= 3; ++i)
            list.Add(new CEndingProvider(ended, i));
    }
    EXPECT_EQ(ended, (std::vector<int>{3, 2, 1}));
}

TEST_F(MoxPlugIn, TheBaseDefaultsServeEveryViewportAndUnderstandNoQuery)
{
    CTestPlugIn plugIn;
    // The qualified call skips the override in CTestPlugIn and runs the base's own body; a plain
    // call would only give back the serves member.
    EXPECT_TRUE(plugIn.CVxMoxPlugIn::ServesViewport(CVxMoxViewport()));
    // Lives on the stack and must not be added to a list, which would call DeleteThis on memory
    // that did not come from new.
    CTestProvider provider(true);
    EXPECT_EQ(provider.IVxMoxCustomRenderMeshProvider::Query(u"anything", &provider), nullptr);
}

} // namespace
