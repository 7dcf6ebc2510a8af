// The parts of the object wrapper that no command of the module reaches: objects outside the
// active document, taking a record off, the six settings read at once, and the identifier
// array. Everything else about the wrapper is tested through the loaded module (tests/plugin).
#include "settings/CalvoraWrapper.h"
#include "settings/ObjectIdArray.h"
#include "settings/SettingsDefaults.h"

#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/Object.h"
#include "ulx/xml/XMLNode.h"
#include "ulx/xml/XMLRootNode.h"

#include <gtest/gtest.h>

namespace
{

class WrapperTest : public ::testing::Test
{
protected:
    void TearDown() override { VexaApp().CloseAllDocuments(); }

    static QX_Mesh Triangle()
    {
        QX_Mesh mesh;
        mesh.m_vertices.Append(QX_3fPoint(0, 0, 0));
        mesh.m_vertices.Append(QX_3fPoint(1, 0, 0));
        mesh.m_vertices.Append(QX_3fPoint(0, 1, 0));
        QX_MeshFace face;
        face.vi[0] = 0;
        face.vi[1] = 1;
        face.vi[2] = face.vi[3] = 2;
        mesh.m_faces.Append(face);
        return mesh;
    }

    // The module holds the defaults record; here the test does.
    CCalvoraSettingsDefaults defaults;
};

// This test verifies that a wrapper on an object outside the active document writes into
// that object's own record, in place, and leaves the document alone.
TEST_F(WrapperTest, ObjectOutsideTheDocumentChangesInPlace)
{
    CVexaDoc& doc = VexaApp().NewDocument();
    doc.AddMeshObject(Triangle());
    const int undoSteps = doc.UndoStepCount();
    std::unique_ptr<CVexaObject> loose = CVexaObject::MakeMesh(Triangle());
    {
        CCalvoraWrapper settings(loose.get());
        EXPECT_FALSE(settings.HasUserData());
        settings.SetValue(u"softening", CVxMoxVariant(0.3));
        EXPECT_EQ(settings.ObjectForWrite(), loose.get()) << "the object itself";
        EXPECT_TRUE(settings.Commit());
        EXPECT_EQ(settings.Object(), loose.get());
    }
    EXPECT_EQ(CCalvoraWrapper(loose.get()).Softening(), 0.3);
    EXPECT_NE(loose->Geometry()->GetUserData(CCalvoraObjectUserData::UserDataUuid), nullptr);
    EXPECT_EQ(doc.UndoStepCount(), undoSteps);
    EXPECT_EQ(doc.ObjectCount(), 1);
}

// The six getters' answers, one read each, to hold Settings() against.
CCalvoraSettings ReadOneByOne(const CVexaObject* object)
{
    const CCalvoraWrapper settings(object);
    return {settings.On(),     settings.Softening(),   settings.Chamfer(),
            settings.Unweld(), settings.AutoAlignOn(), settings.AutoAlignThresholdDecimals()};
}

void ExpectSettings(const CVexaObject* object, const CCalvoraSettings& expected)
{
    for (const CCalvoraSettings& got : {CCalvoraWrapper(object).Settings(), ReadOneByOne(object)})
    {
        EXPECT_EQ(got.on, expected.on);
        EXPECT_EQ(got.softening, expected.softening);
        EXPECT_EQ(got.chamfer, expected.chamfer);
        EXPECT_EQ(got.unweld, expected.unweld);
        EXPECT_EQ(got.autoAlignOn, expected.autoAlignOn);
        EXPECT_EQ(got.autoAlignThresholdDecimals, expected.autoAlignThresholdDecimals);
    }
}

// This test verifies that the six settings read at once answer what the six getters answer:
// the defaults for an object without a record, the stored values, and the empty value's
// answers for keys a stored record lacks, not the defaults.
TEST_F(WrapperTest, SettingsAtOnceAnswerAsTheGetters)
{
    std::unique_ptr<CVexaObject> loose = CVexaObject::MakeMesh(Triangle());
    ExpectSettings(loose.get(), {false, 0.1, false, false, true, 10});

    {
        CCalvoraWrapper settings(loose.get());
        settings.SetValue(u"on", CVxMoxVariant(true));
        settings.SetValue(u"softening", CVxMoxVariant(0.25));
        settings.SetValue(u"chamfer", CVxMoxVariant(true));
        settings.SetValue(u"unweld", CVxMoxVariant(true));
        settings.SetValue(u"auto-align-on", CVxMoxVariant(false));
        settings.SetValue(u"auto-align-threshold-decimals", CVxMoxVariant(4));
    }
    ExpectSettings(loose.get(), {true, 0.25, true, true, false, 4});

    {
        CCalvoraWrapper settings(loose.get());
        CUlx_XMLNode* section = settings.UserDataForWrite()->XMLRootNode()->FindChild(
            CCalvoraObjectUserData::SectionName);
        ASSERT_NE(section, nullptr);
        section->RemoveAllChildren();
        settings.SetValue(u"softening", CVxMoxVariant(0.5));
    }
    const CVxMoxVariant empty;
    ExpectSettings(loose.get(), {empty.AsBool(), 0.5, empty.AsBool(), empty.AsBool(),
                                 empty.AsBool(), empty.AsInteger()});
}

// This test verifies that taking the record off commits one replacement whose geometry has
// no record any more, that the taken record is freed (the leak sanitizer checks), and that
// the object then reads the defaults again.
TEST_F(WrapperTest, RemoveUserDataTakesTheRecordOff)
{
    CVexaDoc& doc = VexaApp().NewDocument();
    const QX_UUID id = doc.AddMeshObject(Triangle())->Attributes().id;
    {
        CCalvoraWrapper settings(doc.LookupObject(id));
        EXPECT_TRUE(settings.RemoveUserData()) << "nothing to take off";
        settings.SetValue(u"on", CVxMoxVariant(true));
    }
    ASSERT_TRUE(CCalvoraWrapper(doc.LookupObject(id)).On());
    {
        CCalvoraWrapper settings(doc.LookupObject(id));
        EXPECT_TRUE(settings.RemoveUserData());
        EXPECT_FALSE(settings.HasUserData());
    }
    const CVexaObject* object = doc.LookupObject(id);
    EXPECT_EQ(object->Geometry()->GetUserData(CCalvoraObjectUserData::UserDataUuid), nullptr);
    EXPECT_FALSE(CCalvoraWrapper(object).On());
    EXPECT_EQ(CCalvoraWrapper(object).Softening(), 0.1) << "the defaults again";
}

// This test verifies the identifier array: indices outside it, a gone object and no active
// document all answer null.
TEST_F(WrapperTest, ObjectIdArrayLooksObjectsUp)
{
    CObjectIdArray ids;
    EXPECT_EQ(ids.Object(0), nullptr);
    CVexaDoc& doc = VexaApp().NewDocument();
    const CVexaObject* kept = doc.AddMeshObject(Triangle());
    const CVexaObject* gone = doc.AddMeshObject(Triangle());
    ids.Append(kept->Attributes().id);
    ids.Append(gone->Attributes().id);
    EXPECT_EQ(ids.Object(-1), nullptr);
    EXPECT_EQ(ids.Object(ids.Count()), nullptr);
    EXPECT_EQ(ids.Object(0), kept);
    ASSERT_TRUE(doc.DeleteObject(CVexaObjRef(gone)));
    EXPECT_EQ(ids.Object(1), nullptr);
    VexaApp().CloseAllDocuments();
    EXPECT_EQ(ids.Object(0), nullptr) << "no active document";
}

} // namespace
