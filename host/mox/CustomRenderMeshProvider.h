#pragma once
// A custom render mesh provider: a plug-in's object that draws some document objects with
// meshes of its own in place of their render meshes, without touching the objects. The
// render kit asks every registered provider, object by object, whether it serves the object
// (WillBuildCustomMeshes) and, if so, for the meshes (BuildCustomMeshes).
//
// A provider is made by its plug-in and handed to the kit through the provider list of
// RegisterCustomRenderMeshProviders; from then on the kit owns it and ends it with
// DeleteThis, which lets the provider free itself with the allocator that made it.
#include "host/mox/BoundingBox.h"
#include "host/quxel/String.h"
#include "host/quxel/Uuid.h"

#include <vector>

class CVexaObject;
class CVxMoxCustomMeshList;
class CVxMoxViewport;

// The mesh type of a request: which of an object's mesh kinds is being drawn. The host's
// render meshes are the only kind it makes.
inline constexpr int VxMoxRenderMeshType = 1;

// Requests give the viewport being drawn, the identifier of the program part asking (the
// renderer or the viewport display) and the mesh type; a provider may ignore all three.
class IVxMoxCustomRenderMeshProvider
{
public:
    virtual QX_UUID ProviderId() const = 0;
    // The identifier of the plug-in that made the provider.
    virtual QX_UUID OwnerPlugInId() const = 0;
    virtual QX_wString Name() const = 0;
    // Ends the provider; the kit never touches it afterwards.
    virtual void DeleteThis() = 0;

    // Whether the provider builds the meshes of object. Cheap: the kit asks it for every
    // object of every pass.
    virtual bool WillBuildCustomMeshes(const CVxMoxViewport& viewport, const CVexaObject* object,
                                       const QX_UUID& requesterId, int meshType) = 0;
    // The world box of the meshes the provider draws for object; VxMoxBoundingBoxImpl gives
    // the kit's default.
    virtual CVxMoxBoundingBox BoundingBox(const CVxMoxViewport& viewport, const CVexaObject* object,
                                          const QX_UUID& requesterId, int meshType) = 0;
    // Adds the meshes for meshes.Object() to the list and answers true; false when it does not
    // serve the object after all (whatever it added is then dropped, and the object falls
    // back to another provider or to its own render meshes).
    virtual bool BuildCustomMeshes(const CVxMoxViewport& viewport, const QX_UUID& requesterId,
                                   CVxMoxCustomMeshList& meshes, int meshType) = 0;
    // An open question by name with an argument, for a program and a provider that agree on
    // it; the kit asks none itself. Null means "not understood".
    virtual void* Query(const char16_t* question, void* argument);

    virtual ~IVxMoxCustomRenderMeshProvider() = default;
};

// The kit's default answer to BoundingBox: the box of the object's own render meshes, read
// through the viewport's document (made first when the object has none). Empty when there
// is no object, the viewport shows no document, or the object has no render meshes.
CVxMoxBoundingBox VxMoxBoundingBoxImpl(const IVxMoxCustomRenderMeshProvider* provider,
                                       const CVxMoxViewport& viewport, const CVexaObject* object,
                                       const QX_UUID& requesterId, int meshType);

// The providers that a plug-in hands to the kit. Add takes ownership: the list ends each
// provider it holds with DeleteThis when it is destroyed, the newest first.
class CVxMoxCustomRenderMeshProviderList
{
public:
    CVxMoxCustomRenderMeshProviderList() = default;
    CVxMoxCustomRenderMeshProviderList(const CVxMoxCustomRenderMeshProviderList&) = delete;
    CVxMoxCustomRenderMeshProviderList&
    operator=(const CVxMoxCustomRenderMeshProviderList&) = delete;
    ~CVxMoxCustomRenderMeshProviderList() { DeleteAll(); }

    // Owns provider from now on and answers true. False, owning nothing new, for a null
    // provider and for one that this list or another live list already owns (it would
    // otherwise be ended twice).
    bool Add(IVxMoxCustomRenderMeshProvider* provider);

    int Count() const { return static_cast<int>(m_providers.size()); }
    // Null outside [0, Count()).
    IVxMoxCustomRenderMeshProvider* Provider(int index) const;

    // Ends every provider, the newest first, and empties the list.
    void DeleteAll();

private:
    std::vector<IVxMoxCustomRenderMeshProvider*> m_providers;
};
