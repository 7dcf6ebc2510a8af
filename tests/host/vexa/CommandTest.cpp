/*
 * Checks how commands become known, get looked up and run, and how plug-ins are loaded and
 * unloaded. CScriptedCommand returns, throws or starts another command as a test tells it, and
 * CRecordingPlugIn logs the callbacks it receives. A command registers while it is constructed and
 * is forgotten when destroyed, so the scope of the local variables decides what the application
 * knows. A plug-in has to be passed to LoadPlugIn, and its destruction also removes it from the
 * application.
 */
#include "VexaTest.h"

#include "host/vexa/Command.h"
#include "host/vexa/PlugIn.h"

#include <stdexcept>

namespace
{

// Identifiers from here differ in their last byte alone, so objects that must not clash need
// different numbers. The byte prints in hexadecimal: MakeId(21) ends in 15, as the message about
// the twin plug-in shows.
constexpr QX_UUID MakeId(uint8_t last)
{
    return {0xC0FFEE00, 0x1234, 0x4567, {0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, last}};
}

// A command whose answer and behaviour the test sets.
class CScriptedCommand : public CVexaCommand
{
public:
    // The base constructor runs before m_name and m_id are set, so it cannot learn either through
    // the virtual functions. The name is kept as a pointer, so the text must outlive the command;
    // the tests pass literals. A doRegister of 0 leaves the command out of the application's list.
    CScriptedCommand(const char16_t* name, uint8_t id, int transparent = 0, int doRegister = 1)
        : CVexaCommand(transparent, doRegister, nullptr, 0), m_name(name), m_id(MakeId(id))
    {
    }
    QX_UUID CommandUUID() const override { return m_id; }
    const char16_t* CommandName() const override { return m_name; }
    // Notes the context and counts the run before anything can throw, so the seen fields are valid
    // after a failing run too. The inner command starts while this one is still running, which is
    // what makes it nested.
    int RunCommand(const CVexaCommandContext& context) override
    {
        seenDocument = context.Document();
        seenCommand = context.Command();
        ++runs;
        if (inside)
            insideResult = VexaApp().RunCommand(*inside);
        if (throws)
            throw std::runtime_error("command fault");
        return result;
    }

    int result = success;
    bool throws = false;
    // Not owned; null means that no command is started from within this one.
    CVexaCommand* inside = nullptr;
    // Starts at a value other than 0, so a nested run that never took place cannot pass for a
    // success.
    int insideResult = -100;
    int runs = 0;
    // Like seenCommand, this holds what the latest run saw and is overwritten by the next one.
    CVexaDoc* seenDocument = nullptr;
    const CVexaCommand* seenCommand = nullptr;

private:
    const char16_t* m_name;
    QX_UUID m_id;
};

using CommandTest = VexaTest;

TEST_F(CommandTest, ConstructionRegistersAndDestructionForgets)
{
    // A command becomes known by being constructed, as module-level commands do.
    const int before = VexaApp().CommandCount();
    {
        CScriptedCommand command(u"SoftenThings", 1);
        EXPECT_TRUE(command.IsRegistered());
        // Compared with the count taken before, since other commands may already be registered at
        // that point.
        EXPECT_EQ(VexaApp().CommandCount(), before + 1);
        EXPECT_EQ(VexaApp().FindCommand(u"SoftenThings"), &command);
        EXPECT_EQ(VexaApp().FindCommand(MakeId(1)), &command);
        // The last argument is doRegister: the command exists but no lookup finds it.
        CScriptedCommand unlisted(u"Unlisted", 2, 0, 0);
        EXPECT_FALSE(unlisted.IsRegistered());
        EXPECT_EQ(VexaApp().FindCommand(u"Unlisted"), nullptr);
    }
    // The end of the block destroyed both commands, and the count is back where it began.
    EXPECT_EQ(VexaApp().CommandCount(), before);
    EXPECT_EQ(VexaApp().FindCommand(u"SoftenThings"), nullptr) << "a destroyed command stays known";
}

TEST_F(CommandTest, NamesAreFoundWithoutRegardToCase)
{
    CScriptedCommand command(u"SoftenMeshEdgesX", 3);
    for (const char16_t* name : {u"SoftenMeshEdgesX", u"softenmeshedgesx", u"SOFTENMESHEDGESX"})
        EXPECT_EQ(VexaApp().FindCommand(name), &command) << "name looked up case-insensitively";
    // Only the final X is missing here, so a match on the beginning of a name is not enough.
    EXPECT_EQ(VexaApp().FindCommand(u"SoftenMeshEdges"), nullptr);
    EXPECT_EQ(VexaApp().FindCommand(u""), nullptr);
    // The cast selects the lookup by name; a null name finds nothing, just as an empty one does.
    EXPECT_EQ(VexaApp().FindCommand(static_cast<const char16_t*>(nullptr)), nullptr);
}

TEST_F(CommandTest, RunAnswersTheCommandsResultWithTheActiveDocument)
{
    CScriptedCommand command(u"Answer", 4);
    struct Case
    {
        int result;
        bool throws;
        int expected;
    };
    // The expected results are written as plain numbers to pin the values of the constants. In the
    // last case the exception outweighs the success that the command was set to return.
    const Case cases[] = {
        {CVexaCommand::success, false, 0},
        {CVexaCommand::cancel, false, 1},
        {CVexaCommand::failure, false, 3},
        {CVexaCommand::success, true, 3}, // an exception counts as a failure
    };
    CVexaDoc& doc = NewDoc();
    for (const Case& c : cases)
    {
        command.result = c.result;
        command.throws = c.throws;
        // The lower-case name also shows that running a command by name ignores case.
        EXPECT_EQ(VexaApp().RunCommand(u"answer"), c.expected);
        EXPECT_EQ(command.seenDocument, &doc);
        EXPECT_EQ(command.seenCommand, &command);
    }
    // The last case threw, so this would reveal an entry that the exception had left behind.
    EXPECT_TRUE(VexaApp().RunningCommands().empty());

    VexaApp().CloseAllDocuments();
    // The last case left throws set, which would turn the next run into a failure.
    command.throws = false;
    EXPECT_EQ(VexaApp().RunCommand(u"Answer"), 0);
    EXPECT_EQ(command.seenDocument, nullptr) << "without a document the context has none";
}

TEST_F(CommandTest, UnknownNamesAreReported)
{
    EXPECT_EQ(VexaApp().RunCommand(u"NoSuchCommand"), CVexaApp::command_not_found);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], u"Unknown command: NoSuchCommand");
}

TEST_F(CommandTest, OnlyTransparentCommandsRunInsideAnother)
{
    CScriptedCommand outer(u"Outer", 5);
    CScriptedCommand plain(u"Plain", 6);
    CScriptedCommand transparent(u"Transparent", 7, 1);
    outer.inside = &plain;
    // The outer command still succeeds: the refusal reaches it only as the result of its own
    // nested call, and the application does not turn it into a failure of the outer one.
    EXPECT_EQ(VexaApp().RunCommand(outer), 0);
    EXPECT_EQ(outer.insideResult, CVexaApp::command_busy);
    // The refusal comes before the inner command's RunCommand is entered.
    EXPECT_EQ(plain.runs, 0);
    outer.inside = &transparent;
    EXPECT_EQ(VexaApp().RunCommand(outer), 0);
    EXPECT_EQ(outer.insideResult, 0);
    EXPECT_EQ(transparent.runs, 1);
}

// A plug-in linked into the program, recording the calls it gets in order.
class CRecordingPlugIn : public CVexaUtilityPlugIn
{
public:
    // A loadResult of 0 makes OnLoadPlugIn report failure.
    explicit CRecordingPlugIn(uint8_t id, int loadResult = 1) : m_id(MakeId(id)), m_load(loadResult)
    {
    }
    QX_UUID PlugInID() const override { return m_id; }
    const char16_t* PlugInName() const override { return u"Recording"; }
    const char16_t* PlugInVersion() const override { return u"Aug  1 2008  15:19:59"; }
    int OnLoadPlugIn() override
    {
        // Logged before the outcome is chosen, so a failed load leaves its mark too. The base
        // class is called only when the load is to succeed.
        calls += "load ";
        return m_load != 0 ? CVexaUtilityPlugIn::OnLoadPlugIn() : 0;
    }
    void OnUnloadPlugIn() override
    {
        calls += "unload ";
        CVexaUtilityPlugIn::OnUnloadPlugIn();
    }
    void OnRegisterPlugIn() override { calls += "register "; }

    // Each callback adds a word and a blank, so one string comparison checks both the calls and
    // their order.
    std::string calls;

private:
    QX_UUID m_id;
    int m_load;
};

TEST_F(CommandTest, BasePlugInAnswersItsDefaults)
{
    CRecordingPlugIn plugIn(20);
    CVexaPlugIn& base = plugIn;
    // The qualified name bypasses virtual dispatch, so the override is not run and the answer is
    // the base class's own.
    EXPECT_EQ(base.CVexaPlugIn::OnLoadPlugIn(), 1);
    EXPECT_EQ(base.LoadAtStartup(), 0);
    QX_SimpleArray<CVexaObjectPropertiesDialogPage*> pages;
    base.AddPagesToObjectPropertiesDialog(pages);
    EXPECT_EQ(pages.Count(), 0);
    EXPECT_TRUE(base.IsKindOf(&CVexaUtilityPlugIn::ClassRecord));
    EXPECT_TRUE(base.IsKindOf(&CVexaPlugIn::ClassRecord));
    EXPECT_TRUE(base.IsKindOf(&QX_Object::ClassRecord));
}

TEST_F(CommandTest, LinkedPlugInLoadsUnloadsAndIsForgottenWhenDestroyed)
{
    std::string error;
    {
        CRecordingPlugIn plugIn(21);
        ASSERT_TRUE(VexaApp().LoadPlugIn(plugIn, error)) << error;
        EXPECT_EQ(plugIn.calls, "register load ");
        EXPECT_EQ(VexaApp().FindPlugIn(MakeId(21)), &plugIn);
        ASSERT_NE(VexaApp().PlugInInfo(&plugIn), nullptr);
        EXPECT_EQ(VexaApp().PlugInInfo(&plugIn)->sdkVersion, VEXA_SDK_VERSION);

        EXPECT_FALSE(VexaApp().LoadPlugIn(plugIn, error));
        EXPECT_EQ(error, "Cannot load the plug-in \"Recording\": it is already loaded.");
        // A different object with the same identifier is refused as well, with a message that
        // names the identifier instead of the plug-in being loaded twice.
        CRecordingPlugIn twin(21);
        EXPECT_FALSE(VexaApp().LoadPlugIn(twin, error));
        EXPECT_NE(error.find("identifier C0FFEE00-1234-4567-89AB-CDEF01234515 is already loaded"),
                  std::string::npos)
            << error;
        EXPECT_EQ(twin.calls, "") << "a refused plug-in is never called";

        ASSERT_TRUE(VexaApp().UnloadPlugIn(&plugIn, error)) << error;
        EXPECT_EQ(plugIn.calls, "register load unload ");
        EXPECT_EQ(VexaApp().FindPlugIn(MakeId(21)), nullptr);
        // A second unload is refused because the plug-in is no longer loaded.
        EXPECT_FALSE(VexaApp().UnloadPlugIn(&plugIn, error));

        // Loads it again and leaves it so, in order that the end of the block destroys a plug-in
        // that is still loaded.
        ASSERT_TRUE(VexaApp().LoadPlugIn(plugIn, error));
    }
    EXPECT_EQ(VexaApp().FindPlugIn(MakeId(21)), nullptr) << "a destroyed plug-in stays listed";
}

TEST_F(CommandTest, FailedLoadIsRefusedWithoutUnload)
{
    CRecordingPlugIn plugIn(22, 0);
    std::string error;
    EXPECT_FALSE(VexaApp().LoadPlugIn(plugIn, error));
    EXPECT_EQ(error, "Cannot load the plug-in \"Recording\": its OnLoadPlugIn failed.");
    // There is no "unload " here: a plug-in whose load failed gets no matching unload call.
    EXPECT_EQ(plugIn.calls, "register load ");
    EXPECT_EQ(VexaApp().FindPlugIn(MakeId(22)), nullptr);
}

} // namespace
