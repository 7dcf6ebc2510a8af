/*
 * Collects an object's render meshes, asking the object to make them when it has none, and appends
 * them to one new mesh that the caller owns.
 */
#include "render/JoinedRenderMeshes.h"

#include "host/quxel/Mesh.h"
#include "host/quxel/Rendering.h"
#include "host/vexa/Object.h"

#include <new>

std::unique_ptr<QX_Mesh> JoinedRenderMeshes(const CVexaObject& object)
{
    try
    {
        QX_SimpleArray<const QX_Mesh*> meshes;
        if (object.GetMeshes(CVexaObject::render_mesh, meshes) == 0)
        {
            QX_MeshParameters parameters;
            object.GetRenderMeshParameters(parameters);
            object.CreateMeshes(CVexaObject::render_mesh, parameters, false);
            // Asked again because the list, not the result of CreateMeshes, decides whether there
            // is anything to join.
            object.GetMeshes(CVexaObject::render_mesh, meshes);
        }
        if (meshes.Count() == 0)
            return nullptr;
        auto joined = std::make_unique<QX_Mesh>();
        for (int i = 0; i < meshes.Count(); ++i)
            joined->Append(*meshes[i]);
        return joined;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
