#include "render/CalvoraRMP.h"

#include "engine/UnweldMesh.h"
#include "host/mox/CustomMeshList.h"
#include "host/quxel/Mesh.h"
#include "host/quxel/ObjectAttributes.h"
#include "host/vexa/Object.h"
#include "render/JoinedRenderMeshes.h"
#include "settings/CalvoraWrapper.h"
#include "settings/ObjectSofteningJob.h"
#include "settings/PlugInId.h"

#include <memory>
#include <new>

namespace
{

// Adds meshes to the list; they stay the cache's.
void HandOut(const CMeshArray& cached, CVxMoxCustomMeshList& list)
{
    for (int i = 0; i < cached.Count(); ++i)
        list.Add(cached[i], nullptr);
}

} // namespace

QX_UUID CCalvoraRMP::ProviderId() const
{
    return Id;
}

QX_UUID CCalvoraRMP::OwnerPlugInId() const
{
    return CalvoraPlugInId;
}

QX_wString CCalvoraRMP::Name() const
{
    return QX_wString(u"Calvora");
}

void CCalvoraRMP::DeleteThis()
{
    delete this;
}

bool CCalvoraRMP::WillBuildCustomMeshes(const CVxMoxViewport&, const CVexaObject* object,
                                        const QX_UUID&, int)
{
    if (object == nullptr)
        return false;
    const int type = object->ObjectType();
    if (type != QX_BrepObject && type != QX_SurfaceObject)
        return false;
    return CCalvoraWrapper(object).On();
}

CVxMoxBoundingBox CCalvoraRMP::BoundingBox(const CVxMoxViewport& viewport,
                                           const CVexaObject* object, const QX_UUID& requesterId,
                                           int meshType)
{
    return VxMoxBoundingBoxImpl(this, viewport, object, requesterId, meshType);
}

bool CCalvoraRMP::BuildCustomMeshes(const CVxMoxViewport& viewport, const QX_UUID& requesterId,
                                    CVxMoxCustomMeshList& list, int meshType)
{
    const CVexaObject* object = list.Object();
    if (!WillBuildCustomMeshes(viewport, object, requesterId, meshType))
        return false;

    // cache hit
    if (const CMeshArray* cached = m_cache.FindMeshes(object))
    {
        HandOut(*cached, list);
        return true;
    }

    // join the render meshes
    const CCalvoraWrapper settings(object);
    if (!settings.On())
        return false;
    const std::unique_ptr<QX_Mesh> joined = JoinedRenderMeshes(*object);
    if (joined == nullptr)
        return false;

    // soften with the object's settings, unweld, triangulate
    CObjectSofteningJob job;
    job.Init(object, joined.get(), 0.0, false, false, 0.0);
    QX_Mesh* result = job.TakeResult();
    if (result == nullptr)
        return false;
    // Triangles first: unwelding the quads first would leave the two triangles of each quad
    // sharing the vertices of its diagonal.
    result->ConvertQuadsToTriangles();
    if (settings.Unweld())
        UnweldMesh(result);

    // The cache takes the mesh before the list borrows it, so that a mesh it cannot take
    // is never handed out and then lost.
    QX_SimpleArray<QX_Mesh*> built;
    bool stored = false;
    try
    {
        built.Append(result);
        stored = m_cache.StoreMeshes(object, built);
    }
    catch (const std::bad_alloc&)
    {
        stored = false;
    }
    if (!stored)
    {
        delete result;
        return false;
    }
    list.SetFreshlyBuilt(true);
    list.Add(result, nullptr);
    list.SetTransform(QX_Xform(1.0));
    return true;
}

void* CCalvoraRMP::Query(const char16_t*, void*)
{
    return nullptr;
}
