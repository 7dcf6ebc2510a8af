// Documents through the program: save and open keep what the document holds, a refused file
// leaves the open document as it was, save without a file asks for one.
#include "tests/apps/vexa/VexaRun.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace vexatest;
using nlohmann::json;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps line endings as they are, so comparing two results compares the files byte
    // for byte. A file that can't be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(VexaDocument, SaveAndOpenKeepTheObjects)
{
    CTestFolder folder;
    // Results are indexed by command order, counted from 0, so the list is before[5]. The last
    // save names no file and relies on the earlier save a.vxd.
    const CRun made = RunVexa({"--json", "-c",
                               "make box name=Plate size=2,1,0.2; make torus as=mesh name=Ring; "
                               "mapping add Tiles type=plane; mapping assign Tiles 1; save a.vxd; "
                               "list; save"},
                              folder.Path());
    ASSERT_EQ(made.status, 0) << made.err;
    const std::vector<json> before = ResultLines(made.out);
    // This run starts without the first one's document, so what it lists must come from a.vxd.
    // Object 1 is the torus, which was given the Tiles mapping.
    const CRun opened =
        RunVexa({"--json", "-c", "open a.vxd; list; info 1; save b.vxd"}, folder.Path());
    ASSERT_EQ(opened.status, 0) << opened.err;
    const std::vector<json> after = ResultLines(opened.out);
    EXPECT_EQ(after[0]["objects"], 2);
    EXPECT_EQ(after[1]["objects"], before[5]["objects"]) << "types, names, identifiers, meshes";
    EXPECT_EQ(after[2]["objects"][0]["mapping_channels"][0]["mapping_name"], "Tiles");
    EXPECT_EQ(ReadFile(folder / "a.vxd"), ReadFile(folder / "b.vxd"))
        << "an unchanged document saves to the same bytes";
}

TEST(VexaDocument, RefusedFileChangesNothingInTheOpenOne)
{
    CTestFolder folder;
    // The saved document has two objects and the open one below a single cone, so the list shows
    // which of them is in place.
    ASSERT_EQ(
        RunVexa({"-c", "make box as=mesh; make sphere as=mesh; save a.vxd"}, folder.Path()).status,
        0);
    const std::string bytes = ReadFile(folder / "a.vxd");
    // Half the bytes are kept, 500 of 1000 for example, so the file starts correctly and then
    // breaks off. Each temporary stream closes at the end of its statement, so the files are
    // complete before the program reads them.
    std::ofstream(folder / "cut.vxd", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    std::ofstream(folder / "text.vxd", std::ios::binary) << "not a document\n";
    for (const char* file : {"cut.vxd", "text.vxd", "missing.vxd"})
    {
        const CRun run =
            RunVexa({"--json"}, folder.Path(),
                    std::string("make cone as=mesh\nopen ") + file + " discard\nlist\n");
        const std::vector<json> lines = ResultLines(run.out);
        // Three lines for three commands show that list still ran after the failed open.
        ASSERT_EQ(lines.size(), 3u) << run.out;
        EXPECT_FALSE(lines[1]["ok"].get<bool>()) << file;
        EXPECT_TRUE(Contains(lines[1]["error"].get<std::string>(), file)) << lines[1]["error"];
        EXPECT_EQ(lines[2]["objects"].size(), 1u) << "the open document stays";
        EXPECT_EQ(lines[2]["objects"][0]["name"], "cone");
    }
    const CRun cut = RunVexa({"-c", "open cut.vxd"}, folder.Path());
    EXPECT_EQ(cut.status, 2);
    EXPECT_TRUE(Contains(cut.err, "at byte ")) << "the damage is placed: " << cut.err;
}

TEST(VexaDocument, SaveNeedsAFileAndKeepsThePreviousOnFailure)
{
    CTestFolder folder;
    const CRun none = RunVexa({"-c", "make box as=mesh; save"}, folder.Path());
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(Contains(none.err, "save FILE")) << none.err;

    ASSERT_EQ(RunVexa({"-c", "make box as=mesh; save a.vxd"}, folder.Path()).status, 0);
    const std::string before = ReadFile(folder / "a.vxd");
    std::filesystem::create_directory(folder / "a.vxd.d");
    // A folder where the file should be cannot be replaced; the file next to it is untouched.
    const CRun failed =
        RunVexa({"-c", "open a.vxd; make sphere as=mesh; save a.vxd.d"}, folder.Path());
    // The document came from a.vxd and gained a sphere, so a save that fell back to that file
    // would change the bytes compared below.
    EXPECT_EQ(failed.status, 2);
    EXPECT_TRUE(Contains(failed.err, "a.vxd.d")) << failed.err;
    EXPECT_EQ(ReadFile(folder / "a.vxd"), before);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        left.push_back(entry.path().filename().string());
    // The two entries are a.vxd and the folder a.vxd.d; the iterator doesn't descend into folders.
    // The refused save at the start must have left nothing either.
    EXPECT_EQ(left.size(), 2u) << "no temporary file is left behind";
}

} // namespace
