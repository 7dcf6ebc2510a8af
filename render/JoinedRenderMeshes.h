#pragma once
// All render meshes of one object joined into one mesh, in the object's order, as softening
// takes them: one job per object however many render meshes it has.
#include <memory>

class CVexaObject;
class QX_Mesh;

// The object's render meshes, made first with its own render mesh parameters when it has
// none yet, appended one after the other into a new mesh. Null when it has none and cannot
// make any (points, curves, a shape the kernel could not mesh) or memory runs out. The
// object's render meshes stay its own.
std::unique_ptr<QX_Mesh> JoinedRenderMeshes(const CVexaObject& object);
