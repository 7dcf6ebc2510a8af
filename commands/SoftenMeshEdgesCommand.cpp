#include "commands/SoftenMeshEdgesCommand.h"

#include "commands/CommandText.h"
#include "engine/SofteningJob.h"
#include "host/quxel/ObjectAttributes.h"
#include "host/quxel/String.h"
#include "host/quxel/Unset.h"
#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/GetNumber.h"
#include "host/vexa/GetObject.h"

#include <vector>

namespace
{

constexpr const char16_t* Name = u"SoftenMeshEdges";
// The weld threshold of this command, independent of the objects' settings.
constexpr double AutoAlignThreshold = 1e-10;

} // namespace

int CSoftenMeshEdgesCommand::RunCommand(const CVexaCommandContext&)
{
    // pick the meshes
    std::vector<CVexaObjRef> picked;
    CVexaGetObject getter;
    getter.SetCommandPrompt(u"Select meshes");
    getter.EnablePreSelect(1, 1);
    getter.SetGeometryFilter(QX_MeshObject);
    getter.AcceptNothing(1);
    getter.GetObjects(1, 0);
    if (getter.Result() != CVexaGetObject::object)
        return cancel;
    for (int i = 0; i < getter.ObjectCount(); ++i)
        picked.push_back(getter.Object(i));

    // the amount, used in the single precision the softening takes it in
    const QX_wString prompt(u"Softening:");
    double amount = 1.0;
    if (VexaGetNumber(prompt, 1, 0, amount, 0.0, QX_UNSET_VALUE) != VexaGetNumber_number)
        return cancel;
    amount = static_cast<double>(static_cast<float>(amount));

    CVexaDoc* doc = VexaApp().ActiveDoc();
    if (doc == nullptr)
    {
        PrintNote(Name, u"there is no active document");
        return failure;
    }

    // soften and replace, one mesh after the other
    bool allSoftened = true;
    for (const CVexaObjRef& ref : picked)
    {
        const QX_Mesh* mesh = ref.Mesh();
        if (mesh == nullptr)
        {
            PrintNote(Name, ObjectLabel(ref.Object()) + u" is no mesh object any more");
            return failure;
        }
        CSofteningJob job;
        job.Init(nullptr, mesh, amount, false, true, AutoAlignThreshold);
        if (!job.Run())
        {
            // The job's result would be an unchanged copy: putting it in the object's place
            // would change nothing but the undo record, and answer success for a failure.
            PrintNote(Name, ObjectLabel(ref.Object()) +
                                u" was left as it is: it could not be softened (it needs vertex "
                                u"normals, faces that name existing vertices and edges of at "
                                u"most two faces)");
            allSoftened = false;
            continue;
        }
        if (doc->ReplaceObject(ref, *job.GetResult()) == nullptr)
        {
            PrintNote(Name, u"the document refused to replace " + ObjectLabel(ref.Object()) +
                                u": " + WideText(doc->LastError()));
            return failure;
        }
    }

    doc->Regen();
    return allSoftened ? success : failure;
}
