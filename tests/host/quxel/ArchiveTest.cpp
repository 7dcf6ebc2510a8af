/*
 * Checks the binary archives, in memory and on disk, and the way they store user data attached to
 * a QX_Object. Memo is a small record whose reading and writing can be made to fail on purpose,
 * and the helper functions build the expected bytes by hand. The tests compare whole byte
 * sequences, so a change to field order, widths or byte order shows at once. The later tests cover
 * three promises: unreadable records survive a load and save unchanged, damaged framing attaches
 * nothing, and a record that cannot be written does not stop its neighbours from being saved.
 */
#include "host/quxel/BinaryArchive.h"
#include "host/quxel/FileArchive.h"
#include "host/quxel/MemoryArchive.h"
#include "host/quxel/UnknownUserData.h"
#include "host/quxel/UserData.h"
#include "tests/host/quxel/PrintString.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace
{

using Bytes = std::vector<uint8_t>;

constexpr QX_UUID kMemoClassId = {0x3C0FFEE1, 0x4A4A, 0x4B4B, {1, 3, 5, 7, 9, 11, 13, 15}};
// The sixteen bytes run from 0x0A to 0x19 without a repeat, so any swapped or shifted byte shows
// in a comparison.
constexpr QX_UUID kMemoId = {
    0x0A0B0C0D, 0x0E0F, 0x1011, {0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19}};
constexpr QX_UUID kAppId = {
    0xA1A2A3A4, 0xB1B2, 0xC1C2, {0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8}};
// No class in these tests is registered under this identifier, so a frame that carries it stands
// for a record of an absent plug-in.
constexpr QX_UUID kForeignClassId = {0x99999999, 0x8888, 0x7777, {6, 6, 6, 6, 6, 6, 6, 6}};
constexpr QX_UUID kForeignId = {0x12121212, 0x3434, 0x5656, {7, 8, 7, 8, 7, 8, 7, 8}};

// A record with a versioned body: version, text, number. It reads versions up to 1 only,
// like a plug-in meeting a document of a newer release of itself.
class Memo : public QX_UserData
{
public:
    // Every new Memo has the same user data identifier. An object refuses a second record with an
    // identifier it already carries, so tests that attach two must first give one of them another.
    Memo()
    {
        SetUserDataId(kMemoId);
        SetApplicationId(kAppId);
        SetCopyCount(1);
    }
    const QX_ClassId* ClassId() const override { return &ClassRecord; }
    bool Archive() const override { return archive; }
    // One special text makes writing fail before the first byte, while Read still accepts it. That
    // gives the tests a record that can be loaded but not saved again.
    bool Write(QX_BinaryArchive& a) const override
    {
        if (text == u"unwritable")
            return false;
        return a.WriteInt(1) && a.WriteString(text) && a.WriteInt(number);
    }
    bool Read(QX_BinaryArchive& a) override
    {
        // Taken before the first read moves the position, so it holds the size of what the archive
        // offers to this record.
        remainingAtRead = a.BytesRemaining();
        int version = 0;
        // The version is judged before anything else is read, because a newer body may be laid out
        // differently. Version 2 is refused here with text and number untouched.
        if (!a.ReadInt(version) || version > 1)
            return false;
        if (!a.ReadString(text) || !a.ReadInt(number))
            return false;
        // Throws only after the body has been read in full, so the caller cannot recognise this
        // failure by leftover bytes; it has to catch the exception.
        if (text == u"throw")
            throw std::runtime_error("damaged");
        return true;
    }

    QX_wString text;
    int number = 0;
    // When false, the record stays attached in memory but is left out of what is saved.
    bool archive = true;
    size_t remainingAtRead = 0;
    static const QX_ClassId ClassRecord;
};

// Ties the class identifier to functions that create and copy a Memo. A frame holds only the
// identifier, so this entry is what lets the reader produce a Memo from it.
const QX_ClassId Memo::ClassRecord("Memo", "QX_UserData", kMemoClassId, QX_CreateObject<Memo>,
                                   QX_CopyObject<Memo>);

// Has to follow the layout of Memo::Write field by field. The version is a parameter so that a
// test can build a body Memo refuses. For u"a" the size is 4 + 4 + 2 + 4 = 14 bytes.
Bytes MemoBody(int version, const char16_t* text, int number)
{
    QX_MemoryArchive a;
    a.WriteInt(version);
    a.WriteString(text);
    a.WriteInt(number);
    return a.Bytes();
}

// One frame as the reader expects it, built by hand so the tests do not trust the writer.
Bytes Frame(const QX_UUID& classId, const QX_UUID& userDataId, int copyCount, const Bytes& body)
{
    // Three identifiers of 16 bytes put the copy count at offset 48 and the body length at 52, and
    // the body starts at 56. One test patches the length by these offsets, so a change to the
    // header must be carried over there.
    QX_MemoryArchive a;
    a.WriteUuid(classId);
    a.WriteUuid(userDataId);
    a.WriteUuid(kAppId);
    a.WriteInt(copyCount);
    a.WriteInt(static_cast<int>(body.size()));
    a.WriteChar(body.size(), body.data());
    return a.Bytes();
}

Bytes ObjectUserData(const std::vector<Bytes>& frames)
{
    QX_MemoryArchive a;
    // The count stands once in front, and the frames follow without padding. Each frame's own
    // length is the only way to find the next one.
    a.WriteInt(static_cast<int>(frames.size()));
    for (const Bytes& frame : frames)
        a.WriteChar(frame.size(), frame.data());
    return a.Bytes();
}

Bytes WrittenBack(const QX_Object& object)
{
    QX_MemoryArchive out;
    EXPECT_TRUE(out.WriteObjectUserData(object));
    return out.Bytes();
}

std::string TempPath(const char* name)
{
    // The process id keeps test runs that happen at the same time from using each other's files.
    return (std::filesystem::temp_directory_path() /
            (std::string("quxel-") + std::to_string(getpid()) + "-" + name))
        .string();
}

// Writes the same values through any archive.
void WriteSample(QX_BinaryArchive& a)
{
    // ReadSample must take the values back in exactly this order, since the bytes carry no type
    // marks. The sample comes to 44 bytes, and the second string counts four units, two of them
    // for the surrogate pair.
    EXPECT_TRUE(a.WriteInt(0x12345678));
    EXPECT_TRUE(a.WriteInt(-2));
    EXPECT_TRUE(a.WriteString(u""));
    EXPECT_TRUE(a.WriteString(u"A\u00E9\U0001F600")); // surrogate pair stays two units
    EXPECT_TRUE(a.WriteUuid(kMemoId));
    EXPECT_TRUE(a.WriteChar(3, "xyz"));
    EXPECT_TRUE(a.WriteChar('!'));
}

void ReadSample(QX_BinaryArchive& a)
{
    int i = 0;
    QX_wString s;
    QX_UUID id = QX_nil_uuid;
    char block[3] = {};
    char c = 0;
    EXPECT_TRUE(a.ReadInt(i));
    EXPECT_EQ(i, 0x12345678);
    EXPECT_TRUE(a.ReadInt(i));
    EXPECT_EQ(i, -2);
    EXPECT_TRUE(a.ReadString(s));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(a.ReadString(s));
    EXPECT_EQ(s, u"A\u00E9\U0001F600");
    EXPECT_TRUE(a.ReadUuid(id));
    EXPECT_EQ(id, kMemoId);
    EXPECT_TRUE(a.ReadChar(3, block));
    EXPECT_EQ(std::string(block, 3), "xyz");
    EXPECT_TRUE(a.ReadChar(c));
    EXPECT_EQ(c, '!');
    EXPECT_EQ(a.BytesRemaining(), 0u);
    // The read past the end comes last because it puts the archive into the failed state, which
    // would blur the checks before it.
    EXPECT_FALSE(a.ReadChar(c)) << "nothing left";
    EXPECT_TRUE(a.Failed());
}

TEST(Archive, LayoutIsLittleEndianWithCountedStrings)
{
    QX_MemoryArchive a;
    a.WriteInt(0x12345678);
    a.WriteString(u"\u0102Z");
    a.WriteUuid(kMemoId);
    // The string count is in UTF-16 units, not bytes, and no terminator follows: two units take
    // four bytes. In the identifier the first three fields are stored low byte first, while the
    // last eight bytes keep their order.
    const Bytes expected = {0x78, 0x56, 0x34, 0x12, 2,    0,    0,    0,    0x02, 0x01,
                            'Z',  0,    0x0D, 0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x11, 0x10,
                            0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19};
    EXPECT_EQ(a.Bytes(), expected);
    EXPECT_EQ(a.Position(), expected.size());
}

TEST(Archive, MemoryAndFileFormsRoundTripTheSameBytes)
{
    QX_MemoryArchive memory;
    WriteSample(memory);
    EXPECT_FALSE(memory.Failed());

    const std::string path = TempPath("roundtrip.bin");
    {
        QX_FileArchive file(path.c_str(), QX_ArchiveMode::Write);
        ASSERT_TRUE(file.IsOpen()) << file.ErrorText();
        WriteSample(file);
        // The file has to be closed before it is read back below, or bytes still buffered could be
        // absent from the comparison. Close also reports whether the writing succeeded.
        EXPECT_TRUE(file.Close()) << file.ErrorText();
    }
    std::ifstream in(path, std::ios::binary);
    const Bytes onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, memory.Bytes());

    QX_MemoryArchive memoryIn(memory.Bytes());
    ReadSample(memoryIn);
    QX_FileArchive fileIn(path.c_str(), QX_ArchiveMode::Read);
    ASSERT_TRUE(fileIn.IsOpen()) << fileIn.ErrorText();
    EXPECT_EQ(fileIn.BytesRemaining(), onDisk.size());
    ReadSample(fileIn);
    // fileIn still has the file open here; POSIX allows the name to be removed while a descriptor
    // exists.
    std::filesystem::remove(path);
}

TEST(Archive, RefusesWrongDirectionAndMissingFiles)
{
    int i = 0;
    QX_MemoryArchive writer;
    EXPECT_FALSE(writer.ReadInt(i));
    EXPECT_EQ(writer.BytesRemaining(), 0u);
    // An archive built from bytes is for reading, a default-constructed one for writing. The four
    // bytes read low byte first give 0x04030201.
    QX_MemoryArchive reader(Bytes{1, 2, 3, 4});
    EXPECT_FALSE(reader.WriteInt(1));
    EXPECT_TRUE(reader.ReadInt(i)) << "a refused write does not disturb reading";
    EXPECT_EQ(i, 0x04030201);

    // The directory in this path does not exist either, so opening must fail. The archive object
    // stays usable in the sense that later calls return false instead of crashing.
    const std::string missing = TempPath("missing/none.bin");
    QX_FileArchive file(missing.c_str(), QX_ArchiveMode::Read);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_NE(file.ErrorText().find(missing), std::string::npos) << file.ErrorText();
    EXPECT_FALSE(file.ReadInt(i));
    EXPECT_FALSE(file.Close());
}

// The count has to be compared with the bytes that remain before anything is allocated or copied.
// INT_MAX units would need almost 4 GB, and doubling that count overflows a 32-bit int. In the
// fourth input two units need four bytes, but only three are there.
TEST(Archive, StringCountsAreCheckedBeforeReading)
{
    // Each input starts with a count that the bytes after it cannot satisfy.
    const Bytes cases[] = {
        {0xFF, 0xFF, 0xFF, 0xFF},              // -1
        {0x00, 0x00, 0x00, 0x80},              // INT_MIN
        {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0},      // INT_MAX units, one present
        {0x02, 0x00, 0x00, 0x00, 'a', 0, 'b'}, // the second unit is cut in half
        {0x01, 0x00, 0x00},                    // the count itself is cut
    };
    for (const Bytes& input : cases)
    {
        QX_MemoryArchive a(input);
        QX_wString text(u"kept");
        EXPECT_FALSE(a.ReadString(text));
        EXPECT_EQ(text, u"kept") << "a refused string leaves the target alone";
        EXPECT_LE(a.Position(), input.size());
    }
}

TEST(Archive, UserDataRoundTrip)
{
    QX_Object original;
    auto* memo = new Memo;
    memo->text = u"soft \U0001F600 edges";
    memo->number = -7;
    memo->SetCopyCount(3);
    ASSERT_TRUE(original.AttachUserData(memo));
    // This record differs from the first in its identifier, so that it can be attached, and in its
    // archive flag, so that it must not appear in the output.
    auto* unsaved = new Memo;
    unsaved->SetUserDataId(kForeignId);
    unsaved->archive = false;
    ASSERT_TRUE(original.AttachUserData(unsaved));

    const Bytes written = WrittenBack(original);
    const Bytes body = MemoBody(1, u"soft \U0001F600 edges", -7);
    // The leading count must be 1, not 2: it counts the records written, not those attached.
    EXPECT_EQ(written, ObjectUserData({Frame(kMemoClassId, kMemoId, 3, body)}))
        << "only records that ask to be archived are written, framed as documented";

    QX_MemoryArchive in(written);
    QX_Object restored;
    ASSERT_TRUE(in.ReadObjectUserData(restored));
    EXPECT_EQ(in.BytesRemaining(), 0u);
    ASSERT_EQ(restored.UserDataCount(), 1);
    const auto* read = dynamic_cast<const Memo*>(restored.GetUserData(kMemoId));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text, u"soft \U0001F600 edges");
    EXPECT_EQ(read->number, -7);
    EXPECT_EQ(read->ApplicationId(), kAppId);
    EXPECT_EQ(read->CopyCount(), 3);
    EXPECT_EQ(read->remainingAtRead, body.size()) << "Read sees exactly its body";
}

// The framing is sound in these inputs and only the record itself fails, so the load as a whole
// succeeds. What could not be read becomes a QX_UnknownUserData that carries the original class
// identifier, header values and body, which is enough to write the same frame again.
TEST(Archive, RecordsThatCannotBeReadAreKeptAndWrittenBackUnchanged)
{
    Bytes withTrailer = MemoBody(1, u"long", 1);
    // Memo::Read succeeds here but leaves one byte unread. Accepting it as a Memo would lose 0xAB
    // on the next save.
    withTrailer.push_back(0xAB);
    Bytes cutShort = MemoBody(1, u"short", 1);
    // Drops the four bytes of the number. Version and text still read well, so the failure comes
    // late, and reading on would run into the next frame if the body were not a limit.
    cutShort.resize(cutShort.size() - 4);
    struct Case
    {
        const char* why;
        QX_UUID classId;
        Bytes body;
    };
    const Case cases[] = {
        {"class not registered", kForeignClassId, {0xDE, 0xAD, 0xBE, 0xEF, 0x00}},
        {"newer version", kMemoClassId, MemoBody(2, u"from the future", 5)},
        {"Read leaves bytes of the body", kMemoClassId, withTrailer},
        {"Read wants more than the body", kMemoClassId, cutShort},
        {"Read throws", kMemoClassId, MemoBody(1, u"throw", 0)},
        {"class cannot be created", QX_UserData::ClassRecord.Uuid(), {1, 2, 3}},
        {"class is the unknown record itself", QX_UnknownUserData::ClassRecord.Uuid(), {4}},
        {"empty body", kMemoClassId, {}},
    };
    for (const Case& c : cases)
    {
        // A readable record follows, to show the failed one did not disturb the framing.
        const Bytes input =
            ObjectUserData({Frame(c.classId, kForeignId, 2, c.body),
                            Frame(kMemoClassId, kMemoId, 1, MemoBody(1, u"ok", 9))});
        QX_MemoryArchive in(input);
        QX_Object object;
        ASSERT_TRUE(in.ReadObjectUserData(object)) << c.why;
        ASSERT_EQ(object.UserDataCount(), 2) << c.why;

        const auto* kept = dynamic_cast<const QX_UnknownUserData*>(object.GetUserData(kForeignId));
        ASSERT_NE(kept, nullptr) << c.why;
        EXPECT_EQ(kept->StoredClassId(), c.classId) << c.why;
        EXPECT_EQ(kept->ApplicationId(), kAppId) << c.why;
        // The copy count in the frame is 2, whereas a new Memo starts with 1, so this value can
        // only come from the stored header.
        EXPECT_EQ(kept->CopyCount(), 2) << c.why;
        EXPECT_EQ(kept->Body(), c.body) << c.why;
        const auto* next = dynamic_cast<const Memo*>(object.GetUserData(kMemoId));
        ASSERT_NE(next, nullptr) << c.why;
        EXPECT_EQ(next->number, 9) << c.why;

        EXPECT_EQ(WrittenBack(object), input) << c.why << ": saving again must not change a byte";
        QX_Object copy(object);
        EXPECT_EQ(WrittenBack(copy), input) << c.why << ": a copied object keeps the record";
    }
}

// Here the framing itself is wrong, so the position of the next record or the identity of a record
// is in doubt and the whole block is refused. Three inputs begin with a good record, which shows
// that records already read are not left on the object when a later one fails.
TEST(Archive, DamagedObjectUserDataIsRefusedAndNothingAttached)
{
    const Bytes good = Frame(kMemoClassId, kMemoId, 1, MemoBody(1, u"a", 1));
    // With an empty body the frame is 56 bytes long and its last four bytes are the body length.
    // Setting them to 0xFF makes the length -1.
    Bytes negativeLength = Frame(kForeignClassId, kForeignId, 1, {});
    negativeLength[52] = 0xFF, negativeLength[53] = 0xFF, negativeLength[54] = 0xFF,
    negativeLength[55] = 0xFF;
    const struct
    {
        const char* why;
        Bytes input;
    } cases[] = {
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"count beyond what the bytes can hold", {0x00, 0x00, 0x01, 0x00}},
        {"negative body length", ObjectUserData({good, negativeLength})},
        {"two records with one identifier", ObjectUserData({good, good})},
        {"nil user data identifier",
         ObjectUserData({good, Frame(kForeignClassId, QX_nil_uuid, 1, {})})},
    };
    for (const auto& c : cases)
    {
        QX_MemoryArchive in(c.input);
        QX_Object object;
        EXPECT_FALSE(in.ReadObjectUserData(object)) << c.why;
        EXPECT_EQ(object.UserDataCount(), 0) << c.why;
    }

    // An identifier the object already carries is refused too.
    QX_MemoryArchive in(ObjectUserData({good}));
    QX_Object object;
    // The attached Memo already has kMemoId from its constructor, the same identifier as the
    // record in the input. The object must keep its own record and gain none.
    object.AttachUserData(new Memo);
    EXPECT_FALSE(in.ReadObjectUserData(object));
    EXPECT_EQ(object.UserDataCount(), 1);
}

TEST(Archive, TruncatedInputIsRefusedAtEveryLength)
{
    QX_Object object;
    auto* memo = new Memo;
    memo->text = u"cut me";
    object.AttachUserData(memo);
    object.AttachUserData(
        new QX_UnknownUserData(kForeignClassId, kForeignId, kAppId, 1, {9, 8, 7, 6, 5}));
    QX_MemoryArchive out;
    out.WriteString(u"header");
    out.WriteObjectUserData(object);
    const Bytes full = out.Bytes();

    // The full input is 161 bytes: 16 for the header string, 4 for the count, 80 for the Memo
    // frame and 61 for the unknown one. At length 100 the first record is complete, yet the count
    // promises two, so nothing may be attached.
    for (size_t length = 0; length < full.size(); ++length)
    {
        // The archive holds a copy of exactly length bytes: reading past it is an error
        // that AddressSanitizer reports.
        QX_MemoryArchive in(Bytes(full.begin(), full.begin() + static_cast<long>(length)));
        QX_wString header;
        QX_Object restored;
        const bool ok = in.ReadString(header) && in.ReadObjectUserData(restored);
        EXPECT_FALSE(ok) << "accepted " << length << " of " << full.size() << " bytes";
        EXPECT_EQ(restored.UserDataCount(), 0) << length;
        EXPECT_LE(in.Position(), length);
    }
    // The uncut input must succeed; otherwise the loop above could pass merely because the input
    // was never readable.
    QX_MemoryArchive in(full);
    QX_wString header;
    QX_Object restored;
    EXPECT_TRUE(in.ReadString(header) && in.ReadObjectUserData(restored));
    EXPECT_EQ(restored.UserDataCount(), 2);
}

TEST(Archive, RecordThatCannotBeWrittenCostsOnlyItself)
{
    QX_Object object;
    auto* fine = new Memo;
    fine->number = 4;
    object.AttachUserData(fine);
    auto* broken = new Memo;
    broken->SetUserDataId(kForeignId);
    broken->text = u"unwritable";
    object.AttachUserData(broken);

    QX_MemoryArchive single;
    EXPECT_FALSE(single.WriteUserData(*broken));
    // The frame header precedes the body, so it too must be held back until the record is known to
    // be writable.
    EXPECT_TRUE(single.Bytes().empty()) << "nothing partial is written";

    QX_MemoryArchive out;
    std::vector<const QX_UserData*> leftOut;
    // Leaving a record out does not make the call fail. A caller learns of the loss only from the
    // optional list, which holds pointers to records still owned by the object.
    EXPECT_TRUE(out.WriteObjectUserData(object, &leftOut));
    EXPECT_EQ(leftOut, std::vector<const QX_UserData*>{broken});
    // The count is 1 although two records are attached; a count of 2 would make this output
    // unreadable.
    EXPECT_EQ(out.Bytes(), ObjectUserData({Frame(kMemoClassId, kMemoId, 1, MemoBody(1, u"", 4))}))
        << "the record that was never read is left out, the other one saved";
}

TEST(Archive, RecordThatWasReadButCannotBeWrittenAgainIsSavedAsStored)
{
    // The record reads, but its Write refuses what it read: saving must keep the stored
    // body, and the record beside it must be saved anew.
    const Bytes stored = MemoBody(1, u"unwritable", 3);
    const Bytes input = ObjectUserData({Frame(kMemoClassId, kMemoId, 2, stored)});
    QX_MemoryArchive in(input);
    QX_Object object;
    ASSERT_TRUE(in.ReadObjectUserData(object));
    auto* read = dynamic_cast<Memo*>(object.GetUserData(kMemoId));
    ASSERT_NE(read, nullptr);
    // Memo does nothing itself to keep its body; the archive's reader leaves the original bytes
    // with the record it has read.
    ASSERT_NE(read->StoredBody(), nullptr);
    EXPECT_EQ(*read->StoredBody(), stored);
    auto* fresh = new Memo;
    // Needs an identifier of its own, since the record read from the input already occupies
    // kMemoId.
    fresh->SetUserDataId(kForeignId);
    fresh->number = 8;
    ASSERT_TRUE(object.AttachUserData(fresh));
    EXPECT_EQ(fresh->StoredBody(), nullptr) << "a record that was never read has no stored body";

    const Bytes expected =
        ObjectUserData({Frame(kMemoClassId, kMemoId, 2, stored),
                        Frame(kMemoClassId, kForeignId, 1, MemoBody(1, u"", 8))});
    std::vector<const QX_UserData*> leftOut;
    QX_MemoryArchive out;
    EXPECT_TRUE(out.WriteObjectUserData(object, &leftOut));
    // A record saved from its stored body is not reported as left out, because nothing of it is
    // lost.
    EXPECT_TRUE(leftOut.empty());
    EXPECT_EQ(out.Bytes(), expected);
    QX_Object copy(object);
    EXPECT_EQ(WrittenBack(copy), expected) << "a copy keeps the stored body";

    // A record that can be written again is written anew, not as stored.
    read->text = u"changed";
    QX_MemoryArchive single;
    ASSERT_TRUE(single.WriteUserData(*read));
    // The stored body is still present but is used only when Write fails. The new text is
    // therefore saved, together with the number 3 and the copy count 2 that came from the input.
    EXPECT_EQ(single.Bytes(), Frame(kMemoClassId, kMemoId, 2, MemoBody(1, u"changed", 3)));
}

} // namespace
