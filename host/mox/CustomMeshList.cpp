/*
 * Fills and resets the list of borrowed meshes, refusing null ones so that a drawer need not test
 * for them.
 */
#include "host/mox/CustomMeshList.h"

bool CVxMoxCustomMeshList::Add(const QX_Mesh* mesh, const QX_Material* material)
{
    if (mesh == nullptr)
        return false;
    m_meshes.Append({mesh, material});
    return true;
}

void CVxMoxCustomMeshList::Reset(const CVexaObject* object)
{
    m_object = object;
    m_meshes.Empty();
    m_fresh = false;
    m_hasTransform = false;
}

// Static, so the reference handed out stays valid.
const QX_Xform& CVxMoxCustomMeshList::Identity()
{
    static const QX_Xform identity(1.0);
    return identity;
}
