/*
 * Implements the document object: geometry, attributes, history and a set of render meshes made on
 * demand. Copying runs through CopyFrom(), which duplicates the owned parts and leaves the
 * document link alone. While an object belongs to a document, CopyFrom() and SetAttributes()
 * refuse to change it, but the render meshes can still be remade or dropped through const methods,
 * which tell the watchers when existing meshes go away.
 */
#include "host/vexa/Object.h"

#include "host/quxel/UserData.h"
#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/EventWatcher.h"

#include <utility>

namespace
{

// Copies every user data record of `from` onto `to`, in order, whatever its copy count: a
// copy of a document object stands for the same object (it replaces it), so no record may
// stay behind. The geometry library's own copy takes only records with a copy count above
// 0; those it made are replaced here so that the order stays the source's.
bool CopyEveryUserData(const QX_Object& from, QX_Object& to)
{
    to.PurgeUserData();
    bool whole = true;
    for (int i = 0; i < from.UserDataCount(); ++i)
    {
        std::unique_ptr<QX_Object> copy(from.UserDataAt(i)->Duplicate());
        auto* record = dynamic_cast<QX_UserData*>(copy.get());
        // Once attached, the record belongs to `to`, so the unique_ptr lets go of it. A record
        // that fails is deleted here and the loop carries on; the caller learns of it from the
        // false result.
        if (record != nullptr && to.AttachUserData(record))
            copy.release();
        else
            whole = false;
    }
    return whole;
}

std::unique_ptr<CVexaGeometry> CopyGeometry(const CVexaGeometry& geometry)
{
    std::unique_ptr<QX_Object> copy(geometry.Duplicate());
    auto* typed = dynamic_cast<CVexaGeometry*>(copy.get());
    // Ownership is still with `copy` at this point, so a duplicate of another class is deleted on
    // return; release() has to wait until after this test.
    if (typed == nullptr)
        return nullptr;
    copy.release();
    std::unique_ptr<CVexaGeometry> result(typed);
    if (!CopyEveryUserData(geometry, *result))
        return nullptr;
    return result;
}

} // namespace

const QX_ClassId CVexaObject::ClassRecord(
    "CVexaObject", "QX_Object",
    {0x2D85F1B4, 0x6A93, 0x4C0E, {0x9B, 0x27, 0xE1, 0x4C, 0x08, 0x73, 0xAF, 0x5A}},
    QX_CreateObject<CVexaObject>, QX_CopyObject<CVexaObject>);

CVexaObject::CVexaObject() = default;

CVexaObject::CVexaObject(std::unique_ptr<CVexaGeometry> geometry,
                         const QX_ObjectAttributes& attributes)
    : m_geometry(std::move(geometry)), m_attributes(attributes)
{
}

// The base is default-constructed, not copied, because CopyFrom() brings the user data over
// itself.
CVexaObject::CVexaObject(const CVexaObject& other) : QX_Object()
{
    CopyFrom(other);
}

CVexaObject& CVexaObject::operator=(const CVexaObject& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CVexaObject::~CVexaObject() = default;

bool CVexaObject::CopyFrom(const CVexaObject& other)
{
    // An object in a document changes only through the document.
    if (m_document != nullptr)
        return false;
    // A part that fails does not stop the copy: the rest is still taken over and the result is
    // false. A source without geometry is no failure.
    bool whole = CopyEveryUserData(other, *this);
    m_geometry.reset();
    if (other.m_geometry)
    {
        m_geometry = CopyGeometry(*other.m_geometry);
        whole = whole && m_geometry != nullptr;
    }
    m_attributes = other.m_attributes;
    m_history = other.m_history ? std::make_unique<CVexaHistoryRecord>(*other.m_history) : nullptr;
    m_renderMeshes.clear();
    for (const auto& mesh : other.m_renderMeshes)
        m_renderMeshes.push_back(std::make_unique<QX_Mesh>(*mesh));
    // The flag and parameters travel with the meshes, so CreateMeshes() with onlyIfMissing on the
    // copy reuses them instead of meshing again.
    m_meshesMade = other.m_meshesMade;
    m_meshParameters = other.m_meshParameters;
    m_meshProblems = other.m_meshProblems;
    return whole;
}

std::unique_ptr<CVexaObject> CVexaObject::MakePoint(const QX_3dPoint& point)
{
    return std::make_unique<CVexaObject>(std::make_unique<CVexaPointGeometry>(point));
}

std::unique_ptr<CVexaObject> CVexaObject::MakeCurve(const QX_SimpleArray<QX_3dPoint>& polyline)
{
    return std::make_unique<CVexaObject>(std::make_unique<CVexaCurveGeometry>(polyline));
}

std::unique_ptr<CVexaObject> CVexaObject::MakeMesh(const QX_Mesh& mesh)
{
    return std::make_unique<CVexaObject>(std::make_unique<CVexaMeshGeometry>(mesh));
}

int CVexaObject::ObjectType() const
{
    return m_geometry ? m_geometry->ObjectType() : static_cast<int>(QX_UnknownObject);
}

bool CVexaObject::SetAttributes(const QX_ObjectAttributes& attributes)
{
    // The caller must test the result: in a document nothing is changed and false comes back.
    if (m_document != nullptr)
        return false;
    m_attributes = attributes;
    return true;
}

const QX_Mesh* CVexaObject::Mesh() const
{
    const auto* mesh = dynamic_cast<const CVexaMeshGeometry*>(m_geometry.get());
    return mesh != nullptr ? &mesh->mesh : nullptr;
}

QX_Material CVexaObject::ObjectMaterial() const
{
    if (m_document == nullptr)
        return QX_Material();
    const CVexaMaterialTable& table = m_document->MaterialTable();
    // An index for which the table has no material gives null, and the table's default stands in
    // for it.
    const QX_Material* material = table.Material(m_attributes.materialIndex);
    return material != nullptr ? *material : table.DefaultMaterial();
}

int CVexaObject::GetMeshes(int meshType, QX_SimpleArray<const QX_Mesh*>& meshes) const
{
    // Emptied before the type test, so an unsupported type leaves no old pointers behind. The
    // pointers are borrowed: they end when the render meshes are remade or dropped.
    meshes.Empty();
    if (meshType != render_mesh)
        return 0;
    if (const QX_Mesh* mesh = Mesh())
    {
        if (mesh->FaceCount() > 0)
            meshes.Append(mesh);
        return meshes.Count();
    }
    for (const auto& renderMesh : m_renderMeshes)
        meshes.Append(renderMesh.get());
    return meshes.Count();
}

int CVexaObject::CreateMeshes(int meshType, const QX_MeshParameters& parameters,
                              bool onlyIfMissing) const
{
    if (meshType != render_mesh || !m_geometry)
        return 0;
    // A mesh object answers from its own mesh and ignores the parameters. The face test matches
    // the one in GetMeshes(), so both report 0 for a mesh without faces.
    if (const QX_Mesh* mesh = Mesh())
        return mesh->FaceCount() > 0 ? 1 : 0;
    // Tests the flag, not the list: an attempt that produced only problems counts as made, so it
    // returns 0 without being repeated.
    if (onlyIfMissing && m_meshesMade)
        return static_cast<int>(m_renderMeshes.size());

    // Results go into locals first, so an exception while meshing leaves the present meshes in
    // place.
    std::vector<std::unique_ptr<QX_Mesh>> meshes;
    std::vector<std::string> problems;
    m_geometry->MakeRenderMeshes(parameters, meshes, problems);
    // Returning before the flag is set keeps points and curves "not made", so
    // GetMadeMeshParameters() stays false for them.
    if (meshes.empty() && problems.empty())
        return 0; // a kind without render meshes (points, curves)

    // Must be read before the move below overwrites the list. Going from 0 meshes to 3 raises no
    // event; going from 3 to 2 does, after the new state is complete, so a watcher that asks for
    // meshes gets the new ones.
    const bool replaced = !m_renderMeshes.empty();
    m_renderMeshes = std::move(meshes);
    m_meshProblems = std::move(problems);
    m_meshesMade = true;
    m_meshParameters = parameters;
    // Meshes handed out earlier are gone; whoever built on them must hear of it.
    if (replaced && m_document != nullptr)
        VexaApp().NotifyObjectChanged(*m_document, *this, CVexaEventWatcher::render_meshes_changed);
    return static_cast<int>(m_renderMeshes.size());
}

void CVexaObject::DestroyMeshes() const
{
    const bool had = !m_renderMeshes.empty();
    m_renderMeshes.clear();
    m_meshProblems.clear();
    // Lets the next CreateMeshes() with onlyIfMissing mesh again; without this it would return 0
    // from the emptied list.
    m_meshesMade = false;
    if (had && m_document != nullptr)
        VexaApp().NotifyObjectChanged(*m_document, *this, CVexaEventWatcher::render_meshes_changed);
}

void CVexaObject::GetRenderMeshParameters(QX_MeshParameters& parameters) const
{
    parameters = m_document != nullptr ? m_document->RenderMeshParameters() : QX_MeshParameters();
}

bool CVexaObject::GetMadeMeshParameters(QX_MeshParameters& parameters) const
{
    if (!m_meshesMade)
        return false;
    parameters = m_meshParameters;
    return true;
}

void CVexaObject::SetHistory(const CVexaHistoryRecord* history)
{
    // The object keeps its own copy, and null removes the history. The copy is made before the old
    // record is released, so passing the object's own record works.
    m_history = history != nullptr ? std::make_unique<CVexaHistoryRecord>(*history) : nullptr;
}

CVexaObject* CVexaObject::Duplicate() const
{
    // Running out of memory is a null copy, never an exception: callers (plug-ins among
    // them) test for null.
    try
    {
        auto copy = std::make_unique<CVexaObject>();
        // CopyFrom() is called directly because a copy constructor could not return whether the
        // copy is whole; an incomplete copy is deleted and null returned.
        if (!copy->CopyFrom(*this))
            return nullptr;
        return copy.release();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

QX_Object* CVexaObject::DuplicateObject() const
{
    return Duplicate();
}

const CVexaObject* CVexaObject::Cast(const QX_Object* object)
{
    return dynamic_cast<const CVexaObject*>(object);
}

CVexaObject* CVexaObject::Cast(QX_Object* object)
{
    return dynamic_cast<CVexaObject*>(object);
}

const QX_ClassId* CVexaObject::ClassId() const
{
    return &ClassRecord;
}
