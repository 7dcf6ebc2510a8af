#pragma once
// What a render pass draws into: the picture's size in pixels, the view (world to camera
// coordinates) and the document it shows. Providers receive it with every request and may
// look at it; the kit's default bounding box reads the object through its document.
#include "host/quxel/Point.h"

class IVxMoxRenderSource;

class CVxMoxViewport
{
public:
    CVxMoxViewport() = default;
    CVxMoxViewport(int width, int height, const QX_Xform& view,
                   IVxMoxRenderSource* document = nullptr)
        : m_width(width), m_height(height), m_view(view), m_document(document)
    {
    }

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const QX_Xform& View() const { return m_view; }

    // Null for a viewport that shows no document.
    IVxMoxRenderSource* Document() const { return m_document; }
    void SetDocument(IVxMoxRenderSource* document) { m_document = document; }

private:
    int m_width = 0;
    int m_height = 0;
    QX_Xform m_view = QX_Xform(1.0);
    IVxMoxRenderSource* m_document = nullptr;
};
