/*
 * Answers the render kit with the identity of the one CCalvoraPlugIn, and supplies a mesh provider
 * when the kit asks for it.
 */
#include "plugin/MoxPlugIn.h"

#include "host/mox/CustomRenderMeshProvider.h"
#include "plugin/PlugIn.h"
#include "render/CalvoraRMP.h"

#include <new>

CCalvoraMoxPlugIn::~CCalvoraMoxPlugIn() = default;

QX_UUID CCalvoraMoxPlugIn::PlugInId() const
{
    return CalvoraPlugIn().PlugInID();
}

void CCalvoraMoxPlugIn::GetRenderKitVersion(int& major, int& minor, int& revision) const
{
    major = 4;
    minor = 0;
    revision = 0;
}

CVexaPlugIn& CCalvoraMoxPlugIn::HostPlugIn() const
{
    return CalvoraPlugIn();
}

void CCalvoraMoxPlugIn::OnRenderPassDone(const CVxMoxRenderPass&) {}

bool CCalvoraMoxPlugIn::ServesViewport(const CVxMoxViewport&) const
{
    return true;
}

void CCalvoraMoxPlugIn::RegisterCustomRenderMeshProviders(CVxMoxCustomRenderMeshProviderList& list)
{
    // Without memory for the provider the plug-in stays loaded, without render-time
    // softening.
    IVxMoxCustomRenderMeshProvider* provider = nullptr;
    try
    {
        // The catch also covers a bad_alloc thrown by the constructor, which a nothrow new would
        // let through.
        provider = new CCalvoraRMP;
    }
    catch (const std::bad_alloc&)
    {
        return;
    }
    // When the list refuses the provider, it still belongs to this method and has to be deleted
    // here.
    if (!list.Add(provider))
        provider->DeleteThis();
}
