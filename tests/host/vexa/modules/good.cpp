// A well-formed plug-in module: one plug-in object, two commands, a user data class of its
// own, and a command that leaves an event watcher registered, as a faulty plug-in might.
#include "TestModule.h"

#include "host/quxel/BinaryArchive.h"
#include "host/quxel/UserData.h"
#include "host/vexa/Command.h"
#include "host/vexa/Doc.h"
#include "host/vexa/EventWatcher.h"
#include "host/vexa/GetObject.h"
#include "host/vexa/Object.h"

namespace
{

// Used for the plug-in object and as the application id of CTestRecord, which ties the records to
// this plug-in. The ids in this file differ in their last byte, 0x01 to 0x06, and a new one must
// not reuse a value.
constexpr QX_UUID kPlugInId = {
    0x11111111, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x01}};
constexpr QX_UUID kRecordId = {
    0x11111111, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x02}};

// Defined ahead of the command objects: statics of one source file are built in order of
// definition and destroyed in reverse, so the plug-in exists before the commands and outlives
// them.
CReportingPlugIn thePlugIn(u"good", kPlugInId);

class CTestRecord : public QX_UserData
{
public:
    CTestRecord()
    {
        SetUserDataId(kRecordId);
        SetApplicationId(kPlugInId);
        SetCopyCount(1);
    }
    const QX_ClassId* ClassId() const override { return &ClassRecord; }
    bool Archive() const override { return true; }
    bool Write(QX_BinaryArchive& archive) const override
    {
        // The integer goes first, then the text, and Read must keep that order. A failed integer
        // stops the chain, so the text is not attempted and the caller gets false.
        return archive.WriteInt(value) && archive.WriteString(text);
    }
    bool Read(QX_BinaryArchive& archive) override
    {
        return archive.ReadInt(value) && archive.ReadString(text);
    }

    // TestTagObject attaches a record with these defaults unchanged, so 42 and "kept" are what
    // such a record writes.
    int value = 42;
    QX_wString text = u"kept";
    static const QX_ClassId ClassRecord;
};

// The create and copy functions are instantiated in this module, so their addresses hold good just
// as long as it stays loaded.
const QX_ClassId CTestRecord::ClassRecord(
    "CTestRecord", "QX_UserData",
    {0x11111111, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x03}},
    QX_CreateObject<CTestRecord>, QX_CopyObject<CTestRecord>);

class CHelloCommand : public CVexaCommand
{
public:
    QX_UUID CommandUUID() const override
    {
        return {0x11111111, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x04}};
    }
    const char16_t* CommandName() const override { return u"TestHello"; }
    int RunCommand(const CVexaCommandContext&) override
    {
        Report(u"good", u"TestHello ran");
        return success;
    }
} theHelloCommand;

// Tags the picked object with a record of this module's class, through a replaced copy.
class CTagCommand : public CVexaCommand
{
public:
    QX_UUID CommandUUID() const override
    {
        return {0x11111111, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x05}};
    }
    const char16_t* CommandName() const override { return u"TestTagObject"; }
    int RunCommand(const CVexaCommandContext& context) override
    {
        CVexaGetObject get;
        get.SetCommandPrompt(u"Select an object to tag");
        // The limits 1 and 1 ask for exactly one object. Both conditions are tested before
        // Object(0) is read or the document is used, and either one ends the command as cancelled.
        if (get.GetObjects(1, 1) != CVexaGetObject::object || context.Document() == nullptr)
            return cancel;
        const CVexaObject* object = get.Object(0).Object();
        // The picked object is const, so the record goes on a duplicate, which belongs to this
        // function until the document accepts it.
        CVexaObject* copy = object->Duplicate();
        // A null duplicate short-circuits the test and still reaches the delete below, which does
        // nothing for null.
        if (copy == nullptr || !copy->Geometry()->AttachUserData(new CTestRecord))
        {
            delete copy;
            return failure;
        }
        // When the replacement is refused the duplicate is still owned here and is deleted; after
        // success it must not be, as it now stands in the document.
        if (!context.Document()->ReplaceObject(CVexaObjRef(object), copy, false))
        {
            delete copy;
            return failure;
        }
        return success;
    }
} theTagCommand;

class CStrandedWatcher : public CVexaEventWatcher
{
public:
    // A printed line shows that the watcher was registered and enabled at the moment of the
    // deletion.
    void OnDeleteObject(CVexaDoc&, const CVexaObject&) override
    {
        Report(u"good", u"watcher heard OnDeleteObject");
    }
};

class CLeaveWatcherCommand : public CVexaCommand
{
public:
    QX_UUID CommandUUID() const override
    {
        return {0x11111111, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x06}};
    }
    const char16_t* CommandName() const override { return u"TestLeaveWatcher"; }
    int RunCommand(const CVexaCommandContext&) override
    {
        auto* watcher = new CStrandedWatcher;
        watcher->Register();
        watcher->Enable();
        return success;
    }
} theLeaveWatcherCommand;

} // namespace

// Stands outside the unnamed namespace, which would give the functions internal linkage.
VEXA_TEST_MODULE_EXPORTS(VEXA_SDK_VERSION)
