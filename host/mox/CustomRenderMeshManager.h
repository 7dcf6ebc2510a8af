#pragma once
// The render kit's custom render mesh manager: what plug-ins tell when the custom meshes
// they would build have changed, and where the kit keeps the registered providers.
//
// Changed() counts, marks the render stale (the host program draws again when it sees
// that) and tells every live event sink. A render pass that saw no Changed() while it ran
// marks the render fresh. Registering or ending providers marks the render stale too,
// without counting as a change.
class IVxMoxCustomRenderMeshProvider;

class IVxMoxCustomRenderMeshManager
{
public:
    virtual void Changed() = 0;
    // Calls of Changed() since the process started.
    virtual unsigned int ChangeCount() const = 0;
    // True until the first render pass, and from a change until the next pass after it.
    virtual bool RenderStale() const = 0;

    // Providers of every registered plug-in: plug-ins in the order they registered, each
    // plug-in's providers in the order it added them. Provider answers null outside
    // [0, ProviderCount()).
    virtual int ProviderCount() const = 0;
    virtual IVxMoxCustomRenderMeshProvider* Provider(int index) const = 0;

protected:
    ~IVxMoxCustomRenderMeshManager() = default;
};

// The one manager of the process.
IVxMoxCustomRenderMeshManager& VxMoxCustomRenderMeshManager();
