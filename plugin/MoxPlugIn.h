#pragma once
// The render kit's side of the plug-in: it names the host plug-in to the render kit and hands
// it the module's custom render mesh provider. Made with the render kit's allocator when the
// host plug-in loads, deleted when it unloads.
#include "host/mox/PlugIn.h"

class CCalvoraMoxPlugIn : public CVxMoxPlugIn
{
public:
    CCalvoraMoxPlugIn() = default;
    ~CCalvoraMoxPlugIn() override;

    // The host plug-in's identifier.
    QX_UUID PlugInId() const override;
    // Built for the render kit 4.0.0.
    void GetRenderKitVersion(int& major, int& minor, int& revision) const override;
    CVexaPlugIn& HostPlugIn() const override;
    void OnRenderPassDone(const CVxMoxRenderPass& pass) override;
    bool ServesViewport(const CVxMoxViewport& viewport) const override;
    // Adds a new CCalvoraRMP, which the render kit owns from then on.
    void RegisterCustomRenderMeshProviders(CVxMoxCustomRenderMeshProviderList& list) override;
};
