/*
 * Hands out the resources DLL, asking for an already loaded copy before it loads one itself.
 */
#include "ulx/controls/ResourcesModule.h"

#include "host/win/Module.h"

namespace
{

constexpr const char16_t* kResourcesModuleName = u"UlxLibResources.dll";

} // namespace

win::HMODULE LoadResourcesModule()
{
    if (win::HMODULE loaded = win::GetModuleHandle(kResourcesModuleName))
        return loaded;
    return win::LoadLibrary(kResourcesModuleName);
}
