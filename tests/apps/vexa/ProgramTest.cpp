// The program as a user runs it: its command line, scripts, -c lines and JSON results,
// through the real binary.
#include "tests/apps/vexa/VexaRun.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace vexatest;
using nlohmann::json;

// Binary mode keeps the bytes as given, so a byte order mark or "\r\n" reaches the program
// unchanged. The stream is a temporary that closes at the end of its statement, so the text is on
// disk before a later RunVexa starts the program.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Takes the raw bytes, zeros included, since a PNG is read this way too. A file that cannot be
// opened gives an empty string, so callers check the size before indexing.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(VexaProgram, UsageErrorsExitWithOne)
{
    CTestFolder folder;
    // An unknown option, two options without their value, commands given together with a script,
    // and two scripts. Status 1 is kept for a wrong command line; a command or script that fails
    // gives 2 in the tests below.
    const std::vector<std::vector<std::string>> cases = {
        {"--frobnicate"}, {"-c"}, {"--plugin"}, {"-c", "list", "script.vxs"}, {"a.vxs", "b.vxs"}};
    for (const std::vector<std::string>& arguments : cases)
    {
        const CRun run = RunVexa(arguments, folder.Path());
        EXPECT_EQ(run.status, 1) << arguments[0];
        EXPECT_TRUE(Contains(run.err, "usage: vexa")) << run.err;
    }
}

TEST(VexaProgram, HelpListsTheCommands)
{
    CTestFolder folder;
    const CRun run = RunVexa({"--help"}, folder.Path());
    EXPECT_EQ(run.status, 0);
    // The two spaces before and the one after tie the name to its own entry in the listing. The
    // bare letters could also turn up inside another command's description.
    for (const char* command :
         {"open", "save", "import", "export", "make", "select", "list", "info", "delete", "mapping",
          "properties", "plugin", "undo", "redo", "render"})
        EXPECT_TRUE(Contains(run.out, std::string("  ") + command + " ")) << command;
    const CRun help = RunVexa({"-c", "help render"}, folder.Path());
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(Contains(help.out, "usage: render FILE")) << help.out;
}

TEST(VexaScript, StopsAtTheFirstFailingLineNamingFileAndLine)
{
    CTestFolder folder;
    WriteFile(folder / "s.vxs", "# a comment\n"
                                "make box as=mesh\n"
                                "\n"
                                "make sphere radius=-1 as=mesh\n"
                                "render after.png\n");
    const CRun run = RunVexa({"s.vxs"}, folder.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "s.vxs:4: make: cannot make the sphere: the radius must be"))
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "after.png")) << "ran past the failing line";
}

TEST(VexaScript, ByteOrderMarkAndCrLfLineEnds)
{
    CTestFolder folder;
    // A mark left in place would become part of the first word, and a leftover "\r" part of
    // "list". The escape \xBF ends only because 'm' is no hex digit; a script starting with a
    // letter from a to f would need the literal split there.
    WriteFile(folder / "s.vxs", "\xEF\xBB\xBFmake box as=mesh name=\"A B\"\r\nlist\r\n");
    const CRun run = RunVexa({"--json", "s.vxs"}, folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    // ResultLines keeps only the lines that have a "command", so other JSON output cannot shift
    // the indexes: 0 is the make, 1 the list.
    const std::vector<json> lines = ResultLines(run.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["objects"][0]["name"], "A B");
}

TEST(VexaScript, MissingScriptIsARefusedFile)
{
    CTestFolder folder;
    const CRun run = RunVexa({"nowhere.vxs"}, folder.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "nowhere.vxs")) << run.err;
}

TEST(VexaScript, CommandLinesCountEachStatement)
{
    CTestFolder folder;
    // The number after "-c:" counts statements across both ';' and line breaks: list is 1, make is
    // 2 and select is 3, although select stands on the second line of text. "It has 1" shows that
    // the box made before the failure was there.
    const CRun run = RunVexa({"-c", "list; make box as=mesh\nselect 7"}, folder.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(Contains(run.err, "-c:3: select: the document has no object 7 (it has 1)"))
        << run.err;
}

TEST(VexaScript, UnknownCommandsAndBadOptionsSayWhat)
{
    CTestFolder folder;
    struct Case
    {
        // The text is split by the program as one -c argument; the error is a part of the expected
        // message, not the whole of it.
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"frob", "no command is named \"frob\""},
        {"make box colour=red", "unknown option colour="},
        {"make box as=mesh size=1,2", "size=1,2 needs one or three numbers"},
        {"make box as=mesh at=1,x,2", "at=1,x,2 is not a list of finite numbers"},
        {"make wedge", "\"wedge\" is no primitive"},
        {"render out.bmp", "the extension names neither a picture"},
        {"render out.png 100", "give both width and height"},
        {"render out.png view sideways", "view sideways is none of"},
        {"undo", "nothing to undo"},
        {"import a.xyz", "the extension names no file the host reads"},
        {"rename 0 \"unterminated", "is not closed"},
    };
    // Each case gets a process of its own, so no document or history carries over. The "undo" case
    // depends on that: it fails because nothing has been done yet.
    for (const Case& c : cases)
    {
        const CRun run = RunVexa({"--json", "-c", c.line}, folder.Path());
        EXPECT_EQ(run.status, 2) << c.line;
        // A refused command still writes its JSON line, with "ok" false and the message under
        // "error". JsonLines drops nothing, so a second line on standard output would fail the
        // count.
        const std::vector<json> lines = JsonLines(run.out);
        ASSERT_EQ(lines.size(), 1u) << c.line << "\n" << run.out;
        EXPECT_FALSE(lines[0]["ok"].get<bool>()) << c.line;
        EXPECT_TRUE(Contains(lines[0]["error"].get<std::string>(), c.error))
            << c.line << ": " << lines[0]["error"];
    }
}

TEST(VexaScript, JsonLineForEveryCommand)
{
    CTestFolder folder;
    // Nine statements give indexes 0 to 8: two makes, select, list, info, delete, list, undo,
    // list. The delete names no object and so takes the selection, which is B at index 1.
    const CRun run = RunVexa({"--json", "-c",
                              "make box as=mesh name=A; make cylinder as=mesh name=B at=3,0,0; "
                              "select name=B; list; info 0; delete; list; undo; list"},
                             folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> lines = JsonLines(run.out);
    // This must be an ASSERT: the checks below index up to 8, and reading past the end of the
    // vector is undefined.
    ASSERT_EQ(lines.size(), 9u) << run.out;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_EQ(lines[i]["line"], i + 1);
        EXPECT_TRUE(lines[i]["ok"].get<bool>()) << lines[i];
    }
    EXPECT_EQ(lines[0]["added"][0]["name"], "A");
    EXPECT_EQ(lines[2]["selected"], json::array({1}));
    const json& listed = lines[3]["objects"];
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1]["type"], "mesh");
    EXPECT_EQ(listed[1]["selected"], true);
    EXPECT_EQ(listed[0]["render_meshes"], 1);
    EXPECT_EQ(lines[4]["objects"][0]["faces"], 6);
    // Each of the six faces has four corners of its own, 6 * 4 = 24, instead of sharing the box's
    // eight, so that normals can differ across an edge.
    EXPECT_EQ(lines[4]["objects"][0]["vertices"], 24);
    EXPECT_EQ(lines[5]["deleted"], 1);
    EXPECT_EQ(lines[6]["objects"].size(), 1u);
    EXPECT_EQ(lines[8]["objects"].size(), 2u) << "undo brings the deleted object back";
    EXPECT_EQ(lines[8]["objects"][1]["id"], listed[1]["id"]) << "with its identifier";
}

TEST(VexaScript, UndoAndRedoTakeEachLineAsOneStep)
{
    CTestFolder folder;
    // The history holds four steps: make, make, rename, delete all. The undo at 4 takes back the
    // deletion and the undo at 6 the rename; the redos at 8 and 9 repeat both, so the list at 10
    // is empty. The redo at 11 has nothing left and fails, which makes the status 2.
    const CRun run = RunVexa(
        {"--json", "-c",
         "make box as=mesh; make sphere as=mesh; rename 1 Ball; delete all; undo; list; undo; "
         "list; redo; redo; list; redo"},
        folder.Path());
    EXPECT_EQ(run.status, 2);
    const std::vector<json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 12u) << run.out;
    EXPECT_EQ(lines[4]["undone"], "delete all");
    EXPECT_EQ(lines[5]["objects"].size(), 2u) << "both deletions were one step";
    EXPECT_EQ(lines[5]["objects"][1]["name"], "Ball");
    EXPECT_EQ(lines[7]["objects"][1]["name"], "sphere") << "the attribute change undone";
    EXPECT_EQ(lines[10]["objects"].size(), 0u);
    EXPECT_EQ(lines[11]["error"], "nothing to redo");
}

TEST(VexaScript, MeshFilesRoundTrip)
{
    CTestFolder folder;
    // The indexes used below: 0 and 1 make, 2 to 4 export, 5 new, 6 to 8 import, 9 info. Emptying
    // the document at 5 makes the three imports objects 0, 1 and 2; "discard" is needed because
    // the made objects are unsaved.
    const CRun run =
        RunVexa({"--json", "-c",
                 "make box as=mesh size=2,1,1; make torus as=mesh at=5,0,0; export "
                 "both.ply; export box.stl 0; export box.off 0; new discard; import both.ply; "
                 "import box.stl; import box.off name=Third; info all"},
                folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> lines = JsonLines(run.out);
    const json& objects = lines.back()["objects"];
    ASSERT_EQ(objects.size(), 3u) << run.out;
    // Without name= an imported object is named after its file, less the extension; box.off is
    // given a name and keeps that one.
    EXPECT_EQ(objects[0]["name"], "both");
    // The box has 6 faces and the torus 48 * 24 = 1152, which makes 1158.
    EXPECT_EQ(objects[0]["faces"], 6 + 48 * 24) << "box and torus in one mesh";
    // STL keeps no shared vertices and no normals: the crease angle makes the box's again
    EXPECT_EQ(objects[1]["vertices"], 24);
    EXPECT_EQ(lines[7]["derived_normals"], true);
    EXPECT_EQ(objects[2]["name"], "Third");

    // glTF holds triangles: the box comes back as its twelve
    const CRun gltf = RunVexa({"--json", "-c",
                               "make box as=mesh; export a.glb; export b.gltf; new discard; "
                               "import a.glb; import b.gltf; info all"},
                              folder.Path());
    ASSERT_EQ(gltf.status, 0) << gltf.err;
    const std::vector<json> gltfLines = ResultLines(gltf.out);
    const json& both = gltfLines.back()["objects"];
    ASSERT_EQ(both.size(), 2u);
    for (const json& object : both)
    {
        // Six quads split in two make 12 triangles, while the 24 corner vertices stay as they
        // were.
        EXPECT_EQ(object["faces"], 12);
        EXPECT_EQ(object["vertices"], 24);
    }
}

TEST(VexaScript, RefusedMeshFileNamesItAndChangesNothing)
{
    CTestFolder folder;
    // The face asks for vertex 9 where the file has two, so the file must be refused as a whole.
    WriteFile(folder / "bad.obj", "v 0 0 0\nv 1 0 0\nf 1 2 9\n");
    // Standard input that is not a terminal is read line by line, each line on its own.
    const CRun run = RunVexa({"--json"}, folder.Path(), "make box as=mesh\nimport bad.obj\nlist\n");
    // Unlike a script or -c, lines from standard input go on after a refused one, and the refusal
    // does not show in the exit status. The list that follows still finds just the box.
    EXPECT_EQ(run.status, 0);
    const std::vector<json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_FALSE(lines[1]["ok"].get<bool>());
    EXPECT_TRUE(Contains(lines[1]["error"].get<std::string>(), "bad.obj")) << lines[1];
    EXPECT_EQ(lines[2]["objects"].size(), 1u);
}

TEST(VexaRender, PictureAndMeshFileOfTheDocument)
{
    CTestFolder folder;
    const CRun run = RunVexa({"--json", "-c",
                              "make box as=mesh; make sphere as=mesh at=3,0,0 segments=16; "
                              "render a.png 320 200 view front; render a.obj; select 1; render "
                              "b.png 64 64 wireframe"},
                             folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> lines = JsonLines(run.out);
    const json& picture = lines[2];
    EXPECT_EQ(picture["width"], 320);
    EXPECT_EQ(picture["view"], "front");
    EXPECT_EQ(picture["objects"], 2);
    EXPECT_EQ(picture["own_meshes"], 2);
    EXPECT_EQ(picture["provider_draws"], 0);
    // The box gives 12 triangles. The sphere of 16 segments gives a fan of 16 at each pole, 32,
    // and six bands of 16 quads between them, 16 * 6 * 2 = 192. Together that is 236.
    EXPECT_EQ(picture["triangles"], 12 + 16 * 2 + 16 * 6 * 2);
    // Object 1 is selected by now, so the second picture is framed on it and not on the whole
    // document.
    EXPECT_EQ(lines[5]["framed_selection"], true);
    // the PNG's own header says its size
    const std::string png = ReadFile(folder / "a.png");
    // Height takes bytes 20 to 23, so 24 bytes must be there. A PNG starts with an 8-byte
    // signature, whose bytes 1 to 3 spell "PNG", then the length and type of its first chunk, then
    // width at 16 and height at 20.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Reads four bytes, highest first: 0, 0, 1, 64 is 1 * 256 + 64 = 320. The casts matter where
    // char is signed: the height's byte 200 would otherwise become -56 and spoil the upper bits.
    auto be32 = [&](size_t at)
    {
        return (unsigned char)png[at] << 24 | (unsigned char)png[at + 1] << 16 |
               (unsigned char)png[at + 2] << 8 | (unsigned char)png[at + 3];
    };
    EXPECT_EQ(be32(16), 320u);
    EXPECT_EQ(be32(20), 200u);
    const std::string obj = ReadFile(folder / "a.obj");
    EXPECT_TRUE(Contains(obj, "\nf ")) << "the drawn meshes as faces";
}

TEST(VexaRender, BrepsAreDrawnWithTheirRenderMeshes)
{
    CTestFolder folder;
    // The renders are at indexes 3 and 5, each after a change of quality. Both breps exist before
    // the first change, so the setting has to reach objects already made.
    const CRun run =
        RunVexa({"--json", "-c",
                 "make box; make cylinder at=2,0,0; properties quality=fine; "
                 "render a.png 100 100; properties quality=coarse; render b.png 100 100"},
                folder.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> lines = JsonLines(run.out);
    EXPECT_EQ(lines[0]["added"][0]["type"], "brep");
    // A brep has one render mesh for each face: six for the box, three for the cylinder with its
    // side and two caps.
    EXPECT_EQ(lines[0]["added"][0]["render_meshes"], 6);
    EXPECT_EQ(lines[1]["added"][0]["render_meshes"], 3);
    EXPECT_GT(lines[3]["triangles"].get<int>(), lines[5]["triangles"].get<int>())
        << "finer render meshes make more triangles";
}

TEST(VexaScript, StepPartWrittenAndReadBack)
{
    CTestFolder folder;
    // The points are one flat list of x,y,z: (0,0,0), (2,0,0), (2,1,0), (0,1,0). Four sides and
    // two caps give the six render meshes expected after reading back. The trailing ';' adds no
    // statement, so four lines come out.
    const CRun run = RunVexa({"--json", "-c",
                              "make prism points=0,0,0,2,0,0,2,1,0,0,1,0 height=0.5; make "
                              "cylinder as=mesh; export part.step 0; export mesh.step 1; "},
                             folder.Path());
    EXPECT_EQ(run.status, 2);
    const std::vector<json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_TRUE(lines[2]["ok"].get<bool>()) << lines[2];
    EXPECT_TRUE(Contains(lines[3]["error"].get<std::string>(), "only surfaces and breps"));

    // A new process can know the part only from the file left in the folder. No part.igs was ever
    // written, so the second import has to fail.
    const CRun back =
        RunVexa({"--json", "-c", "import part.step; import part.igs; list"}, folder.Path());
    const std::vector<json> read = JsonLines(back.out);
    ASSERT_GE(read.size(), 2u) << back.out;
    EXPECT_EQ(read[0]["added"][0]["type"], "brep");
    EXPECT_EQ(read[0]["added"][0]["render_meshes"], 6);
    EXPECT_EQ(read[0]["added"][0]["name"], "part");
    EXPECT_FALSE(read[1]["ok"].get<bool>());
    EXPECT_TRUE(Contains(read[1]["error"].get<std::string>(), "part.igs")) << read[1];
}

TEST(VexaScript, TextureMappingsAndProperties)
{
    CTestFolder folder;
    // Twelve statements but eleven lines: adding Tiles a second time fails at index 10, so the
    // assignment of Nope does not run. The undo at 7 takes back the assignment at 4, since the
    // info and list between them change nothing.
    const CRun run = RunVexa(
        {"--json", "-c",
         "make box as=mesh; make sphere as=mesh; mapping add Tiles type=box size=0.5; mapping "
         "edit Tiles capped=yes; mapping assign Tiles all channel=2; info 1; mapping list; undo; "
         "info 1; properties angle=10 relative=0.002; mapping add Tiles; mapping assign Nope 0"},
        folder.Path());
    EXPECT_EQ(run.status, 2);
    const std::vector<json> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 11u) << run.out;
    EXPECT_EQ(lines[2]["mapping"]["type"], "box");
    EXPECT_EQ(lines[3]["mapping"]["capped"], true);
    EXPECT_NE(lines[2]["mapping"]["crc"], lines[3]["mapping"]["crc"])
        << "capping shapes the coordinates";
    EXPECT_EQ(lines[4]["assigned"], 2);
    const json& channels = lines[5]["objects"][0]["mapping_channels"];
    ASSERT_EQ(channels.size(), 1u);
    // The channel is the number given on the command, not a position: channel 2 is the sole entry,
    // at index 0.
    EXPECT_EQ(channels[0]["channel"], 2);
    EXPECT_EQ(channels[0]["mapping_name"], "Tiles");
    EXPECT_EQ(lines[6]["mappings"].size(), 1u);
    EXPECT_EQ(lines[8]["objects"][0]["mapping_channels"].size(), 0u)
        << "the assignment is an attribute change, taken back by undo";
    EXPECT_DOUBLE_EQ(lines[9]["render_mesh"]["angle"].get<double>(), 10.0);
    EXPECT_DOUBLE_EQ(lines[9]["render_mesh"]["relative"].get<double>(), 0.002);
    EXPECT_TRUE(Contains(lines[10]["error"].get<std::string>(), "already")) << lines[10];
}

TEST(VexaScript, NewAndQuitKeepUnsavedChanges)
{
    CTestFolder folder;
    const CRun run = RunVexa({"--json", "-c", "make box as=mesh; new"}, folder.Path());
    EXPECT_EQ(run.status, 2);
    // The message goes to standard error even with --json.
    EXPECT_TRUE(Contains(run.err, "save it first, or new discard")) << run.err;
    const CRun discard =
        RunVexa({"--json", "-c", "make box as=mesh; new discard; list"}, folder.Path());
    ASSERT_EQ(discard.status, 0) << discard.err;
    EXPECT_EQ(JsonLines(discard.out)[2]["objects"].size(), 0u);
}

} // namespace
