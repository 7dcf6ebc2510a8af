#pragma once
// The render kit's view of one document: its objects in drawing order, and their own render
// meshes, made with the document's render mesh parameters the first time the kit asks for an
// object that has none.
#include "host/mox/RenderSource.h"

class CVexaDoc;

class CVexaDocRenderSource : public IVxMoxRenderSource
{
public:
    // The document must outlive the source.
    explicit CVexaDocRenderSource(CVexaDoc& doc) : m_doc(doc) {}

    int ObjectCount() const override;
    const CVexaObject* Object(int index) const override;
    int ObjectType(const CVexaObject& object) const override;
    QX_UUID ObjectId(const CVexaObject& object) const override;
    int GetRenderMeshes(const CVexaObject& object, QX_SimpleArray<const QX_Mesh*>& meshes) override;

private:
    CVexaDoc& m_doc;
};
