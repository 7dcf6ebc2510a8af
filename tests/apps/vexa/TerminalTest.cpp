// The terminal session as a person meets it, in a pseudo-terminal: the prompt, plug-in
// prompts asked for what the line leaves open, cancel by word, Ctrl-C and Ctrl-D, message
// boxes asked, unsaved changes guarded at the end.
#include "tests/apps/vexa/VexaRun.h"

#include <gtest/gtest.h>

namespace
{

using namespace vexatest;

class VexaTerminal : public testing::Test
{
protected:
    void Start()
    {
        session = std::make_unique<CTerminalSession>(
            std::vector<std::string>{"--plugin", ModulePath("vexa_program_test_prompts.vxp")},
            folder.Path());
        ASSERT_TRUE(session->WaitFor("vexa> ")) << session->Screen();
    }
    // Sends a line and waits for what it should show.
    void Type(const std::string& line, const std::string& expected)
    {
        session->Send(line);
        EXPECT_TRUE(session->WaitFor(expected)) << "after " << line << ":\n" << session->Screen();
    }

    CTestFolder folder;
    std::unique_ptr<CTerminalSession> session;
};

TEST_F(VexaTerminal, PromptsAskWhatTheLineLeavesOpen)
{
    Start();
    Type("make box as=mesh\n", "added #0 mesh \"box\"");
    Type("TestAsk number=3\n", "Select an object: ");
    Type("#0\n", "TestAsk: number 3");
    Type("list\n", "asked 3");
    // a refused answer is explained and asked again
    Type("TestAsk pick=0\n", "Number <1>: ");
    Type("12\n", "The number must be at most 10.");
    EXPECT_TRUE(session->WaitFor("Number <1>: ")) << session->Screen();
    Type("\n", "TestAsk: number 1");
    Type("TestAskText\n", "Options: ");
    Type("fast and \"quiet\"\n", "TestAskText: fast and \"quiet\"");
    Type("quit discard\n", "");
    EXPECT_EQ(session->Wait(), 0);
}

TEST_F(VexaTerminal, CancelByWordCtrlCAndCtrlD)
{
    Start();
    Type("make box as=mesh\n", "vexa> ");
    Type("TestAsk\n", "Select an object: ");
    Type("cancel\n", "TestAsk: cancelled");
    Type("TestAsk pick=0\n", "Number <1>: ");
    Type("\x03", "TestAsk: cancelled");
    Type("TestAsk pick=0\n", "Number <1>: ");
    Type("\x04", "TestAsk: cancelled");
    // Ctrl-C at the command prompt drops the line, not the session
    Type("make sph\x03", "vexa> ");
    Type("list\n", "#0");
    EXPECT_EQ(session->Screen().find("asked"), std::string::npos) << "nothing was renamed";
    Type("quit discard\n", "");
    EXPECT_EQ(session->Wait(), 0);
}

TEST_F(VexaTerminal, MessageBoxesAskThePerson)
{
    Start();
    Type("TestMessageBox\n", "Yes/No <No>: ");
    Type("maybe\n", "Answer Yes/No, or press Enter for No.");
    EXPECT_TRUE(session->WaitFor("Yes/No <No>: "));
    Type("yes\n", "TestMessageBox: yes");
    Type("TestMessageBox\n", "Yes/No <No>: ");
    Type("\n", "TestMessageBox: no");
    Type("quit\n", "");
    EXPECT_EQ(session->Wait(), 0);
}

TEST_F(VexaTerminal, EndOfInputGuardsUnsavedChanges)
{
    Start();
    Type("make box as=mesh\n", "vexa> ");
    Type("quit\n", "save it first, or quit discard");
    Type("\x04", "press Ctrl-D again to leave without saving");
    EXPECT_TRUE(session->WaitFor("vexa> "));
    Type("\x04", "");
    EXPECT_EQ(session->Wait(), 0);
}

} // namespace
