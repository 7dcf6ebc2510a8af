// Plug-in modules in the program: loading, unloading, listing, and their commands with the
// prompts answered from the line, messages and message boxes in the results.
#include "tests/apps/vexa/VexaRun.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

using namespace vexatest;
using nlohmann::json;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

const std::string& Prompts()
{
    static const std::string path = ModulePath("vexa_program_test_prompts.vxp");
    return path;
}

// Runs the lines with the prompts module loaded; the result lines, the first being the load.
std::vector<json> RunWithPrompts(const CTestFolder& folder, const std::string& lines,
                                 int expectedStatus = 0)
{
    const CRun run = RunVexa({"--json", "--plugin", Prompts(), "-c", lines}, folder.Path());
    EXPECT_EQ(run.status, expectedStatus) << run.err;
    return ResultLines(run.out);
}

std::vector<std::string> Printed(const json& line)
{
    std::vector<std::string> texts;
    for (const json& message : line["messages"])
        if (message["kind"] == "print")
            texts.push_back(message["text"]);
    return texts;
}

TEST(VexaPlugIn, LoadListUnload)
{
    CTestFolder folder;
    const CRun run = RunVexa({"--json", "-c",
                              "plugin load " + ModulePath("vexa_test_good.vxp") +
                                  "; plugin list; make box as=mesh; TestTagObject pick=0; info 0; "
                                  "plugin unload good; plugin list; info 0; TestHello"},
                             folder.Path());
    EXPECT_EQ(run.status, 2);
    const std::vector<json> lines = ResultLines(run.out);
    ASSERT_EQ(lines.size(), 9u) << run.out;
    EXPECT_EQ(lines[0]["plugin"]["name"], "good");
    EXPECT_EQ(lines[1]["plugins"].size(), 1u);
    EXPECT_EQ(lines[1]["plugins"][0]["commands"].size(), 3u);
    EXPECT_EQ(lines[3]["result"], "success");
    EXPECT_EQ(lines[4]["objects"][0]["geometry_user_data"][0]["class"], "CTestRecord");
    EXPECT_EQ(lines[6]["plugins"].size(), 0u);
    // the module's record outlives its code as the bytes it saves
    EXPECT_EQ(lines[7]["objects"][0]["user_data"], 1);
    EXPECT_TRUE(Contains(lines[8]["error"].get<std::string>(), "no command is named"))
        << "its commands went with it";
}

TEST(VexaPlugIn, RefusedModulesNameFileAndReason)
{
    CTestFolder folder;
    const std::string other = ModulePath("vexa_test_other_version.vxp");
    const CRun atStart = RunVexa({"--plugin", other, "-c", "list"}, folder.Path());
    EXPECT_EQ(atStart.status, 2);
    EXPECT_TRUE(Contains(atStart.err, other)) << atStart.err;
    EXPECT_TRUE(Contains(atStart.err, "SDK")) << atStart.err;

    const CRun missing = RunVexa({"-c", "plugin load nowhere.vxp"}, folder.Path());
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(Contains(missing.err, "nowhere.vxp")) << missing.err;
}

TEST(VexaPlugIn, PromptsAnsweredFromTheLine)
{
    CTestFolder folder;
    const std::vector<json> lines =
        RunWithPrompts(folder, "make box as=mesh; make sphere as=mesh name=Ball; TestAsk pick=1 "
                               "number=0.25; TestAsk pick=box; select 0; TestAsk number=7; list");
    ASSERT_EQ(lines.size(), 8u);
    const json& first = lines[3];
    EXPECT_EQ(first["result"], "success");
    ASSERT_EQ(first["prompts"].size(), 2u) << first;
    EXPECT_EQ(first["prompts"][0]["prompt"], "Select an object:");
    EXPECT_EQ(first["prompts"][0]["answer"], "#1");
    EXPECT_EQ(first["prompts"][1]["prompt"], "Number <1>:");
    EXPECT_EQ(first["prompts"][1]["answer"], "0.25");
    EXPECT_EQ(Printed(first), std::vector<std::string>{"TestAsk: number 0.25"});
    // a name picks the object; a number prompt the line does not answer takes its default
    EXPECT_EQ(lines[4]["prompts"][1]["from"], "default");
    EXPECT_EQ(Printed(lines[4]), std::vector<std::string>{"TestAsk: number 1"});
    // the selection answers the pick without a prompt
    EXPECT_EQ(lines[6]["prompts"].size(), 1u);
    EXPECT_EQ(lines[7]["objects"][0]["name"], "asked 7");
}

TEST(VexaPlugIn, OtherWordsAnswerATextPrompt)
{
    CTestFolder folder;
    const std::vector<json> lines =
        RunWithPrompts(folder, "TestAskText mode=fast \"two words\" level=2", 0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["prompts"][0]["prompt"], "Options:");
    EXPECT_EQ(Printed(lines[1]),
              std::vector<std::string>{"TestAskText: mode=fast \"two words\" level=2"});
    // without words the prompt gets an empty line, which it refuses: cancelled with why
    const std::vector<json> empty = RunWithPrompts(folder, "TestAskText", 2);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[1]["result"], "cancel");
    EXPECT_NE(empty[1]["error"].get<std::string>().find("cancelled: "), std::string::npos)
        << empty[1]["error"];
}

TEST(VexaPlugIn, PicksEndWhereTheLineEnds)
{
    CTestFolder folder;
    const std::vector<json> lines = RunWithPrompts(
        folder, "make box as=mesh name=A; make box as=mesh name=B; make box as=mesh name=C; "
                "TestPickMany pick=0,2");
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(Printed(lines[4]), std::vector<std::string>{"TestPickMany: A C"});
}

TEST(VexaPlugIn, LinesThatCannotAnswerFailAndChangeNothing)
{
    CTestFolder folder;
    struct Case
    {
        const char* command;
        const char* error;
    };
    const Case cases[] = {
        {"TestAskRequired pick=0", "needs a number: give number=VALUE"},
        {"TestAsk pick=5", "cancelled: The document has no object #5"},
        {"TestAsk pick=0 number=11", "cancelled: The number must be at most 10"},
        {"TestAsk pick=0 number=abc", "is not a number"},
        {"TestAsk", "cancelled: Select at least 1 object"},
        {"TestAsk pick=0,0 number=2",
         "picks were not taken; the command's changes were taken back"},
        {"TestAsk pick=0 number=2,3", "were not asked for"},
        {"TestAsk pick=0 number=2 extra=word", "the words \"extra=word\" were not asked for"},
        {"TestFail", "failed"},
    };
    for (const Case& c : cases)
    {
        const std::vector<json> lines = RunWithPrompts(
            folder, std::string("make box as=mesh name=Kept; ") + c.command + "; list", 2);
        ASSERT_EQ(lines.size(), 3u) << c.command;
        EXPECT_FALSE(lines[2]["ok"].get<bool>()) << c.command;
        EXPECT_TRUE(Contains(lines[2]["error"].get<std::string>(), c.error))
            << c.command << ": " << lines[2]["error"];
    }
    // The change of a line that said too much is taken back: the object keeps its name.
    // (Lines from a pipe go on after a failure, as in the terminal.)
    const CRun after = RunVexa({"--json", "--plugin", Prompts()}, folder.Path(),
                               "make box as=mesh name=Kept\nTestAsk pick=0,0 number=2\nlist\n");
    const std::vector<json> lines = ResultLines(after.out);
    ASSERT_EQ(lines.size(), 4u) << after.out;
    EXPECT_FALSE(lines[2]["ok"].get<bool>());
    EXPECT_EQ(lines[3]["objects"][0]["name"], "Kept");
}

TEST(VexaPlugIn, MessageBoxesAnswerTheirDefaultInScripts)
{
    CTestFolder folder;
    const std::vector<json> lines = RunWithPrompts(folder, "TestMessageBox");
    ASSERT_EQ(lines.size(), 2u);
    const json& messages = lines[1]["messages"];
    ASSERT_EQ(messages.size(), 3u) << messages;
    EXPECT_EQ(messages[0]["kind"], "debug");
    EXPECT_EQ(messages[0]["text"], "TestMessageBox: asking");
    EXPECT_EQ(messages[1]["kind"], "messagebox");
    EXPECT_EQ(messages[1]["caption"], "Test");
    EXPECT_EQ(messages[1]["answer"], "No");
    EXPECT_EQ(messages[2]["text"], "TestMessageBox: no");

    // the same in text form
    const CRun text = RunVexa({"--plugin", Prompts(), "-c", "TestMessageBox"}, folder.Path());
    EXPECT_TRUE(Contains(text.out, "messagebox: Test: Replace the file? [No]")) << text.out;
    EXPECT_TRUE(Contains(text.out, "debug: TestMessageBox: asking")) << text.out;
}

} // namespace

namespace
{

TEST(VexaPlugIn, PipedLinesAnswerPromptsWithoutBreakingJson)
{
    // Lines piped in are a session like the terminal's: what a command line leaves open is
    // asked, and the next lines answer, but no prompt text lands among the JSON lines.
    CTestFolder folder;
    const CRun run = RunVexa({"--json", "--plugin", Prompts()}, folder.Path(),
                             "make box as=mesh\nTestAsk\n#0\n2\nTestMessageBox\nyes\nlist\n");
    const std::vector<json> all = JsonLines(run.out); // fails on a line that is no JSON
    const std::vector<json> lines = ResultLines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[2]["prompts"][0]["from"], "person");
    EXPECT_EQ(lines[2]["prompts"][1]["answer"], "2");
    EXPECT_EQ(lines[3]["messages"][1]["answer"], "Yes");
    EXPECT_EQ(lines[4]["objects"][0]["name"], "asked 2");
}

} // namespace
