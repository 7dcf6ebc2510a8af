#pragma once
// One render pass over a document: which meshes to draw for each object, and with which
// transform. The pass draws nothing itself; the host program or the renderer draws what
// it yields.
//
// Contract of Run():
// - The objects are taken in the document's order. Objects of types 8 (surface), 16 (brep)
//   and 32 (mesh) are drawn; all others (points, curves) are skipped.
// - For each drawn object every provider of the registered plug-ins is asked in turn (the
//   manager's order), leaving out the plug-ins whose ServesViewport answered false at the
//   start of the pass. A provider whose WillBuildCustomMeshes answers true is asked to
//   BuildCustomMeshes with a fresh list for the object; when it answers true it has served
//   the object, and the meshes it added (possibly none) are drawn with the list's
//   transform, one draw per serving provider. When it answers false, what it added is
//   dropped.
// - An object no provider served is drawn with its own render meshes (made by the document
//   when missing) and the identity transform. One that has none and cannot get any is
//   reported by identifier in Problems() and drawn not at all.
// - Providers see the viewport given to Run with its document set to the one drawn.
// - Counts: every provider request is counted; a served request whose list was marked
//   freshly built is a build, any other served request a hit, so a second pass over an
//   unchanged document with caching providers shows builds == 0.
// - All meshes are borrowed, from providers or objects; they stay valid until a provider is
//   next asked about the object, the object changes or the plug-in is uninitialised. The
//   results stay until the next Run().
// - When the pass is over, the render is marked fresh unless the manager's Changed() was
//   called while it ran; then each plug-in that took part hears OnRenderPassDone.
// - Exceptions from the document or a provider leave Run() and leave the results partial.
// Plug-ins must not be initialised or uninitialised from inside a pass.
#include "host/mox/CustomMeshList.h"
#include "host/mox/CustomRenderMeshProvider.h"
#include "host/mox/Viewport.h"
#include "host/quxel/Array.h"
#include "host/quxel/String.h"

#include <span>
#include <vector>

class CVexaObject;
class CVxMoxPlugIn;
class IVxMoxRenderSource;
class QX_Mesh;
struct QX_Material;

struct CVxMoxRenderPassCounts
{
    int objects = 0;        // objects of the document looked at
    int skipped = 0;        // of them, objects of a type that is not drawn
    int willBuildCalls = 0; // WillBuildCustomMeshes questions
    int buildCalls = 0;     // BuildCustomMeshes requests: the provider calls that cost
    int builds = 0;         // requests served with freshly built meshes
    int hits = 0;           // requests served with meshes built earlier
    int declined = 0;       // requests answered false
    int ownMeshes = 0;      // objects drawn with their own render meshes
    int undrawable = 0;     // objects with nothing to draw them with (see Problems())
    int draws = 0;          // entries of Draws()
    int meshes = 0;         // meshes in all draws

    friend bool operator==(const CVxMoxRenderPassCounts&, const CVxMoxRenderPassCounts&) = default;
};

class CVxMoxRenderPass
{
public:
    // Meshes of one object from one source: a provider that served it, or the object's own
    // render meshes (provider null).
    struct Draw
    {
        int objectIndex;
        const CVexaObject* object;
        const IVxMoxCustomRenderMeshProvider* provider;
        bool freshlyBuilt;
        int transform; // see Transform()
        int firstMesh;
        int meshCount;
    };
    struct DrawMesh
    {
        const QX_Mesh* mesh;
        const QX_Material* material; // null: the object's own material
    };

    CVxMoxRenderPass() = default;
    CVxMoxRenderPass(const CVxMoxRenderPass&) = delete;
    CVxMoxRenderPass& operator=(const CVxMoxRenderPass&) = delete;

    // Runs the pass over document as seen in viewport for the program part requesterId;
    // true when every drawn object has something to draw it with (Problems() is empty).
    bool Run(IVxMoxRenderSource& document, const CVxMoxViewport& viewport,
             const QX_UUID& requesterId, int meshType = VxMoxRenderMeshType);

    const CVxMoxRenderPassCounts& Counts() const { return m_counts; }
    // In object order; an object has as many draws as sources served it.
    const std::vector<Draw>& Draws() const { return m_draws; }
    std::span<const DrawMesh> Meshes(const Draw& draw) const
    {
        return {m_meshes.data() + draw.firstMesh, static_cast<size_t>(draw.meshCount)};
    }
    // From mesh to world coordinates.
    const QX_Xform& Transform(const Draw& draw) const
    {
        return m_transforms[static_cast<size_t>(draw.transform)];
    }
    // One text per object that could not be drawn, naming it by identifier.
    const std::vector<QX_wString>& Problems() const { return m_problems; }

private:
    void Reset();
    void TakeProviders(const CVxMoxViewport& viewport);
    bool AskProviders(int objectIndex, const CVexaObject* object, const CVxMoxViewport& viewport,
                      const QX_UUID& requesterId, int meshType);
    void DrawOwnMeshes(IVxMoxRenderSource& document, int objectIndex, const CVexaObject* object);
    void AddDraw(int objectIndex, const CVexaObject* object,
                 const IVxMoxCustomRenderMeshProvider* provider, int transform, bool fresh,
                 int firstMesh);

    CVxMoxRenderPassCounts m_counts;
    std::vector<Draw> m_draws;
    std::vector<DrawMesh> m_meshes;
    // The identity first, shared by the draws whose list was given no transform, then one
    // per draw whose list was.
    std::vector<QX_Xform> m_transforms;
    std::vector<QX_wString> m_problems;

    // Kept between passes for their memory.
    std::vector<CVxMoxPlugIn*> m_plugIns;
    std::vector<IVxMoxCustomRenderMeshProvider*> m_providers;
    CVxMoxCustomMeshList m_list;
    QX_SimpleArray<const QX_Mesh*> m_ownMeshes;
};
