// Documents on disk: what goes in comes out (byte for byte when saved again), damaged and
// truncated files are refused whole with the byte where the damage is, and a save that fails
// leaves the previous file as it was.
#include "host/vexa/DocumentFile.h"
#include "host/quxel/BinaryArchive.h"
#include "host/quxel/UnknownUserData.h"
#include "host/quxel/UserData.h"
#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/Object.h"
#include "tests/host/vexa/VexaTest.h"
#if VEXA_HAS_SHAPES
#include "host/vexa/Shape.h"
#include "host/vexa/ShapeGeometry.h"
#endif

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace
{

// A record of a class registered here: its body is one string.
class CTestNote : public QX_UserData
{
public:
    // Identifies the record on its holder. It differs from the class identifier given to
    // ClassRecord below (A001 here, C001 there): GetUserData(kId) looks for this one, while a
    // record kept unread is compared by its class identifier.
    static constexpr QX_UUID kId = {0xD0C0A001, 0x1111, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};

    CTestNote()
    {
        SetUserDataId(kId);
        SetCopyCount(1);
    }
    // Delegates to the default constructor, so a note made with text carries the same record
    // identifier and copy count as one made without arguments.
    explicit CTestNote(const char16_t* text) : CTestNote() { note = text; }

    const QX_ClassId* ClassId() const override { return &ClassRecord; }
    bool Archive() const override { return true; }
    // Write and Read must stay mirror images: one string out, one string in. A field added to only
    // one of them would break the round trip.
    bool Write(QX_BinaryArchive& archive) const override { return archive.WriteString(note); }
    bool Read(QX_BinaryArchive& archive) override { return archive.ReadString(note); }

    QX_wString note;
    static const QX_ClassId ClassRecord;
};

// Defined outside the class because the create and copy templates need CTestNote complete. They
// are the means by which a stored class identifier turns back into a CTestNote object.
const QX_ClassId CTestNote::ClassRecord("CDocumentFileTestNote", "QX_UserData",
                                        {0xD0C0C001, 0x1111, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}},
                                        QX_CreateObject<CTestNote>, QX_CopyObject<CTestNote>);

// A registered class whose Read refuses every body (a record of a newer version, say).
class CTestRefusing : public QX_UserData
{
public:
    static constexpr QX_UUID kId = {0xD0C0A002, 0x2222, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}};

    CTestRefusing()
    {
        SetUserDataId(kId);
        SetCopyCount(1);
    }
    const QX_ClassId* ClassId() const override { return &ClassRecord; }
    bool Archive() const override { return true; }
    // Writing succeeds although Read refuses everything, so the record does reach the file and the
    // refusal happens on the way back in. The reader then keeps it as a QX_UnknownUserData with
    // its stored class identifier.
    bool Write(QX_BinaryArchive& archive) const override
    {
        return archive.WriteInt(99) && archive.WriteChar(3, "new");
    }
    // Refuses without consuming anything from the archive, so the reader cannot rely on the class
    // to have moved past the body.
    bool Read(QX_BinaryArchive&) override { return false; }

    static const QX_ClassId ClassRecord;
};

const QX_ClassId
    CTestRefusing::ClassRecord("CDocumentFileTestRefusing", "QX_UserData",
                               {0xD0C0C002, 0x2222, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}},
                               QX_CreateObject<CTestRefusing>, QX_CopyObject<CTestRefusing>);

// A record made in this session whose Write fails: it has nothing to fall back on.
class CTestUnwritable : public QX_UserData
{
public:
    // The text form of this identifier is what the warning about the left out record must contain,
    // so changing a digit here means changing the string in UnwritableRecordIsLeftOutAndReported
    // too.
    static constexpr QX_UUID kId = {0xD0C0A003, 0x3333, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 3}};

    CTestUnwritable()
    {
        SetUserDataId(kId);
        SetCopyCount(1);
    }
    // Archive says yes while Write says no. That combination leads the save to the point where it
    // has to drop the record and warn, instead of passing over it silently.
    bool Archive() const override { return true; }
    bool Write(QX_BinaryArchive&) const override { return false; }
};

// A record of a class this program does not have, as a file written elsewhere holds it.
constexpr QX_UUID kForeignClass = {0xD0C0C0FF, 0x4444, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 4}};
// Class, record and application identifiers all differ, so a reader or writer that mixes up two of
// them is caught by the three separate comparisons in the round trip.
constexpr QX_UUID kForeignId = {0xD0C0A0FF, 0x4444, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 4}};
constexpr QX_UUID kForeignApp = {0xD0C0E0FF, 0x4444, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 4}};

// Stands for one plug-in in both places where the tests need one: as a mapping identifier on the
// mesh and as the owner of mapping channels in the attributes.
constexpr QX_UUID kPlugIn = {0xD0C0B001, 0x5555, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 5}};

// Each call builds an equal but separate record, so a test can attach one and later compare the
// body read back with that of a fresh one. The body holds 0 and 255 in its middle, which a reader
// treating it as text would cut or alter. The copy count of 7 is unlike the 1 the other records
// use.
std::unique_ptr<QX_UnknownUserData> ForeignRecord()
{
    return std::make_unique<QX_UnknownUserData>(kForeignClass, kForeignId, kForeignApp, 7,
                                                std::vector<uint8_t>{1, 2, 3, 0, 255, 9});
}

// Hands a record over to its holder. The unique_ptr lets go only after AttachUserData has accepted
// the pointer; if it is refused, ASSERT_TRUE returns early and the record is still deleted here.
// ASSERT macros need a function returning void, and a failure leaves only this function: the
// caller goes on.
template <class T> void Attach(QX_Object& holder, std::unique_ptr<T> record)
{
    ASSERT_TRUE(holder.AttachUserData(record.get()));
    record.release();
}

// A mesh with every per-vertex array and non-default mesh-level values, so that a field the
// file forgets shows.
QX_Mesh FullMesh()
{
    // Per-vertex arrays have to end up as long as the vertex array. The extra vertex therefore
    // gets its normal at once, and the loop below, running to VertexCount(), fills the other
    // arrays for all of them.
    QX_Mesh mesh = SquareMesh(2.0f);
    mesh.m_vertices.Append({0.5f, 0.5f, -0.0f}); // a fifth vertex no face uses
    mesh.m_vertexNormals.Append({0, 0, 1});
    mesh.m_faces.Append({{0, 1, 3, 2}}); // a quad
    // Comes after the quad is appended, so that the added face gets a normal as well.
    mesh.ComputeFaceNormals();
    for (int v = 0; v < mesh.VertexCount(); ++v)
    {
        // Each vertex gets its own values, so that shifted or swapped entries show. Vertex 3, for
        // example, gets (0.75, 0.25), surface parameters (3, -6) and colour (30, 60, 90, 40).
        mesh.m_textureCoords.Append({0.25f * v, 1.0f - 0.25f * v});
        mesh.m_surfaceParams.Append({1.0 * v, -2.0 * v});
        mesh.m_colors.Append(QX_Color(10 * v, 20 * v, 30 * v, 40));
        mesh.m_hidden.Append(v % 2 == 1);
    }
    // Must agree with the flags set above: of vertices 0 to 4, the odd ones, 1 and 3, are hidden.
    mesh.m_hiddenCount = 2;
    for (int s = 0; s < 2; ++s)
    {
        // The reference points into the array, so it is used only until the next AppendNew. Sets 0
        // and 1 differ in mapping identifier, mapping type (2 and 3) and second coordinate (0 and
        // 2), which makes exchanged sets visible.
        QX_TextureCoordinates& set = mesh.m_textureCoordSets.AppendNew();
        set.tag.mappingId = {0xD0C0F000u + s, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
        set.tag.mappingType = 2 + s;
        set.tag.mappingCRC = 0xDEADBEEF;
        set.tag.meshXform.m[0][3] = 5.0;
        set.dimension = 3;
        for (int v = 0; v < mesh.VertexCount(); ++v)
            set.coordinates.Append({1.0f * v, 2.0f * s, 0.5f});
    }
    mesh.m_textureMappingTag.mappingId = kPlugIn;
    mesh.m_textureMappingTag.mappingCRC = 17;
    mesh.m_colorMappingTag.mappingType = 4;
    mesh.m_surfaceDomain[0] = {0.0, 1.0};
    mesh.m_surfaceDomain[1] = {-1.0, 3.0};
    mesh.m_surfaceScale[0] = 2.5;
    mesh.m_packedTextureDomain[1] = {0.5, 0.75};
    mesh.m_packedTextureRotated = true;
    return mesh;
}

// Builds attributes with two mapping references: the first has channels 1 and 2, the second has
// none, so that both a filled and an empty channel list pass through the file.
QX_ObjectAttributes Attributes(const char16_t* name, int layer, int material)
{
    QX_ObjectAttributes attributes;
    attributes.name = name;
    attributes.layerIndex = layer;
    attributes.materialIndex = material;
    QX_MappingRef& ref = attributes.renderingAttributes.AddMappingRef(kPlugIn);
    ref.AddMappingChannel(1, {0xD0C0F101, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}});
    ref.AddMappingChannel(2, {0xD0C0F102, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}});
    attributes.renderingAttributes.AddMappingRef(VEXA_RENDER_KIT_ID);
    return attributes;
}

// Compares two meshes field by field. A field added to the mesh and to the file format has to be
// added here and given a non-default value in FullMesh, or its loss would go unnoticed by this
// comparison.
bool SameMesh(const QX_Mesh& a, const QX_Mesh& b)
{
    // The counts are compared first because the loop indexes both arrays with the count of the
    // first.
    if (a.m_textureCoordSets.Count() != b.m_textureCoordSets.Count())
        return false;
    for (int s = 0; s < a.m_textureCoordSets.Count(); ++s)
        if (!(a.m_textureCoordSets[s] == b.m_textureCoordSets[s]))
            return false;
    return a.m_vertices == b.m_vertices && a.m_faces == b.m_faces &&
           a.m_vertexNormals == b.m_vertexNormals && a.m_faceNormals == b.m_faceNormals &&
           a.m_textureCoords == b.m_textureCoords && a.m_surfaceParams == b.m_surfaceParams &&
           a.m_colors == b.m_colors && a.m_hidden == b.m_hidden &&
           a.m_textureMappingTag == b.m_textureMappingTag &&
           a.m_colorMappingTag == b.m_colorMappingTag &&
           a.m_surfaceDomain[0] == b.m_surfaceDomain[0] &&
           a.m_surfaceDomain[1] == b.m_surfaceDomain[1] &&
           a.m_surfaceScale[0] == b.m_surfaceScale[0] &&
           a.m_surfaceScale[1] == b.m_surfaceScale[1] &&
           a.m_packedTextureDomain[0] == b.m_packedTextureDomain[0] &&
           a.m_packedTextureDomain[1] == b.m_packedTextureDomain[1] &&
           a.m_packedTextureRotated == b.m_packedTextureRotated &&
           a.m_hiddenCount == b.m_hiddenCount;
}

// Saves to memory and marks the test as failed if that does not work. EXPECT_TRUE does not stop
// the test, so after a failure the caller still receives whatever bytes there are.
std::vector<uint8_t> Write(const CVexaDoc& doc)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(VexaWriteDocument(doc, bytes, error)) << error;
    return bytes;
}

// Reads from memory under the name "test.vxd", which is the name error messages about these bytes
// must quote. Returns null on refusal, with the reason in error.
std::unique_ptr<CVexaDoc> Read(const std::vector<uint8_t>& bytes, std::string& error)
{
    return VexaReadDocument(bytes.data(), bytes.size(), "test.vxd", error);
}

// A file that cannot be opened gives an empty vector and no failure of its own, so callers compare
// the result with bytes they know or first assert that the save succeeded.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void PutFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Piece by piece: g++ 12 warns falsely (-Wrestrict) about "\"" + text at -O2 and above.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    quoted += text;
    quoted += '"';
    return quoted;
}

// The byte offset an error names ("... at byte 123: ..."), or -1.
long long OffsetIn(const std::string& error)
{
    const size_t at = error.find("at byte ");
    // The 8 skips the length of "at byte "; atoll then stops at the first character that is no
    // digit. "damaged at byte 123: ..." gives 123. The -1 cannot be mistaken for an offset, since
    // offsets start at 0.
    return at == std::string::npos ? -1 : std::atoll(error.c_str() + at + 8);
}

// Gives each test a folder of its own, made in SetUp and removed with its contents in TearDown.
// Tests can therefore use fixed file names and check the complete list of files a save leaves
// behind.
class DocumentFileTest : public VexaTest
{
protected:
    void SetUp() override
    {
        VexaTest::SetUp();
        // TMPDIR may be unset or set to nothing; both cases fall back to /tmp.
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            (fs::path(base && *base ? base : "/tmp") / "calvora_docfile_XXXXXX").string();
        // mkdtemp replaces the six X in place, which is why it gets the string's own writable
        // buffer and why the folder name is taken from the pattern afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        // The overload with an error code does not throw on a file system error, so the base
        // class's TearDown still runs if something in the folder cannot be removed.
        fs::remove_all(folder, ignored);
        VexaTest::TearDown();
    }

    std::string File(const char* name) const { return (fs::path(folder) / name).string(); }
    // Lists every entry, so a temporary file left by a save shows up as an extra name. The names
    // are sorted because directory_iterator gives them in no particular order.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // A document with something of every kind the file holds.
    CVexaDoc& FullDoc()
    {
        // This function returns a reference, so it cannot use ASSERT macros; its checks are
        // EXPECTs and it always runs to the end. The order in which objects are added matters: the
        // round trip finds the mesh at index 0, the point at 1, the curve at 2 and, with shapes,
        // the box at 3 and the surface at 4.
        CVexaDoc& doc = NewDoc();
        CVexaDocProperties properties = doc.Properties();
        properties.renderMeshParameters.tolerance = 0.01;
        properties.renderMeshParameters.relativeTolerance = 0.2;
        properties.renderMeshParameters.maximumEdgeLength = -0.0; // the bits of -0 stay
        properties.renderMeshParameters.gridMaxCount = 500;
        properties.renderMeshParameters.refine = false;
        properties.renderMeshParameters.simplePlanes = true;
        properties.absoluteTolerance = 0.05;
        properties.unitName = u"inches";
        // Covers what text storage easily loses: a character outside ASCII, one that takes two
        // UTF-16 units, and a line break of two characters that must not be turned into one.
        properties.notes = u"Notes \u00fc \U0001D11E, line\r\nbreak";
        doc.SetProperties(properties);
        doc.SetDefaultAttributes(Attributes(u"defaults", 3, 1));

        QX_TextureMapping plane;
        plane.name = u"plane";
        plane.type = QX_TextureMapping::Type::Plane;
        plane.pointTransform.m[0][3] = 2.0;
        plane.uvwTransform.m[1][1] = 0.5;
        EXPECT_TRUE(doc.TextureMappingTable().AddTextureMapping(plane));
        QX_TextureMapping box;
        // The box mapping gets a fixed identifier while the plane keeps the one it has; the round
        // trip compares both.
        box.id = {0xD0C0F201, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
        box.name = u"box";
        box.type = QX_TextureMapping::Type::Box;
        box.projection = QX_TextureMapping::Projection::Ray;
        box.capped = true;
        box.normalTransform.m[2][2] = -1.0;
        EXPECT_TRUE(doc.TextureMappingTable().AddTextureMapping(box));

        QX_Material wood;
        wood.name = u"wood";
        wood.diffuse = QX_Color(120, 80, 40, 0);
        QX_Texture grain;
        grain.fileName = u"textures/grain.png";
        grain.mappingChannel = 2;
        wood.AddTexture(grain);
        QX_Texture bump;
        bump.fileName = u"bump.png";
        bump.type = QX_Texture::Type::Bump;
        // Switched off and of another type than the first texture, so that neither the flag nor
        // the type can come back right by default.
        bump.on = false;
        wood.AddTexture(bump);
        doc.MaterialTable().AddMaterial(wood);
        QX_Material glass;
        glass.name = u"glass";
        doc.MaterialTable().AddMaterial(glass);

        CVexaHistoryRecord history;
        history.commandName = u"Import";
        // No object in this document is given this identifier. The list has to come back as
        // stored, whether or not its entries can be found.
        history.inputObjects.Append({0xD0C0F301, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}});
        const QX_ObjectAttributes meshAttributes = Attributes(u"full mesh", 2, 0);
        const CVexaObject* mesh = doc.AddMeshObject(FullMesh(), &meshAttributes, &history);
        EXPECT_NE(mesh, nullptr);
        const QX_ObjectAttributes pointAttributes = Attributes(u"point", 0, -1);
        // 1e300 is far beyond the range of a float (about 3.4e38), so the point survives only if
        // its coordinates are stored as doubles.
        doc.AddPointObject({1.5, -2.25, 1e300}, &pointAttributes);
        QX_SimpleArray<QX_3dPoint> polyline;
        polyline.Append({0, 0, 0});
        polyline.Append({1, 0, 0});
        polyline.Append({1, 1, 0.5});
        doc.AddCurveObject(polyline);

        // Records: one of a registered class and one of an unknown class on the geometry,
        // one whose class refuses to read on the object itself.
        auto* meshObject = const_cast<CVexaObject*>(mesh);
        // The order of these two calls is checked: the note is expected as record 0 of the
        // geometry and the foreign record as record 1. The third record goes on the object, whose
        // records are counted separately.
        Attach(*meshObject->Geometry(), std::make_unique<CTestNote>(u"on the geometry"));
        Attach(*meshObject->Geometry(), ForeignRecord());
        Attach(*meshObject, std::make_unique<CTestRefusing>());

#if VEXA_HAS_SHAPES
        std::string error;
        const CVexaShape brep = CVexaShape::Box({0, 0, 0}, 1, 2, 3, error);
        EXPECT_FALSE(brep.IsNull()) << error;
        const CVexaObject* brepObject = doc.AddShapeObject(brep);
        EXPECT_NE(brepObject, nullptr);
        Attach(*const_cast<CVexaObject*>(brepObject)->Geometry(),
               std::make_unique<CTestNote>(u"on the brep"));
        const CVexaShape cylinder = CVexaShape::Cylinder({0, 0, 0}, {0, 0, 1}, 1, 2, error);
        // Takes face 0 of the cylinder as a shape of its own. A single face is stored as a surface
        // object and not as a brep, which gives the file both object types a shape can make here.
        const CVexaShape surface = CVexaShape::Face(cylinder, 0, error);
        EXPECT_FALSE(surface.IsNull()) << error;
        EXPECT_NE(doc.AddShapeObject(surface), nullptr);
#endif
        return doc;
    }

    std::string folder;
};

// Every part of a document comes back from the file as it was, and the document read back
// writes the very same bytes.
TEST_F(DocumentFileTest, RoundTripKeepsEverythingAndWritesTheSameBytesAgain)
{
    const CVexaDoc& doc = FullDoc();
    const std::vector<uint8_t> first = Write(doc);
    ASSERT_FALSE(first.empty());
    // Compares the whole magic, whose size comes from the array itself.
    ASSERT_EQ(0, std::memcmp(first.data(), VEXA_DOCUMENT_MAGIC, sizeof VEXA_DOCUMENT_MAGIC));

    std::string error;
    std::unique_ptr<CVexaDoc> read = Read(first, error);
    ASSERT_NE(read, nullptr) << error;
    EXPECT_EQ(error, "");
    // Reading fills the document through many additions, but none of them may leave it looking
    // edited or offer the user a step to undo.
    EXPECT_FALSE(read->IsModified());
    EXPECT_FALSE(read->CanUndo());

    // Properties, with the bits of -0.
    EXPECT_TRUE(read->Properties() == doc.Properties());
    // A floating-point comparison takes -0.0 and 0.0 as equal, so the sign has to be asked for
    // separately.
    EXPECT_TRUE(std::signbit(read->RenderMeshParameters().maximumEdgeLength));
    EXPECT_TRUE(read->DefaultAttributes() == doc.DefaultAttributes());

    // Tables.
    ASSERT_EQ(read->TextureMappingTable().Count(), 2);
    // The identifier is compared along with the contents, because attributes and meshes refer to
    // mappings by identifier.
    for (int i = 0; i < 2; ++i)
    {
        const QX_TextureMapping& a = *doc.TextureMappingTable().At(i);
        const QX_TextureMapping& b = *read->TextureMappingTable().At(i);
        EXPECT_TRUE(a.id == b.id && a.name == b.name && a.type == b.type &&
                    a.projection == b.projection && a.capped == b.capped &&
                    a.pointTransform == b.pointTransform &&
                    a.normalTransform == b.normalTransform && a.uvwTransform == b.uvwTransform)
            << "texture mapping " << i;
    }
    ASSERT_EQ(read->MaterialTable().Count(), 2);
    const QX_Material& wood = *read->MaterialTable().Material(0);
    EXPECT_EQ(wood.name, u"wood");
    EXPECT_EQ(wood.diffuse, QX_Color(120, 80, 40, 0));
    ASSERT_EQ(wood.textures.Count(), 2);
    EXPECT_EQ(wood.textures[0].fileName, u"textures/grain.png");
    EXPECT_EQ(wood.textures[0].mappingChannel, 2);
    EXPECT_EQ(wood.textures[1].type, QX_Texture::Type::Bump);
    EXPECT_FALSE(wood.textures[1].on);

    // Objects, in order, with their identifiers and attributes.
    ASSERT_EQ(read->ObjectCount(), doc.ObjectCount());
    for (int i = 0; i < doc.ObjectCount(); ++i)
    {
        EXPECT_EQ(read->ObjectAt(i)->ObjectType(), doc.ObjectAt(i)->ObjectType()) << i;
        EXPECT_TRUE(read->ObjectAt(i)->Attributes() == doc.ObjectAt(i)->Attributes()) << i;
    }
    const CVexaObject& mesh = *read->ObjectAt(0);
    ASSERT_NE(mesh.Mesh(), nullptr);
    EXPECT_TRUE(SameMesh(*mesh.Mesh(), *doc.ObjectAt(0)->Mesh()));
    ASSERT_NE(mesh.History(), nullptr);
    EXPECT_EQ(mesh.History()->commandName, u"Import");
    EXPECT_TRUE(mesh.History()->inputObjects == doc.ObjectAt(0)->History()->inputObjects);
    EXPECT_EQ(read->ObjectAt(1)->History(), nullptr);
    // The cast to a reference throws if the geometry is of another class, which fails the test
    // instead of dereferencing a null pointer.
    EXPECT_TRUE(dynamic_cast<const CVexaPointGeometry&>(*read->ObjectAt(1)->Geometry()).point ==
                QX_3dPoint(1.5, -2.25, 1e300));
    EXPECT_TRUE(dynamic_cast<const CVexaCurveGeometry&>(*read->ObjectAt(2)->Geometry()).points ==
                dynamic_cast<const CVexaCurveGeometry&>(*doc.ObjectAt(2)->Geometry()).points);

    // Records: the registered one read by its class, the unknown one and the refused one
    // kept unread with everything their frames held.
    const CVexaGeometry& geometry = *mesh.Geometry();
    ASSERT_EQ(geometry.UserDataCount(), 2);
    const auto* note = dynamic_cast<const CTestNote*>(geometry.UserDataAt(0));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->note, u"on the geometry");
    const auto* foreign = dynamic_cast<const QX_UnknownUserData*>(geometry.UserDataAt(1));
    ASSERT_NE(foreign, nullptr);
    EXPECT_TRUE(foreign->StoredClassId() == kForeignClass);
    EXPECT_TRUE(foreign->UserDataId() == kForeignId);
    EXPECT_TRUE(foreign->ApplicationId() == kForeignApp);
    EXPECT_EQ(foreign->CopyCount(), 7);
    EXPECT_EQ(foreign->Body(), ForeignRecord()->Body());
    ASSERT_EQ(mesh.UserDataCount(), 1);
    const auto* refused = dynamic_cast<const QX_UnknownUserData*>(mesh.UserDataAt(0));
    ASSERT_NE(refused, nullptr) << "a record its class refuses to read stays unread";
    // The class is registered here, yet the record comes back as an unknown one. Its stored class
    // identifier must still be that of the class, so that a program able to read it can find it.
    EXPECT_TRUE(refused->StoredClassId() == CTestRefusing::ClassRecord.Uuid());

#if VEXA_HAS_SHAPES
    const CVexaObject& brep = *read->ObjectAt(3);
    ASSERT_NE(brep.Shape(), nullptr);
    EXPECT_EQ(brep.ObjectType(), QX_BrepObject);
    EXPECT_EQ(brep.Shape()->FaceCount(), 6);
    // One mesh for each of the box's six faces shows that the shape is usable again and not merely
    // present.
    EXPECT_EQ(brep.CreateMeshes(CVexaObject::render_mesh, read->RenderMeshParameters(), false), 6);
    const auto* brepNote =
        dynamic_cast<const CTestNote*>(brep.Geometry()->GetUserData(CTestNote::kId));
    ASSERT_NE(brepNote, nullptr);
    EXPECT_EQ(brepNote->note, u"on the brep");
    // What the reader keeps to save the shape's text unchanged is no record a plug-in meets.
    EXPECT_EQ(brep.Geometry()->UserDataCount(), 1);
    EXPECT_EQ(read->ObjectAt(4)->ObjectType(), QX_SurfaceObject);
#endif

    // The strictest check of all: it also covers what is not compared above, such as the bodies of
    // unread records and the stored text of shapes.
    EXPECT_EQ(Write(*read), first) << "a document read and saved again gives other bytes";
}

// Through files: open sets the path, and an opened document saved under another name gives
// the same file.
TEST_F(DocumentFileTest, SavedFileOpensAndSavesToTheSameBytes)
{
    const CVexaDoc& doc = FullDoc();
    std::string error;
    // Unlike the round trip above, this goes through the overloads that take a path. The file's
    // bytes do not depend on its name, since the copy saved as b.vxd must equal a.vxd.
    ASSERT_TRUE(VexaWriteDocument(doc, File("a.vxd"), error)) << error;
    EXPECT_EQ(error, "");
    std::unique_ptr<CVexaDoc> opened = VexaReadDocument(File("a.vxd"), error);
    ASSERT_NE(opened, nullptr) << error;
    EXPECT_EQ(opened->Path(), File("a.vxd"));
    EXPECT_FALSE(opened->IsModified());
    ASSERT_TRUE(VexaWriteDocument(*opened, File("b.vxd"), error)) << error;
    EXPECT_EQ(FileBytes(File("a.vxd")), FileBytes(File("b.vxd")));
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"a.vxd", "b.vxd"}));

    // Saving over an existing file replaces it whole.
    CVexaDoc& small = NewDoc();
    // This document holds only one object, where the one it replaces holds several, so remains of
    // the longer file after the new end would show in the comparison.
    small.AddMeshObject(SquareMesh());
    ASSERT_TRUE(VexaWriteDocument(small, File("a.vxd"), error)) << error;
    EXPECT_EQ(FileBytes(File("a.vxd")), Write(small));
}

// A large mesh goes through the file in pieces bigger than any buffer, both ways.
TEST_F(DocumentFileTest, LargeMeshGoesThroughTheFileWhole)
{
    QX_Mesh mesh;
    for (int row = 0; row < 200; ++row)
        for (int column = 0; column < 200; ++column)
            mesh.m_vertices.Append({1.0f * column, 1.0f * row, 0.001f * (row ^ column)});
    for (int row = 0; row + 1 < 200; ++row)
        for (int column = 0; column + 1 < 200; ++column)
        {
            const int v = row * 200 + column;
            // Walks round one grid cell: 200 is the step to the next row, so the cell at row 0,
            // column 0 has corners 0, 1, 201 and 200. The 199 by 199 cells give 39601 faces.
            mesh.m_faces.Append({{v, v + 1, v + 201, v + 200}});
        }
    mesh.ComputeVertexNormals();
    CVexaDoc& doc = NewDoc();
    ASSERT_NE(doc.AddMeshObject(mesh), nullptr);
    std::string error;
    ASSERT_TRUE(VexaWriteDocument(doc, File("big.vxd"), error)) << error;
    EXPECT_EQ(FileBytes(File("big.vxd")), Write(doc));
    std::unique_ptr<CVexaDoc> opened = VexaReadDocument(File("big.vxd"), error);
    ASSERT_NE(opened, nullptr) << error;
    // Compared with the mesh built above, not with the document's copy, so a change made while
    // adding the object would show too.
    EXPECT_TRUE(SameMesh(*opened->ObjectAt(0)->Mesh(), mesh));
}

// A record that can be written neither anew nor as it was read is left out and reported;
// the rest of the document is saved.
TEST_F(DocumentFileTest, UnwritableRecordIsLeftOutAndReported)
{
    CVexaDoc& doc = NewDoc();
    QX_ObjectAttributes attributes;
    attributes.name = u"holder";
    auto* object = const_cast<CVexaObject*>(doc.AddMeshObject(SquareMesh(), &attributes));
    // The unwritable record is attached before the note, so the note is saved only if the writer
    // goes on after the failure.
    Attach(*object->Geometry(), std::make_unique<CTestUnwritable>());
    Attach(*object->Geometry(), std::make_unique<CTestNote>(u"kept"));

    std::vector<uint8_t> bytes;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(VexaWriteDocument(doc, bytes, error, &warnings)) << error;
    ASSERT_EQ(warnings.size(), 1u);
    // The identifier of CTestUnwritable in its usual text form: the first three fields in
    // hexadecimal, then the eight bytes split into two and six.
    EXPECT_THAT(warnings[0], HasSubstr("D0C0A003-3333-4000-8000-000000000003"));
    EXPECT_THAT(warnings[0], HasSubstr("\"holder\""));
    std::unique_ptr<CVexaDoc> read = Read(bytes, error);
    ASSERT_NE(read, nullptr) << error;
    const CVexaGeometry& geometry = *read->ObjectAt(0)->Geometry();
    // The count stored in the file must leave out the dropped record, or the reader would look for
    // a second one that is not there.
    ASSERT_EQ(geometry.UserDataCount(), 1);
    EXPECT_NE(dynamic_cast<const CTestNote*>(geometry.UserDataAt(0)), nullptr);
}

// A small document, every prefix of which must be refused.
std::vector<uint8_t> SmallDocument(CVexaDoc& doc)
{
    // Locate below computes offsets from exactly these contents: a name of three characters, three
    // vertices, one face, no normals or other arrays, and a point as the second object. Any change
    // here has to be carried over there.
    QX_ObjectAttributes attributes;
    attributes.name = u"tri";
    QX_Mesh mesh;
    mesh.m_vertices.Append({0, 0, 0});
    mesh.m_vertices.Append({1, 0, 0});
    mesh.m_vertices.Append({0, 1, 0});
    // A triangle is stored as a face of four indices whose last one is repeated.
    mesh.m_faces.Append({{0, 1, 2, 2}});
    auto* object = const_cast<CVexaObject*>(doc.AddMeshObject(mesh, &attributes));
    Attach(*object->Geometry(), std::make_unique<CTestNote>(u"n"));
    doc.AddPointObject({1, 2, 3});
    return Write(doc);
}

TEST_F(DocumentFileTest, TruncatedAtEveryOffsetIsRefusedWithTheOffset)
{
    const std::vector<uint8_t> whole = SmallDocument(NewDoc());
    std::string error;
    // The whole document must be readable first; otherwise the refusals below would prove nothing.
    ASSERT_NE(Read(whole, error), nullptr) << error;
    // Reads the document once for every possible length, which is affordable only because the
    // document is small. The full length is left out, as that one must succeed.
    for (size_t length = 0; length < whole.size(); ++length)
    {
        const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(length));
        std::unique_ptr<CVexaDoc> doc = Read(cut, error);
        EXPECT_EQ(doc, nullptr) << "cut at " << length;
        EXPECT_THAT(error, HasSubstr("\"test.vxd\"")) << "cut at " << length;
        if (length == 0)
        {
            // With no bytes at all there is no offset to name, so this case has a message of its
            // own.
            EXPECT_THAT(error, HasSubstr("is empty"));
            continue;
        }
        const long long offset = OffsetIn(error);
        EXPECT_GE(offset, 0) << error;
        // An offset equal to the length is allowed: it names the place where the next byte was
        // expected.
        EXPECT_LE(offset, static_cast<long long>(length)) << error;
    }

    // The same through a file, cut inside the header, a record's header and an object.
    for (size_t length : {size_t{9}, size_t{27}, whole.size() - 30})
    {
        PutFile(File("cut.vxd"),
                std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(length)));
        EXPECT_EQ(VexaReadDocument(File("cut.vxd"), error), nullptr);
        EXPECT_THAT(error, HasSubstr(Quoted(File("cut.vxd")) + " is damaged at byte "));
    }
}

// Where the fields of SmallDocument lie, found from the layout of the format.
struct SmallLayout
{
    size_t objectRecord = 0; // the first object's tag
    size_t nameCount = 0;
    // A single byte holding 0 or 1; the reader refuses other values.
    size_t historyFlag = 0;
    size_t type = 0;
    size_t vertexCount = 0;
    size_t faceCount = 0;
    // The count of records attached to the mesh geometry, which follows the last mesh-level value.
    size_t geometryUserData = 0;
    size_t secondObjectId = 0;
    size_t endRecord = 0;
};

// A record starts with a tag of 4 bytes, then its length in 8 bytes. The length does not include
// these 12 bytes, so the next record lies 12 plus this value further on. The bytes are copied
// because the position need not be aligned for a 64-bit read.
uint64_t RecordLength(const std::vector<uint8_t>& bytes, size_t record)
{
    uint64_t length = 0;
    std::memcpy(&length, bytes.data() + record + 4, 8);
    return length;
}

SmallLayout Locate(const std::vector<uint8_t>& bytes)
{
    SmallLayout at;
    size_t record = 20; // magic and version
    // Three records stand before the first object. They are skipped by their own lengths, so their
    // contents do not matter here.
    for (int skip = 0; skip < 3; ++skip)
        record += 12 + RecordLength(bytes, record);
    at.objectRecord = record;
    // Past the 12 bytes of the record's header and the 16 of the object's identifier.
    at.nameCount = record + 12 + 16;
    // The name's count, its three characters of two bytes each, then three more fields of four
    // bytes: 22 bytes in all, which puts the flag 50 bytes after the record's tag.
    at.historyFlag = at.nameCount + 4 + 2 * 3 + 4 + 4 + 4;
    at.type = at.historyFlag + 1;
    at.vertexCount = at.type + 4;
    // The count itself, then three vertices of three floats, 12 bytes each.
    at.faceCount = at.vertexCount + 4 + 3 * 12;
    // The face, then empty normals, face normals, texture coordinates, sets, surface
    // parameters, colours, hidden flags, two mapping tags and the mesh-level values.
    at.geometryUserData =
        at.faceCount + 4 + 16 + 7 * 4 + 2 * (16 + 4 + 4 + 128) + 4 * 8 + 2 * 8 + 4 * 8 + 1 + 4;
    const size_t second = record + 12 + RecordLength(bytes, record);
    at.secondObjectId = second + 12;
    at.endRecord = second + 12 + RecordLength(bytes, second);
    return at;
}

// Overwrites four bytes in place, in the machine's own byte order, without changing the size. The
// caller makes sure that they lie within the vector.
void PutInt(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

TEST_F(DocumentFileTest, DamagedFieldsAreRefusedAtTheirOffset)
{
    const std::vector<uint8_t> whole = SmallDocument(NewDoc());
    const SmallLayout at = Locate(whole);
    // Checks the computed layout at both ends before anything is damaged. If the format or
    // SmallDocument changes, these fail first and point to Locate.
    ASSERT_EQ(std::memcmp(whole.data() + at.objectRecord, "OBJT", 4), 0);
    ASSERT_EQ(std::memcmp(whole.data() + at.endRecord, "END.", 4), 0);

    struct Case
    {
        const char* what;
        // Receives a fresh copy of the intact document, so cases do not affect one another and may
        // also change its size.
        std::function<void(std::vector<uint8_t>&)> damage;
        // The exact offset the error has to name. It is the field that is wrong, not the place
        // where reading it ended.
        size_t offset;
        const char* problem;
    };
    // How some values come about: flipping the top bit of the count's last byte makes it negative;
    // 0x7FFFFFFF vertices of 12 bytes need 25769803764 bytes; a face count of 1 with its lowest
    // bit flipped is 0; the face's third index lies 4 + 8 bytes after the count, and 3 is the
    // first index past vertices 0 to 2. Huge counts must be refused by comparing them with the
    // bytes left, before memory is set aside for them.
    const Case cases[] = {
        {"a flipped vertex count", [&](auto& b) { b[at.vertexCount + 3] ^= 0x80; }, at.vertexCount,
         "the number of vertices is negative"},
        {"a huge vertex count", [&](auto& b) { PutInt(b, at.vertexCount, 0x7FFFFFFF); },
         at.vertexCount, "needs 25769803764 bytes, but only"},
        {"a huge name", [&](auto& b) { PutInt(b, at.nameCount, 0x40000000); }, at.nameCount,
         "the object's name (1073741824) needs"},
        {"a flipped face count", [&](auto& b) { b[at.faceCount] ^= 0x01; }, at.faceCount,
         "the mesh has no faces"},
        {"a face naming a missing vertex", [&](auto& b) { PutInt(b, at.faceCount + 4 + 8, 3); },
         at.faceCount + 4 + 8, "face 0 names vertex 3, but the mesh has 3 vertices"},
        {"a bool of 2", [&](auto& b) { b[at.historyFlag] = 2; }, at.historyFlag,
         "the history flag is 2"},
        {"an unknown object type", [&](auto& b) { PutInt(b, at.type, 7); }, at.type,
         "object type 7 is unknown"},
        {"a huge user data count", [&](auto& b) { PutInt(b, at.geometryUserData, 0x10000000); },
         at.geometryUserData, "the user data records of the object's geometry"},
        {"a huge record length",
         [&](auto& b) { std::memset(b.data() + at.objectRecord + 4, 0x7F, 8); },
         at.objectRecord + 4, "the record claims 9187201950435737471 bytes"},
        {"a record one byte longer than its contents",
         [&](auto& b)
         {
             // Raises the lowest byte of the record's length, which is stored first.
             b[at.objectRecord + 4] += 1;
             // Puts the surplus byte where the second record's tag was, which is just the end of
             // the first record. The length and the file thus agree, and only the unread byte
             // inside the record is wrong.
             b.insert(b.begin() + static_cast<long>(at.secondObjectId - 12), 0);
         },
         at.secondObjectId - 12, "ends 1 byte after its contents"},
        {"a repeated object identifier",
         [&](auto& b)
         { std::memcpy(b.data() + at.secondObjectId, b.data() + at.objectRecord + 12, 16); },
         at.secondObjectId, "repeats that of an earlier object"},
        {"a record of another kind among the objects",
         [&](auto& b) { std::memcpy(b.data() + at.endRecord, "MATL", 4); }, at.endRecord,
         "a record \"MATL\" stands where objects belong"},
        {"bytes after the end", [&](auto& b) { b.push_back(0); }, whole.size(),
         "the document ends, but the file goes on for 1 byte"},
        {"a format version of 0", [&](auto& b) { PutInt(b, 16, 0); }, 16,
         "the format version is 0"},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = whole;
        c.damage(bytes);
        std::string error;
        EXPECT_EQ(Read(bytes, error), nullptr) << c.what;
        // An error that names no offset gives -1 here and so fails as well.
        EXPECT_EQ(OffsetIn(error), static_cast<long long>(c.offset)) << c.what << ": " << error;
        EXPECT_THAT(error, HasSubstr(c.problem)) << c.what;
        EXPECT_THAT(error, HasSubstr("\"test.vxd\" is damaged at byte ")) << c.what;
    }
}

// What cannot be read at all is refused with the file named and what is wrong with it; the
// document that was open stays as it was.
TEST_F(DocumentFileTest, RefusedFilesNameTheFileAndChangeNothingOpen)
{
    CVexaDoc& open = NewDoc();
    open.AddMeshObject(SquareMesh());
    // Adding the mesh may have marked the document as modified. Cleared here, the flag can be true
    // at the end only if one of the refused reads touched it.
    open.SetModified(false);
    const QX_UUID openId = open.ObjectAt(0)->Attributes().id;

    std::vector<uint8_t> newer = SmallDocument(NewDoc());
    PutInt(newer, 16, VEXA_DOCUMENT_VERSION + 1);
    // Made from the newer document, so both its magic and its version are wrong. The expected
    // message shows that the magic is judged first.
    std::vector<uint8_t> foreign = newer;
    foreign[0] = 'W';
    PutFile(File("newer.vxd"), newer);
    PutFile(File("foreign.vxd"), foreign);
    PutFile(File("empty.vxd"), {});
    fs::create_directory(File("folder.vxd"));
    VexaApp().SetActiveDoc(&open);
    // Counted after the documents above were made, as NewDoc adds to the application's own. A
    // refused read must not leave a half-filled document behind in that count.
    const int documents = VexaApp().DocumentCount();

    // The last message spells out formats 2 and 1, so it has to be changed when
    // VEXA_DOCUMENT_VERSION is raised. The text for the missing file ends in the system's own
    // wording.
    const struct
    {
        const char* file;
        const char* problem;
    } cases[] = {
        {"missing.vxd", "cannot be opened: No such file or directory"},
        {"folder.vxd", "is a folder"},
        {"empty.vxd", "is empty"},
        {"foreign.vxd", "is not a document"},
        {"newer.vxd", "was written by a newer version of the program (format 2; this one reads "
                      "format 1 and older)"},
    };
    for (const auto& c : cases)
    {
        std::string error;
        EXPECT_EQ(VexaReadDocument(File(c.file), error), nullptr) << c.file;
        EXPECT_THAT(error, HasSubstr(Quoted(File(c.file)))) << c.file;
        EXPECT_THAT(error, HasSubstr(c.problem)) << c.file;
    }
    EXPECT_EQ(VexaApp().DocumentCount(), documents);
    EXPECT_EQ(VexaApp().ActiveDoc(), &open);
    ASSERT_EQ(open.ObjectCount(), 1);
    EXPECT_TRUE(open.ObjectAt(0)->Attributes().id == openId);
    EXPECT_FALSE(open.IsModified());
}

// However a save fails, the previous file keeps its bytes and no temporary file stays.
TEST_F(DocumentFileTest, FailedSaveKeepsThePreviousFile)
{
    // The contents of the file that must survive. They differ from those of both documents saved
    // over it, so even a complete replacement would be noticed.
    const std::vector<uint8_t> previous = SmallDocument(NewDoc());

    // Objects are written before this one: the save fails partway.
    CVexaDoc& unstorable = NewDoc();
    unstorable.AddMeshObject(SquareMesh());
    unstorable.AddObject(MakeTestSurface());

    // Bigger than the file size limit set below: the disk is "full" partway.
    CVexaDoc& big = NewDoc();
    QX_Mesh grid;
    // 100000 vertices of 12 bytes are 1200000 bytes, more than the limit of 1048576 set below, so
    // the vertices alone already exceed it.
    for (int i = 0; i < 100000; ++i)
        grid.m_vertices.Append({1.0f * i, 0, 0});
    for (int i = 0; i + 2 < 100000; ++i)
        grid.m_faces.Append({{i, i + 1, i + 2, i + 2}});
    big.AddMeshObject(grid);

    struct Case
    {
        const char* what;
        CVexaDoc* doc;
        const char* target;
        const char* reason;
    } cases[] = {
        {"unstorable geometry", &unstorable, "doc.vxd",
         "holds geometry of a kind documents cannot store (CTestSurface)"},
        {"the disk full", &big, "doc.vxd", "File too large"},
        {"a folder in the way", &big, "folder.vxd", "it is a folder"},
    };
    fs::create_directory(File("folder.vxd"));
    PutFile(File("doc.vxd"), previous);

    // The limit applies to the whole process, so the value found here is put back after each save.
    rlimit before = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with EFBIG, whose text is the "File too large" expected above.
    void (*previousHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases)
    {
        rlimit limit = before;
        // Lowers only the soft limit, which a process may raise again up to the hard one without
        // privileges. The case is chosen by its description, so that text must stay the same in
        // both places.
        limit.rlim_cur = std::string(c.what) == "the disk full" ? 1 << 20 : before.rlim_cur;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        std::string error;
        const bool saved = VexaWriteDocument(*c.doc, File(c.target), error);
        // Put back before any check runs, because the checks may themselves write to a log file.
        setrlimit(RLIMIT_FSIZE, &before);
        EXPECT_FALSE(saved) << c.what;
        EXPECT_THAT(error, HasSubstr(Quoted(File(c.target)) + " could not be saved: ")) << c.what;
        EXPECT_THAT(error, HasSubstr(c.reason)) << c.what;
        EXPECT_EQ(FileBytes(File("doc.vxd")), previous) << c.what;
        // Looked at after each case and not only at the end, so that a temporary file is blamed on
        // the save that left it.
        EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"doc.vxd", "folder.vxd"})) << c.what;
    }
    std::signal(SIGXFSZ, previousHandler);
    // Shows that the save aimed at the folder did not put a file inside it either.
    EXPECT_TRUE(fs::is_empty(File("folder.vxd")));
}

#if VEXA_HAS_SHAPES
// The kernel's text of a shape read back may differ from the text it was read from; the
// document writes the stored text while the shape is unchanged, and the shape's own text as
// soon as it changed.
TEST_F(DocumentFileTest, ChangedShapeWritesItsNewText)
{
    CVexaDoc& doc = NewDoc();
    std::string error;
    const CVexaObject* box = doc.AddShapeObject(CVexaShape::Box({0, 0, 0}, 1, 1, 1, error));
    ASSERT_NE(box, nullptr) << error;
    // Starts from a document that was read, because only such a shape has a stored text that could
    // wrongly be written again.
    std::unique_ptr<CVexaDoc> read = Read(Write(doc), error);
    ASSERT_NE(read, nullptr) << error;

    // The change is made on a copy, which then replaces the object. The copy must not carry the
    // old text along as if it were still valid.
    std::unique_ptr<CVexaObject> moved(read->ObjectAt(0)->Duplicate());
    QX_Xform shift(1.0);
    // The fourth column holds the translation, so this moves the box by 10 along x.
    shift.m[0][3] = 10.0;
    ASSERT_TRUE(dynamic_cast<CVexaShapeGeometry&>(*moved->Geometry()).shape.Transform(shift, error))
        << error;
    // release() gives the copy away in the call, so nothing here deletes it afterwards.
    ASSERT_TRUE(read->ReplaceObject(CVexaObjRef(read->ObjectAt(0)), moved.release(), false));

    std::unique_ptr<CVexaDoc> again = Read(Write(*read), error);
    ASSERT_NE(again, nullptr) << error;
    QX_3dPoint minimum, maximum;
    ASSERT_TRUE(again->ObjectAt(0)->Shape()->BoundingBox(minimum, maximum));
    // The box reached from 0 to 1 along x and must now reach from 10 to 11. A minimum near 0 would
    // mean that the old text was saved.
    EXPECT_NEAR(minimum.x, 10.0, 1e-6) << "the shape's text from before the change was written";
    EXPECT_NEAR(maximum.x, 11.0, 1e-6);
}

// A shape's text the kernel cannot read, and a stored type the shape does not make, are
// refused where they lie.
TEST_F(DocumentFileTest, DamagedShapeIsRefusedAtItsOffset)
{
    CVexaDoc& doc = NewDoc();
    std::string error;
    ASSERT_NE(doc.AddShapeObject(CVexaShape::Box({0, 0, 0}, 1, 1, 1, error)), nullptr) << error;
    const std::vector<uint8_t> whole = Write(doc);
    // The text follows its byte count, which follows the type.
    const std::string bytes(whole.begin(), whole.end());
    const size_t object = bytes.find("OBJT");
    ASSERT_NE(object, std::string::npos);
    // Header 12, identifier 16, the count of an empty name 4, three fields of four bytes and the
    // history flag: 45 bytes after the tag. This is the layout Locate uses, with a name of no
    // characters.
    const size_t type = object + 12 + 16 + 4 + 4 + 4 + 4 + 1;
    int32_t stored = 0;
    std::memcpy(&stored, whole.data() + type, 4);
    // Confirms the computed position before anything is damaged there.
    ASSERT_EQ(stored, QX_BrepObject);

    std::vector<uint8_t> garbled = whole;
    // The text begins 8 bytes after the type: 4 for the type and 4 for the byte count. Only text
    // is overwritten and its length stays right, so the refusal has to come from the kernel. The
    // error names the count, where the text's field begins.
    std::memset(garbled.data() + type + 8, '#', 40);
    EXPECT_EQ(Read(garbled, error), nullptr);
    EXPECT_EQ(OffsetIn(error), static_cast<long long>(type + 4)) << error;
    EXPECT_THAT(error, HasSubstr("the CAD kernel refuses the shape's text"));

    std::vector<uint8_t> retyped = whole;
    // The text stays intact, so the shape is read without trouble and the mismatch shows only when
    // its type is compared with the stored one.
    PutInt(retyped, type, QX_SurfaceObject);
    EXPECT_EQ(Read(retyped, error), nullptr);
    EXPECT_EQ(OffsetIn(error), static_cast<long long>(type)) << error;
    EXPECT_THAT(error, HasSubstr("stored as type 8, but its shape makes type 16"));
}
// A text that the kernel cannot read without crashing (a trimmed surface whose basis is of a
// kind it does not have) is refused, and this process goes on.
TEST_F(DocumentFileTest, ShapeTextThatCrashesTheKernelIsRefused)
{
    CVexaDoc& doc = NewDoc();
    std::string error;
    ASSERT_NE(doc.AddShapeObject(CVexaShape::Box({0, 0, 0}, 1, 1, 1, error)), nullptr) << error;
    const std::vector<uint8_t> whole = Write(doc);
    std::string bytes(whole.begin(), whole.end());
    const size_t object = bytes.find("OBJT");
    const size_t type = object + 12 + 16 + 4 + 4 + 4 + 4 + 1;
    // The search starts at the type so that it cannot match earlier bytes. The line after the
    // "Surfaces" heading describes the first surface and begins with its kind.
    const size_t surface = bytes.find('\n', bytes.find("Surfaces ", type)) + 1;
    ASSERT_EQ(bytes.compare(surface, 2, "1 "), 0) << "the box's first surface is a plane";
    // The insertion lies behind the type and the byte count, so the offsets computed above stay
    // valid.
    bytes.insert(surface + 1, "0"); // plane (1) becomes trimmed (10) around a basis of kind 0
    std::vector<uint8_t> damaged(bytes.begin(), bytes.end());
    int32_t textSize = 0;
    std::memcpy(&textSize, damaged.data() + type + 4, 4);
    // The text grew by one byte, so its count and the record's length must both grow by one.
    // Otherwise the reader would refuse the sizes and the text would never reach the kernel.
    PutInt(damaged, type + 4, textSize + 1);
    damaged[object + 4] += 1; // the record's length

    EXPECT_EQ(Read(damaged, error), nullptr);
    EXPECT_EQ(OffsetIn(error), static_cast<long long>(type + 4)) << error;
    EXPECT_THAT(error, HasSubstr("the CAD kernel crashes reading the shape's text"));
    // Reading the intact document afterwards shows that the crash left this process able to read
    // shapes.
    EXPECT_NE(Read(whole, error), nullptr) << error;
}
#endif

// A save keeps the permissions of the file it replaces, and saving through a link replaces
// the file the link names, leaving the link a link.
TEST_F(DocumentFileTest, SaveKeepsPermissionsAndLinks)
{
    const std::vector<uint8_t> bytes = SmallDocument(NewDoc());
    CVexaDoc& doc = NewDoc();
    doc.AddMeshObject(SquareMesh());
    PutFile(File("real.vxd"), bytes);
    // The file gets a mode of its own choosing, so that a replacement which just took the usual
    // mode for new files would stand out under a common umask such as 022, which gives 0644.
    ASSERT_EQ(chmod(File("real.vxd").c_str(), 0640), 0);
    // The target is relative, so it is resolved from the folder the link is in and not from the
    // working directory.
    fs::create_symlink("real.vxd", File("link.vxd"));

    std::string error;
    ASSERT_TRUE(VexaWriteDocument(doc, File("link.vxd"), error)) << error;
    EXPECT_TRUE(fs::is_symlink(File("link.vxd")));
    EXPECT_EQ(FileBytes(File("real.vxd")), Write(doc));
    struct stat info = {};
    ASSERT_EQ(stat(File("real.vxd").c_str(), &info), 0);
    // The mask drops the bits for the file's type and keeps the permission bits with set-user,
    // set-group and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"link.vxd", "real.vxd"}));
}

} // namespace
