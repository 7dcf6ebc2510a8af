#pragma once
// The list a provider fills in answer to BuildCustomMeshes: the meshes to draw for one
// object in place of its own render meshes.
//
// The list borrows every mesh: it never copies or deletes one, and neither does the kit, so
// a provider keeps owning what it adds (typically in a cache) and must keep each mesh alive
// and unchanged until the meshes have been drawn, that is until it is next asked about the
// object or the object changes.
#include "host/quxel/Array.h"
#include "host/quxel/Point.h"

class CVexaObject;
class QX_Mesh;
struct QX_Material;

class CVxMoxCustomMeshList
{
public:
    explicit CVxMoxCustomMeshList(const CVexaObject* object = nullptr) : m_object(object) {}
    CVxMoxCustomMeshList(const CVxMoxCustomMeshList&) = delete;
    CVxMoxCustomMeshList& operator=(const CVxMoxCustomMeshList&) = delete;

    // The object being drawn.
    const CVexaObject* Object() const { return m_object; }

    // Borrows mesh, to be drawn with material, or with the object's own material when
    // material is null. A null mesh is not added (false).
    bool Add(const QX_Mesh* mesh, const QX_Material* material);

    // "These meshes are freshly built": whatever a drawer kept from earlier passes for this
    // object (uploaded buffers and the like, found again by mesh address) must be made
    // anew, since a new mesh may sit at the address of one deleted since. A provider says
    // true before it adds a mesh it has just built; handing out meshes it built earlier
    // needs no call. The flag only describes the meshes: the list deletes nothing either way.
    void SetFreshlyBuilt(bool fresh) { m_fresh = fresh; }
    bool FreshlyBuilt() const { return m_fresh; }

    // One transform for all meshes of the list, from mesh to world coordinates; the last
    // call counts. The identity until set.
    void SetTransform(const QX_Xform& transform)
    {
        m_transform = transform;
        m_hasTransform = true;
    }
    const QX_Xform& Transform() const { return m_hasTransform ? m_transform : Identity(); }
    // Whether SetTransform was called since the list was made or reset.
    bool HasTransform() const { return m_hasTransform; }

    int MeshCount() const { return m_meshes.Count(); }
    // No bounds test: 0 <= index < MeshCount().
    const QX_Mesh* Mesh(int index) const { return m_meshes[index].mesh; }
    const QX_Material* Material(int index) const { return m_meshes[index].material; }

    // Empties the list for a request about object: no meshes, not fresh, the identity.
    // Keeps its memory, so that a render pass can reuse one list for every request.
    void Reset(const CVexaObject* object);

private:
    struct Entry
    {
        const QX_Mesh* mesh;
        const QX_Material* material;
    };

    static const QX_Xform& Identity();

    const CVexaObject* m_object;
    QX_SimpleArray<Entry> m_meshes;
    bool m_fresh = false;
    // Read only while m_hasTransform: a reset then costs no 128-byte copy, which a render
    // pass would pay for every object.
    bool m_hasTransform = false;
    QX_Xform m_transform;
};
