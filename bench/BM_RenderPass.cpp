// A render pass over a document whose objects a provider serves from its cache: the cost of
// the render kit's own share of each request (asking the providers, collecting the meshes
// and transforms), beside the provider's share (its cache lookup) measured alone. The meshes
// are never touched by the kit, so their size does not enter; they are as large as
// softened breps would be all the same.
#include "bench/MeshGenerators.h"
#include "host/mox/CustomMeshList.h"
#include "host/mox/CustomRenderMeshProvider.h"
#include "host/mox/PlugIn.h"
#include "host/mox/RenderPass.h"
#include "host/mox/RenderSource.h"
#include "host/mox/Viewport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

// This program links the kit alone: the host's classes are what the benchmark needs of them.
class CVexaPlugIn
{
};
class CVexaObject
{
public:
    int type = 16;
    QX_UUID id = QX_nil_uuid;
};

namespace
{

constexpr int meshSide = 101; // 100 x 100 = 10,000 faces per cached mesh

class CDocument : public IVxMoxRenderSource
{
public:
    explicit CDocument(int count) : objects(static_cast<size_t>(count)) {}

    int ObjectCount() const override { return static_cast<int>(objects.size()); }
    const CVexaObject* Object(int index) const override
    {
        return &objects[static_cast<size_t>(index)];
    }
    int ObjectType(const CVexaObject& object) const override { return object.type; }
    QX_UUID ObjectId(const CVexaObject& object) const override { return object.id; }
    int GetRenderMeshes(const CVexaObject&, QX_SimpleArray<const QX_Mesh*>&) override
    {
        return 0; // every object is served
    }

    std::vector<CVexaObject> objects;
};

// Serves breps from a cache keyed by object, as a softening provider does once warm; only
// the first provider of a plug-in serves, the others decline at the question.
class CCachingProvider : public IVxMoxCustomRenderMeshProvider
{
public:
    explicit CCachingProvider(bool serves) : m_serves(serves) {}

    QX_UUID ProviderId() const override { return QX_nil_uuid; }
    QX_UUID OwnerPlugInId() const override { return QX_nil_uuid; }
    QX_wString Name() const override { return u"bench"; }
    void DeleteThis() override { delete this; }
    bool WillBuildCustomMeshes(const CVxMoxViewport&, const CVexaObject* object, const QX_UUID&,
                               int) override
    {
        return m_serves && object->type == 16;
    }
    CVxMoxBoundingBox BoundingBox(const CVxMoxViewport& viewport, const CVexaObject* object,
                                  const QX_UUID& requester, int type) override
    {
        return VxMoxBoundingBoxImpl(this, viewport, object, requester, type);
    }
    bool BuildCustomMeshes(const CVxMoxViewport& viewport, const QX_UUID& requester,
                           CVxMoxCustomMeshList& list, int type) override
    {
        const CVexaObject* object = list.Object();
        if (!WillBuildCustomMeshes(viewport, object, requester, type))
            return false;
        std::unique_ptr<QX_Mesh>& cached = m_cache[object];
        if (cached == nullptr)
        {
            cached = std::make_unique<QX_Mesh>(bench::MakeGrid(meshSide, meshSide));
            list.SetFreshlyBuilt(true);
        }
        list.Add(cached.get(), nullptr);
        list.SetTransform(QX_Xform(1.0));
        return true;
    }

private:
    bool m_serves;
    std::unordered_map<const CVexaObject*, std::unique_ptr<QX_Mesh>> m_cache;
};

class CBenchPlugIn : public CVxMoxPlugIn
{
public:
    explicit CBenchPlugIn(int providers) : m_providers(providers) {}
    QX_UUID PlugInId() const override { return QX_nil_uuid; }
    void GetRenderKitVersion(int& major, int& minor, int& revision) const override
    {
        major = VxMoxVersionMajor;
        minor = VxMoxVersionMinor;
        revision = VxMoxVersionRevision;
    }
    CVexaPlugIn& HostPlugIn() const override { return m_host; }
    void RegisterCustomRenderMeshProviders(CVxMoxCustomRenderMeshProviderList& list) override
    {
        list.Add(new CCachingProvider(true));
        for (int i = 1; i < m_providers; ++i)
            list.Add(new CCachingProvider(false));
    }

private:
    int m_providers;
    mutable CVexaPlugIn m_host;
};

void PerObject(benchmark::State& state, int objects)
{
    state.counters["ns/object"] = benchmark::Counter(static_cast<double>(objects),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// The whole pass: the kit asks every provider about every object and collects the draws.
void BM_RenderPass(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    CDocument document(objects);
    CBenchPlugIn plugIn(static_cast<int>(state.range(1)));
    plugIn.Initialize();
    const CVxMoxViewport viewport(1600, 1200, QX_Xform(1.0));
    CVxMoxRenderPass pass;
    pass.Run(document, viewport, QX_nil_uuid); // builds the cache
    for (auto _ : state)
    {
        pass.Run(document, viewport, QX_nil_uuid);
        benchmark::DoNotOptimize(pass.Draws().data());
    }
    if (pass.Counts().hits != objects || pass.Counts().builds != 0)
        state.SkipWithError("the warm pass did not hit every object");
    PerObject(state, objects);
    plugIn.Uninitialize();
}
BENCHMARK(BM_RenderPass)->Args({1000, 1})->Args({1000, 4})->Unit(benchmark::kMicrosecond);

// The provider's share alone: the same question and request per object, straight into one
// list, with nothing of the kit around it.
void BM_ProviderAlone(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    CDocument document(objects);
    auto* provider = new CCachingProvider(true);
    const CVxMoxViewport viewport(1600, 1200, QX_Xform(1.0), &document);
    CVxMoxCustomMeshList list;
    for (const CVexaObject& object : document.objects)
    {
        list.Reset(&object);
        provider->BuildCustomMeshes(viewport, QX_nil_uuid, list, VxMoxRenderMeshType);
    }
    for (auto _ : state)
        for (const CVexaObject& object : document.objects)
        {
            if (!provider->WillBuildCustomMeshes(viewport, &object, QX_nil_uuid,
                                                 VxMoxRenderMeshType))
                continue;
            list.Reset(&object);
            provider->BuildCustomMeshes(viewport, QX_nil_uuid, list, VxMoxRenderMeshType);
            benchmark::DoNotOptimize(list.Mesh(0));
        }
    PerObject(state, objects);
    provider->DeleteThis();
}
BENCHMARK(BM_ProviderAlone)->Args({1000})->Unit(benchmark::kMicrosecond);

} // namespace
