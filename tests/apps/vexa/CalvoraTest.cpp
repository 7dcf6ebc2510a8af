// The Calvora plug-in in the program: the demo script as `make demo` runs it, and taking a
// softening back.
#include "tests/apps/vexa/VexaRun.h"

#include <gtest/gtest.h>

namespace
{

using namespace vexatest;
using nlohmann::json;

// The path is a function-local static, worked out on the first call and then shared by both tests;
// the reference stays valid for the rest of the run.
const std::string& Calvora()
{
    static const std::string path = ModulePath("Calvora.vxp");
    return path;
}

// The result line of the first command with that name whose text field matches.
const json* Find(const std::vector<json>& lines, const std::string& command,
                 const std::string& file = std::string())
{
    // The first match wins, and an empty file argument matches on the command alone. Indexing a
    // const json needs the key to exist, so each line searched must hold a command, whereas a
    // missing file counts as empty. The pointer returned points into the vector, which has to
    // outlive it.
    for (const json& line : lines)
        if (line["command"] == command && (file.empty() || line.value("file", "") == file))
            return &line;
    return nullptr;
}

TEST(VexaCalvora, DemoScriptRendersSoftensSavesAndReopens)
{
    CTestFolder folder;
    // The script's pictures are looked for under out/ in the test's folder, so that folder is made
    // before the run.
    std::filesystem::create_directory(folder.Path() / "out");
    const CRun run =
        RunVexa({"--json", "--plugin", Calvora(), VEXA_EXAMPLES_DIR "/demo.vxs"}, folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> lines = ResultLines(run.out);
    const json* before = Find(lines, "render", "out/demo-before.png");
    const json* after = Find(lines, "render", "out/demo-after.png");
    const json* again = Find(lines, "render", "out/demo-after-again.png");
    const json* reopened = Find(lines, "render", "out/demo-reopened.png");
    // The checks below dereference these pointers, so a missing render has to end the test here.
    ASSERT_TRUE(before && after && again && reopened) << run.out;
    EXPECT_EQ((*before)["provider_draws"], 0);
    EXPECT_EQ((*after)["provider_draws"], 4) << "four breps switched on";
    EXPECT_EQ((*after)["builds"], 4);
    EXPECT_GT((*after)["triangles"].get<int>(), (*before)["triangles"].get<int>());
    EXPECT_EQ((*again)["builds"], 0) << "an unchanged document builds nothing";
    EXPECT_EQ((*again)["hits"], 4);
    EXPECT_EQ((*reopened)["provider_draws"], 4) << "the settings came back with the document";
    EXPECT_EQ(Find(lines, "SoftenMeshEdges")->at("result"), "success");
    EXPECT_EQ(Find(lines, "ExtractSoftenedEdgeMesh")->at("result"), "success");
    const json* imported = Find(lines, "import");
    ASSERT_TRUE(imported);
    EXPECT_EQ((*imported)["added"][0]["type"], "brep");
    const json* click = nullptr;
    // Without a break the last click is kept, unlike in Find. The command is compared first, so
    // action is read on page lines only.
    for (const json& line : lines)
        if (line["command"] == "page" && line["action"] == "click")
            click = &line;
    ASSERT_TRUE(click) << run.out;
    EXPECT_EQ((*click)["selection"], 4) << "the page showed for the four breps";
    EXPECT_EQ((*click)["controls"][0]["check"], "checked") << "On, clicked";
    for (const char* picture :
         {"demo-before.png", "demo-after.png", "demo-reopened.png", "demo-page.png"})
        EXPECT_TRUE(std::filesystem::exists(folder.Path() / "out" / picture)) << picture;
}

TEST(VexaCalvora, SofteningIsTakenBackByUndo)
{
    CTestFolder folder;
    const CRun run = RunVexa({"--json", "--plugin", Calvora(), "-c",
                              "make box as=mesh; SoftenMeshEdges pick=0 number=0.1; info 0; undo; "
                              "info 0; redo; info 0"},
                             folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> lines = ResultLines(run.out);
    // Seven commands give eight result lines; the three info results are at 3, 5 and 7, after
    // softening, undo and redo. A change to the command string moves these indexes.
    ASSERT_EQ(lines.size(), 8u) << run.out;
    const int softened = lines[3]["objects"][0]["faces"];
    EXPECT_GT(softened, 6) << "strips and corners were added";
    // A plain box mesh has 6 faces, so undo must bring back exactly 6 and redo the softened count.
    EXPECT_EQ(lines[5]["objects"][0]["faces"], 6);
    EXPECT_EQ(lines[7]["objects"][0]["faces"], softened);
    EXPECT_EQ(lines[5]["objects"][0]["id"], lines[3]["objects"][0]["id"])
        << "the replacement kept the identifier";
}

} // namespace
