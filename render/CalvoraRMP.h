#pragma once
// The custom render mesh provider "Calvora": surfaces and breps whose setting "on" is true
// are drawn with one mesh made of all their render meshes joined, softened with the object's
// own settings, unwelded when "unweld" says so, and turned into triangles. The object itself
// stays unchanged. Built meshes stay in the provider's cache, which owns them, and are handed
// out again while the object's settings and texture mappings stay the same; mesh objects are
// never served (the command SoftenMeshEdges softens them).
//
// Made with plain new by the render kit plug-in and owned by the render kit from then on,
// which ends it with DeleteThis.
#include "host/mox/CustomRenderMeshProvider.h"
#include "render/CalvoraCache.h"

class CCalvoraRMP : public IVxMoxCustomRenderMeshProvider
{
public:
    // 2C2EDEDA-0BDA-4D84-B345-81F7E622AF69
    static constexpr QX_UUID Id = {
        0x2C2EDEDA, 0x0BDA, 0x4D84, {0xB3, 0x45, 0x81, 0xF7, 0xE6, 0x22, 0xAF, 0x69}};

    CCalvoraRMP() = default;
    CCalvoraRMP(const CCalvoraRMP&) = delete;
    CCalvoraRMP& operator=(const CCalvoraRMP&) = delete;

    QX_UUID ProviderId() const override;
    // The plug-in's identifier.
    QX_UUID OwnerPlugInId() const override;
    QX_wString Name() const override;
    void DeleteThis() override;
    // True for a surface (8) or brep (16) whose "on" is true.
    bool WillBuildCustomMeshes(const CVxMoxViewport& viewport, const CVexaObject* object,
                               const QX_UUID& requesterId, int meshType) override;
    // The render kit's default: softening only pulls vertices inward.
    CVxMoxBoundingBox BoundingBox(const CVxMoxViewport& viewport, const CVexaObject* object,
                                  const QX_UUID& requesterId, int meshType) override;
    // Adds the cached mesh, or builds, caches and adds a new one (marking the list freshly
    // built). False when the provider does not serve the object or it has no render meshes
    // and none can be made.
    bool BuildCustomMeshes(const CVxMoxViewport& viewport, const QX_UUID& requesterId,
                           CVxMoxCustomMeshList& meshes, int meshType) override;
    void* Query(const char16_t* question, void* argument) override;
    // Deletes the cached meshes.
    ~CCalvoraRMP() override = default;

    const CCalvoraCache& Cache() const { return m_cache; }

private:
    CCalvoraCache m_cache;
};
