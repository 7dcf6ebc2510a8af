// Per-object settings as people and scripts reach them: the command CalvoraSettings, which
// reads and writes them through the object wrapper, and the records in stored documents.
#include "tests/plugin/CalvoraFixture.h"

#include "host/quxel/BinaryArchive.h"
#include "host/quxel/MemoryArchive.h"
#include "host/vexa/Command.h"
#include "host/vexa/DocumentFile.h"
#include "host/vexa/EventWatcher.h"
#include "host/vexa/Shape.h"
#include "host/win/Debug.h"

#include <map>

namespace
{

using namespace calvoratest;

constexpr const char16_t* Defaults =
    u"on=no softening=0.1 chamfer=no unweld=no autoalign=yes decimals=10";

// Counts the replacements and deletions the documents announce, per object identifier.
class CDeleteCounter : public CVexaEventWatcher
{
public:
    CDeleteCounter()
    {
        Register();
        Enable();
    }
    ~CDeleteCounter() override { UnRegister(); }
    void OnDeleteObject(CVexaDoc&, const CVexaObject& object) override
    {
        ++deletes[QX_UuidToString(object.Attributes().id)];
        ++total;
    }
    int Of(const QX_UUID& id) { return deletes[QX_UuidToString(id)]; }

    std::map<std::u16string, int> deletes;
    int total = 0;
};

// This test verifies that an object never edited reads the six defaults, and that reading
// leaves the document as it was: the same object, no record, no undo step.
TEST_F(CalvoraTest, ObjectWithoutRecordReadsTheDefaults)
{
    const CVexaObject* brep = AddShape(QX_BrepObject, {0, 0, 0}, 1, 6, u"Box");
    const int undoSteps = Doc().UndoStepCount();
    EXPECT_EQ(Settings({brep}, u""), CVexaCommand::success);
    EXPECT_TRUE(PrintedContains(u"\"Box\": " + std::u16string(Defaults)));
    EXPECT_EQ(Doc().ObjectAt(0), brep) << "reading must not replace the object";
    EXPECT_FALSE(HasSettingsRecord(brep));
    EXPECT_EQ(Doc().UndoStepCount(), undoSteps);
}

// This test verifies that writing "on" to an object without a record replaces it, once, by
// a duplicate with the same identifier whose geometry carries a record of all six values,
// "on" true and the others at their defaults; and that two values written in one run still
// make one replacement.
TEST_F(CalvoraTest, WritingReplacesTheObjectOncePerRun)
{
    const CVexaObject* brep = AddShape(QX_BrepObject, {0, 0, 0}, 1, 6, u"Box");
    const QX_UUID id = brep->Attributes().id;
    CDeleteCounter counter;

    EXPECT_EQ(Settings({brep}, u"on=yes"), CVexaCommand::success);
    const CVexaObject* replaced = Lookup(id);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(counter.Of(id), 1) << "one replacement";
    EXPECT_EQ(RecordClasses(replaced), std::vector<std::string>{"CCalvoraObjectUserData"});
    printed.clear();
    EXPECT_EQ(Settings({replaced}, u""), CVexaCommand::success);
    EXPECT_TRUE(PrintedContains(
        u"\"Box\": on=yes softening=0.1 chamfer=no unweld=no autoalign=yes decimals=10"));

    EXPECT_EQ(Settings({Lookup(id)}, u"softening=0.05 chamfer=yes decimals=6"),
              CVexaCommand::success);
    EXPECT_EQ(counter.Of(id), 2) << "three values, one replacement";
    printed.clear();
    Settings({Lookup(id)}, u"");
    EXPECT_TRUE(PrintedContains(
        u"\"Box\": on=yes softening=0.05 chamfer=yes unweld=no autoalign=yes decimals=6"));

    EXPECT_EQ(Settings({Lookup(id)}, u"on=true softening=0.05"), CVexaCommand::success);
    EXPECT_EQ(counter.Of(id), 2) << "values as they are already: no replacement";
    EXPECT_TRUE(PrintedContains(u"1 had these settings already"));

    EXPECT_TRUE(Doc().Undo());
    printed.clear();
    Settings({Lookup(id)}, u"");
    EXPECT_TRUE(PrintedContains(u"\"Box\": on=yes softening=0.1 chamfer=no")) << "undone";
}

// This test verifies the listing of several objects: each one's values, then the values they
// share, "varies" where they disagree.
TEST_F(CalvoraTest, ListingShowsWhereObjectsDisagree)
{
    const CVexaObject* a = AddShape(QX_BrepObject, {0, 0, 0}, 1, 6, u"A");
    const CVexaObject* b = AddShape(QX_SurfaceObject, {2, 0, 0}, 1, 1, u"B");
    const QX_UUID idA = a->Attributes().id;
    ASSERT_EQ(Settings({a}, u"softening=0.2 on=yes"), CVexaCommand::success);
    printed.clear();
    ASSERT_EQ(Settings({Lookup(idA), b}, u""), CVexaCommand::success);
    EXPECT_TRUE(PrintedContains(u"\"A\": on=yes softening=0.2"));
    EXPECT_TRUE(PrintedContains(u"\"B\": " + std::u16string(Defaults)));
    EXPECT_TRUE(PrintedContains(u"all 2 objects: on=varies softening=varies chamfer=no unweld=no "
                                u"autoalign=yes decimals=10"));
}

// This test verifies that an option that is not understood writes nothing at all, answers
// failure and names the option and the problem.
TEST_F(CalvoraTest, BadOptionsWriteNothing)
{
    struct Case
    {
        const char16_t* options;
        const char16_t* message;
    };
    const Case cases[] = {
        {u"on=maybe", u"\"on=maybe\": the value must be yes or no"},
        {u"on=yes softening=0", u"\"softening=0\": the value must be from 0.01 to 1e300"},
        {u"softening=abc", u"\"softening=abc\": the value must be a number"},
        {u"softening=nan", u"\"softening=nan\": the value must be a number"},
        {u"softening=1e301", u"the value must be from 0.01 to 1e300"},
        {u"decimals=101", u"\"decimals=101\": the value must be from -100 to 100"},
        {u"decimals=99999999999999999999", u"the value must be from -100 to 100"},
        {u"decimals=1.5", u"\"decimals=1.5\": the value must be a whole number"},
        {u"colour=red", u"\"colour\" is no setting"},
        {u"on", u"\"on\" is no option: write key=value"},
        {u"on=yes ON=no", u"\"on\" is given twice"},
    };
    const CVexaObject* brep = AddShape();
    CDeleteCounter counter;
    for (const Case& c : cases)
    {
        printed.clear();
        EXPECT_EQ(Settings({brep}, c.options), CVexaCommand::failure) << Narrow(c.options);
        EXPECT_TRUE(PrintedContains(c.message)) << Narrow(c.options);
        EXPECT_TRUE(PrintedContains(u"nothing was changed")) << Narrow(c.options);
    }
    EXPECT_EQ(counter.total, 0);
    EXPECT_EQ(Doc().ObjectAt(0), brep);
}

// This test verifies the other spellings: schema keys, truth words, a sign on decimals.
TEST_F(CalvoraTest, OptionsTakeSchemaKeysAndTruthWords)
{
    const QX_UUID id = AddShape(QX_BrepObject, {0, 0, 0}, 1, 6, u"Box")->Attributes().id;
    ASSERT_EQ(Settings({Lookup(id)}, u"ON=True auto-align-on=off, unweld=1; "
                                     u"auto-align-threshold-decimals=+3 softening=1E-2"),
              CVexaCommand::success);
    printed.clear();
    Settings({Lookup(id)}, u"");
    EXPECT_TRUE(PrintedContains(
        u"\"Box\": on=yes softening=0.01 chamfer=no unweld=yes autoalign=no decimals=3"));
}

// This test verifies the picking: selected surfaces and breps are taken without asking,
// meshes and curves are refused at the pick, and cancelling either prompt changes nothing.
TEST_F(CalvoraTest, PickTakesSelectedShapesAndRefusesOthers)
{
    const CVexaObject* brep = AddShape(QX_BrepObject, {0, 0, 0}, 1, 6, u"Box");
    const CVexaObject* mesh = AddMesh(BoxMesh(), u"Mesh");
    const QX_UUID id = brep->Attributes().id;

    EXPECT_EQ(Run(u"CalvoraSettings", {Cancel()}), CVexaCommand::cancel);
    EXPECT_EQ(Run(u"CalvoraSettings", {Pick(brep), Nothing(), Cancel()}), CVexaCommand::cancel);
    EXPECT_EQ(Run(u"CalvoraSettings", {Pick(brep), Nothing(), Line(u"Cancel")}),
              CVexaCommand::cancel)
        << "typed as a person cancels";
    EXPECT_EQ(Run(u"CalvoraSettings", {Pick(mesh), Cancel()}), CVexaCommand::cancel)
        << "a mesh is no surface or brep";
    EXPECT_FALSE(Input().Messages().empty()) << "the refused pick is explained";
    EXPECT_EQ(Doc().ObjectAt(0), brep);

    Doc().SelectObject(CVexaObjRef(brep));
    Doc().SelectObject(CVexaObjRef(mesh));
    EXPECT_EQ(Run(u"CalvoraSettings", {Line(u"on=yes")}), CVexaCommand::success);
    EXPECT_NE(Lookup(id), brep) << "replaced";
    EXPECT_TRUE(HasSettingsRecord(Lookup(id)));
    EXPECT_FALSE(HasSettingsRecord(Lookup(mesh->Attributes().id)));
    EXPECT_TRUE(PrintedContains(u"changed 1 of 1 objects"));
}

// This test verifies that a stored record written before a setting existed reads that
// setting as the empty value (false here, where the default would be true), and that
// writing the setting adds its value node while the stored values stay.
TEST_F(CalvoraTest, StoredRecordLackingAKeyReadsEmpty)
{
    std::unique_ptr<QX_UserData> record =
        StoredRecord("<xml>\r\n\t<calvora-object-data>\r\n"
                     "\t\t<on type=\"bool\">true</on>\r\n"
                     "\t\t<softening type=\"double\">0.25</softening>\r\n"
                     "\t</calvora-object-data>\r\n</xml>\r\n");
    ASSERT_NE(record, nullptr);
    auto object = std::make_unique<CVexaObject>(
        std::make_unique<CTestShapeGeometry>(QX_BrepObject, QX_3fPoint(0, 0, 0), 1.0f),
        QX_ObjectAttributes());
    ASSERT_TRUE(object->Geometry()->AttachUserData(record.get()));
    record.release();
    const QX_UUID id = Doc().AddObject(std::move(object))->Attributes().id;

    ASSERT_EQ(Settings({Lookup(id)}, u""), CVexaCommand::success);
    EXPECT_TRUE(
        PrintedContains(u"on=yes softening=0.25 chamfer=no unweld=no autoalign=no decimals=0"));
    ASSERT_EQ(Settings({Lookup(id)}, u"autoalign=yes"), CVexaCommand::success);
    printed.clear();
    Settings({Lookup(id)}, u"");
    EXPECT_TRUE(
        PrintedContains(u"on=yes softening=0.25 chamfer=no unweld=no autoalign=yes decimals=0"));
}

// This test verifies that stored names are found without regard to case, as the XML
// library folds them (the capital I with dot above folds to i).
TEST_F(CalvoraTest, StoredNamesAreFoundWithoutRegardToCase)
{
    auto object =
        WithRecord(std::make_unique<CVexaObject>(std::make_unique<CTestShapeGeometry>(
                                                     QX_BrepObject, QX_3fPoint(0, 0, 0), 1.0f),
                                                 QX_ObjectAttributes()),
                   StoredRecord("<xml><Calvora-Object-Data>"
                                "<ON type=\"bool\">true</ON>"
                                "<SOFTEN\xC4\xB0NG type=\"double\">0.3</SOFTEN\xC4\xB0NG>"
                                "<Auto-Align-On type=\"BOOL\">false</Auto-Align-On>"
                                "</Calvora-Object-Data></xml>"));
    ASSERT_NE(object, nullptr);
    const QX_UUID id = Doc().AddObject(std::move(object))->Attributes().id;
    ASSERT_EQ(Settings({Lookup(id)}, u""), CVexaCommand::success);
    EXPECT_TRUE(PrintedContains(u"on=yes softening=0.3 chamfer=no unweld=no autoalign=no"));
}

// This test verifies that a record of a newer version, which this build keeps unread, is
// never overwritten: writing answers failure and says why, and the record stays as stored.
TEST_F(CalvoraTest, NewerRecordIsNotOverwritten)
{
    // What a newer plug-in would store: the settings record's frame around a version 3 body.
    QX_MemoryArchive written;
    const char body[] = "\x03\0\0\0\x04\0\0\0new!";
    written.WriteUuid(
        {0xCB5EB395, 0xBF1B, 0x4112, {0x8F, 0x2F, 0xF7, 0x28, 0xFC, 0xE8, 0x16, 0x9C}});
    written.WriteUuid(SettingsRecordId);
    written.WriteUuid(PlugInId);
    written.WriteInt(1);
    written.WriteInt(static_cast<int>(sizeof body - 1));
    written.WriteChar(sizeof body - 1, body);
    QX_MemoryArchive framed(written.Bytes());
    std::vector<std::u16string> boxes;
    const win::MessageBoxSink previous = win::SetMessageBoxSink(
        [&](win::HWND, const std::u16string& text, const std::u16string&, win::UINT)
        {
            boxes.push_back(text);
            return 1;
        });
    QX_UserData* kept = nullptr;
    ASSERT_TRUE(framed.ReadUserData(kept));
    win::SetMessageBoxSink(previous);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::string(kept->ClassId()->ClassName()), "QX_UnknownUserData");
    EXPECT_EQ(boxes, std::vector<std::u16string>{u"Version error"});

    auto object = std::make_unique<CVexaObject>(
        std::make_unique<CTestShapeGeometry>(QX_BrepObject, QX_3fPoint(0, 0, 0), 1.0f),
        QX_ObjectAttributes());
    ASSERT_TRUE(object->Geometry()->AttachUserData(kept));
    const QX_UUID id = Doc().AddObject(std::move(object))->Attributes().id;
    CDeleteCounter counter;
    EXPECT_EQ(Settings({Lookup(id)}, u"on=yes"), CVexaCommand::failure);
    EXPECT_TRUE(PrintedContains(u"cannot be written: they were stored by a newer version"));
    EXPECT_EQ(counter.total, 0) << "no replacement by a twin";
    EXPECT_EQ(RecordClasses(Lookup(id)), std::vector<std::string>{"QX_UnknownUserData"});
}

} // namespace

namespace
{

using namespace calvoratest;

std::vector<uint8_t> SavedRecords(const QX_Object& geometry)
{
    QX_MemoryArchive archive;
    EXPECT_TRUE(archive.WriteObjectUserData(geometry));
    return archive.Bytes();
}

// This test verifies that settings saved by the plug-in survive a host without it: records
// read back while the module is not loaded are kept unread and saved again byte for byte,
// as are the records of objects that were in the document when the module went; with the
// module loaded again they read as they were written.
TEST_F(CalvoraTest, SavedSettingsSurviveAHostWithoutThePlugIn)
{
    const QX_UUID id = AddShape(QX_BrepObject, {0, 0, 0}, 1, 6, u"Kept")->Attributes().id;
    ASSERT_EQ(Settings({Lookup(id)}, u"on=yes softening=0.025 decimals=7"), CVexaCommand::success);
    const std::vector<uint8_t> saved = SavedRecords(*Lookup(id)->Geometry());

    std::string error;
    ASSERT_TRUE(VexaApp().UnloadPlugIn(plugIn, error)) << error;
    plugIn = nullptr;
    ASSERT_EQ(QX_ClassId::ClassId("CCalvoraObjectUserData"), nullptr);
    EXPECT_EQ(RecordClasses(Lookup(id)), std::vector<std::string>{"QX_UnknownUserData"})
        << "the host keeps the record of the unloaded module as bytes";
    EXPECT_EQ(SavedRecords(*Lookup(id)->Geometry()), saved);

    CTestShapeGeometry reopened;
    QX_MemoryArchive in(saved);
    ASSERT_TRUE(in.ReadObjectUserData(reopened));
    EXPECT_EQ(reopened.UserDataCount(), 1);
    EXPECT_EQ(SavedRecords(reopened), saved) << "saved again byte for byte";

    plugIn = VexaApp().LoadPlugIn(modulePath, error);
    ASSERT_NE(plugIn, nullptr) << error;
    auto object = std::make_unique<CVexaObject>(
        std::make_unique<CTestShapeGeometry>(QX_BrepObject, QX_3fPoint(0, 0, 0), 1.0f),
        QX_ObjectAttributes());
    QX_MemoryArchive again(saved);
    ASSERT_TRUE(again.ReadObjectUserData(*object->Geometry()));
    EXPECT_EQ(RecordClasses(object.get()), std::vector<std::string>{"CCalvoraObjectUserData"});
    const QX_UUID readId = Doc().AddObject(std::move(object))->Attributes().id;
    printed.clear();
    ASSERT_EQ(Settings({Lookup(readId)}, u""), CVexaCommand::success);
    EXPECT_TRUE(
        PrintedContains(u"on=yes softening=0.025 chamfer=no unweld=no autoalign=yes decimals=7"));
    EXPECT_EQ(SavedRecords(*Lookup(readId)->Geometry()), saved);
}

} // namespace

namespace
{

using namespace calvoratest;

// The class of the object's settings record; "" when it has none.
std::string SettingsRecordClass(const CVexaObject* object)
{
    const QX_UserData* record = object->Geometry()->GetUserData(SettingsRecordId);
    return record != nullptr ? record->ClassId()->ClassName() : "";
}

// This test verifies the whole road of a document: written with the plug-in, opened and
// saved by a host without it (the settings records kept unread and saved byte for byte, the
// document the same bytes), and opened with the plug-in again, its settings as they were.
TEST_F(CalvoraTest, DocumentSavedWithoutThePlugInKeepsItsSettings)
{
    std::string error;
    const CVexaShape box = CVexaShape::Box(QX_3dPoint(0, 0, 0), 1, 1, 1, error);
    ASSERT_FALSE(box.IsNull()) << error;
    QX_ObjectAttributes named;
    named.name = u"Box";
    const CVexaObject* brep = Doc().AddShapeObject(box, &named);
    ASSERT_NE(brep, nullptr);
    AddMesh(BoxMesh({3, 0, 0}), u"Mesh");
    ASSERT_EQ(Settings({brep}, u"on=yes softening=0.05 unweld=yes"), CVexaCommand::success);
    std::vector<uint8_t> written;
    ASSERT_TRUE(VexaWriteDocument(Doc(), written, error)) << error;

    ASSERT_TRUE(VexaApp().UnloadPlugIn(plugIn, error)) << error;
    plugIn = nullptr;
    std::unique_ptr<CVexaDoc> withoutPlugIn =
        VexaReadDocument(written.data(), written.size(), "written.vxd", error);
    ASSERT_NE(withoutPlugIn, nullptr) << error;
    const CVexaObject* kept = withoutPlugIn->LookupObjectByName(u"Box");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(SettingsRecordClass(kept), "QX_UnknownUserData");
    std::vector<uint8_t> resaved;
    ASSERT_TRUE(VexaWriteDocument(*withoutPlugIn, resaved, error)) << error;
    EXPECT_EQ(resaved, written) << "saved by a host without the plug-in, byte for byte";

    plugIn = VexaApp().LoadPlugIn(modulePath, error);
    ASSERT_NE(plugIn, nullptr) << error;
    std::unique_ptr<CVexaDoc> reopened =
        VexaReadDocument(resaved.data(), resaved.size(), "resaved.vxd", error);
    ASSERT_NE(reopened, nullptr) << error;
    CVexaDoc& doc = VexaApp().AddDocument(std::move(reopened));
    const CVexaObject* again = doc.LookupObjectByName(u"Box");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(SettingsRecordClass(again), "CCalvoraObjectUserData");
    printed.clear();
    ASSERT_EQ(Settings({again}, u""), CVexaCommand::success);
    EXPECT_TRUE(PrintedContains(
        u"\"Box\": on=yes softening=0.05 chamfer=no unweld=yes autoalign=yes decimals=10"));
    Render();
    EXPECT_TRUE(DrawnByPlugIn(doc.LookupObjectByName(u"Box")));
}

} // namespace
