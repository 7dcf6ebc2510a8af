/*
 * Makes the process's one registry on first use and finds plug-in records by address, in
 * registration order.
 */
#include "host/mox/Registry.h"

namespace vxmox
{

Registry& Registry::Get()
{
    static Registry& registry = *new Registry;
    return registry;
}

PlugInRecord* Registry::Find(const CVxMoxPlugIn* plugIn) const
{
    for (const auto& record : plugIns)
        if (record->plugIn == plugIn)
            return record.get();
    return nullptr;
}

} // namespace vxmox
