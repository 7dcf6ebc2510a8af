#pragma once
// What the tests of the plug-in share. Each test loads the real module bin/Calvora.vxp
// through the host's plug-in loader, as a user's host does, and unloads it again at the end;
// nothing of the plug-in is linked into the test programs. Documents, objects and answers
// to prompts go through the host SDK, pictures through the render kit's render pass.
#include "host/mox/CustomRenderMeshProvider.h"
#include "host/mox/Object.h"
#include "host/mox/RenderPass.h"
#include "host/mox/RenderSource.h"
#include "host/mox/Viewport.h"
#include "host/quxel/Mesh.h"
#include "host/quxel/ObjectAttributes.h"
#include "host/quxel/UserData.h"
#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/Geometry.h"
#include "host/vexa/Object.h"
#include "host/vexa/PlugIn.h"
#include "host/vexa/RenderSource.h"
#include "host/vexa/UserInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace calvoratest
{

// C547669F-E950-4C78-8680-B2813BAF651F, as documents and the render kit know the plug-in.
inline constexpr QX_UUID PlugInId = {
    0xC547669F, 0xE950, 0x4C78, {0x86, 0x80, 0xB2, 0x81, 0x3B, 0xAF, 0x65, 0x1F}};
// 8CBE6160-5CBD-4B4D-8CD2-7CE0A7C8C2D8: the key of the settings record on an object.
inline constexpr QX_UUID SettingsRecordId = {
    0x8CBE6160, 0x5CBD, 0x4B4D, {0x8C, 0xD2, 0x7C, 0xE0, 0xA7, 0xC8, 0xC2, 0xD8}};

// A box [origin, origin + size] with split normals: six quads, each with four vertices of
// its own carrying the face normal, in the order bottom, top, front, back, left, right.
QX_Mesh BoxMesh(const QX_3fPoint& origin = {0, 0, 0}, float size = 1.0f);
// The six sides of BoxMesh as six meshes, as a CAD kernel's render meshes come.
std::vector<std::unique_ptr<QX_Mesh>> BoxSides(const QX_3fPoint& origin, float size);

// Geometry that stands for a surface or brep in these tests: its render meshes are the sides
// of a box (or, with pieces < 6, the first pieces of them), made when the host asks. The
// host's own breps need the CAD kernel; these make the provider's paths exact to check.
class CTestShapeGeometry : public CVexaGeometry
{
public:
    CTestShapeGeometry() = default;
    CTestShapeGeometry(int type, const QX_3fPoint& origin, float size, int pieces = 6,
                       float gap = 0.0f)
        : type(type), origin(origin), size(size), pieces(pieces), gap(gap)
    {
    }

    int ObjectType() const override { return type; }
    bool MakeRenderMeshes(const QX_MeshParameters& parameters,
                          std::vector<std::unique_ptr<QX_Mesh>>& meshes,
                          std::vector<std::string>& problems) const override;
    const QX_ClassId* ClassId() const override { return &ClassRecord; }
    static const QX_ClassId ClassRecord;

    int type = QX_BrepObject;
    QX_3fPoint origin;
    float size = 1.0f;
    int pieces = 6;
    // Each side moved out along its normal by this much, so that neighbouring sides meet
    // only after a weld.
    float gap = 0.0f;
    // False: render meshes without vertex normals, which cannot be softened.
    bool normals = true;
    // How often the host asked for render meshes, over all copies.
    static inline int meshRequests = 0;
};

// Answers to prompts.
CVexaAnswer Pick(const CVexaObject* object);
CVexaAnswer Line(const std::u16string& text);
CVexaAnswer Number(double value);
CVexaAnswer Cancel();
CVexaAnswer Nothing();

class CalvoraTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    CVexaDoc& Doc();
    CVexaUserInput& Input() { return VexaApp().UserInput(); }
    // A brep (or, with type 8, a surface) of the test geometry, in the active document.
    const CVexaObject* AddShape(int type = QX_BrepObject, const QX_3fPoint& origin = {0, 0, 0},
                                float size = 1.0f, int pieces = 6, const char16_t* name = nullptr,
                                float gap = 0.0f);
    const CVexaObject* AddMesh(const QX_Mesh& mesh, const char16_t* name = nullptr);
    // The object that now has the identifier.
    const CVexaObject* Lookup(const QX_UUID& id) { return Doc().LookupObject(id); }
    // Runs a command by name with these answers queued; answers left over fail the test.
    int Run(const char16_t* command, const std::vector<CVexaAnswer>& answers = {});
    // CalvoraSettings on the objects with the options line.
    int Settings(const std::vector<const CVexaObject*>& objects, const std::u16string& options);
    // One render pass over the active document.
    const CVxMoxRenderPass& Render();
    // The meshes the last pass drew for the object, or none.
    std::vector<const QX_Mesh*> DrawnMeshes(const CVexaObject* object) const;
    // True when the last pass drew the object with the plug-in's provider.
    bool DrawnByPlugIn(const CVexaObject* object) const;
    // Lines the host printed on its command line since the test began.
    std::vector<std::u16string> printed;
    // Whether a printed line contains the text.
    bool PrintedContains(const std::u16string& text) const;

    CVexaPlugIn* plugIn = nullptr;
    std::string modulePath;

private:
    CVexaApp::PrintFunction m_previousPrint;
    // The module writes one debugger line when it unloads; the tests keep it off stderr.
    std::function<void(const std::u16string&)> m_previousDebug;
    std::unique_ptr<CVexaDocRenderSource> m_source;
    CVxMoxRenderPass m_pass;
    int m_moxObjectsBefore = 0;
};

// The module's file: bin/Calvora.vxp next to the test programs.
std::string ModulePath();
// A copy of the geometry's records: their count and, per record, the class name.
std::vector<std::string> RecordClasses(const CVexaObject* object);
// A settings record made by the loaded module's record class and read from a stored body of
// version 2 with this XML text; null when the module refuses it.
std::unique_ptr<QX_UserData> StoredRecord(const std::string& xml);
// An object outside any document whose geometry carries the record.
std::unique_ptr<CVexaObject> WithRecord(std::unique_ptr<CVexaObject> object,
                                        std::unique_ptr<QX_UserData> record);
// Wide text as UTF-8, for failure messages.
std::string Narrow(const std::u16string& text);
// True when the object's geometry carries a settings record.
bool HasSettingsRecord(const CVexaObject* object);

} // namespace calvoratest
