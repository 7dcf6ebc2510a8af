// The plug-in at render time, loaded through the host's loader as a user's host loads it.
//   BM_CacheHit             one request for a 10,000-face brep whose softened mesh is cached:
//                           the stamp (six settings read, texture mappings), the lookup and
//                           the list addition
//   BM_CacheMiss            the same request after the object's entry was dropped: join,
//                           softening run, triangles, storing
//   BM_SofteningJob10k      the softening job alone on the same joined mesh
//   BM_RenderPass/cold      a render pass over 1,000 of the CAD kernel's cylinders (three
//                           render meshes each) with softening on, every object softened anew
//                           (the cache emptied before each pass)
//   BM_RenderPass/warm      the same pass with every softened mesh cached
//   BM_RenderPass/unloaded  the same document without the plug-in: own render meshes
//   BM_KernelObjectType     the host's answer to one cylinder's ObjectType(), which a pass asks
//                           three times per object (the pass, WillBuildCustomMeshes twice)
#include "bench/MeshGenerators.h"
#include "engine/SofteningJob.h"
#include "host/mox/CustomMeshList.h"
#include "host/mox/CustomRenderMeshManager.h"
#include "host/mox/CustomRenderMeshProvider.h"
#include "host/mox/RenderPass.h"
#include "host/mox/RenderSource.h"
#include "host/mox/Viewport.h"
#include "host/vexa/App.h"
#include "host/vexa/Command.h"
#include "host/vexa/Doc.h"
#include "host/vexa/EventWatcher.h"
#include "host/vexa/Geometry.h"
#include "host/vexa/Object.h"
#include "host/vexa/PlugIn.h"
#include "host/vexa/RenderSource.h"
#include "host/vexa/Shape.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace
{

constexpr QX_UUID CalvoraId = {
    0xC547669F, 0xE950, 0x4C78, {0x86, 0x80, 0xB2, 0x81, 0x3B, 0xAF, 0x65, 0x1F}};

// Brep geometry whose render meshes are copies of one mesh, made when the host asks: the
// benchmark's stand-in for a tessellated CAD part.
class CBenchBrepGeometry : public CVexaGeometry
{
public:
    CBenchBrepGeometry() = default;
    explicit CBenchBrepGeometry(std::shared_ptr<const QX_Mesh> mesh) : m_mesh(std::move(mesh)) {}
    int ObjectType() const override { return QX_BrepObject; }
    bool MakeRenderMeshes(const QX_MeshParameters&, std::vector<std::unique_ptr<QX_Mesh>>& meshes,
                          std::vector<std::string>&) const override
    {
        if (m_mesh == nullptr)
            return false;
        meshes.push_back(std::make_unique<QX_Mesh>(*m_mesh));
        return true;
    }
    const QX_ClassId* ClassId() const override { return &ClassRecord; }
    static const QX_ClassId ClassRecord;

private:
    std::shared_ptr<const QX_Mesh> m_mesh;
};

const QX_ClassId CBenchBrepGeometry::ClassRecord(
    "CBenchBrepGeometry", "CVexaGeometry",
    {0xBE7C0000, 0x0001, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02}},
    QX_CreateObject<CBenchBrepGeometry>, QX_CopyObject<CBenchBrepGeometry>);

// A document of copies of one mesh or kernel shape as breps, with the plug-in loaded (or
// not) and softening switched on for all of them through CalvoraSettings.
class CScene
{
public:
    // Copies of one mesh as breps.
    CScene(const QX_Mesh& mesh, int objects)
    {
        m_doc = &VexaApp().NewDocument();
        const auto shared = std::make_shared<const QX_Mesh>(mesh);
        for (int i = 0; i < objects; ++i)
            m_doc->AddObject(std::make_unique<CVexaObject>(
                std::make_unique<CBenchBrepGeometry>(shared), QX_ObjectAttributes()));
        Start();
    }
    // Copies of one kernel shape, tessellated once each.
    CScene(const CVexaShape& shape, int objects)
    {
        m_doc = &VexaApp().NewDocument();
        for (int i = 0; i < objects; ++i)
        {
            const CVexaObject* object = m_doc->AddShapeObject(shape);
            if (object == nullptr)
            {
                std::fprintf(stderr, "%s\n", m_doc->LastError().c_str());
                std::exit(1);
            }
            object->CreateMeshes(CVexaObject::render_mesh, m_doc->RenderMeshParameters(), true);
        }
        // The kernel's meshing threads spin for a while after their work; they would take
        // turns with the timed passes.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        Start();
    }
    ~CScene()
    {
        UnloadPlugIn();
        VexaApp().CloseDocument(m_doc);
    }

    // Loads the module and switches softening on for every object.
    void LoadPlugIn()
    {
        if (m_plugIn != nullptr)
            return;
        std::string error;
        const std::string path = std::string(CALVORA_BIN_DIR) + "/Calvora.vxp";
        m_plugIn = VexaApp().LoadPlugIn(path, error);
        if (m_plugIn == nullptr)
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        VexaApp().SetActiveDoc(m_doc);
        m_doc->UnselectAll();
        for (int i = 0; i < m_doc->ObjectCount(); ++i)
            m_doc->SelectObject(CVexaObjRef(m_doc->ObjectAt(i)));
        CVexaAnswer options;
        options.kind = CVexaAnswer::Kind::Text;
        options.text = u"on=yes";
        VexaApp().UserInput().Push(options);
        if (VexaApp().RunCommand(u"CalvoraSettings") != CVexaCommand::success)
        {
            std::fprintf(stderr, "CalvoraSettings failed\n");
            std::exit(1);
        }
        m_doc->ClearUndo();
    }
    void UnloadPlugIn()
    {
        if (m_plugIn == nullptr)
            return;
        std::string error;
        VexaApp().UnloadPlugIn(m_plugIn, error);
        m_plugIn = nullptr;
    }

    CVexaDoc& Doc() { return *m_doc; }
    const CVxMoxViewport& Viewport() const { return m_viewport; }
    IVxMoxRenderSource& Source() { return *m_source; }
    IVxMoxCustomRenderMeshProvider* Provider() const
    {
        IVxMoxCustomRenderMeshManager& manager = VxMoxCustomRenderMeshManager();
        for (int i = 0; i < manager.ProviderCount(); ++i)
        {
            if (manager.Provider(i)->OwnerPlugInId() == CalvoraId)
                return manager.Provider(i);
        }
        return nullptr;
    }

private:
    void Start()
    {
        VexaApp().SetPrintFunction([](const std::u16string&) {});
        m_source = std::make_unique<CVexaDocRenderSource>(*m_doc);
        m_viewport = CVxMoxViewport(1600, 1200, QX_Xform(1.0), m_source.get());
    }

    CVexaDoc* m_doc = nullptr;
    CVexaPlugIn* m_plugIn = nullptr;
    std::unique_ptr<CVexaDocRenderSource> m_source;
    CVxMoxViewport m_viewport;
};

const QX_Mesh& TenThousandFaces()
{
    static const QX_Mesh mesh = bench::MakeCylinders(10000);
    return mesh;
}

void BM_CacheHit(benchmark::State& state)
{
    CScene scene(TenThousandFaces(), 1);
    scene.LoadPlugIn();
    IVxMoxCustomRenderMeshProvider* provider = scene.Provider();
    const CVexaObject* object = scene.Doc().ObjectAt(0);
    CVxMoxCustomMeshList list(object);
    provider->BuildCustomMeshes(scene.Viewport(), QX_nil_uuid, list, VxMoxRenderMeshType);
    for (auto _ : state)
    {
        list.Reset(object);
        const bool served =
            provider->BuildCustomMeshes(scene.Viewport(), QX_nil_uuid, list, VxMoxRenderMeshType);
        benchmark::DoNotOptimize(served);
        if (list.FreshlyBuilt() || list.MeshCount() != 1)
            state.SkipWithError("not a cache hit");
    }
    state.counters["faces"] = TenThousandFaces().FaceCount();
}
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMicrosecond);

void BM_CacheMiss(benchmark::State& state)
{
    CScene scene(TenThousandFaces(), 1);
    scene.LoadPlugIn();
    IVxMoxCustomRenderMeshProvider* provider = scene.Provider();
    const CVexaObject* object = scene.Doc().ObjectAt(0);
    CVxMoxCustomMeshList list(object);
    for (auto _ : state)
    {
        // What a change of the object in place tells the cache: its entry goes.
        VexaApp().NotifyObjectChanged(scene.Doc(), *object, CVexaEventWatcher::geometry_changed);
        list.Reset(object);
        provider->BuildCustomMeshes(scene.Viewport(), QX_nil_uuid, list, VxMoxRenderMeshType);
        if (!list.FreshlyBuilt())
            state.SkipWithError("not built");
    }
    state.counters["faces"] = TenThousandFaces().FaceCount();
}
BENCHMARK(BM_CacheMiss)->Unit(benchmark::kMillisecond);

void BM_SofteningJob10k(benchmark::State& state)
{
    const QX_Mesh& mesh = TenThousandFaces();
    for (auto _ : state)
    {
        CSofteningJob job;
        job.Init(nullptr, &mesh, 0.1, false, true, 1e-10);
        delete job.TakeResult();
    }
    state.counters["faces"] = mesh.FaceCount();
}
BENCHMARK(BM_SofteningJob10k)->Unit(benchmark::kMillisecond);

// 1,000 kernel cylinders, tessellated once for all passes; the plug-in stays loaded from the
// first cold pass to the first pass without it. Never destroyed: at exit the kernel's own
// static objects may be gone before the shapes.
CScene& Cylinders()
{
    static CScene* const scene = []
    {
        std::string error;
        return new CScene(
            CVexaShape::Cylinder(QX_3dPoint(0, 0, 0), QX_3dVector(0, 0, 1), 1, 2, error), 1000);
    }();
    return *scene;
}

enum PassKind
{
    Cold,
    Warm,
    Unloaded
};

void BM_RenderPass(benchmark::State& state)
{
    const auto kind = static_cast<PassKind>(state.range(0));
    CScene& scene = Cylinders();
    if (kind == Unloaded)
        scene.UnloadPlugIn();
    else
        scene.LoadPlugIn();
    CVxMoxRenderPass pass;
    pass.Run(scene.Source(), scene.Viewport(), QX_nil_uuid);
    for (auto _ : state)
    {
        if (kind == Cold)
            VexaApp().NotifyDocumentPropertiesChanged(scene.Doc()); // the cache empties
        pass.Run(scene.Source(), scene.Viewport(), QX_nil_uuid);
    }
    const CVxMoxRenderPassCounts& counts = pass.Counts();
    if ((kind == Cold && counts.builds != 1000) || (kind == Warm && counts.hits != 1000) ||
        (kind == Unloaded && counts.ownMeshes != 1000))
        state.SkipWithError("the pass did not do what its name says");
    state.counters["objects"] = counts.objects;
    state.counters["meshes"] = counts.meshes;
    state.counters["builds"] = counts.builds;
    state.counters["per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1000,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(kind == Cold ? "cold" : kind == Warm ? "warm" : "unloaded");
}
BENCHMARK(BM_RenderPass)->Arg(Cold)->Arg(Warm)->Arg(Unloaded)->Unit(benchmark::kMillisecond);

void BM_KernelObjectType(benchmark::State& state)
{
    const CVexaObject* object = Cylinders().Doc().ObjectAt(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(object->ObjectType());
}
BENCHMARK(BM_KernelObjectType)->Unit(benchmark::kNanosecond);

} // namespace
