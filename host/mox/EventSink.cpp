/*
 * Keeps the registry's list of sinks in step with their lifetimes: each constructor appends the
 * sink, and the destructor takes it out or blanks its place.
 */
#include "host/mox/EventSink.h"

#include "host/mox/Registry.h"

#include <algorithm>

namespace
{

void Enlist(CVxMoxEventSink* sink)
{
    vxmox::Registry::Get().sinks.push_back(sink);
}

} // namespace

CVxMoxEventSink::CVxMoxEventSink()
{
    Enlist(this);
}

CVxMoxEventSink::CVxMoxEventSink(const CVxMoxEventSink&)
{
    Enlist(this);
}

CVxMoxEventSink::~CVxMoxEventSink()
{
    auto& registry = vxmox::Registry::Get();
    auto place = std::find(registry.sinks.begin(), registry.sinks.end(), this);
    if (place == registry.sinks.end())
        return;
    // Erasing here would shift the later sinks under a telling that is still walking the list.
    if (registry.tellingDepth > 0)
    {
        *place = nullptr;
        registry.sinksCleared = true;
    }
    else
        registry.sinks.erase(place);
}

void CVxMoxEventSink::OnCustomRenderMeshesChanged(unsigned int) {}

int CVxMoxEventSink::LiveSinkCount()
{
    const auto& sinks = vxmox::Registry::Get().sinks;
    // Blanked places don't count: three places with one cleared give 2.
    return static_cast<int>(sinks.size() - std::count(sinks.begin(), sinks.end(), nullptr));
}
