/*
 * Announces changes of the custom render meshes to the event sinks and presents the providers of
 * all plug-ins as one numbered sequence. The manager keeps no state of its own: the counter, the
 * stale flag, the sinks and the plug-in records live in the registry.
 */
#include "host/mox/CustomRenderMeshManager.h"

#include "host/mox/EventSink.h"
#include "host/mox/Registry.h"

namespace
{

class CManager final : public IVxMoxCustomRenderMeshManager
{
public:
    void Changed() override
    {
        auto& registry = vxmox::Registry::Get();
        // Counter and flag are set before the telling, so a sink that asks back sees the new
        // state.
        ++registry.changeCount;
        registry.renderStale = true;
        TellSinks(registry, registry.changeCount);
    }

    unsigned int ChangeCount() const override { return vxmox::Registry::Get().changeCount; }
    bool RenderStale() const override { return vxmox::Registry::Get().renderStale; }

    int ProviderCount() const override
    {
        int count = 0;
        for (const auto& record : vxmox::Registry::Get().plugIns)
            count += record->providers.Count();
        return count;
    }

    IVxMoxCustomRenderMeshProvider* Provider(int index) const override
    {
        if (index < 0)
            return nullptr;
        for (const auto& record : vxmox::Registry::Get().plugIns)
        {
            // With plug-ins of 2 and 3 providers, index 3 passes the first, becomes 1 and picks
            // the second plug-in's provider 1.
            if (index < record->providers.Count())
                return record->providers.Provider(index);
            index -= record->providers.Count();
        }
        return nullptr;
    }

private:
    static void TellSinks(vxmox::Registry& registry, unsigned int changeCount)
    {
        // Sinks made during the event are appended behind the end taken here and hear the
        // next event; destroyed ones leave a null place until the outermost telling ends.
        ++registry.tellingDepth;
        const size_t end = registry.sinks.size();
        try
        {
            // Goes by index because a sink added during the event may reallocate the vector.
            for (size_t i = 0; i < end; ++i)
                if (CVxMoxEventSink* sink = registry.sinks[i])
                    sink->OnCustomRenderMeshesChanged(changeCount);
        }
        catch (...)
        {
            // Without this a throwing sink would leave the depth raised and null places would
            // never be removed.
            EndTelling(registry);
            throw;
        }
        EndTelling(registry);
    }

    static void EndTelling(vxmox::Registry& registry)
    {
        // Erasing shifts the later sinks down, which would make an outer telling still in its loop
        // skip some.
        if (--registry.tellingDepth > 0 || !registry.sinksCleared)
            return;
        std::erase(registry.sinks, nullptr);
        registry.sinksCleared = false;
    }
};

} // namespace

IVxMoxCustomRenderMeshManager& VxMoxCustomRenderMeshManager()
{
    // Immortal for the same reason as the registry it reads.
    static CManager& manager = *new CManager;
    return manager;
}
