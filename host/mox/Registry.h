#pragma once
// The render kit's own bookkeeping, shared by its source files and by no plug-in: the
// registered plug-ins with the providers it owns for them, the live event sinks, and the
// state behind the custom render mesh manager.
#include "host/mox/CustomRenderMeshProvider.h"

#include <memory>
#include <unordered_set>
#include <vector>

class CVxMoxEventSink;
class CVxMoxPlugIn;

namespace vxmox
{

struct PlugInRecord
{
    CVxMoxPlugIn* plugIn;
    QX_UUID plugInId; // as registered: a plug-in being destroyed can no longer be asked
    CVxMoxCustomRenderMeshProviderList providers;
};

struct Registry
{
    // Never destroyed: plug-ins and sinks of modules that stay loaded until the process
    // ends may be destroyed after every static object of the kit.
    static Registry& Get();

    // The record of a registered plug-in, or null.
    PlugInRecord* Find(const CVxMoxPlugIn* plugIn) const;

    std::vector<std::unique_ptr<PlugInRecord>> plugIns;
    // Providers owned by any live provider list.
    std::unordered_set<const IVxMoxCustomRenderMeshProvider*> ownedProviders;

    // Live sinks in the order they were made; while events are being told, a destroyed
    // sink's place is cleared instead of removed, and the list is compacted afterwards.
    std::vector<CVxMoxEventSink*> sinks;
    int tellingDepth = 0;
    bool sinksCleared = false;

    unsigned int changeCount = 0;
    bool renderStale = true;
    int passesRunning = 0;
};

} // namespace vxmox
