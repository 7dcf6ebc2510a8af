/*
 * Gives the provider interface its defaults and keeps the provider list, through which a plug-in's
 * providers pass into the kit's hands. A list shares one set of owned providers with every other
 * live list, and a provider's address stays in that set for as long as a list holds it. Adding
 * claims the address first and stores it second; ending takes both back before the provider is
 * told to go.
 */
#include "host/mox/CustomRenderMeshProvider.h"

#include "host/mox/Registry.h"
#include "host/mox/RenderSource.h"
#include "host/mox/Viewport.h"
#include "host/quxel/Mesh.h"

void* IVxMoxCustomRenderMeshProvider::Query(const char16_t*, void*)
{
    return nullptr;
}

CVxMoxBoundingBox VxMoxBoundingBoxImpl(const IVxMoxCustomRenderMeshProvider*,
                                       const CVxMoxViewport& viewport, const CVexaObject* object,
                                       const QX_UUID&, int)
{
    CVxMoxBoundingBox box;
    IVxMoxRenderSource* document = viewport.Document();
    if (object == nullptr || document == nullptr)
        return box;
    // The array only borrows the meshes; a null entry adds nothing to the box.
    QX_SimpleArray<const QX_Mesh*> meshes;
    document->GetRenderMeshes(*object, meshes);
    for (const QX_Mesh* mesh : meshes)
        if (mesh != nullptr)
            box.Include(*mesh);
    return box;
}

bool CVxMoxCustomRenderMeshProviderList::Add(IVxMoxCustomRenderMeshProvider* provider)
{
    if (provider == nullptr)
        return false;
    auto& owned = vxmox::Registry::Get().ownedProviders;
    // The insert is test and claim in one: a second Add of the same address, through whichever
    // list, finds it present and changes nothing.
    if (!owned.insert(provider).second)
        return false;
    try
    {
        m_providers.push_back(provider);
    }
    catch (...)
    {
        // Out of memory: the provider is ended rather than leaked, as the caller gave it up.
        owned.erase(provider);
        provider->DeleteThis();
        throw;
    }
    return true;
}

IVxMoxCustomRenderMeshProvider* CVxMoxCustomRenderMeshProviderList::Provider(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_providers[static_cast<size_t>(index)];
}

void CVxMoxCustomRenderMeshProviderList::DeleteAll()
{
    auto& owned = vxmox::Registry::Get().ownedProviders;
    // One at a time from the back: a provider's end may reach this list again.
    while (!m_providers.empty())
    {
        IVxMoxCustomRenderMeshProvider* provider = m_providers.back();
        m_providers.pop_back();
        // The claim goes before the provider does, since a provider made later may be given the
        // same address.
        owned.erase(provider);
        provider->DeleteThis();
    }
}
