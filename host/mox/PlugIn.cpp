/*
 * Takes a plug-in into the shared registry and out again. Initializing checks version and
 * identifier, files a record, and only then lets the plug-in fill that record's provider list.
 * Uninitializing unhooks the record first and ends its providers afterwards. Being registered
 * means nothing more than having a record there, so the other queries simply look it up.
 */
#include "host/mox/PlugIn.h"

#include "host/mox/CustomRenderMeshProvider.h"
#include "host/mox/Registry.h"

#include <algorithm>
#include <cassert>
#include <string>

namespace
{

QX_wString VersionText(int major, int minor, int revision)
{
    QX_wString text;
    text.Format(u"%d.%d.%d", major, minor, revision);
    return text;
}

} // namespace

CVxMoxPlugIn::~CVxMoxPlugIn()
{
    // Past this point the derived class is gone, so Uninitialize() finds the record by address and
    // calls none of the plug-in's virtual methods.
    Uninitialize();
}

void CVxMoxPlugIn::OnRenderPassDone(const CVxMoxRenderPass&) {}

bool CVxMoxPlugIn::ServesViewport(const CVxMoxViewport&) const
{
    return true;
}

bool CVxMoxPlugIn::Initialize()
{
    auto& registry = vxmox::Registry::Get();
    assert(registry.passesRunning == 0 && "plug-in initialised inside a render pass");
    m_initializeError.Empty();
    if (registry.Find(this) != nullptr)
        return true;

    const QX_UUID id = PlugInId();
    const QX_wString name = QX_wString(u"render kit plug-in ") + QX_wString(QX_UuidToString(id));
    int major = 0, minor = 0, revision = 0;
    GetRenderKitVersion(major, minor, revision);
    // The revision plays no part. With the kit at 4.0.0, a plug-in built for 4.0.7 passes, while
    // 4.1.0 (newer minor) and 3.9.0 (other major) are refused.
    if (major != VxMoxVersionMajor || minor > VxMoxVersionMinor)
    {
        m_initializeError = name + u": built for render kit " +
                            VersionText(major, minor, revision) + u", this is render kit " +
                            VersionText(VxMoxVersionMajor, VxMoxVersionMinor, VxMoxVersionRevision);
        return false;
    }
    for (const auto& record : registry.plugIns)
        if (record->plugInId == id)
        {
            m_initializeError = name + u": a plug-in with this identifier is already registered";
            return false;
        }

    auto record = std::make_unique<vxmox::PlugInRecord>();
    record->plugIn = this;
    record->plugInId = id;
    // The record lives on the heap behind a unique_ptr, so this reference holds even if the vector
    // grows while the plug-in registers its providers.
    vxmox::PlugInRecord& registered = *record;
    registry.plugIns.push_back(std::move(record));
    try
    {
        RegisterCustomRenderMeshProviders(registered.providers);
    }
    catch (...)
    {
        // The record (and with it every provider added so far) goes before the exception
        // does, so the kit never holds half a plug-in.
        std::erase_if(registry.plugIns, [this](const auto& r) { return r->plugIn == this; });
        throw;
    }
    registry.renderStale = true;
    return true;
}

void CVxMoxPlugIn::Uninitialize()
{
    auto& registry = vxmox::Registry::Get();
    auto place = std::find_if(registry.plugIns.begin(), registry.plugIns.end(),
                              [this](const auto& record) { return record->plugIn == this; });
    if (place == registry.plugIns.end())
        return;
    assert(registry.passesRunning == 0 && "plug-in uninitialised inside a render pass");
    // Forgotten first, so that a provider that reaches the kit while it ends (through the
    // manager, say) finds neither the plug-in nor its siblings.
    std::unique_ptr<vxmox::PlugInRecord> record = std::move(*place);
    registry.plugIns.erase(place);
    registry.renderStale = true;
    record->providers.DeleteAll();
}

bool CVxMoxPlugIn::IsInitialized() const
{
    return vxmox::Registry::Get().Find(this) != nullptr;
}

const CVxMoxCustomRenderMeshProviderList* CVxMoxPlugIn::Providers() const
{
    const vxmox::PlugInRecord* record = vxmox::Registry::Get().Find(this);
    // The pointer leads into the record, so it is good only until the plug-in is uninitialised.
    return record != nullptr ? &record->providers : nullptr;
}
