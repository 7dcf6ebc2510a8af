#pragma once
// The program's render: one render pass of the render kit over a document (custom meshes
// where a provider serves an object, the object's own render meshes otherwise), drawn into
// a picture or written as one mesh file.
#include "apps/vexa/Picture.h"
#include "host/mox/RenderPass.h"

#include <string>
#include <vector>

class CVexaDoc;

// The program part that asks the render kit for meshes.
inline constexpr QX_UUID VEXA_PROGRAM_RENDER_REQUESTER = {
    0x3E9B5C21, 0x7D04, 0x4A8F, {0xB2, 0x6E, 0x19, 0xC7, 0x55, 0x0A, 0x83, 0xD4}};

struct CDocRenderOptions
{
    CPictureOptions picture;
    // Frame the selected objects when some are selected (otherwise all of them).
    bool frameSelection = true;
    // Selected objects show their edges in the selection colour.
    bool highlightSelection = false;
};

struct CDocRenderResult
{
    bool ok = false;
    std::string error;
    std::vector<std::string> warnings; // objects not drawn, faces left out
    CVxMoxRenderPassCounts counts;
    int items = 0; // meshes drawn
    int providerDraws = 0;
    bool framedSelection = false;
    CPictureResult picture; // for pictures only
    double passSeconds = 0.0;
    double writeSeconds = 0.0;
};

// Runs the pass and turns its draws into picture items (borrowing the pass's meshes, which
// stay valid until the document or the providers change).
void CollectDocItems(CVexaDoc& doc, CVxMoxRenderPass& pass, const CDocRenderOptions& options,
                     std::vector<CPictureItem>& items, CDocRenderResult& result);

// Renders the document to path: a PNG picture for .png, the drawn meshes as a mesh file for
// the mesh formats (.obj, .ply, .stl, .off, .gltf, .glb). The file is written through a
// temporary file, so a failure leaves what was at path.
CDocRenderResult RenderDocument(CVexaDoc& doc, CVxMoxRenderPass& pass, const std::string& path,
                                const CDocRenderOptions& options);
