#include "commands/ExtractDisplacedMeshes.h"

#include "commands/CommandText.h"
#include "engine/UnweldMesh.h"
#include "host/quxel/Mesh.h"
#include "host/quxel/ObjectAttributes.h"
#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/GetObject.h"
#include "host/win/afx/WinApp.h"
#include "render/JoinedRenderMeshes.h"
#include "settings/CalvoraWrapper.h"
#include "settings/ObjectSofteningJob.h"

#include <cmath>
#include <memory>

namespace
{

constexpr const char16_t* Name = u"ExtractSoftenedEdgeMesh";

// The kinds that have render meshes or can make them; a curve is refused at the pick.
constexpr unsigned int Extractable = QX_SurfaceObject | QX_BrepObject | QX_MeshObject;

} // namespace

int CExtractDisplacedMeshes::RunCommand(const CVexaCommandContext& context)
{
    // The module's own resources first, for the whole run and back on every return.
    AFX_MANAGE_STATE(win::AfxGetStaticModuleState());

    // pick one object
    CVexaGetObject getter;
    getter.EnablePreSelect(1, 1);
    getter.SetCommandPrompt(u"Select object");
    getter.SetGeometryFilter(Extractable);
    getter.GetObjects(1, 1);
    if (getter.Result() != CVexaGetObject::object)
        return cancel;
    const CVexaObject* object = getter.Object(0).Object();
    if (object == nullptr)
        return cancel;

    // join its render meshes
    const std::unique_ptr<QX_Mesh> joined = JoinedRenderMeshes(*object);
    if (joined == nullptr)
    {
        PrintNote(Name, ObjectLabel(object) + u" has no render meshes and cannot make any");
        return failure;
    }

    // soften with the object's settings
    const CCalvoraWrapper settings(object);
    CObjectSofteningJob job;
    job.Init(object, joined.get(), settings.Softening(), settings.Chamfer(), settings.AutoAlignOn(),
             std::pow(10.0, -settings.AutoAlignThresholdDecimals()));
    if (!job.Run())
    {
        // The job's result would be an unchanged copy of the render meshes: adding it would
        // answer success for a failure.
        PrintNote(Name, u"the render meshes of " + ObjectLabel(object) +
                            u" could not be softened (they need vertex normals and edges of at "
                            u"most two faces); nothing was added");
        return failure;
    }
    // Triangles first: unwelding the quads first would leave the two triangles of each quad
    // sharing the vertices of its diagonal.
    QX_Mesh* mesh = job.TakeResult();
    mesh->ConvertQuadsToTriangles();
    if (settings.Unweld())
        UnweldMesh(mesh);
    const std::unique_ptr<QX_Mesh> result(mesh);

    // add it as a new mesh object
    CVexaDoc* doc = context.Document();
    if (doc == nullptr || doc->AddMeshObject(*result, nullptr, nullptr, 0) == nullptr)
    {
        PrintNote(Name, u"the document refused the softened mesh of " + ObjectLabel(object) +
                            (doc != nullptr ? u": " + WideText(doc->LastError()) : u""));
        return failure;
    }
    if (CVexaDoc* active = VexaApp().ActiveDoc())
        active->DeferredRedraw();
    return success;
}
