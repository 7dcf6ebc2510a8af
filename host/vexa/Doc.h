#pragma once
// A document: its objects in creation order, each with an identifier unique in the document,
// the selection, the texture-mapping and material tables, the document properties, and an
// undo record of object changes.
//
// Every change of an object goes through the document, which tells the registered watchers
// (host/vexa/EventWatcher.h gives the order) and records the change for undo. Changes made
// while a command runs form one undo step; changes outside a command one step each, unless
// grouped by BeginUndoRecord and EndUndoRecord.
#include "host/quxel/Array.h"
#include "host/quxel/Mesh.h"
#include "host/quxel/ObjectAttributes.h"
#include "host/quxel/Rendering.h"
#include "host/quxel/String.h"
#include "host/quxel/Uuid.h"
#include "host/vexa/ObjRef.h"
#include "host/vexa/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CVexaDoc;
class CVexaShape;

// The document's texture mappings, found by their identifiers.
class CVexaTextureMappingTable
{
public:
    int Count() const { return static_cast<int>(m_mappings.size()); }
    // In the order of adding; null outside [0, Count()).
    const QX_TextureMapping* At(int index) const;
    // True and a copy in `mapping` when the table has one with that identifier.
    bool GetTextureMapping(const QX_UUID& id, QX_TextureMapping& mapping) const;
    // Adds a copy. A nil identifier gets a fresh one; an identifier the table has already is
    // refused (false). The identifier used goes to `id` when given.
    bool AddTextureMapping(const QX_TextureMapping& mapping, QX_UUID* id = nullptr);
    // Replaces the mapping with the same identifier; false when there is none.
    bool ModifyTextureMapping(const QX_TextureMapping& mapping);
    bool DeleteTextureMapping(const QX_UUID& id);

private:
    std::vector<QX_TextureMapping> m_mappings;
};

// The document's materials, referred to by index from object attributes.
class CVexaMaterialTable
{
public:
    int Count() const { return static_cast<int>(m_materials.size()); }
    // Null outside [0, Count()).
    const QX_Material* Material(int index) const;
    // The index of the new material.
    int AddMaterial(const QX_Material& material);
    // False for an index the table does not have.
    bool ModifyMaterial(int index, const QX_Material& material);
    // The material of objects whose index is -1 or names no material.
    const QX_Material& DefaultMaterial() const { return m_default; }

private:
    std::vector<QX_Material> m_materials;
    QX_Material m_default;
};

class CVexaDocProperties
{
public:
    // How surfaces and breps are tessellated into render meshes.
    QX_MeshParameters renderMeshParameters;
    // Largest distance between points that count as one, in model units.
    double absoluteTolerance = 0.001;
    QX_wString unitName = u"millimetres";
    QX_wString notes;

    bool operator==(const CVexaDocProperties& other) const;
};

class CVexaDoc
{
public:
    CVexaDoc();
    CVexaDoc(const CVexaDoc&) = delete;
    CVexaDoc& operator=(const CVexaDoc&) = delete;
    // Deletes the objects without events: a closing document tells nobody.
    ~CVexaDoc();

    // A number that no other document of this process had; references use it.
    uint64_t Serial() const { return m_serial; }
    // The file the document was read from or saved to ("" for a new document).
    const std::string& Path() const { return m_path; }
    void SetPath(const std::string& path) { m_path = path; }
    // True after a change that was not saved yet (the saver clears it).
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    // Objects, in creation order (a replacement takes the place of the object it replaced).
    int ObjectCount() const { return static_cast<int>(m_objects.size()); }
    const CVexaObject* ObjectAt(int index) const;
    // The object with that identifier, or null when the document has none (any more).
    const CVexaObject* LookupObject(const QX_UUID& id) const;
    // The document's first object with that name, in creation order, or null.
    const CVexaObject* LookupObjectByName(const char16_t* name) const;

    // Adds objects; the document owns the new object. The identifier of the attributes
    // stays when it is not nil and the document has no object with it; otherwise the object
    // gets a fresh one. Null when the document refuses (see LastError()).
    //
    // Takes the object (also when it refuses: then it is deleted). Refused: no object, no
    // geometry, an object already in a document.
    const CVexaObject* AddObject(std::unique_ptr<CVexaObject> object);
    // Copies the mesh into a new mesh object with the attributes, or the document's default
    // attributes when none are given. history (may be null) is copied onto the object;
    // select: 1 selects the new object. Refused: a mesh without faces, or whose faces name
    // vertices it does not have.
    const CVexaObject* AddMeshObject(const QX_Mesh& mesh,
                                     const QX_ObjectAttributes* attributes = nullptr,
                                     const CVexaHistoryRecord* history = nullptr, int select = 0);
    const CVexaObject* AddPointObject(const QX_3dPoint& point,
                                      const QX_ObjectAttributes* attributes = nullptr);
    // Refused: fewer than two points.
    const CVexaObject* AddCurveObject(const QX_SimpleArray<QX_3dPoint>& polyline,
                                      const QX_ObjectAttributes* attributes = nullptr);
    // A surface or brep; refused: a null shape.
    const CVexaObject* AddShapeObject(const CVexaShape& shape,
                                      const QX_ObjectAttributes* attributes = nullptr);

    // Puts a new mesh object, a copy of the mesh, in the place of the referenced object; the
    // new object keeps the old one's identifier and attributes (and selection). The old
    // object goes after the events. Null when refused: the reference names no object of this
    // document, or the mesh is refused as by AddMeshObject.
    const CVexaObject* ReplaceObject(const CVexaObjRef& ref, const QX_Mesh& mesh);
    // Puts `replacement` in the place of the referenced object. True: the document took it
    // (it owns it now). False: the caller keeps it; refused when the reference names no
    // object of this document, or the replacement is null, without geometry, already in a
    // document, or the referenced object itself. The replacement keeps the old identifier;
    // its attributes are the old object's unless keepNewAttributes is true, when its own stay
    // (all but the identifier).
    bool ReplaceObject(const CVexaObjRef& ref, CVexaObject* replacement, bool keepNewAttributes);
    // Gives the referenced object new attributes (the identifier stays whatever the given
    // attributes hold) and raises OnModifyObjectAttributes with the previous ones. quiet: 1
    // asks for no redraw. False when the reference names no object of this document.
    bool ModifyObjectAttributes(const CVexaObjRef& ref, const QX_ObjectAttributes& attributes,
                                int quiet = 0);
    // Removes the object (OnDeleteObject first). False when there is no such object.
    bool DeleteObject(const CVexaObjRef& ref);

    // Selection, in the order objects were selected.
    bool SelectObject(const CVexaObjRef& ref, bool select = true);
    void UnselectAll();
    int SelectedObjectCount() const { return static_cast<int>(m_selection.size()); }
    const CVexaObject* SelectedObject(int index) const;
    bool IsSelected(const CVexaObject* object) const;

    // The views are drawn anew at once (Regen) or at the next chance (DeferredRedraw). The
    // host program draws; the document counts the requests.
    void Regen();
    void DeferredRedraw();
    int RegenCount() const { return m_regenCount; }
    int RedrawCount() const { return m_redrawCount; }

    CVexaTextureMappingTable& TextureMappingTable() { return m_textureMappings; }
    const CVexaTextureMappingTable& TextureMappingTable() const { return m_textureMappings; }
    CVexaMaterialTable& MaterialTable() { return m_materials; }
    const CVexaMaterialTable& MaterialTable() const { return m_materials; }

    const CVexaDocProperties& Properties() const { return m_properties; }
    // New properties; when the render mesh parameters changed, every object's render meshes
    // that were made are made anew with them. Then OnDocumentPropertiesChanged, unless the
    // properties are the same as before (then nothing happens and the answer is false).
    bool SetProperties(const CVexaDocProperties& properties);
    const QX_MeshParameters& RenderMeshParameters() const
    {
        return m_properties.renderMeshParameters;
    }
    bool SetRenderMeshParameters(const QX_MeshParameters& parameters);

    // Attributes of new objects added without attributes (the identifier is always fresh).
    const QX_ObjectAttributes& DefaultAttributes() const { return m_defaultAttributes; }
    void SetDefaultAttributes(const QX_ObjectAttributes& attributes);

    // Undo. Changes between BeginUndoRecord and its EndUndoRecord form one step; records
    // nest, the outermost decides. A step without changes is not kept. A new change forgets
    // what could be redone.
    void BeginUndoRecord(const char16_t* description);
    void EndUndoRecord();
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // The description of the step Undo or Redo would take; empty when there is none.
    QX_wString UndoDescription() const;
    QX_wString RedoDescription() const;
    // Takes back (or makes again) the last step, raising the events of what changes. False
    // when there is nothing to take back, or while an undo record is open.
    bool Undo();
    bool Redo();
    int UndoStepCount() const { return static_cast<int>(m_undo.size()); }
    int RedoStepCount() const { return static_cast<int>(m_redo.size()); }
    void ClearUndo();
    // The oldest steps are forgotten beyond this many (a negative number keeps every step).
    // Each step keeps the objects it took out of the document, so the record costs memory.
    int MaxUndoSteps() const { return m_maxUndoSteps; }
    void SetMaxUndoSteps(int steps);

    // Why the last refused operation was refused.
    const std::string& LastError() const { return m_lastError; }

private:
    struct Step;
    struct Change;
    struct UuidHash
    {
        size_t operator()(const QX_UUID& id) const
        {
            uint64_t high = (static_cast<uint64_t>(id.Data1) << 32) |
                            (static_cast<uint64_t>(id.Data2) << 16) | id.Data3;
            uint64_t low = 0;
            for (uint8_t b : id.Data4)
                low = (low << 8) | b;
            return static_cast<size_t>(high * 0x9E3779B97F4A7C15ull ^ low);
        }
    };
    class Impl;
    friend class Impl;
    // Documents read from files get their stored properties without change events.
    friend class CVexaDocumentReader;
    friend int VexaDetachModuleUserData(CVexaDoc& doc,
                                        const std::function<bool(const void*)>& inModule);

    uint64_t m_serial;
    std::string m_path;
    bool m_modified = false;
    std::vector<std::unique_ptr<CVexaObject>> m_objects;
    // The objects by identifier: lookups come with every render request.
    std::unordered_map<QX_UUID, CVexaObject*, UuidHash> m_byId;
    std::vector<const CVexaObject*> m_selection;
    int m_regenCount = 0;
    int m_redrawCount = 0;
    CVexaTextureMappingTable m_textureMappings;
    CVexaMaterialTable m_materials;
    CVexaDocProperties m_properties;
    QX_ObjectAttributes m_defaultAttributes;
    std::vector<std::unique_ptr<Step>> m_undo;
    std::vector<std::unique_ptr<Step>> m_redo;
    std::unique_ptr<Step> m_openStep;
    int m_undoDepth = 0;
    int m_maxUndoSteps = 100;
    bool m_applying = false; // undoing or redoing
    std::string m_lastError;
};
