/*
 * Exercises the class registry and the ownership of user data records attached to objects. The two
 * record classes defined here enter the registry through static class records, and the tests look
 * them up by identifier or name, create and copy objects through them and follow their base
 * classes. The attach tests hand heap records to an owning object and read a live instance counter
 * to see when they are deleted. The registry is shared by the whole process, so records registered
 * inside a test are locals that leave it again.
 */
#include "host/quxel/Object.h"
#include "host/quxel/UnknownUserData.h"
#include "host/quxel/UserData.h"
#include "tests/quxel/PrintString.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{

constexpr QX_UUID kNoteClassId = {0x6A1F0C3E, 0x1B2D, 0x4E5F, {1, 2, 3, 4, 5, 6, 7, 8}};
// Differs from the note's class identifier only in the last digit of the first field, so a lookup
// that compared less than that whole field could confuse the two.
constexpr QX_UUID kStickyNoteClassId = {0x6A1F0C3F, 0x1B2D, 0x4E5F, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr QX_UUID kNoteId = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
constexpr QX_UUID kOtherId = {0x55555555, 0x6666, 0x7777, {8, 8, 8, 8, 8, 8, 8, 8}};

// A user data record that counts its live instances, so the tests see who deletes what.
class Note : public QX_UserData
{
public:
    Note()
    {
        // Default-constructed notes share this identifier, so two of them cannot sit on one object
        // unless one gets another identifier first.
        SetUserDataId(kNoteId);
        // A count above zero lets the record travel along when its owner is copied.
        SetCopyCount(1);
        ++live;
    }
    // Written out because an implicit copy constructor would skip the counter while the destructor
    // still decremented it. Assignment creates no instance and can stay defaulted.
    Note(const Note& other) : QX_UserData(other), text(other.text) { ++live; }
    Note& operator=(const Note&) = default;
    ~Note() override { --live; }
    const QX_ClassId* ClassId() const override { return &ClassRecord; }

    QX_wString text;
    // Sticky notes are counted too, through the base constructors. Tests should compare with a
    // value taken beforehand rather than with zero.
    static inline int live = 0;
    static const QX_ClassId ClassRecord;
};

// A second level of derivation for the base chain tests. Without its own ClassId it would answer
// Note's record, and a duplicate would come out as a plain Note without the colour.
class StickyNote : public Note
{
public:
    const QX_ClassId* ClassId() const override { return &ClassRecord; }
    int colour = 0;
    static const QX_ClassId ClassRecord;
};

// The base class is given by name, so the text must match the name in the base's own record;
// BaseClass and IsKindOf depend on that link.
const QX_ClassId Note::ClassRecord("Note", "QX_UserData", kNoteClassId, QX_CreateObject<Note>,
                                   QX_CopyObject<Note>);
const QX_ClassId StickyNote::ClassRecord("StickyNote", "Note", kStickyNoteClassId,
                                         QX_CreateObject<StickyNote>, QX_CopyObject<StickyNote>);

// Returns a unique_ptr so that a record nobody takes is still freed. Call release() only where the
// attach is expected to succeed, since a refused record stays with the caller.
std::unique_ptr<Note> MakeNote(const QX_UUID& id, const char16_t* text, int copyCount = 1)
{
    auto note = std::make_unique<Note>();
    note->SetUserDataId(id);
    note->SetCopyCount(copyCount);
    note->text = text;
    return note;
}

TEST(ClassId, LookupByIdentifierAndName)
{
    EXPECT_EQ(QX_ClassId::ClassId(kNoteClassId), &Note::ClassRecord);
    EXPECT_EQ(QX_ClassId::ClassId("StickyNote"), &StickyNote::ClassRecord);
    EXPECT_EQ(QX_ClassId::ClassId("QX_UserData"), &QX_UserData::ClassRecord);
    EXPECT_EQ(QX_ClassId::ClassId(QX_nil_uuid), nullptr);
    EXPECT_EQ(QX_ClassId::ClassId("NoSuchClass"), nullptr);
    // The cast selects the overload that takes a name.
    EXPECT_EQ(QX_ClassId::ClassId(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(StickyNote::ClassRecord.BaseClass(), &Note::ClassRecord);
    EXPECT_EQ(QX_Object::ClassRecord.BaseClass(), nullptr);
}

TEST(ClassId, RecordOfAnUnloadedModuleLeavesTheRegistry)
{
    constexpr QX_UUID id = {0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    {
        QX_ClassId record("Transient", "QX_Object", id, nullptr, nullptr);
        EXPECT_TRUE(record.IsRegistered());
        EXPECT_EQ(QX_ClassId::ClassId(id), &record);
    }
    // Both keys must be gone, because the record was a local of the closed block and a remaining
    // entry would point to a dead object.
    EXPECT_EQ(QX_ClassId::ClassId(id), nullptr);
    EXPECT_EQ(QX_ClassId::ClassId("Transient"), nullptr);
}

TEST(ClassId, SecondRecordWithTakenNameOrIdentifierIsNotRegistered)
{
    constexpr QX_UUID freshId = {0xFEEDF00D, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    QX_ClassId sameId("NoteAgain", "QX_UserData", kNoteClassId, QX_CreateObject<Note>,
                      QX_CopyObject<Note>);
    // The identifier is new here, so the name alone causes the refusal.
    QX_ClassId sameName("Note", "QX_UserData", freshId, QX_CreateObject<Note>, QX_CopyObject<Note>);
    QX_ClassId noName("", "QX_UserData", freshId, nullptr, nullptr);
    EXPECT_FALSE(sameId.IsRegistered());
    EXPECT_FALSE(sameName.IsRegistered());
    EXPECT_FALSE(noName.IsRegistered());
    EXPECT_EQ(QX_ClassId::ClassId(kNoteClassId), &Note::ClassRecord);
    EXPECT_EQ(QX_ClassId::ClassId("Note"), &Note::ClassRecord);
    // A refused record must leave nothing behind, not even the key that was still free.
    EXPECT_EQ(QX_ClassId::ClassId(freshId), nullptr);
}

TEST(ClassId, CreateAndCopyGoThroughTheRecordFunctions)
{
    std::unique_ptr<QX_Object> made(Note::ClassRecord.Create());
    ASSERT_NE(dynamic_cast<Note*>(made.get()), nullptr);
    EXPECT_EQ(QX_UserData::ClassRecord.Create(), nullptr) << "no create function";

    Note source;
    source.text = u"hello";
    Note destination;
    EXPECT_TRUE(Note::ClassRecord.Copy(&source, &destination));
    EXPECT_EQ(destination.text, u"hello");
    EXPECT_TRUE(Note::ClassRecord.Copy(&source, &source)) << "onto itself: nothing to do";
    EXPECT_EQ(source.text, u"hello");

    QX_Object plain;
    EXPECT_FALSE(Note::ClassRecord.Copy(&plain, &destination)) << "source of another class";
    EXPECT_FALSE(Note::ClassRecord.Copy(&source, nullptr));
    EXPECT_FALSE(QX_UserData::ClassRecord.Copy(&source, &destination)) << "no copy function";
}

TEST(Object, IsKindOfFollowsTheBaseClassChain)
{
    QX_Object object;
    Note note;
    StickyNote sticky;
    QX_UnknownUserData unknown;
    struct Case
    {
        const QX_Object* object;
        const QX_ClassId* classId;
        bool expected;
    };
    // The chain is followed upward only: a StickyNote is a Note, but a Note is not a StickyNote. A
    // null class matches nothing.
    const Case cases[] = {
        {&object, &QX_Object::ClassRecord, true},
        {&object, &QX_UserData::ClassRecord, false},
        {&note, &QX_Object::ClassRecord, true},
        {&note, &QX_UserData::ClassRecord, true},
        {&note, &Note::ClassRecord, true},
        {&note, &StickyNote::ClassRecord, false},
        {&sticky, &Note::ClassRecord, true},
        {&sticky, &QX_Object::ClassRecord, true},
        {&unknown, &QX_UserData::ClassRecord, true},
        {&unknown, &Note::ClassRecord, false},
        {&note, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.object->IsKindOf(c.classId), c.expected)
            << c.object->ClassId()->ClassName() << " of "
            << (c.classId ? c.classId->ClassName() : "null");
}

TEST(Object, DuplicateUsesCreateAndCopyOfTheRecord)
{
    StickyNote sticky;
    sticky.text = u"remember";
    sticky.colour = 3;
    // Set on the base part of the record, to show that copying covers inherited fields as well as
    // text and colour.
    sticky.SetApplicationId(kOtherId);
    std::unique_ptr<QX_Object> copy(sticky.Duplicate());
    auto* copied = dynamic_cast<StickyNote*>(copy.get());
    ASSERT_NE(copied, nullptr) << "the duplicate has the class of the original";
    EXPECT_EQ(copied->text, u"remember");
    EXPECT_EQ(copied->colour, 3);
    EXPECT_EQ(copied->UserDataId(), kNoteId);
    EXPECT_EQ(copied->ApplicationId(), kOtherId);
    EXPECT_EQ(copied->Owner(), nullptr);

    // A class without its own record answers its base's record, which cannot make it.
    class Unrecorded : public QX_UserData
    {
    };
    Unrecorded unrecorded;
    EXPECT_EQ(unrecorded.Duplicate(), nullptr);
}

TEST(Object, AttachRefusesWhatItCannotOwn)
{
    QX_Object owner;
    ASSERT_TRUE(owner.AttachUserData(MakeNote(kNoteId, u"first").release()));

    QX_Object elsewhere;
    // The unique_ptr keeps its pointer although elsewhere owns the record after the attach. The
    // release at the end of the test leaves elsewhere as the one to delete it.
    auto attachedElsewhere = MakeNote(kOtherId, u"");
    ASSERT_TRUE(elsewhere.AttachUserData(attachedElsewhere.get()));

    auto nilId = MakeNote(QX_nil_uuid, u"");
    auto sameId = MakeNote(kNoteId, u"second");
    // A stack object: if it were accepted as its own record, its destruction would try to delete
    // it a second time.
    Note self;
    const struct
    {
        QX_Object* owner;
        QX_UserData* record;
        const char* why;
    } cases[] = {
        {&owner, nullptr, "null"},
        {&owner, nilId.get(), "nil user data identifier"},
        {&owner, sameId.get(), "identifier already on the object"},
        {&owner, attachedElsewhere.get(), "attached to another object"},
        {&self, &self, "itself"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(c.owner->AttachUserData(c.record)) << c.why;
    // The refused record with the same identifier must neither replace the first one nor be added
    // beside it.
    EXPECT_EQ(owner.UserDataCount(), 1);
    EXPECT_EQ(static_cast<Note*>(owner.GetUserData(kNoteId))->text, u"first");
    EXPECT_EQ(attachedElsewhere->Owner(), &elsewhere);
    attachedElsewhere.release(); // elsewhere owns it
}

TEST(Object, OwnsAttachedRecordsUntilDetached)
{
    const int before = Note::live;
    {
        QX_Object owner;
        owner.AttachUserData(MakeNote(kNoteId, u"a").release());
        owner.AttachUserData(MakeNote(kOtherId, u"b").release());
        EXPECT_EQ(Note::live, before + 2);
        EXPECT_EQ(owner.UserDataAt(0)->UserDataId(), kNoteId) << "attach order is kept";
        EXPECT_EQ(owner.UserDataAt(1)->UserDataId(), kOtherId);
        EXPECT_EQ(owner.UserDataAt(2), nullptr);

        // Owner and unique_ptr both hold the record until the detach on the next line succeeds;
        // from then on the unique_ptr alone deletes it.
        std::unique_ptr<QX_UserData> detached(owner.GetUserData(kOtherId));
        ASSERT_TRUE(owner.DetachUserData(detached.get()));
        EXPECT_EQ(detached->Owner(), nullptr);
        EXPECT_EQ(owner.GetUserData(kOtherId), nullptr);
        EXPECT_FALSE(owner.DetachUserData(detached.get())) << "no longer attached";
        EXPECT_TRUE(owner.AttachUserData(MakeNote(kOtherId, u"c").release()))
            << "the identifier is free again";

        // Deleting an attached record takes it off its owner instead of leaving a dangling
        // pointer behind.
        delete owner.GetUserData(kOtherId);
        EXPECT_EQ(owner.UserDataCount(), 1);
        EXPECT_EQ(owner.GetUserData(kOtherId), nullptr);
    }
    // Counted from before: a and b make 2, c makes 3, deleting c gives 2. At the end of the block
    // the unique_ptr deletes b and the owner deletes a, which brings the count back.
    EXPECT_EQ(Note::live, before) << "the owner deletes the records it holds";
}

TEST(Object, CopyTakesRecordsWithCopyCountAboveZero)
{
    QX_Object original;
    original.AttachUserData(MakeNote(kNoteId, u"travels", 1).release());
    original.AttachUserData(MakeNote(kOtherId, u"stays", 0).release());

    QX_Object copy(original);
    ASSERT_EQ(copy.UserDataCount(), 1);
    const auto* copied = dynamic_cast<const Note*>(copy.GetUserData(kNoteId));
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text, u"travels");
    EXPECT_EQ(copied->Owner(), &copy);
    EXPECT_NE(copied, original.GetUserData(kNoteId)) << "a copy, not shared";

    QX_Object assigned;
    assigned.AttachUserData(MakeNote(kOtherId, u"replaced").release());
    // Assignment drops the target's own records first. The original's record with the same
    // identifier has copy count 0 and stays behind, so the lookup below finds neither.
    assigned = original;
    EXPECT_EQ(assigned.UserDataCount(), 1);
    EXPECT_EQ(assigned.GetUserData(kOtherId), nullptr);
    // Deleting the target's records before reading the source would lose them here, as both are
    // the same object.
    assigned = assigned;
    EXPECT_EQ(assigned.UserDataCount(), 1) << "self-assignment keeps the records";

    std::unique_ptr<QX_Object> duplicate(original.Duplicate());
    ASSERT_NE(duplicate, nullptr);
    EXPECT_NE(duplicate->GetUserData(kNoteId), nullptr);
}

TEST(UserData, DescriptionAndDefaults)
{
    Note note;
    QX_wString description;
    // A record that does not override the description answers with its class name.
    EXPECT_TRUE(note.GetDescription(description));
    EXPECT_EQ(description, u"Note");

    QX_UnknownUserData unknown(kNoteClassId, kNoteId, kOtherId, 1, {1, 2});
    EXPECT_TRUE(unknown.GetDescription(description));
    // The last eight bytes, 1 to 8, print as two hex digits each and split after the second: 0102,
    // then 030405060708.
    EXPECT_EQ(description, u"Unknown user data 6A1F0C3E-1B2D-4E5F-0102-030405060708");
    std::unique_ptr<QX_Object> copy(unknown.Duplicate());
    const auto* unknownCopy = dynamic_cast<const QX_UnknownUserData*>(copy.get());
    ASSERT_NE(unknownCopy, nullptr);
    // The stored class is Note, which is registered, yet the duplicate remains an unknown record
    // and keeps that identifier and the raw body.
    EXPECT_EQ(unknownCopy->StoredClassId(), kNoteClassId);
    EXPECT_EQ(unknownCopy->Body(), (std::vector<uint8_t>{1, 2}));
}

} // namespace
