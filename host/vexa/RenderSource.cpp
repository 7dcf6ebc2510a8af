/*
 * Answers the render kit by forwarding to the document and its objects, holding no object list of
 * its own; only render meshes may be made on the way.
 */
#include "host/vexa/RenderSource.h"

#include "host/vexa/Doc.h"
#include "host/vexa/Object.h"

int CVexaDocRenderSource::ObjectCount() const
{
    return m_doc.ObjectCount();
}

const CVexaObject* CVexaDocRenderSource::Object(int index) const
{
    return m_doc.ObjectAt(index);
}

int CVexaDocRenderSource::ObjectType(const CVexaObject& object) const
{
    return object.ObjectType();
}

QX_UUID CVexaDocRenderSource::ObjectId(const CVexaObject& object) const
{
    return object.Attributes().id;
}

int CVexaDocRenderSource::GetRenderMeshes(const CVexaObject& object,
                                          QX_SimpleArray<const QX_Mesh*>& meshes)
{
    // Gathered apart from meshes, which may already hold entries, so the returned count covers
    // this object alone.
    QX_SimpleArray<const QX_Mesh*> own;
    // An object that yields no meshes is tried again at each call.
    if (object.GetMeshes(CVexaObject::render_mesh, own) == 0)
    {
        object.CreateMeshes(CVexaObject::render_mesh, m_doc.RenderMeshParameters(), true);
        object.GetMeshes(CVexaObject::render_mesh, own);
    }
    for (int i = 0; i < own.Count(); ++i)
        meshes.Append(own[i]);
    return own.Count();
}
