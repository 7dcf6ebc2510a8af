/*
 * Supplies the plug-in tests with geometry, queued command answers and a freshly loaded plug-in
 * module, and lets them look at what was printed and drawn. One table of box sides feeds both the
 * plain meshes and the test shape's render meshes. Commands run by first queueing their answers,
 * then starting the command, which must use them all up. Render() fills the pass that
 * DrawnMeshes() and DrawnByPlugIn() read, so it has to come before them. SetUp() replaces the
 * application's print function and the debug sink, and TearDown() puts them back after unloading
 * the plug-in.
 */
#include "tests/plugin/CalvoraFixture.h"

#include "host/quxel/MemoryArchive.h"
#include "host/vexa/Command.h"
#include "host/win/Debug.h"

namespace calvoratest
{

namespace
{

// Corner numbers are read as bits, x lowest: corner 6 is binary 110 and lies at (0, 1, 1).
struct Side
{
    QX_3fVector normal;
    int corners[4]; // box corner k lies at (k & 1, k >> 1 & 1, k >> 2 & 1), outward order
};

// Each side lists its corners counterclockwise as seen from outside, so the winding agrees with
// the normal. For the first side, 0 to 2 runs along +y and 2 to 3 along +x, whose cross product is
// -z. Reordering the corners could turn a face inside out.
const Side Sides[6] = {
    {{0, 0, -1}, {0, 2, 3, 1}}, {{0, 0, 1}, {4, 5, 7, 6}},  {{0, -1, 0}, {0, 1, 5, 4}},
    {{0, 1, 0}, {2, 6, 7, 3}},  {{-1, 0, 0}, {0, 4, 6, 2}}, {{1, 0, 0}, {1, 3, 7, 5}},
};

// Each side gets four vertices of its own, because a corner shared by three sides needs a
// different normal for each.
void AddSide(QX_Mesh& mesh, const Side& side, const QX_3fPoint& origin, float size)
{
    // Taken before anything is appended, so the face's indices start at this side's vertices: the
    // third side of one box mesh has 8 to 11.
    const int first = mesh.VertexCount();
    for (const int k : side.corners)
    {
        mesh.m_vertices.Append(QX_3fPoint(origin.x + size * (k & 1), origin.y + size * (k >> 1 & 1),
                                          origin.z + size * (k >> 2 & 1)));
        mesh.m_vertexNormals.Append(side.normal);
    }
    QX_MeshFace face;
    for (int i = 0; i < 4; ++i)
        face.vi[i] = first + i;
    mesh.m_faces.Append(face);
    mesh.m_faceNormals.Append(side.normal);
}

} // namespace

// The result has 24 vertices and 6 four-cornered faces.
QX_Mesh BoxMesh(const QX_3fPoint& origin, float size)
{
    QX_Mesh mesh;
    for (const Side& side : Sides)
        AddSide(mesh, side, origin, size);
    return mesh;
}

// Unlike in BoxMesh(), each side is a separate mesh, so its face indices run from 0 to 3; the
// order is that of the table.
std::vector<std::unique_ptr<QX_Mesh>> BoxSides(const QX_3fPoint& origin, float size)
{
    std::vector<std::unique_ptr<QX_Mesh>> meshes;
    for (const Side& side : Sides)
    {
        meshes.push_back(std::make_unique<QX_Mesh>());
        AddSide(*meshes.back(), side, origin, size);
    }
    return meshes;
}

const QX_ClassId CTestShapeGeometry::ClassRecord(
    "CTestShapeGeometry", "CVexaGeometry",
    {0x7E571E57, 0x0001, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01}},
    QX_CreateObject<CTestShapeGeometry>, QX_CopyObject<CTestShapeGeometry>);

// Hands out the first "pieces" sides of the box: 2 gives the bottom and the top, more than 6 gives
// just the six, and 0 gives no mesh and the result false.
bool CTestShapeGeometry::MakeRenderMeshes(const QX_MeshParameters&,
                                          std::vector<std::unique_ptr<QX_Mesh>>& meshes,
                                          std::vector<std::string>&) const
{
    // Counted even when no mesh comes out, so a test can tell how often meshes were asked for.
    ++meshRequests;
    std::vector<std::unique_ptr<QX_Mesh>> sides = BoxSides(origin, size);
    for (int i = 0; i < pieces && i < static_cast<int>(sides.size()); ++i)
    {
        QX_Mesh& side = *sides[static_cast<size_t>(i)];
        // Each side moves outward along its own normal, so a positive gap pulls neighbouring sides
        // apart: with 0.5 the top rises by 0.5 while the others keep their height or sink.
        for (int v = 0; v < side.VertexCount(); ++v)
            side.m_vertices[v] = side.m_vertices[v] + side.m_vertexNormals[v] * gap;
        // Must follow the shift, which reads these normals; the face normals stay.
        if (!normals)
            side.m_vertexNormals.Empty();
        meshes.push_back(std::move(sides[static_cast<size_t>(i)]));
    }
    return !meshes.empty();
}

CVexaAnswer Pick(const CVexaObject* object)
{
    CVexaAnswer answer;
    answer.kind = CVexaAnswer::Kind::Object;
    answer.objectId = object->Attributes().id;
    return answer;
}

CVexaAnswer Line(const std::u16string& text)
{
    CVexaAnswer answer;
    answer.kind = CVexaAnswer::Kind::Text;
    answer.text = text;
    return answer;
}

CVexaAnswer Number(double value)
{
    CVexaAnswer answer;
    answer.kind = CVexaAnswer::Kind::Number;
    answer.number = value;
    return answer;
}

// The answer keeps its default kind, which sets it apart from Nothing(), where the kind is set.
CVexaAnswer Cancel()
{
    return CVexaAnswer();
}

CVexaAnswer Nothing()
{
    CVexaAnswer answer;
    answer.kind = CVexaAnswer::Kind::Nothing;
    return answer;
}

std::string ModulePath()
{
    return std::string(CALVORA_BIN_DIR) + "/Calvora.vxp";
}

// A null object, or one without geometry, gives an empty list.
std::vector<std::string> RecordClasses(const CVexaObject* object)
{
    std::vector<std::string> classes;
    const CVexaGeometry* geometry = object != nullptr ? object->Geometry() : nullptr;
    for (int i = 0; geometry != nullptr && i < geometry->UserDataCount(); ++i)
        classes.push_back(geometry->UserDataAt(i)->ClassId()->ClassName());
    return classes;
}

// Builds a record as if read from a file. The class is found by name at run time, so the result is
// null until something has registered it, as it also is when the class is no user data or refuses
// the bytes.
std::unique_ptr<QX_UserData> StoredRecord(const std::string& xml)
{
    const QX_ClassId* recordClass = QX_ClassId::ClassId("CCalvoraObjectUserData");
    if (recordClass == nullptr)
        return nullptr;
    std::unique_ptr<QX_Object> made(recordClass->Create());
    std::unique_ptr<QX_UserData> record(dynamic_cast<QX_UserData*>(made.get()));
    if (record == nullptr)
        return nullptr;
    // Both pointers hold the same object here; letting go of one keeps it from being deleted
    // twice.
    made.release();
    QX_MemoryArchive body;
    // The body is the number 2, the length in bytes, then the text without a terminator: "<a/>" is
    // written as 2, 4 and four characters.
    body.WriteInt(2);
    body.WriteInt(static_cast<int>(xml.size()));
    body.WriteChar(xml.size(), xml.data());
    QX_MemoryArchive in(body.Bytes());
    if (!record->Read(in))
        return nullptr;
    return record;
}

std::unique_ptr<CVexaObject> WithRecord(std::unique_ptr<CVexaObject> object,
                                        std::unique_ptr<QX_UserData> record)
{
    // The geometry takes the record over only if attaching succeeds, hence the release after this
    // test. On failure both arguments are destroyed and null comes back.
    if (object == nullptr || record == nullptr || object->Geometry() == nullptr ||
        !object->Geometry()->AttachUserData(record.get()))
        return nullptr;
    record.release();
    return object;
}

// Converts UTF-16 to UTF-8, for instance for test messages: U+201C becomes the three bytes E2 80
// 9C.
std::string Narrow(const std::u16string& text)
{
    std::string narrow;
    for (size_t i = 0; i < text.size(); ++i)
    {
        char32_t c = text[i];
        // Joins a surrogate pair and steps over its second half: D83D DE00 gives 0x10000 + 0xF400
        // + 0x200 = 0x1F600. A high surrogate at the very end has no partner and is encoded by
        // itself.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80)
            narrow.push_back(static_cast<char>(c));
        else if (c < 0x800)
        {
            narrow.push_back(static_cast<char>(0xC0 | c >> 6));
            narrow.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else if (c < 0x10000)
        {
            narrow.push_back(static_cast<char>(0xE0 | c >> 12));
            narrow.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            narrow.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else
        {
            narrow.push_back(static_cast<char>(0xF0 | c >> 18));
            narrow.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            narrow.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            narrow.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return narrow;
}

bool HasSettingsRecord(const CVexaObject* object)
{
    const CVexaGeometry* geometry = object != nullptr ? object->Geometry() : nullptr;
    return geometry != nullptr && geometry->GetUserData(SettingsRecordId) != nullptr;
}

void CalvoraTest::SetUp()
{
    // Counted before the plug-in loads, so that TearDown() can tell whether it left any objects
    // behind.
    m_moxObjectsBefore = CVxMoxObject::LiveObjectCount();
    // Set before loading, so that lines printed during the load are kept as well.
    m_previousPrint =
        VexaApp().SetPrintFunction([this](const std::u16string& text) { printed.push_back(text); });
    m_previousDebug = win::SetDebugOutputSink([](const std::u16string&) {});
    VexaApp().UserInput().ClearHistory();
    modulePath = ModulePath();
    std::string error;
    plugIn = VexaApp().LoadPlugIn(modulePath, error);
    // When this fails the test body is skipped but TearDown() still runs, which is why that checks
    // plugIn for null.
    ASSERT_NE(plugIn, nullptr) << error;
}

void CalvoraTest::TearDown()
{
    CVexaApp& app = VexaApp();
    // Documents go first, while the plug-in whose data their objects may carry is still loaded.
    app.CloseAllDocuments();
    if (plugIn != nullptr)
    {
        std::string error;
        EXPECT_TRUE(app.UnloadPlugIn(plugIn, error)) << error;
    }
    EXPECT_EQ(CVxMoxObject::LiveObjectCount(), m_moxObjectsBefore)
        << "the plug-in's render kit objects outlived it";
    app.UserInput().ClearAnswers();
    app.UserInput().ClearHistory();
    // The function set in SetUp() captures this fixture, so it must not stay in place once the
    // fixture is gone.
    app.SetPrintFunction(m_previousPrint);
    win::SetDebugOutputSink(m_previousDebug);
}

// Makes a document when none is active, so callers need no set-up of their own.
CVexaDoc& CalvoraTest::Doc()
{
    if (VexaApp().ActiveDoc() == nullptr)
        VexaApp().NewDocument();
    return *VexaApp().ActiveDoc();
}

// Starts from plain attributes, whereas AddMesh() starts from the document's defaults. The
// document takes the object over and the caller gets a pointer to look at.
const CVexaObject* CalvoraTest::AddShape(int type, const QX_3fPoint& origin, float size, int pieces,
                                         const char16_t* name, float gap)
{
    QX_ObjectAttributes attributes;
    if (name != nullptr)
        attributes.name = name;
    auto object = std::make_unique<CVexaObject>(
        std::make_unique<CTestShapeGeometry>(type, origin, size, pieces, gap), attributes);
    return Doc().AddObject(std::move(object));
}

const CVexaObject* CalvoraTest::AddMesh(const QX_Mesh& mesh, const char16_t* name)
{
    QX_ObjectAttributes attributes = Doc().DefaultAttributes();
    if (name != nullptr)
        attributes.name = name;
    return Doc().AddMeshObject(mesh, &attributes);
}

int CalvoraTest::Run(const char16_t* command, const std::vector<CVexaAnswer>& answers)
{
    // Called for its effect: the command needs an active document.
    Doc();
    for (const CVexaAnswer& answer : answers)
        Input().Push(answer);
    const int result = VexaApp().RunCommand(command);
    // Leftovers mean that the command asked fewer questions than expected; they are cleared so
    // that the next command does not receive them.
    EXPECT_EQ(Input().PendingAnswers(), 0) << "answers left over";
    Input().ClearAnswers();
    return result;
}

// Two objects with u"on=yes" queue four answers: two picks, the end of the pick, and the option
// line. Empty options answer the option prompt with nothing.
int CalvoraTest::Settings(const std::vector<const CVexaObject*>& objects,
                          const std::u16string& options)
{
    std::vector<CVexaAnswer> answers;
    for (const CVexaObject* object : objects)
        answers.push_back(Pick(object));
    answers.push_back(Nothing()); // ends the pick
    answers.push_back(options.empty() ? Nothing() : Line(options));
    return Run(u"CalvoraSettings", answers);
}

// The reference is to the fixture's own pass, so the next call changes what it shows.
const CVxMoxRenderPass& CalvoraTest::Render()
{
    m_source = std::make_unique<CVexaDocRenderSource>(Doc());
    const CVxMoxViewport viewport(320, 240, QX_Xform(1.0), m_source.get());
    m_pass.Run(*m_source, viewport, QX_nil_uuid);
    return m_pass;
}

// Objects are matched by address, so one replaced since the last Render() is not found under its
// new pointer. The meshes are not the caller's to delete.
std::vector<const QX_Mesh*> CalvoraTest::DrawnMeshes(const CVexaObject* object) const
{
    std::vector<const QX_Mesh*> meshes;
    for (const CVxMoxRenderPass::Draw& draw : m_pass.Draws())
    {
        if (draw.object != object)
            continue;
        for (const CVxMoxRenderPass::DrawMesh& mesh : m_pass.Meshes(draw))
            meshes.push_back(mesh.mesh);
    }
    return meshes;
}

// One draw by a provider of this plug-in is enough; draws without a provider do not count.
bool CalvoraTest::DrawnByPlugIn(const CVexaObject* object) const
{
    for (const CVxMoxRenderPass::Draw& draw : m_pass.Draws())
    {
        if (draw.object == object && draw.provider != nullptr &&
            draw.provider->OwnerPlugInId() == PlugInId)
            return true;
    }
    return false;
}

// The text must lie within one printed piece; a match running over two print calls is not found.
// Pieces gather from SetUp() on, so earlier output counts unless the test clears it.
bool CalvoraTest::PrintedContains(const std::u16string& text) const
{
    for (const std::u16string& line : printed)
    {
        if (line.find(text) != std::u16string::npos)
            return true;
    }
    return false;
}

} // namespace calvoratest
