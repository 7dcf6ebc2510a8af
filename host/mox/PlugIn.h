#pragma once
// The render kit's side of a host plug-in. A host plug-in that takes part in rendering makes
// one object of a class derived from CVxMoxPlugIn when it is loaded (with plain new, which
// finds CVxMoxObject's allocator), calls Initialize(), and at unload calls Uninitialize()
// and deletes the object.
//
// Initialize() registers the plug-in with the kit and then asks it, once, to
// RegisterCustomRenderMeshProviders: the providers it adds to the list belong to the kit
// from then on. Uninitialize() makes the kit forget the plug-in and ends its providers with
// DeleteThis, the newest first. Neither may be called while a render pass runs (from inside
// a provider's request).
#include "host/mox/Object.h"
#include "host/quxel/String.h"
#include "host/quxel/Uuid.h"

class CVexaPlugIn; // the host SDK's plug-in, which lives above the render kit
class CVxMoxCustomRenderMeshProviderList;
class CVxMoxViewport;
class CVxMoxRenderPass;

// The kit's version. A plug-in built for another major version, or for a newer minor one,
// is refused by Initialize().
inline constexpr int VxMoxVersionMajor = 4;
inline constexpr int VxMoxVersionMinor = 0;
inline constexpr int VxMoxVersionRevision = 0;

class CVxMoxPlugIn : public CVxMoxObject
{
public:
    CVxMoxPlugIn() = default;
    CVxMoxPlugIn(const CVxMoxPlugIn&) = delete;
    CVxMoxPlugIn& operator=(const CVxMoxPlugIn&) = delete;
    // A plug-in destroyed while still registered is uninitialised first, so the kit never
    // keeps a pointer to a destroyed plug-in. Its providers are ended then, after the
    // derived class is gone: a plug-in whose providers need it calls Uninitialize() itself.
    ~CVxMoxPlugIn() override;

    // The identifier of the owning host plug-in: it names the plug-in to the kit, and no two
    // registered plug-ins may share one.
    virtual QX_UUID PlugInId() const = 0;
    // The kit version the plug-in was built for.
    virtual void GetRenderKitVersion(int& major, int& minor, int& revision) const = 0;
    // The host plug-in that owns this object.
    virtual CVexaPlugIn& HostPlugIn() const = 0;
    // Told after every render pass the plug-in's providers took part in, once the pass has
    // its results; a plug-in may let go of what it kept for the pass. Nothing by default.
    virtual void OnRenderPassDone(const CVxMoxRenderPass& pass);
    // Asked at the start of every render pass: false leaves the plug-in's providers out of
    // that pass, so its objects are drawn as if it were not there. True by default.
    virtual bool ServesViewport(const CVxMoxViewport& viewport) const;
    // Adds the plug-in's providers to the list, whose add operation takes ownership.
    virtual void RegisterCustomRenderMeshProviders(CVxMoxCustomRenderMeshProviderList& list) = 0;

    // Registers the plug-in and has it register its providers; true when it is registered
    // (also when it already was: nothing is asked again). False, registering nothing, for a
    // plug-in built for another kit version or whose identifier a registered plug-in
    // already has; InitializeError() then says why. If the provider registration throws,
    // the providers added so far are ended, the plug-in is not registered and the exception
    // goes on to the caller.
    bool Initialize();
    // Forgets the plug-in and ends its providers; nothing when it is not registered.
    void Uninitialize();

    bool IsInitialized() const;
    // The registered providers of the plug-in, in the order it added them (null when it is
    // not registered).
    const CVxMoxCustomRenderMeshProviderList* Providers() const;
    // Why the last Initialize() failed; empty after one that succeeded.
    const QX_wString& InitializeError() const { return m_initializeError; }

private:
    QX_wString m_initializeError;
};
