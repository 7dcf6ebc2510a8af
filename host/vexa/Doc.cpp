/*
 * Keeps a document's objects, selection, mapping and material tables, properties and undo history.
 * Edits check their input, change the object list through Impl, which tells the watchers of
 * objects taken out and attributes changed, and then record a Change for undo. Undo and Redo run
 * the recorded changes through the same Impl operations, with m_applying set so that nothing is
 * recorded twice. The list, the identifier index and the selection name the same objects and must
 * change together.
 */
#include "host/vexa/Doc.h"

#include "host/quxel/MemoryArchive.h"
#include "host/quxel/UnknownUserData.h"
#include "host/quxel/UserData.h"
#include "host/vexa/App.h"
#include "host/vexa/DocModules.h"
#include "host/vexa/EventWatcher.h"
#include "host/vexa/Geometry.h"
#include "host/vexa/Utf8.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <sys/random.h>

namespace
{

// A random (version 4) identifier.
QX_UUID RandomUuid()
{
    uint8_t bytes[16];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    {
        // No kernel randomness (old kernels, system-call filters): the random device is
        // unique enough for a document's identifiers.
        std::random_device device;
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(device());
    }
    // The top four bits of byte 6 become 4 and the top two bits of byte 8 become binary 10; the
    // rest stays random. For example 0xA7 in byte 6 becomes 0x47, and 0xFF in byte 8 becomes 0xBF.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // variant 1
    QX_UUID id;
    id.Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
               static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
    id.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    id.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    std::memcpy(id.Data4, bytes + 8, 8);
    return id;
}

} // namespace

// One reversible change. Undoing and redoing run the same kinds the other way round; the
// change owns whichever object is out of the document.
struct CVexaDoc::Change
{
    enum class Kind
    {
        Add,        // `object` is out of the document while undone
        Delete,     // `object` is out of the document while done
        Replace,    // `object` is the one out of the document, either way
        Attributes, // before and after
    };

    explicit Change(Kind k) : kind(k) {}

    Kind kind;
    // Objects are found again by identifier when a change is run, because their index may have
    // moved since and a replacement is a different object at a different address.
    QX_UUID id = QX_nil_uuid;
    int index = 0; // the object's place in creation order
    // Null while the document has the object. Destroying a change destroys the object it holds,
    // which is how dropping history frees deleted objects.
    std::unique_ptr<CVexaObject> object;
    QX_ObjectAttributes before, after;
};

struct CVexaDoc::Step
{
    QX_wString description;
    std::vector<Change> changes;
};

// The document's private operations; a class of its own so that the header shows none of
// them.
class CVexaDoc::Impl
{
public:
    static int IndexOf(const CVexaDoc& doc, const QX_UUID& id)
    {
        if (doc.m_byId.find(id) == doc.m_byId.end())
            return -1;
        for (size_t i = 0; i < doc.m_objects.size(); ++i)
            if (doc.m_objects[i]->m_attributes.id == id)
                return static_cast<int>(i);
        return -1;
    }

    // The index of the referenced object in this document, or -1 (with the reason noted).
    static int Resolve(CVexaDoc& doc, const CVexaObjRef& ref)
    {
        int index = -1;
        // The reference must name an object by identifier and carry no free object. Serial 0 is
        // accepted in any document, since document serials start at 1; any other serial must be
        // this document's.
        if (ref.FreeObject() == nullptr && !QX_UuidIsNil(ref.ObjectUuid()) &&
            (ref.DocumentSerial() == 0 || ref.DocumentSerial() == doc.m_serial))
            index = IndexOf(doc, ref.ObjectUuid());
        if (index < 0)
            doc.m_lastError = "The reference names no object of this document.";
        return index;
    }

    static QX_UUID FreshUuid(const CVexaDoc& doc)
    {
        for (;;)
        {
            const QX_UUID id = RandomUuid();
            if (doc.m_byId.find(id) == doc.m_byId.end())
                return id;
        }
    }

    // Faces that name missing vertices would send every reader of the mesh out of bounds.
    static bool CheckMesh(CVexaDoc& doc, const QX_Mesh& mesh)
    {
        if (mesh.FaceCount() == 0)
        {
            doc.m_lastError = "The mesh has no faces.";
            return false;
        }
        // Valid corners run from 0 to vertexCount - 1: in a mesh of 8 vertices, 7 passes while 8
        // and -1 are refused. The first bad corner ends the check.
        const int vertexCount = mesh.VertexCount();
        for (int f = 0; f < mesh.FaceCount(); ++f)
            for (int corner : mesh.m_faces[f].vi)
                if (corner < 0 || corner >= vertexCount)
                {
                    doc.m_lastError = "Face " + std::to_string(f) + " of the mesh names vertex " +
                                      std::to_string(corner) + ", which the mesh (" +
                                      std::to_string(vertexCount) + " vertices) does not have.";
                    return false;
                }
        return true;
    }

    // Called after the change has been made, with `change` owning the object that left the
    // document, if any. A change that is not kept here takes its object with it.
    static void Record(CVexaDoc& doc, Change change, const char16_t* description)
    {
        doc.m_modified = true;
        if (doc.m_applying)
            return; // a watcher's change while undoing: not part of either history
        // A new edit makes the undone steps unusable, as their changes assume the state before it.
        // This happens even when the edit only joins an open step.
        doc.m_redo.clear();
        if (doc.m_openStep)
        {
            doc.m_openStep->changes.push_back(std::move(change));
            return;
        }
        auto step = std::make_unique<Step>();
        step->description = description;
        step->changes.push_back(std::move(change));
        Push(doc, std::move(step));
    }

    static void Push(CVexaDoc& doc, std::unique_ptr<Step> step)
    {
        doc.m_undo.push_back(std::move(step));
        // A negative limit keeps everything. Otherwise the oldest steps go first: with a limit of
        // 3 and a fourth step just added, 4 - 3 = 1 step is erased from the front. A limit of 0
        // erases the new step as well.
        if (doc.m_maxUndoSteps >= 0 && doc.UndoStepCount() > doc.m_maxUndoSteps)
            doc.m_undo.erase(doc.m_undo.begin(),
                             doc.m_undo.begin() + (doc.UndoStepCount() - doc.m_maxUndoSteps));
    }

    static void Unselect(CVexaDoc& doc, const CVexaObject* object)
    {
        doc.m_selection.erase(std::remove(doc.m_selection.begin(), doc.m_selection.end(), object),
                              doc.m_selection.end());
    }

    // Inserts at the index (clamped); the document owns the object from here.
    static CVexaObject* Insert(CVexaDoc& doc, std::unique_ptr<CVexaObject> object, int index)
    {
        object->m_document = &doc;
        CVexaObject* placed = object.get();
        // An index from the history may lie beyond the end by now: index 5 with 3 objects left
        // becomes 3, which appends.
        index = std::clamp(index, 0, doc.ObjectCount());
        doc.m_byId[placed->m_attributes.id] = placed;
        doc.m_objects.insert(doc.m_objects.begin() + index, std::move(object));
        return placed;
    }

    // Takes the object at the index out: OnDeleteObject while it is still in its place, then
    // out of the list. Events may change the document, so the object is found again after.
    static std::unique_ptr<CVexaObject> Remove(CVexaDoc& doc, int index)
    {
        // The address stays good as a key when watchers shuffle the list, where the index would
        // not. After the event it is only compared until the object has been found again.
        CVexaObject* going = doc.m_objects[static_cast<size_t>(index)].get();
        VexaApp().NotifyDeleteObject(doc, *going);
        auto it = std::find_if(doc.m_objects.begin(), doc.m_objects.end(),
                               [&](const auto& o) { return o.get() == going; });
        if (it == doc.m_objects.end())
            return nullptr; // a watcher deleted it already
        std::unique_ptr<CVexaObject> owned = std::move(*it);
        doc.m_objects.erase(it);
        doc.m_byId.erase(going->m_attributes.id);
        Unselect(doc, going);
        owned->m_document = nullptr;
        return owned;
    }

    // Puts `replacement` in the place of the object at the index (which takes the old
    // identifier) and answers the old object, out of the document, after OnDeleteObject.
    static std::unique_ptr<CVexaObject> Swap(CVexaDoc& doc, int index,
                                             std::unique_ptr<CVexaObject> replacement)
    {
        // This reference points into the list, so it must not be used after the event below, when
        // a watcher may have grown or shrunk the list.
        std::unique_ptr<CVexaObject>& slot = doc.m_objects[static_cast<size_t>(index)];
        replacement->m_attributes.id = slot->m_attributes.id;
        replacement->m_document = &doc;
        CVexaObject* placed = replacement.get();
        std::unique_ptr<CVexaObject> old = std::move(slot);
        slot = std::move(replacement);
        doc.m_byId[placed->m_attributes.id] = placed;
        // A selected object stays selected, at the same place in the selection, through its
        // replacement. Both values are cast to one type because std::replace takes them as one.
        std::replace(doc.m_selection.begin(), doc.m_selection.end(),
                     static_cast<const CVexaObject*>(old.get()),
                     static_cast<const CVexaObject*>(placed));
        // The old object is whole and still says it is in this document while the watchers
        // hear of it; lookups find its replacement already.
        VexaApp().NotifyDeleteObject(doc, *old);
        old->m_document = nullptr;
        return old;
    }

    static void SetAttributes(CVexaDoc& doc, CVexaObject& object,
                              const QX_ObjectAttributes& attributes, bool redraw)
    {
        const QX_ObjectAttributes previous = object.m_attributes;
        object.m_attributes = attributes;
        // The caller's identifier is ignored: taking it over would leave the index listing the
        // object under the old one.
        object.m_attributes.id = previous.id;
        VexaApp().NotifyModifyObjectAttributes(doc, object, previous);
        if (redraw)
            doc.DeferredRedraw();
    }

    // Runs a change backwards (undo) or forwards (redo).
    static void Apply(CVexaDoc& doc, Change& change, bool forward)
    {
        // Looked up afresh for each change, because the changes before it may have moved objects.
        // A change whose object cannot be found, or is already present when it should be put back,
        // is skipped.
        const int at = IndexOf(doc, change.id);
        // True for redoing an Add (true == true) and for undoing a Delete (false == false); the
        // other two pairings take the object out. The remaining kinds do not use it.
        const bool putBack = (change.kind == Change::Kind::Add) == forward;
        switch (change.kind)
        {
        case Change::Kind::Add:
        case Change::Kind::Delete:
            if (putBack)
            {
                if (change.object && at < 0)
                    Insert(doc, std::move(change.object), change.index);
            }
            else if (at >= 0)
                change.object = Remove(doc, at);
            break;
        case Change::Kind::Replace:
            // One exchange serves both directions: the object held by the change goes in, and the
            // one it displaces is kept for the next run.
            if (change.object && at >= 0)
                change.object = Swap(doc, at, std::move(change.object));
            break;
        case Change::Kind::Attributes:
            if (at >= 0)
                SetAttributes(doc, *doc.m_objects[static_cast<size_t>(at)],
                              forward ? change.after : change.before, false);
            break;
        }
    }

    static void RemakeRenderMeshes(CVexaDoc& doc)
    {
        const QX_MeshParameters& parameters = doc.m_properties.renderMeshParameters;
        for (const auto& object : doc.m_objects)
        {
            // Objects whose render meshes have not been made are left alone, so new parameters
            // cost nothing for them.
            if (!object->m_meshesMade || !object->m_geometry)
                continue;
            std::vector<std::unique_ptr<QX_Mesh>> meshes;
            std::vector<std::string> problems;
            object->m_geometry->MakeRenderMeshes(parameters, meshes, problems);
            object->m_renderMeshes = std::move(meshes);
            object->m_meshProblems = std::move(problems);
            object->m_meshParameters = parameters;
        }
    }

    // Exchanges the records that `inModule` picks for QX_UnknownUserData with the same identifiers
    // and saved bytes, and answers how many were kept that way. It runs the records' own Write and
    // destructor, so the module's code must still be loaded.
    static int DetachModuleUserData(QX_Object& object,
                                    const std::function<bool(const void*)>& inModule)
    {
        int kept = 0;
        // The records are gathered first, as detaching them during the walk would shift the
        // indexes and skip some.
        std::vector<QX_UserData*> records;
        for (int i = 0; i < object.UserDataCount(); ++i)
            if (inModule(object.UserDataAt(i)))
                records.push_back(object.UserDataAt(i));
        for (QX_UserData* record : records)
        {
            // The record is destroyed at the end of this pass, whichever way the pass ends, so the
            // object must let go of it first.
            std::unique_ptr<QX_UserData> owned(record);
            object.DetachUserData(record);
            if (!record->Archive())
                continue; // never saved: nothing of it would outlive the session anyway
            std::vector<uint8_t> body;
            bool written = false;
            try
            {
                // Code of the plug-in may throw here; that counts as a failed write, so that the
                // other records are still handled.
                QX_MemoryArchive fresh;
                written = record->Write(fresh) && !fresh.Failed();
                if (written)
                    body = fresh.Bytes();
            }
            catch (...)
            {
                written = false;
            }
            if (!written)
            {
                // Without a fresh body the bytes stored in the record are used, and a record with
                // neither is dropped.
                if (record->StoredBody() == nullptr)
                    continue;
                body = *record->StoredBody();
            }
            const QX_ClassId* classId = record->ClassId();
            auto unknown = std::make_unique<QX_UnknownUserData>(
                classId != nullptr ? classId->Uuid() : QX_nil_uuid, record->UserDataId(),
                record->ApplicationId(), record->CopyCount(), std::move(body));
            // The object takes ownership only when it accepts the record. Otherwise `unknown`
            // still owns it and deletes it, and it is not counted.
            if (object.AttachUserData(unknown.get()))
            {
                unknown.release();
                ++kept;
            }
        }
        return kept;
    }

    static int DetachModuleUserData(CVexaObject* object,
                                    const std::function<bool(const void*)>& inModule)
    {
        if (object == nullptr)
            return 0;
        int kept = DetachModuleUserData(static_cast<QX_Object&>(*object), inModule);
        if (object->m_geometry)
            kept += DetachModuleUserData(static_cast<QX_Object&>(*object->m_geometry), inModule);
        return kept;
    }
};

// Must be called before the module is closed. Objects held by the undo and redo steps and by the
// open step are treated as well, since undoing later would bring back records whose code is gone.
int VexaDetachModuleUserData(CVexaDoc& doc, const std::function<bool(const void*)>& inModule)
{
    int kept = 0;
    for (const auto& object : doc.m_objects)
        kept += CVexaDoc::Impl::DetachModuleUserData(object.get(), inModule);
    auto steps = [&](std::vector<std::unique_ptr<CVexaDoc::Step>>& list)
    {
        for (const auto& step : list)
            for (CVexaDoc::Change& change : step->changes)
                kept += CVexaDoc::Impl::DetachModuleUserData(change.object.get(), inModule);
    };
    steps(doc.m_undo);
    steps(doc.m_redo);
    if (doc.m_openStep)
        for (CVexaDoc::Change& change : doc.m_openStep->changes)
            kept += CVexaDoc::Impl::DetachModuleUserData(change.object.get(), inModule);
    return kept;
}

// Tables

const QX_TextureMapping* CVexaTextureMappingTable::At(int index) const
{
    return index >= 0 && index < Count() ? &m_mappings[static_cast<size_t>(index)] : nullptr;
}

bool CVexaTextureMappingTable::GetTextureMapping(const QX_UUID& id,
                                                 QX_TextureMapping& mapping) const
{
    for (const QX_TextureMapping& m : m_mappings)
        if (m.id == id)
        {
            mapping = m;
            return true;
        }
    return false;
}

bool CVexaTextureMappingTable::AddTextureMapping(const QX_TextureMapping& mapping, QX_UUID* id)
{
    // A nil identifier asks for a fresh one, drawn until no mapping has it. One that is given must
    // be unused, or nothing is added and `id` is left as it was.
    QX_TextureMapping added = mapping;
    if (QX_UuidIsNil(added.id))
    {
        do
            added.id = RandomUuid();
        while (std::any_of(m_mappings.begin(), m_mappings.end(),
                           [&](const QX_TextureMapping& m) { return m.id == added.id; }));
    }
    else if (std::any_of(m_mappings.begin(), m_mappings.end(),
                         [&](const QX_TextureMapping& m) { return m.id == added.id; }))
        return false;
    if (id != nullptr)
        *id = added.id;
    m_mappings.push_back(std::move(added));
    return true;
}

bool CVexaTextureMappingTable::ModifyTextureMapping(const QX_TextureMapping& mapping)
{
    for (QX_TextureMapping& m : m_mappings)
        if (m.id == mapping.id)
        {
            m = mapping;
            return true;
        }
    return false;
}

bool CVexaTextureMappingTable::DeleteTextureMapping(const QX_UUID& id)
{
    auto it = std::find_if(m_mappings.begin(), m_mappings.end(),
                           [&](const QX_TextureMapping& m) { return m.id == id; });
    if (it == m_mappings.end())
        return false;
    // Mappings after this one move down by one, so an index kept from before may name another
    // mapping.
    m_mappings.erase(it);
    return true;
}

const QX_Material* CVexaMaterialTable::Material(int index) const
{
    return index >= 0 && index < Count() ? &m_materials[static_cast<size_t>(index)] : nullptr;
}

int CVexaMaterialTable::AddMaterial(const QX_Material& material)
{
    m_materials.push_back(material);
    return Count() - 1;
}

bool CVexaMaterialTable::ModifyMaterial(int index, const QX_Material& material)
{
    if (index < 0 || index >= Count())
        return false;
    m_materials[static_cast<size_t>(index)] = material;
    return true;
}

// The tolerance is compared exactly, so SetProperties treats even the smallest difference as a
// change. A new property must be added here too, or a change to it alone would be ignored.
bool CVexaDocProperties::operator==(const CVexaDocProperties& other) const
{
    return renderMeshParameters == other.renderMeshParameters &&
           absoluteTolerance == other.absoluteTolerance && unitName == other.unitName &&
           notes == other.notes;
}

// The document

CVexaDoc::CVexaDoc() : m_serial(VexaApp().m_nextDocumentSerial++) {}

CVexaDoc::~CVexaDoc()
{
    // Objects first: their user data may reach the document's tables while it goes.
    m_selection.clear();
    m_openStep.reset();
    m_redo.clear();
    m_undo.clear();
    // The index goes before the objects, so that a lookup made while they are destroyed finds
    // nothing instead of an object half gone.
    m_byId.clear();
    m_objects.clear();
}

const CVexaObject* CVexaDoc::ObjectAt(int index) const
{
    return index >= 0 && index < ObjectCount() ? m_objects[static_cast<size_t>(index)].get()
                                               : nullptr;
}

const CVexaObject* CVexaDoc::LookupObject(const QX_UUID& id) const
{
    if (QX_UuidIsNil(id))
        return nullptr;
    const auto found = m_byId.find(id);
    return found != m_byId.end() ? found->second : nullptr;
}

const CVexaObject* CVexaDoc::LookupObjectByName(const char16_t* name) const
{
    if (name == nullptr)
        return nullptr;
    // With equal names the object earliest in the list wins.
    for (const auto& object : m_objects)
        if (object->m_attributes.name == name)
            return object.get();
    return nullptr;
}

// The document takes the object over on success. A refused object is destroyed with the argument,
// except one that already belongs to a document.
const CVexaObject* CVexaDoc::AddObject(std::unique_ptr<CVexaObject> object)
{
    if (!object)
    {
        m_lastError = "There is no object to add.";
        return nullptr;
    }
    if (!object->m_geometry)
    {
        m_lastError = "The object has no geometry.";
        return nullptr;
    }
    if (object->m_document != nullptr)
    {
        // Not ours to delete: it belongs to its document.
        object.release();
        m_lastError = "The object is in a document already.";
        return nullptr;
    }
    if (const QX_Mesh* mesh = object->Mesh(); mesh != nullptr && !Impl::CheckMesh(*this, *mesh))
        return nullptr;
    // A reference into the object, so assigning it sets the object's identifier. A given
    // identifier is kept if it is free; a nil or taken one is exchanged for a fresh one, which the
    // caller must read from the answer.
    QX_UUID& id = object->m_attributes.id;
    if (QX_UuidIsNil(id) || LookupObject(id) != nullptr)
        id = Impl::FreshUuid(*this);

    // An Add holds no object while it is done. Its index is the count before the insertion: with 3
    // objects in the list the new one gets index 3, the end.
    Change change(Change::Kind::Add);
    change.id = id;
    change.index = ObjectCount();
    CVexaObject* placed = Impl::Insert(*this, std::move(object), ObjectCount());
    Impl::Record(*this, std::move(change), u"Add object");
    return placed;
}

const CVexaObject* CVexaDoc::AddMeshObject(const QX_Mesh& mesh,
                                           const QX_ObjectAttributes* attributes,
                                           const CVexaHistoryRecord* history, int select)
{
    if (!Impl::CheckMesh(*this, mesh))
        return nullptr;
    std::unique_ptr<CVexaObject> object = CVexaObject::MakeMesh(mesh);
    object->m_attributes = attributes != nullptr ? *attributes : m_defaultAttributes;
    if (attributes == nullptr)
        object->m_attributes.id = QX_nil_uuid;
    object->SetHistory(history);
    const CVexaObject* added = AddObject(std::move(object));
    if (added != nullptr && select != 0)
        SelectObject(CVexaObjRef(added));
    return added;
}

const CVexaObject* CVexaDoc::AddPointObject(const QX_3dPoint& point,
                                            const QX_ObjectAttributes* attributes)
{
    std::unique_ptr<CVexaObject> object = CVexaObject::MakePoint(point);
    object->m_attributes = attributes != nullptr ? *attributes : m_defaultAttributes;
    if (attributes == nullptr)
        object->m_attributes.id = QX_nil_uuid;
    return AddObject(std::move(object));
}

const CVexaObject* CVexaDoc::AddCurveObject(const QX_SimpleArray<QX_3dPoint>& polyline,
                                            const QX_ObjectAttributes* attributes)
{
    if (polyline.Count() < 2)
    {
        m_lastError = "A curve needs at least two points.";
        return nullptr;
    }
    std::unique_ptr<CVexaObject> object = CVexaObject::MakeCurve(polyline);
    object->m_attributes = attributes != nullptr ? *attributes : m_defaultAttributes;
    if (attributes == nullptr)
        object->m_attributes.id = QX_nil_uuid;
    return AddObject(std::move(object));
}

const CVexaObject* CVexaDoc::ReplaceObject(const CVexaObjRef& ref, const QX_Mesh& mesh)
{
    const int index = Impl::Resolve(*this, ref);
    if (index < 0 || !Impl::CheckMesh(*this, mesh))
        return nullptr;
    std::unique_ptr<CVexaObject> replacement = CVexaObject::MakeMesh(mesh);
    replacement->m_attributes = m_objects[static_cast<size_t>(index)]->m_attributes;
    // Address and identifier are noted before the move, to see after the events whether the new
    // object is still in place.
    CVexaObject* placed = replacement.get();
    const QX_UUID id = replacement->m_attributes.id;
    Change change(Change::Kind::Replace);
    change.id = id;
    change.index = index;
    change.object = Impl::Swap(*this, index, std::move(replacement));
    Impl::Record(*this, std::move(change), u"Replace object");
    // A watcher may have taken the new object out again.
    return LookupObject(id) == placed ? placed : nullptr;
}

// The replacement stays the caller's when the answer is false, and belongs to the document when it
// is true. It is therefore wrapped in a unique_ptr only after every check has passed.
bool CVexaDoc::ReplaceObject(const CVexaObjRef& ref, CVexaObject* replacement,
                             bool keepNewAttributes)
{
    const int index = Impl::Resolve(*this, ref);
    if (index < 0)
        return false;
    if (replacement == nullptr || !replacement->m_geometry)
    {
        m_lastError = "The replacement has no geometry.";
        return false;
    }
    if (replacement->m_document != nullptr ||
        replacement == m_objects[static_cast<size_t>(index)].get())
    {
        m_lastError = "The replacement is in a document already.";
        return false;
    }
    if (const QX_Mesh* mesh = replacement->Mesh();
        mesh != nullptr && !Impl::CheckMesh(*this, *mesh))
        return false;
    // With keepNewAttributes the replacement keeps its name and other attributes, but Swap still
    // gives it the old identifier.
    if (!keepNewAttributes)
        replacement->m_attributes = m_objects[static_cast<size_t>(index)]->m_attributes;
    Change change(Change::Kind::Replace);
    change.id = m_objects[static_cast<size_t>(index)]->m_attributes.id;
    change.index = index;
    change.object = Impl::Swap(*this, index, std::unique_ptr<CVexaObject>(replacement));
    Impl::Record(*this, std::move(change), u"Replace object");
    return true;
}

bool CVexaDoc::ModifyObjectAttributes(const CVexaObjRef& ref, const QX_ObjectAttributes& attributes,
                                      int quiet)
{
    const int index = Impl::Resolve(*this, ref);
    if (index < 0)
        return false;
    CVexaObject& object = *m_objects[static_cast<size_t>(index)];
    Change change(Change::Kind::Attributes);
    change.id = object.m_attributes.id;
    change.index = index;
    change.before = object.m_attributes;
    change.after = attributes;
    change.after.id = change.id;
    // `quiet` holds back the redraw only; the watchers are told either way.
    Impl::SetAttributes(*this, object, attributes, quiet == 0);
    Impl::Record(*this, std::move(change), u"Change object attributes");
    return true;
}

bool CVexaDoc::DeleteObject(const CVexaObjRef& ref)
{
    const int index = Impl::Resolve(*this, ref);
    if (index < 0)
        return false;
    Change change(Change::Kind::Delete);
    change.id = m_objects[static_cast<size_t>(index)]->m_attributes.id;
    change.index = index;
    // Null when a watcher deleted the object during the event. That nested deletion has gone
    // through Record itself, so nothing is recorded here and the call still succeeds.
    change.object = Impl::Remove(*this, index);
    if (change.object)
        Impl::Record(*this, std::move(change), u"Delete object");
    return true;
}

// Selection

bool CVexaDoc::SelectObject(const CVexaObjRef& ref, bool select)
{
    const int index = Impl::Resolve(*this, ref);
    if (index < 0)
        return false;
    // Selecting a selected object again has no effect, so it is listed once and keeps its place.
    // Selection changes are not part of the undo history.
    const CVexaObject* object = m_objects[static_cast<size_t>(index)].get();
    if (!select)
        Impl::Unselect(*this, object);
    else if (!IsSelected(object))
        m_selection.push_back(object);
    return true;
}

void CVexaDoc::UnselectAll()
{
    m_selection.clear();
}

const CVexaObject* CVexaDoc::SelectedObject(int index) const
{
    return index >= 0 && index < SelectedObjectCount() ? m_selection[static_cast<size_t>(index)]
                                                       : nullptr;
}

bool CVexaDoc::IsSelected(const CVexaObject* object) const
{
    return object != nullptr &&
           std::find(m_selection.begin(), m_selection.end(), object) != m_selection.end();
}

// Views

void CVexaDoc::Regen()
{
    ++m_regenCount;
}

// Requests are just counted here; nothing is drawn.
void CVexaDoc::DeferredRedraw()
{
    ++m_redrawCount;
}

// Properties

bool CVexaDoc::SetProperties(const CVexaDocProperties& properties)
{
    if (properties == m_properties)
        return false;
    // Must be worked out before the assignment below, after which both sides would be equal.
    const bool remesh = !(properties.renderMeshParameters == m_properties.renderMeshParameters);
    m_properties = properties;
    m_modified = true;
    // Meshes are remade before the event, so watchers that look at them see the new ones.
    if (remesh)
        Impl::RemakeRenderMeshes(*this);
    VexaApp().NotifyDocumentPropertiesChanged(*this);
    DeferredRedraw();
    return true;
}

bool CVexaDoc::SetRenderMeshParameters(const QX_MeshParameters& parameters)
{
    CVexaDocProperties properties = m_properties;
    properties.renderMeshParameters = parameters;
    return SetProperties(properties);
}

void CVexaDoc::SetDefaultAttributes(const QX_ObjectAttributes& attributes)
{
    m_defaultAttributes = attributes;
    // Defaults carry no identifier, as it could belong to one object at most.
    m_defaultAttributes.id = QX_nil_uuid;
}

// Undo

void CVexaDoc::BeginUndoRecord(const char16_t* description)
{
    // Calls may nest: only the outermost opens a step, and the descriptions of inner ones are
    // ignored. Begin, Begin, End, End gives one step, pushed at the last End.
    if (m_undoDepth++ == 0)
    {
        m_openStep = std::make_unique<Step>();
        m_openStep->description = description;
    }
}

void CVexaDoc::EndUndoRecord()
{
    // An End without a Begin is ignored, so the depth cannot fall below 0.
    if (m_undoDepth == 0)
        return;
    if (--m_undoDepth > 0)
        return;
    // The move leaves m_openStep null, so later edits make steps of their own again. A step
    // without changes is dropped, which spares the user an undo that does nothing.
    std::unique_ptr<Step> step = std::move(m_openStep);
    if (step && !step->changes.empty())
        Impl::Push(*this, std::move(step));
}

QX_wString CVexaDoc::UndoDescription() const
{
    return m_undo.empty() ? QX_wString() : m_undo.back()->description;
}

QX_wString CVexaDoc::RedoDescription() const
{
    return m_redo.empty() ? QX_wString() : m_redo.back()->description;
}

bool CVexaDoc::Undo()
{
    // Refused while a step is open, whose changes are not in m_undo yet, and while another Undo or
    // Redo runs, as when a watcher calls it.
    if (m_undo.empty() || m_undoDepth > 0 || m_applying)
        return false;
    // The step is taken out of the list before it runs, so a watcher that clears the history
    // cannot destroy it meanwhile.
    std::unique_ptr<Step> step = std::move(m_undo.back());
    m_undo.pop_back();
    m_applying = true;
    // Last change first: if a step added an object and then changed its attributes, the attributes
    // must go back before the object is taken out.
    for (auto it = step->changes.rbegin(); it != step->changes.rend(); ++it)
        Impl::Apply(*this, *it, false);
    m_applying = false;
    m_modified = true;
    m_redo.push_back(std::move(step));
    DeferredRedraw();
    return true;
}

bool CVexaDoc::Redo()
{
    if (m_redo.empty() || m_undoDepth > 0 || m_applying)
        return false;
    std::unique_ptr<Step> step = std::move(m_redo.back());
    m_redo.pop_back();
    m_applying = true;
    // Forwards, as the changes were made, since later ones may need the objects that earlier ones
    // bring back.
    for (Change& change : step->changes)
        Impl::Apply(*this, change, true);
    m_applying = false;
    m_modified = true;
    // Push and not Record, which would clear the steps still waiting to be redone.
    Impl::Push(*this, std::move(step));
    DeferredRedraw();
    return true;
}

// Objects that only these steps held are destroyed here. A step still open is left as it is.
void CVexaDoc::ClearUndo()
{
    m_undo.clear();
    m_redo.clear();
}

void CVexaDoc::SetMaxUndoSteps(int steps)
{
    // A negative number means no limit. A limit applies at once: with 5 steps and a limit of 2 the
    // 3 oldest go. Redo steps are not cut.
    m_maxUndoSteps = steps;
    if (steps >= 0 && UndoStepCount() > steps)
        m_undo.erase(m_undo.begin(), m_undo.begin() + (UndoStepCount() - steps));
}
