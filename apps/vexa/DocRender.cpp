/*
 * Turns a document into a flat list of picture items, one per drawn mesh, and writes that list out
 * as a PNG or a mesh file. RenderDocument picks the output from the path's extension, has
 * CollectDocItems run the render pass, then hands the items to the mesh writer or the picture
 * renderer. Framing the selection walks the pass's draws and the items side by side, so both must
 * keep the same order. Failures come back in the result's error text.
 */
#include "apps/vexa/DocRender.h"

#include "apps/meshio/MeshFile.h"
#include "apps/vexa/PictureMeshes.h"
#include "apps/vexa/PngWrite.h"
#include "host/vexa/Doc.h"
#include "host/vexa/Object.h"
#include "host/vexa/RenderSource.h"
#include "host/vexa/Utf8.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace
{

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool EndsWithPng(const std::string& path)
{
    // For a shorter path size() - 4 would wrap round and substr would throw.
    if (path.size() < 4)
        return false;
    std::string tail = path.substr(path.size() - 4);
    // Taking unsigned char keeps tolower defined for bytes above 127, as in UTF-8 paths; "A.PNG"
    // also counts as a picture.
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".png";
}

QX_Color Opaque(QX_Color color)
{
    return QX_Color(color.Red(), color.Green(), color.Blue());
}

} // namespace

// The items are replaced, but warnings and providerDraws add to what result already holds, so
// callers start with a fresh result.
void CollectDocItems(CVexaDoc& doc, CVxMoxRenderPass& pass, const CDocRenderOptions& options,
                     std::vector<CPictureItem>& items, CDocRenderResult& result)
{
    const auto start = std::chrono::steady_clock::now();
    CVexaDocRenderSource source(doc);
    CVxMoxViewport viewport(options.picture.width, options.picture.height, QX_Xform(1.0), &source);
    pass.Run(source, viewport, VEXA_PROGRAM_RENDER_REQUESTER);
    result.passSeconds = SecondsSince(start);
    result.counts = pass.Counts();
    for (const QX_wString& problem : pass.Problems())
        result.warnings.push_back(vexa::ToUtf8(problem.Str()));

    items.clear();
    for (const CVxMoxRenderPass::Draw& draw : pass.Draws())
    {
        if (draw.provider != nullptr)
            ++result.providerDraws;
        // Objects without a material of their own are drawn in the picture's light grey:
        // the document's default material is a mid grey meant for renderers with lights
        // of their own, and looks dull here.
        const bool ownMaterial =
            draw.object->Attributes().materialIndex >= 0 &&
            doc.MaterialTable().Material(draw.object->Attributes().materialIndex) != nullptr;
        const QX_Material own = draw.object->ObjectMaterial();
        const bool selected = doc.IsSelected(draw.object);
        for (const CVxMoxRenderPass::DrawMesh& mesh : pass.Meshes(draw))
        {
            CPictureItem item;
            item.mesh = mesh.mesh;
            item.xform = pass.Transform(draw);
            // A mesh's own material wins over the object's; with neither, the item keeps its
            // default colour.
            if (mesh.material != nullptr)
                item.color = Opaque(mesh.material->diffuse);
            else if (ownMaterial)
                item.color = Opaque(own.diffuse);
            item.selected = options.highlightSelection && selected;
            items.push_back(item);
        }
    }
    result.items = static_cast<int>(items.size());
}

CDocRenderResult RenderDocument(CVexaDoc& doc, CVxMoxRenderPass& pass, const std::string& path,
                                const CDocRenderOptions& options)
{
    CDocRenderResult result;
    // Checked before the pass runs, so an unusable path costs no rendering.
    const bool png = EndsWithPng(path);
    if (!png && MeshFormatOf(path) == EMeshFormat::Unknown)
    {
        result.error = "cannot render to " + path +
                       ": the extension names neither a picture (.png) nor a mesh file "
                       "(.obj, .ply, .stl, .off, .gltf, .glb)";
        return result;
    }
    std::vector<CPictureItem> items;
    CollectDocItems(doc, pass, options, items, result);

    if (!png)
    {
        const auto start = std::chrono::steady_clock::now();
        const CMeshIoResult written = WritePictureMeshes(path, items);
        result.writeSeconds = SecondsSince(start);
        result.warnings.insert(result.warnings.end(), written.warnings.begin(),
                               written.warnings.end());
        result.ok = written.Ok();
        if (!result.ok)
            result.error = written.message;
        return result;
    }

    // A copy, because the frame may be replaced below while the caller's options are const.
    CPictureOptions pictureOptions = options.picture;
    if (options.frameSelection && doc.SelectedObjectCount() > 0)
    {
        std::vector<CPictureItem> selected;
        // k counts meshes across all draws and must advance for unselected ones too. With draws of
        // 2 and 3 meshes, the second draw owns items 2 to 4.
        for (size_t i = 0, k = 0; i < pass.Draws().size(); ++i)
        {
            const CVxMoxRenderPass::Draw& draw = pass.Draws()[i];
            for (int m = 0; m < draw.meshCount; ++m, ++k)
                if (doc.IsSelected(draw.object))
                    selected.push_back(items[k]);
        }
        const CPictureBox box = PictureBounds(selected);
        // A selection that yields an empty box leaves the caller's frame in place and
        // framedSelection false.
        if (!box.IsEmpty())
        {
            pictureOptions.frame = box;
            result.framedSelection = true;
        }
    }
    CPicture picture;
    result.picture = RenderPicture(items, pictureOptions, picture);
    // Copied before the check for failure, so a failed picture still reports its warnings.
    result.warnings.insert(result.warnings.end(), result.picture.warnings.begin(),
                           result.picture.warnings.end());
    if (!result.picture.ok)
    {
        result.error = "cannot render " + path + ": " + result.picture.error;
        return result;
    }
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    result.ok = WritePng(path, picture, error);
    result.writeSeconds = SecondsSince(start);
    if (!result.ok)
        result.error = error;
    return result;
}
