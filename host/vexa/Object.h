#pragma once
// A document object: geometry (a CVexaGeometry, itself a QX_Object that carries user data
// records), attributes, and the render meshes made from the geometry. Objects in a document
// belong to it and are changed only through it (replacement, attribute change), so that
// watchers and undo see every change; objects outside a document belong to whoever made
// them.
#include "host/quxel/Array.h"
#include "host/quxel/Mesh.h"
#include "host/quxel/Object.h"
#include "host/quxel/ObjectAttributes.h"
#include "host/quxel/Rendering.h"
#include "host/vexa/Geometry.h"

#include <memory>
#include <string>
#include <vector>

class CVexaDoc;
class CVexaShape;

// How an object came to be: the command that made it and the objects it was made from.
class CVexaHistoryRecord
{
public:
    QX_wString commandName;
    QX_SimpleArray<QX_UUID> inputObjects;
};

class CVexaObject : public QX_Object
{
public:
    // Kinds of meshes GetMeshes and CreateMeshes deal in.
    enum MeshType : int
    {
        render_mesh = 1,
    };

    // An object without geometry (type 0), as a class record makes it before a copy.
    CVexaObject();
    // Takes the geometry; attributes as given (the identifier is the document's business).
    explicit CVexaObject(std::unique_ptr<CVexaGeometry> geometry,
                         const QX_ObjectAttributes& attributes = QX_ObjectAttributes());
    // Deep copies of geometry (through its class record), attributes, history, render meshes
    // and every user data record of object and geometry, whatever its copy count. A copy is
    // never in a document.
    CVexaObject(const CVexaObject& other);
    CVexaObject& operator=(const CVexaObject& other);
    ~CVexaObject() override;

    // Objects of common kinds, attributes as given.
    static std::unique_ptr<CVexaObject> MakePoint(const QX_3dPoint& point);
    static std::unique_ptr<CVexaObject> MakeCurve(const QX_SimpleArray<QX_3dPoint>& polyline);
    static std::unique_ptr<CVexaObject> MakeMesh(const QX_Mesh& mesh);
    // Null for a null shape (the kernel's shapes are only there when the host has them).
    static std::unique_ptr<CVexaObject> MakeShape(const CVexaShape& shape);

    // The geometry-library type code (QX_ObjectType): 1 point, 4 curve, 8 surface, 16 brep,
    // 32 mesh; 0 without geometry.
    int ObjectType() const;
    const QX_ObjectAttributes& Attributes() const { return m_attributes; }
    // Only outside a document (false inside one: use CVexaDoc::ModifyObjectAttributes).
    bool SetAttributes(const QX_ObjectAttributes& attributes);

    // The geometry, where user data records hang; null for an object without geometry.
    const CVexaGeometry* Geometry() const { return m_geometry.get(); }
    CVexaGeometry* Geometry() { return m_geometry.get(); }
    // The mesh of a mesh object, the shape of a surface or brep; null otherwise.
    const QX_Mesh* Mesh() const;
    const CVexaShape* Shape() const;

    // The document's material at the attributes' material index, or the default material
    // (also outside a document, or for an index the document does not have).
    QX_Material ObjectMaterial() const;

    // The render meshes, borrowed (alive until the object's meshes are made anew or the
    // object goes): fills `meshes` (replacing what it held) and answers their number; 0 when
    // none were made yet or the object cannot have any. A mesh object's render mesh is its
    // mesh. Only meshType 1 (render_mesh) has meshes.
    int GetMeshes(int meshType, QX_SimpleArray<const QX_Mesh*>& meshes) const;
    // Makes the render meshes with the parameters and answers their number (0 for points,
    // curves and shapes that could not be meshed at all). onlyIfMissing keeps meshes that
    // were already made. Faces the kernel could not mesh are left out, see MeshProblems().
    // Making meshes anew for an object in a document tells the document's watchers
    // (OnObjectChanged, render_meshes_changed).
    int CreateMeshes(int meshType, const QX_MeshParameters& parameters, bool onlyIfMissing) const;
    // Drops the render meshes (a mesh object keeps its mesh).
    void DestroyMeshes() const;
    // The parameters the render meshes are to be made with: the document's, or the defaults
    // outside a document.
    void GetRenderMeshParameters(QX_MeshParameters& parameters) const;
    // The parameters the current render meshes were made with; false when there are none.
    bool GetMadeMeshParameters(QX_MeshParameters& parameters) const;
    // Why pieces were left out when the render meshes were last made.
    const std::vector<std::string>& MeshProblems() const { return m_meshProblems; }

    // How the object was made; null when not recorded.
    const CVexaHistoryRecord* History() const { return m_history.get(); }
    void SetHistory(const CVexaHistoryRecord* history);

    // The document the object is in, or null.
    CVexaDoc* Document() const { return m_document; }

    // A new deep copy, outside any document; the caller owns it. Null when copying failed.
    CVexaObject* Duplicate() const;
    QX_Object* DuplicateObject() const override;

    // The object behind a geometry-library object pointer, or null.
    static const CVexaObject* Cast(const QX_Object* object);
    static CVexaObject* Cast(QX_Object* object);

    const QX_ClassId* ClassId() const override;
    static const QX_ClassId ClassRecord;

private:
    friend class CVexaDoc;

    bool CopyFrom(const CVexaObject& other);

    std::unique_ptr<CVexaGeometry> m_geometry;
    QX_ObjectAttributes m_attributes;
    std::unique_ptr<CVexaHistoryRecord> m_history;
    CVexaDoc* m_document = nullptr;

    // Render meshes are a cache of the geometry: making them leaves the object as it was.
    mutable std::vector<std::unique_ptr<QX_Mesh>> m_renderMeshes;
    mutable bool m_meshesMade = false;
    mutable QX_MeshParameters m_meshParameters;
    mutable std::vector<std::string> m_meshProblems;
};
