// The properties page driven by `page` in the real program with the Calvora module: what the
// page shows, what its clicks and typing write to the objects, its errors and its picture.
#include "tests/apps/vexa/VexaRun.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace vexatest;
using nlohmann::json;

const std::string& Calvora()
{
    static const std::string path = ModulePath("Calvora.vxp");
    return path;
}

// The results of the script's statements (without the module's loading before them).
std::vector<json> Statements(const std::string& out)
{
    std::vector<json> lines = ResultLines(out);
    while (!lines.empty() && lines.front().value("command", "") != "make")
        lines.erase(lines.begin());
    return lines;
}

// Three breps named A, B and C, then the commands; the run must succeed.
std::vector<json> RunPage(const CTestFolder& folder, const std::string& commands)
{
    const CRun run = RunVexa({"--json", "--plugin", Calvora(), "-c",
                              "make box name=A; make box name=B at=2,0,0; make box name=C "
                              "at=4,0,0; " +
                                  commands},
                             folder.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    return Statements(run.out);
}

const json& Control(const json& line, int id)
{
    for (const json& control : line.at("controls"))
        if (control.at("id") == id)
            return control;
    static const json none;
    ADD_FAILURE() << "no control " << id << " in " << line.dump();
    return none;
}

// The value of one setting of the object named name, as the CalvoraSettings line listing it
// among the line's messages says ("on" -> "yes").
std::string Setting(const json& line, const std::string& name, const std::string& setting)
{
    const std::string label = "\"" + name + "\": ";
    for (const json& message : line.at("messages"))
    {
        const std::string text = message.value("text", "");
        const size_t at = text.find(label);
        if (at == std::string::npos)
            continue;
        const std::string rest = " " + text.substr(at + label.size()) + " ";
        const size_t key = rest.find(" " + setting + "=");
        if (key == std::string::npos)
            break;
        const size_t begin = key + setting.size() + 2;
        return rest.substr(begin, rest.find(' ', begin) - begin);
    }
    ADD_FAILURE() << "no " << setting << " of " << name << " in " << line.dump();
    return std::string();
}

constexpr int On = 1000, Softening = 1002, SofteningLabel = 1004;

// This test verifies what show reports: the page for the selection with every control's
// text, check state and enabled state, the settings disabled while On is cleared.
TEST(PageScript, ShowListsTheControlsOfThePageForTheSelection)
{
    CTestFolder folder;
    const std::vector<json> lines = RunPage(folder, "select 0 1; page show");
    ASSERT_EQ(lines.size(), 5u);
    const json& show = lines[4];
    EXPECT_EQ(show["ok"], true);
    EXPECT_EQ(show["page"], "Calvora");
    EXPECT_EQ(show["pages"], json::array({"Calvora"}));
    EXPECT_EQ(show["selection"], 2);
    ASSERT_EQ(show["controls"].size(), 9u);
    EXPECT_EQ(Control(show, On)["kind"], "check box");
    EXPECT_EQ(Control(show, On)["text"], "On");
    EXPECT_EQ(Control(show, On)["check"], "unchecked");
    EXPECT_EQ(Control(show, On)["enabled"], true);
    EXPECT_EQ(Control(show, Softening)["kind"], "edit");
    EXPECT_EQ(Control(show, Softening)["text"], "0.100") << "the default, read by the refresh";
    EXPECT_EQ(Control(show, Softening)["check"], nullptr);
    EXPECT_EQ(Control(show, Softening)["enabled"], false) << "On is cleared";
    EXPECT_EQ(Control(show, SofteningLabel)["text"], "Softening:");
}

// This test verifies that clicking On switches softening on for the selected breps only, the
// page showing it at once, and that the click is one step undo takes back.
TEST(PageScript, ClickOnWritesTheSettingToTheSelectedBreps)
{
    CTestFolder folder;
    const std::vector<json> lines =
        RunPage(folder, "select 0 1; page show; page click On; select none; "
                        "CalvoraSettings pick=0,1,2; undo; CalvoraSettings pick=0,1");
    ASSERT_EQ(lines.size(), 10u);
    const json& click = lines[5];
    EXPECT_EQ(click["control"], On);
    EXPECT_EQ(Control(click, On)["check"], "checked");
    EXPECT_EQ(Control(click, Softening)["enabled"], true) << "On enables the settings";
    EXPECT_EQ(Setting(lines[7], "A", "on"), "yes");
    EXPECT_EQ(Setting(lines[7], "B", "on"), "yes");
    EXPECT_EQ(Setting(lines[7], "C", "on"), "no") << "C was not selected";
    EXPECT_EQ(lines[8]["command"], "undo");
    EXPECT_EQ(Setting(lines[9], "A", "on"), "no");
    EXPECT_EQ(Setting(lines[9], "B", "on"), "no");
}

// This test verifies typing into the softening edit by its label: the typing shows in the
// edit, Enter writes it, and the spin steps it.
TEST(PageScript, TypedSofteningIsWrittenOnEnterAndTheSpinStepsIt)
{
    CTestFolder folder;
    const std::vector<json> lines =
        RunPage(folder, "select 1; page show; page click On; page type Softening 0.25; "
                        "page key enter; page spin Softening up; select none; "
                        "CalvoraSettings pick=0,1");
    ASSERT_EQ(lines.size(), 11u);
    const json& type = lines[6];
    EXPECT_EQ(type["control"], Softening) << "the label names the edit it labels";
    EXPECT_EQ(Control(type, Softening)["typed"], "0.25");
    EXPECT_EQ(Control(type, Softening)["text"], "0.100") << "not entered yet";
    EXPECT_EQ(Control(lines[7], Softening)["text"], "0.250");
    EXPECT_EQ(Control(lines[8], Softening)["text"], "0.260");
    EXPECT_EQ(Setting(lines[10], "B", "softening"), "0.26");
    EXPECT_EQ(Setting(lines[10], "A", "softening"), "0.1");
}

// This test verifies that time passes only by the commands: 50 ms for each action's settling
// and exactly what wait asks, the same in every run.
TEST(PageScript, TimePassesOnlyByTheCommands)
{
    CTestFolder folder;
    const std::vector<json> lines =
        RunPage(folder, "select 0; page show; page list; page wait 125; page click On");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[4]["clock"], 50);
    EXPECT_EQ(lines[5]["clock"], 50);
    EXPECT_EQ(lines[6]["clock"], 175);
    EXPECT_EQ(lines[7]["clock"], 225);
}

// This test verifies the refusals: each names the line's control or word and the reason,
// fails the script with the line number, and still reports the page.
TEST(PageScript, RefusalsNameTheControlAndTheReason)
{
    struct Case
    {
        std::string select;
        std::string command;
        std::string reason;
    };
    const Case cases[] = {
        {"select 0", "page click Sharpness", "cannot click \"Sharpness\": no control"},
        {"select 0", "page type 4711 0.2", "cannot type into \"4711\": no control"},
        {"select 0", "page type Softening 0.2", "is disabled"},
        {"select none", "page click On", "the panel shows no page (select objects"},
        {"select 0", "page key hyper", "cannot press \"hyper\": no such key"},
        {"select 0", "page wait -5", "cannot wait \"-5\""},
        {"select 0", "page spin On sideways", "give up or down"},
        {"select 0", "page drag On", "missing words"},
        {"select 0", "page frob", "no sub-command \"frob\""},
        {"select 0", "page show Materials", "no page \"Materials\""},
    };
    for (const Case& c : cases)
    {
        CTestFolder folder;
        const CRun run = RunVexa({"--json", "--plugin", Calvora(), "-c",
                                  "make box; " + c.select + "; page show; " + c.command + "; list"},
                                 folder.Path());
        EXPECT_EQ(run.status, 2) << c.command;
        EXPECT_NE(run.err.find("-c:4: page: "), std::string::npos) << c.command << ": " << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.command << ": " << run.err;
        const std::vector<json> lines = Statements(run.out);
        ASSERT_EQ(lines.size(), 4u) << c.command << ": the script stops at the failed line";
        EXPECT_EQ(lines[3]["ok"], false);
        EXPECT_TRUE(lines[3].contains("controls")) << c.command;
    }
}

// This test verifies that png writes the panel as a PNG picture of the panel's size.
TEST(PageScript, PngWritesAPictureOfThePanel)
{
    CTestFolder folder;
    const std::vector<json> lines =
        RunPage(folder, "select 0; page show; page click On; page png panel.png");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[6]["file"], "panel.png");
    std::ifstream file(folder / "panel.png", std::ios::binary);
    ASSERT_TRUE(file) << "no picture written";
    unsigned char header[24] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(header + 1), 3), "PNG");
    const int width = header[16] << 24 | header[17] << 16 | header[18] << 8 | header[19];
    const int height = header[20] << 24 | header[21] << 16 | header[22] << 8 | header[23];
    EXPECT_GT(width, 200);
    EXPECT_GT(height, 150);

    CTestFolder other;
    const CRun refused = RunVexa(
        {"--plugin", Calvora(), "-c", "make box; select 0; page show; page png missing/panel.png"},
        other.Path());
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("missing/panel.png"), std::string::npos) << refused.err;
}

} // namespace
