/*
 * Checks the Calvora settings record from its identity and default document through reading,
 * writing and copying to being saved among an object's records. Helpers build bodies and frames
 * field by field, so the stored layout is compared with bytes made apart from the record's own
 * Write, not just by a round trip. Damaged and newer bodies show what a refused read leaves
 * behind, and the document tests show that such records are kept as stored. The last tests repeat
 * duplication, reading and writing with memory running out one allocation later each time, and
 * compare the results and the blocks left alive.
 */
#include "settings/ObjectUserData.h"

#include "host/quxel/MemoryArchive.h"
#include "host/quxel/UnknownUserData.h"
#include "host/win/Debug.h"
#include "settings/PlugInId.h"
#include "settings/SimpleXMLSection.h"
#include "tests/settings/FailingAllocation.h"
#include "ulx/xml/XMLException.h"
#include "ulx/xml/XMLRootNode.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

// The defaults as a document holds them: ten lines, tabs, CR LF.
const char16_t* const DefaultDocument = u"<xml>\r\n"
                                        u"\t<calvora-object-data>\r\n"
                                        u"\t\t<on type=\"bool\">false</on>\r\n"
                                        u"\t\t<softening type=\"double\">0.1</softening>\r\n"
                                        u"\t\t<chamfer type=\"bool\">false</chamfer>\r\n"
                                        u"\t\t<unweld type=\"bool\">false</unweld>\r\n"
                                        u"\t\t<auto-align-on type=\"bool\">true</auto-align-on>\r\n"
                                        u"\t\t<auto-align-threshold-decimals type=\"int\">10"
                                        u"</auto-align-threshold-decimals>\r\n"
                                        u"\t</calvora-object-data>\r\n"
                                        u"</xml>\r\n";

std::u16string Document(const CCalvoraObjectUserData& record)
{
    return record.XMLRootNode()->String().Text();
}

// The section wrapper is a temporary around a node of the record's own tree, so the change lands
// in the record itself.
void SetValue(CCalvoraObjectUserData& record, const char16_t* key, const CVxMoxVariant& value)
{
    CSimple_XMLSection(record.XMLRootNode()->GetNodeAtPath(CCalvoraObjectUserData::SectionName))
        .SetParam(key, value);
}

// GetParam's answer is dropped: for a missing key the caller gets the empty variant, which then
// fails the comparison in the test.
CVxMoxVariant GetValue(const CCalvoraObjectUserData& record, const char16_t* key)
{
    CVxMoxVariant value;
    CSimple_XMLSection(record.XMLRootNode()->GetNodeAtPath(CCalvoraObjectUserData::SectionName))
        .GetParam(key, value);
    return value;
}

void AppendInt(Bytes& bytes, int32_t value)
{
    // Low byte first: 2 becomes 02 00 00 00. The cast to unsigned comes before the shift, so -1
    // gives four FF bytes.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

// A body as the record stores it: version, byte count, the text. The text here is ASCII.
Bytes Body(int version, const std::u16string& text)
{
    Bytes bytes;
    AppendInt(bytes, version);
    // The unit count equals the byte count only because each ASCII character takes one UTF-8 byte.
    // An empty text gives a body of eight bytes, the two integers alone.
    AppendInt(bytes, static_cast<int32_t>(text.size()));
    for (char16_t c : text)
        bytes.push_back(static_cast<uint8_t>(c));
    return bytes;
}

// Returns what the archive holds even when Write answers false, so that a test can check that a
// failed write left no bytes.
Bytes Written(const CCalvoraObjectUserData& record, bool* ok = nullptr)
{
    QX_MemoryArchive archive;
    const bool written = record.Write(archive);
    if (ok != nullptr)
        *ok = written;
    return archive.Bytes();
}

bool ReadFrom(CCalvoraObjectUserData& record, const Bytes& bytes)
{
    QX_MemoryArchive archive(bytes);
    return record.Read(archive);
}

struct Shown
{
    std::u16string text, caption;
    unsigned type;
};

// Captures the message boxes shown during a test.
class CapturedBoxes
{
public:
    // The sink points into this object, so the destructor has to put the previous one back before
    // the list of boxes goes away. Tests that expect no message also need one of these, to be able
    // to see that the list stayed empty.
    CapturedBoxes()
    {
        m_previous = win::SetMessageBoxSink(
            [this](win::HWND, const std::u16string& text, const std::u16string& caption,
                   unsigned type)
            {
                shown.push_back({text, caption, type});
                return win::IDOK;
            });
    }
    ~CapturedBoxes() { win::SetMessageBoxSink(m_previous); }

    std::vector<Shown> shown;

private:
    win::MessageBoxSink m_previous;
};

TEST(CalvoraObjectUserData, IdentityAndDefaults)
{
    const CCalvoraObjectUserData record;
    EXPECT_EQ(record.UserDataId(), CCalvoraObjectUserData::UserDataUuid);
    EXPECT_EQ(record.ApplicationId(), CalvoraPlugInId);
    EXPECT_EQ(win::UuidToString(CalvoraPlugInId), u"C547669F-E950-4C78-8680-B2813BAF651F");
    EXPECT_EQ(win::UuidToString(CCalvoraObjectUserData::UserDataUuid),
              u"8CBE6160-5CBD-4B4D-8CD2-7CE0A7C8C2D8");
    EXPECT_EQ(record.CopyCount(), 1);
    EXPECT_TRUE(record.Archive());
    QX_wString description;
    EXPECT_TRUE(record.GetDescription(description));
    EXPECT_EQ(description, u"Calvora object data");

    const QX_ClassId* classId = record.ClassId();
    EXPECT_STREQ(classId->ClassName(), "CCalvoraObjectUserData");
    EXPECT_STREQ(classId->BaseClassName(), "QX_UserData");
    EXPECT_EQ(win::UuidToString(classId->Uuid()), u"CB5EB395-BF1B-4112-8F2F-F728FCE8169C");
    EXPECT_EQ(QX_ClassId::ClassId(CCalvoraObjectUserData::ClassUuid), classId)
        << "documents find the record by its class identifier";
    EXPECT_TRUE(record.IsKindOf(&QX_UserData::ClassRecord));

    EXPECT_EQ(Document(record), DefaultDocument);
}

TEST(CalvoraObjectUserData, WritesVersionByteCountAndUtf8TextAndReadsItBack)
{
    const CCalvoraObjectUserData defaults;
    // The expected bytes come from Body and the literal text, not from the record, so a change of
    // the stored layout fails here even if reading and writing still agree with each other.
    const Bytes expected = Body(2, DefaultDocument);
    EXPECT_EQ(Written(defaults), expected) << "no byte-order mark, no terminating zero";

    CCalvoraObjectUserData record;
    // The record must differ from the defaults before the read; otherwise a read that did nothing
    // would pass the checks below.
    SetValue(record, u"softening", 0.25);
    ASSERT_TRUE(ReadFrom(record, expected));
    EXPECT_EQ(Document(record), DefaultDocument);
    EXPECT_EQ(Written(record), expected);
}

TEST(CalvoraObjectUserData, VersionOneIsReadAndWrittenBackAsVersionTwo)
{
    CCalvoraObjectUserData changed;
    SetValue(changed, u"softening", 0.25);
    const std::u16string text = Document(changed);

    // Version 1 stores the text as an archive string after the version, not as a byte count and
    // UTF-8, so Body cannot build it.
    QX_MemoryArchive stored;
    ASSERT_TRUE(stored.WriteInt(1));
    ASSERT_TRUE(stored.WriteString(QX_wString(text.c_str())));

    CCalvoraObjectUserData record;
    ASSERT_TRUE(ReadFrom(record, stored.Bytes()));
    EXPECT_EQ(GetValue(record, u"softening"), CVxMoxVariant(0.25));
    // The text is the same as in the version 1 body; only the version number and the encoding
    // around it have changed.
    EXPECT_EQ(Written(record), Body(2, text));
}

TEST(CalvoraObjectUserData, NewerVersionIsRefusedWithAMessageAndTheRecordUnchanged)
{
    CapturedBoxes boxes;
    CCalvoraObjectUserData record;
    SetValue(record, u"softening", 0.25);
    const std::u16string before = Document(record);

    // The text in this body is well formed, so the version number 3 is the only reason to refuse
    // it. The 0.25 set above shows that neither the new text nor the defaults replaced the record.
    EXPECT_FALSE(ReadFrom(record, Body(3, u"<xml><future type=\"int\">1</future></xml>")));
    EXPECT_EQ(Document(record), before);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, u"Version error");
    EXPECT_EQ(boxes.shown[0].caption, u"Calvora");
    EXPECT_EQ(boxes.shown[0].type, 16u);
}

TEST(CalvoraObjectUserData, DamagedBodiesAreRefusedAndTheRecordStartsOver)
{
    // An empty text holds no tag at all: the reader's "Tag not found".
    try
    {
        CUlx_XMLRootNode().ReadFromStream(u"");
        ADD_FAILURE() << "an empty text must not read";
    }
    catch (const CUlx_XMLException& e)
    {
        EXPECT_EQ(std::u16string(e.ErrorText()), u"Tag not found");
    }

    CapturedBoxes boxes;
    Bytes negative, huge, beyond, utf8Beyond;
    AppendInt(negative, 2);
    AppendInt(negative, -1);
    AppendInt(huge, 2);
    AppendInt(huge, INT_MAX); // must be refused before anything is allocated for it
    beyond = Body(2, u"<xml/>");
    beyond.pop_back(); // one byte fewer than the count says
    // The bodies fail at different stages: no tag in the text, a text cut inside its closing tag,
    // a quote left open, a count that is negative, far too large or one more than the bytes that
    // follow, then a version cut after three bytes and no bytes at all.
    const Bytes cases[] = {
        Body(2, u""),
        Body(0, u""), // versions below 1 read like version 2
        Body(2, u"<xml><a type=\"int\">1</a"),
        Body(2, u"<xml><a type=\"int>1</a></xml>"),
        negative,
        huge,
        beyond,
        Bytes{2, 0, 0},
        Bytes{},
    };
    for (const Bytes& bytes : cases)
    {
        CCalvoraObjectUserData record;
        // A value unlike the default makes the two outcomes distinct: 0.25 still there means
        // untouched, 0.1 means started over.
        SetValue(record, u"softening", 0.25);
        EXPECT_FALSE(ReadFrom(record, bytes)) << "body of " << bytes.size() << " bytes";
        // A record refused before its version was read is untouched; every other one holds
        // the defaults again.
        if (bytes.size() >= 4)
        {
            // The version takes four bytes, so only the three-byte and the empty body skip this
            // check.
            EXPECT_EQ(Document(record), DefaultDocument) << "body of " << bytes.size() << " bytes";
        }
    }
    EXPECT_TRUE(boxes.shown.empty()) << "only a newer version is worth a message";
}

TEST(CalvoraObjectUserData, TextOutsideTheBasicPlaneRoundTrips)
{
    const char16_t grin[] = {0xD83D, 0xDE00, u' ', u'\u00E9', 0}; // U+1F600, e acute
    CCalvoraObjectUserData record;
    SetValue(record, u"note", grin);
    const Bytes bytes = Written(record);
    // The two surrogates have to be joined before encoding: 0xD83D and 0xDE00 give U+1F600, which
    // is F0 9F 98 80. Encoded one by one they would give six bytes, and this sequence would not be
    // found.
    const Bytes fourBytes = {0xF0, 0x9F, 0x98, 0x80};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), fourBytes.begin(), fourBytes.end()),
              bytes.end());

    CCalvoraObjectUserData back;
    ASSERT_TRUE(ReadFrom(back, bytes));
    EXPECT_EQ(GetValue(back, u"note"), CVxMoxVariant(grin));
    EXPECT_EQ(Written(back), bytes);
}

TEST(CalvoraObjectUserData, TextThatIsNoUnicodeIsNotWrittenAtAll)
{
    // 0xDC00 is the second half of a surrogate pair with no first half before it, so it stands for
    // no character and has no UTF-8 form.
    const char16_t lone[] = {u'a', 0xDC00, u'b', 0};
    CCalvoraObjectUserData record;
    SetValue(record, u"note", lone);
    // Starts as true so that the false checked below can only come from Write.
    bool ok = true;
    EXPECT_TRUE(Written(record, &ok).empty()) << "nothing partial";
    EXPECT_FALSE(ok);
}

TEST(CalvoraObjectUserData, DuplicationAndAssignmentCopyIdentifiersAndDocument)
{
    CCalvoraObjectUserData record;
    SetValue(record, u"softening", 0.25);
    std::unique_ptr<QX_Object> copy(record.Duplicate());
    auto* duplicate = dynamic_cast<CCalvoraObjectUserData*>(copy.get());
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(duplicate->UserDataId(), record.UserDataId());
    EXPECT_EQ(duplicate->ApplicationId(), CalvoraPlugInId);
    EXPECT_EQ(duplicate->CopyCount(), 1);
    EXPECT_EQ(Document(*duplicate), Document(record));
    EXPECT_EQ(GetValue(*duplicate, u"softening"), CVxMoxVariant(0.25));
    // The copy is changed after the comparison above; a tree shared by both records would show 0.5
    // in the source as well.
    SetValue(*duplicate, u"softening", 0.5);
    EXPECT_EQ(GetValue(record, u"softening"), CVxMoxVariant(0.25)) << "a deep copy";

    CCalvoraObjectUserData assigned;
    assigned = record;
    EXPECT_EQ(Document(assigned), Document(record));
    // Assigning a record to itself must keep its document. An assignment that cleared the target
    // before copying would lose the text here.
    CCalvoraObjectUserData& self = assigned;
    assigned = self;
    EXPECT_EQ(Document(assigned), Document(record));
}

TEST(CalvoraObjectUserData, ClassRecordCreatesWithDefaultsAndCopiesOnlyBetweenRecords)
{
    const QX_ClassId& classId = CCalvoraObjectUserData::ClassRecord;
    std::unique_ptr<QX_Object> created(classId.Create());
    auto* fresh = dynamic_cast<CCalvoraObjectUserData*>(created.get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Document(*fresh), DefaultDocument);

    CCalvoraObjectUserData source, destination;
    // With "on" set to true the source differs from the defaults, so if a refused copy got
    // through, the destination's document would show it.
    SetValue(source, u"on", true);
    QX_UserData plain;
    QX_UnknownUserData unknown;
    // Refused are a null on either side and a partner that is not a settings record, whether the
    // plain base class or the kind that holds unknown data.
    struct Case
    {
        const QX_Object* source;
        QX_Object* destination;
    } refused[] = {
        {nullptr, &destination}, {&source, nullptr}, {nullptr, nullptr},
        {&plain, &destination},  {&source, &plain},  {&source, &unknown},
    };
    for (const Case& c : refused)
        EXPECT_FALSE(classId.Copy(c.source, c.destination));
    EXPECT_EQ(Document(destination), DefaultDocument) << "a refused copy changes nothing";

    // Copying a record onto itself is accepted, unlike the cases above, and must not lose the
    // value.
    EXPECT_TRUE(classId.Copy(&source, &source));
    EXPECT_EQ(GetValue(source, u"on"), CVxMoxVariant(true));
    EXPECT_TRUE(classId.Copy(&source, &destination));
    EXPECT_EQ(Document(destination), Document(source));
}

// Documents: the records of an object as the geometry library's archive frames them.
Bytes ObjectRecords(const QX_Object& object)
{
    QX_MemoryArchive archive;
    // An ASSERT macro returns without a value and so cannot be used in a function that returns
    // one; a failure is recorded here and the caller goes on.
    EXPECT_TRUE(archive.WriteObjectUserData(object));
    return archive.Bytes();
}

TEST(CalvoraObjectUserData, DocumentsKeepTheSettingsOfAnObject)
{
    QX_Object object;
    auto* record = new CCalvoraObjectUserData;
    SetValue(*record, u"chamfer", true);
    // The test does not delete the record after attaching it but still reads it through the raw
    // pointer below, so the object has to live until the last use.
    ASSERT_TRUE(object.AttachUserData(record));
    const Bytes saved = ObjectRecords(object);

    QX_Object opened;
    QX_MemoryArchive archive(saved);
    ASSERT_TRUE(archive.ReadObjectUserData(opened));
    auto* back = dynamic_cast<CCalvoraObjectUserData*>(
        opened.GetUserData(CCalvoraObjectUserData::UserDataUuid));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Document(*back), Document(*record));
    // Saving what was opened must give the same bytes, so opening and saving a document does not
    // alter the record.
    EXPECT_EQ(ObjectRecords(opened), saved);
}

TEST(CalvoraObjectUserData, RecordsThatCannotBeReadAreSavedAgainByteForByte)
{
    // A newer plug-in's record, and one whose text was damaged: both must survive opening
    // and saving the document here.
    const Bytes newer = Body(3, u"<xml><calvora-object-data><on type=\"bool\">true</on>"
                                u"<future type=\"int\">1</future></calvora-object-data></xml>");
    const Bytes damaged = Body(2, u"<xml><calvora-object-data><on type=\"bool\">tr");
    for (const Bytes* body : {&newer, &damaged})
    {
        CapturedBoxes boxes;
        QX_MemoryArchive stored;
        // This first integer is the number of records, as in Records below; one frame follows,
        // written out field by field.
        ASSERT_TRUE(stored.WriteInt(1));
        ASSERT_TRUE(stored.WriteUuid(CCalvoraObjectUserData::ClassUuid));
        ASSERT_TRUE(stored.WriteUuid(CCalvoraObjectUserData::UserDataUuid));
        ASSERT_TRUE(stored.WriteUuid(CalvoraPlugInId));
        ASSERT_TRUE(stored.WriteInt(1));
        // The length stands in front of the body, so the end of the frame is known even when the
        // content cannot be understood.
        ASSERT_TRUE(stored.WriteInt(static_cast<int>(body->size())));
        ASSERT_TRUE(stored.WriteChar(body->size(), body->data()));

        QX_Object opened;
        QX_MemoryArchive archive(stored.Bytes());
        ASSERT_TRUE(archive.ReadObjectUserData(opened));
        QX_UserData* kept = opened.GetUserData(CCalvoraObjectUserData::UserDataUuid);
        ASSERT_NE(kept, nullptr);
        // The record is still found under the settings' identifier, but as another class, so code
        // that casts to the settings class gets null and not a record filled with defaults.
        EXPECT_EQ(dynamic_cast<CCalvoraObjectUserData*>(kept), nullptr)
            << "an unread record must not pose as settings";
        EXPECT_EQ(ObjectRecords(opened), stored.Bytes());
        // The bodies are told apart by address: the newer version shows one message, the damaged
        // text none.
        EXPECT_EQ(boxes.shown.size(), body == &newer ? 1u : 0u);
    }
}

// One frame of a document, as the archive lays it out.
Bytes Frame(const QX_UUID& classId, const QX_UUID& userDataId, const Bytes& body)
{
    QX_MemoryArchive frame;
    EXPECT_TRUE(frame.WriteUuid(classId));
    EXPECT_TRUE(frame.WriteUuid(userDataId));
    EXPECT_TRUE(frame.WriteUuid(CalvoraPlugInId));
    EXPECT_TRUE(frame.WriteInt(1));
    EXPECT_TRUE(frame.WriteInt(static_cast<int>(body.size())));
    EXPECT_TRUE(frame.WriteChar(body.size(), body.data()));
    return frame.Bytes();
}

Bytes Records(const std::vector<Bytes>& frames)
{
    // The count comes first and the frames follow without separators, each ending where its own
    // body length says.
    Bytes bytes;
    AppendInt(bytes, static_cast<int32_t>(frames.size()));
    for (const Bytes& frame : frames)
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    return bytes;
}

// Identifiers unlike those of the settings record, so that a second record can sit on the same
// object and show whether trouble with one affects the other.
constexpr QX_UUID kForeignClass = {0x51515151, 0x5252, 0x5353, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr QX_UUID kForeignRecord = {0x61616161, 0x6262, 0x6363, {8, 7, 6, 5, 4, 3, 2, 1}};

// Version 1 keeps the text as UTF-16 units, so it can hold what UTF-8 cannot.
Bytes VersionOneWithUnpairedSurrogate()
{
    // 0xD800 is the first half of a surrogate pair but is followed by "<". The tags around it are
    // complete, so the text can be read and only writing it as UTF-8 fails.
    const char16_t text[] = {u'<', u'x', u'>', 0xD800, u'<', u'/', u'x', u'>', 0};
    QX_MemoryArchive body;
    EXPECT_TRUE(body.WriteInt(1));
    EXPECT_TRUE(body.WriteString(QX_wString(text)));
    return body.Bytes();
}

TEST(CalvoraObjectUserData, ReadRecordThatCannotBeWrittenAnewIsSavedAsStoredWithTheOthers)
{
    const Bytes stored =
        Records({Frame(CCalvoraObjectUserData::ClassUuid, CCalvoraObjectUserData::UserDataUuid,
                       VersionOneWithUnpairedSurrogate()),
                 Frame(kForeignClass, kForeignRecord, {7, 7})});
    QX_Object opened;
    QX_MemoryArchive archive(stored);
    ASSERT_TRUE(archive.ReadObjectUserData(opened));
    auto* record = dynamic_cast<CCalvoraObjectUserData*>(
        opened.GetUserData(CCalvoraObjectUserData::UserDataUuid));
    ASSERT_NE(record, nullptr) << "the text reads";
    // Starts as true so that only a failed write can make it false.
    bool written = true;
    EXPECT_TRUE(Written(*record, &written).empty());
    EXPECT_FALSE(written) << "but cannot be written as UTF-8";

    EXPECT_EQ(ObjectRecords(opened), stored) << "both records, the settings as they were stored";
    // The copy's record cannot be written anew either, so the bytes as stored have to go along
    // when the object is copied.
    QX_Object copy(opened);
    EXPECT_EQ(ObjectRecords(copy), stored);
}

TEST(CalvoraObjectUserData, UnwritableRecordThatWasNeverReadIsLeftOutAlone)
{
    const char16_t lone[] = {0xDC00, 0};
    QX_Object object;
    auto* record = new CCalvoraObjectUserData;
    // This record was made here and not read from a document, so there are no stored bytes to fall
    // back on when it cannot be written.
    SetValue(*record, u"note", lone);
    ASSERT_TRUE(object.AttachUserData(record));
    ASSERT_TRUE(object.AttachUserData(
        new QX_UnknownUserData(kForeignClass, kForeignRecord, CalvoraPlugInId, 1, {7, 7})));

    QX_MemoryArchive archive;
    // Receives the records that were not written. The call still answers true, so this list is how
    // a caller learns of the loss.
    std::vector<const QX_UserData*> leftOut;
    EXPECT_TRUE(archive.WriteObjectUserData(object, &leftOut));
    EXPECT_EQ(leftOut, std::vector<const QX_UserData*>{record});
    // The count in front has to be 1, not 2: it covers the frames written, not the records
    // attached, or a reader would look for a second frame that is not there.
    EXPECT_EQ(archive.Bytes(), Records({Frame(kForeignClass, kForeignRecord, {7, 7})}));
}

// Runs attempt(n) for n = 0, 1, ... with every allocation after the first n refused, until
// one attempt meets no refusal. Each attempt makes and destroys its own objects, so the
// geometry library's blocks alive before and after must be the same: a failed operation
// leaks nothing that LeakSanitizer would miss in the block allocator's chunks.
template <class Attempt> void AtEveryAllocationFailure(Attempt attempt)
{
    for (long n = 0;; ++n)
    {
        // Ends the loop if an attempt goes on reporting refusals, for example because the
        // operation allocates without end.
        ASSERT_LT(n, 100000) << "the operation never got through";
        // Taken anew in each round, so blocks left by one failing round are reported once and not
        // again for every later n.
        const long live = FailingAllocation::LiveBlocks();
        const bool refused = attempt(n);
        EXPECT_EQ(FailingAllocation::LiveBlocks(), live) << "blocks left after failing at " << n;
        // An operation that needs three allocations is refused for n = 0, 1 and 2 and passes with
        // n = 3, which ends the loop.
        if (!refused)
            return;
    }
}

TEST(CalvoraObjectUserData, DuplicationOutOfMemoryAnswersNullAndLeaksNothing)
{
    AtEveryAllocationFailure(
        [](long n)
        {
            CCalvoraObjectUserData record;
            SetValue(record, u"softening", 0.25);
            // Armed only after the record is complete, so n counts the allocations of Duplicate
            // alone.
            FailingAllocation failing(n);
            std::unique_ptr<QX_Object> copy(record.Duplicate());
            // The checks below may allocate, for instance for a failure message, so the switch has
            // to be off before them. Refused keeps its answer.
            failing.Disarm();
            if (failing.Refused())
            {
                // Once an allocation was refused, a copy that is not null would be incomplete, so
                // null is the only answer accepted.
                EXPECT_EQ(copy, nullptr) << "failing at " << n;
                return true;
            }
            auto* duplicate = dynamic_cast<CCalvoraObjectUserData*>(copy.get());
            EXPECT_NE(duplicate, nullptr);
            if (duplicate != nullptr)
            {
                EXPECT_EQ(Document(*duplicate), Document(record));
            }
            return false;
        });
}

TEST(CalvoraObjectUserData, WritingOutOfMemoryAnswersFalseAndWritesNothing)
{
    CCalvoraObjectUserData changed;
    SetValue(changed, u"softening", 0.25);
    // Made before any failure is armed, so it holds the complete bytes that a successful attempt
    // must match.
    const Bytes expected = Written(changed);
    AtEveryAllocationFailure(
        [&](long n)
        {
            CCalvoraObjectUserData record;
            SetValue(record, u"softening", 0.25);
            QX_MemoryArchive archive;
            FailingAllocation failing(n);
            const bool written = record.Write(archive);
            failing.Disarm();
            if (written)
            {
                EXPECT_EQ(archive.Bytes(), expected) << "failing at " << n;
            }
            else
            {
                // Version and byte count must not remain in the archive either: a body cut short
                // would spoil whatever is written after it.
                EXPECT_TRUE(archive.Bytes().empty()) << "failing at " << n;
            }
            // Checked in both directions: a write may neither succeed after a refused allocation
            // nor fail without one.
            EXPECT_EQ(written, !failing.Refused()) << "failing at " << n;
            return failing.Refused();
        });
}

TEST(CalvoraObjectUserData, ReadingOutOfMemoryAnswersFalseAndStartsOver)
{
    CCalvoraObjectUserData changed;
    SetValue(changed, u"softening", 0.25);
    const std::u16string text = Document(changed);
    QX_MemoryArchive versionOne;
    ASSERT_TRUE(versionOne.WriteInt(1));
    ASSERT_TRUE(versionOne.WriteString(QX_wString(text.c_str())));
    // The two versions store their text differently, so both bodies are read with a failure at
    // each allocation.
    for (const Bytes& stored : {Body(2, text), versionOne.Bytes()})
    {
        AtEveryAllocationFailure(
            [&](long n)
            {
                CCalvoraObjectUserData record;
                // The record starts out different from both the defaults and the text to be read,
                // so a failed read that left it as it was would be noticed.
                SetValue(record, u"on", true);
                QX_MemoryArchive archive(stored);
                FailingAllocation failing(n);
                const bool read = record.Read(archive);
                failing.Disarm();
                if (read)
                {
                    EXPECT_EQ(Document(record), text) << "failing at " << n;
                }
                else
                {
                    // Rebuilding the defaults needs memory too, and allocations go on failing
                    // until the switch is disarmed, so a root without children is accepted as
                    // well.
                    EXPECT_TRUE(Document(record) == DefaultDocument ||
                                record.XMLRootNode()->ChildCount() == 0)
                        << "failing at " << n << ": neither the defaults nor empty";
                }
                EXPECT_EQ(read, !failing.Refused()) << "failing at " << n;
                return failing.Refused();
            });
    }
}

TEST(CalvoraObjectUserData, DocumentsOutOfMemoryFailWholeAndLeakNothing)
{
    CCalvoraObjectUserData changed;
    SetValue(changed, u"chamfer", true);
    // The settings frame is followed by a foreign one, so memory can run out before, inside or
    // between the two records.
    const Bytes stored = Records({Frame(CCalvoraObjectUserData::ClassUuid,
                                        CCalvoraObjectUserData::UserDataUuid, Written(changed)),
                                  Frame(kForeignClass, kForeignRecord, {7, 7})});
    AtEveryAllocationFailure(
        [&](long n)
        {
            QX_Object opened;
            QX_MemoryArchive in(stored);
            FailingAllocation failing(n);
            const bool read = in.ReadObjectUserData(opened);
            failing.Disarm();
            // A failed read leaves no record on the object, not even one that was finished before
            // memory ran out.
            EXPECT_EQ(opened.UserDataCount(), read ? 2 : 0) << "failing at " << n;
            // A settings record whose body could not be read for want of memory stays as
            // stored: the document keeps it either way.
            if (read)
            {
                EXPECT_EQ(ObjectRecords(opened), stored) << "failing at " << n;
            }
            // Unlike the tests above, this one does not compare the result with Refused, because a
            // read may answer true with the settings kept as stored. The loop still goes on until
            // a round meets no refusal.
            return failing.Refused();
        });

    // One object serves all the attempts below, so a failed write must also leave it fit to be
    // written in the next round.
    QX_Object opened;
    QX_MemoryArchive in(stored);
    ASSERT_TRUE(in.ReadObjectUserData(opened));
    AtEveryAllocationFailure(
        [&](long n)
        {
            QX_MemoryArchive out;
            FailingAllocation failing(n);
            const bool written = out.WriteObjectUserData(opened);
            failing.Disarm();
            if (written)
            {
                EXPECT_EQ(out.Bytes(), stored) << "failing at " << n;
            }
            else
            {
                // Neither the record count nor a first finished frame may stay behind when the
                // second one fails.
                EXPECT_TRUE(out.Bytes().empty()) << "failing at " << n;
            }
            return failing.Refused();
        });
}

} // namespace
