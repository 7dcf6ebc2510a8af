/*
 * Works out what to draw for a document and leaves it in flat arrays. Run() clears the last
 * results, gathers the providers of the willing plug-ins once, then offers each drawable object to
 * all of them and falls back to the object's own meshes if none served it. Draws refer to meshes
 * and transforms by index, so those arrays can grow during the pass. The registry carries what
 * outlives a pass: the count of running passes and the stale flag.
 */
#include "host/mox/RenderPass.h"

#include "host/mox/CustomRenderMeshManager.h"
#include "host/mox/PlugIn.h"
#include "host/mox/Registry.h"
#include "host/mox/RenderSource.h"

namespace
{

bool IsDrawnType(int type)
{
    // The types are compared as whole values, not as bits: 24 (8 and 16 together) is not drawn.
    return type == 8 || type == 16 || type == 32;
}

// Counts the pass as running for as long as Run() is on the stack, exceptions included.
class CPassScope
{
public:
    CPassScope() { ++vxmox::Registry::Get().passesRunning; }
    ~CPassScope() { --vxmox::Registry::Get().passesRunning; }
    CPassScope(const CPassScope&) = delete;
    CPassScope& operator=(const CPassScope&) = delete;
};

} // namespace

bool CVxMoxRenderPass::Run(IVxMoxRenderSource& document, const CVxMoxViewport& viewport,
                           const QX_UUID& requesterId, int meshType)
{
    CPassScope scope;
    IVxMoxCustomRenderMeshManager& manager = VxMoxCustomRenderMeshManager();
    // Read before any provider is asked, so that a change made at any point of the pass shows in
    // the comparison at its end.
    const unsigned int changesBefore = manager.ChangeCount();
    Reset();

    // A copy, because the caller's viewport is const and may show another document or none.
    CVxMoxViewport shown = viewport;
    shown.SetDocument(&document);
    TakeProviders(shown);

    // per object: the serving providers' meshes, or else its own
    const int objectCount = document.ObjectCount();
    for (int index = 0; index < objectCount; ++index)
    {
        ++m_counts.objects;
        const CVexaObject* object = document.Object(index);
        // A null object counts as skipped too, and later objects still keep their document index.
        if (object == nullptr || !IsDrawnType(document.ObjectType(*object)))
        {
            ++m_counts.skipped;
            continue;
        }
        if (!AskProviders(index, object, shown, requesterId, meshType))
            DrawOwnMeshes(document, index, object);
    }
    m_counts.draws = static_cast<int>(m_draws.size());
    m_counts.meshes = static_cast<int>(m_meshes.size());

    // tell the render fresh, then the plug-ins
    if (manager.ChangeCount() == changesBefore)
        vxmox::Registry::Get().renderStale = false;
    for (CVxMoxPlugIn* plugIn : m_plugIns)
        plugIn->OnRenderPassDone(*this);
    return m_problems.empty();
}

void CVxMoxRenderPass::Reset()
{
    m_counts = {};
    m_draws.clear();
    m_meshes.clear();
    // Slot 0 must hold the identity: draws without a transform of their own carry index 0.
    m_transforms.assign(1, QX_Xform(1.0));
    m_problems.clear();
    m_plugIns.clear();
    m_providers.clear();
}

void CVxMoxRenderPass::TakeProviders(const CVxMoxViewport& viewport)
{
    for (const auto& record : vxmox::Registry::Get().plugIns)
    {
        if (!record->plugIn->ServesViewport(viewport))
            continue;
        m_plugIns.push_back(record->plugIn);
        for (int i = 0; i < record->providers.Count(); ++i)
            m_providers.push_back(record->providers.Provider(i));
    }
}

bool CVxMoxRenderPass::AskProviders(int objectIndex, const CVexaObject* object,
                                    const CVxMoxViewport& viewport, const QX_UUID& requesterId,
                                    int meshType)
{
    bool served = false;
    for (IVxMoxCustomRenderMeshProvider* provider : m_providers)
    {
        ++m_counts.willBuildCalls;
        if (!provider->WillBuildCustomMeshes(viewport, object, requesterId, meshType))
            continue;
        ++m_counts.buildCalls;
        // One list serves all requests, so it is emptied here of whatever the last provider left,
        // a declined one's meshes included.
        m_list.Reset(object);
        if (!provider->BuildCustomMeshes(viewport, requesterId, m_list, meshType))
        {
            ++m_counts.declined;
            continue;
        }
        // Set before the mesh count is looked at: a provider that answers true with no meshes
        // hides the object, since its own meshes are then not drawn either. The loop goes on, so
        // several providers can each add a draw for one object.
        served = true;
        const bool fresh = m_list.FreshlyBuilt();
        ++(fresh ? m_counts.builds : m_counts.hits);
        if (m_list.MeshCount() == 0)
            continue;
        const int firstMesh = static_cast<int>(m_meshes.size());
        for (int i = 0; i < m_list.MeshCount(); ++i)
            m_meshes.push_back({m_list.Mesh(i), m_list.Material(i)});
        int transform = 0;
        // Copying a transform costs less than finding out whether it is the identity.
        if (m_list.HasTransform())
        {
            // The index is taken before the push: the first transform of a pass gets 1, after the
            // identity.
            transform = static_cast<int>(m_transforms.size());
            m_transforms.push_back(m_list.Transform());
        }
        AddDraw(objectIndex, object, provider, transform, fresh, firstMesh);
    }
    return served;
}

void CVxMoxRenderPass::DrawOwnMeshes(IVxMoxRenderSource& document, int objectIndex,
                                     const CVexaObject* object)
{
    m_ownMeshes.Empty();
    document.GetRenderMeshes(*object, m_ownMeshes);
    const int firstMesh = static_cast<int>(m_meshes.size());
    for (const QX_Mesh* mesh : m_ownMeshes)
        if (mesh != nullptr)
            m_meshes.push_back({mesh, nullptr});
    // The test is on meshes kept, not on entries received, so an array holding only nulls also
    // makes the object undrawable.
    if (static_cast<int>(m_meshes.size()) == firstMesh)
    {
        ++m_counts.undrawable;
        m_problems.push_back(QX_wString(u"object ") +
                             QX_wString(QX_UuidToString(document.ObjectId(*object))) +
                             u": no render meshes, and none could be made");
        return;
    }
    ++m_counts.ownMeshes;
    AddDraw(objectIndex, object, nullptr, 0, false, firstMesh);
}

void CVxMoxRenderPass::AddDraw(int objectIndex, const CVexaObject* object,
                               const IVxMoxCustomRenderMeshProvider* provider, int transform,
                               bool fresh, int firstMesh)
{
    // The draw covers everything from firstMesh to the end of the array, so its meshes must
    // already be in: starting at 5 with 8 stored gives a count of 3.
    m_draws.push_back({objectIndex, object, provider, fresh, transform, firstMesh,
                       static_cast<int>(m_meshes.size()) - firstMesh});
}
