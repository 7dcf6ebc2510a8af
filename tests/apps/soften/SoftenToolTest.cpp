#include "apps/soften/SoftenTool.h"

#include "apps/meshio/MeshFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct CRun
{
    int status = -1;
    std::string out, err;
};

CRun RunTool(std::vector<std::string> args)
{
    args.insert(args.begin(), "calvora-soften");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    CRun run;
    run.status = SoftenMain(int(argv.size()), argv.data(), out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

std::string Temp(const std::string& name)
{
    return testing::TempDir() + "soften_" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

std::string WriteFile(const std::string& name, const std::string& text)
{
    const std::string path = Temp(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// The unit box with 8 shared corners and no normals: the tool must derive split normals.
const char* const kSharedBox = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\n"
                               "v 0 1 1\nf 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\n"
                               "f 4 1 5 8\n";

// The same box with one shared normal per corner: smooth, so there is nothing to soften.
std::string SmoothBox()
{
    std::string text = kSharedBox;
    text = std::regex_replace(text, std::regex("f (\\d) (\\d) (\\d) (\\d)"),
                              "f $1//$1 $2//$2 $3//$3 $4//$4");
    for (const char* n :
         {"-1 -1 -1", "1 -1 -1", "1 1 -1", "-1 1 -1", "-1 -1 1", "1 -1 1", "1 1 1", "-1 1 1"})
        text += std::string("vn ") + n + "\n";
    return text;
}

// A value of the --stats line: the text after "key": up to the next comma or brace.
std::string Field(const std::string& json, const std::string& key)
{
    const std::regex pattern("\"" + key + "\": (\"[^\"]*\"|[^,}]+)");
    std::smatch match;
    return std::regex_search(json, match, pattern) ? match[1].str() : "<missing>";
}

QX_Mesh ReadBack(const std::string& path)
{
    QX_Mesh mesh;
    EXPECT_TRUE(ReadMeshFile(path, mesh).Ok()) << path;
    return mesh;
}

} // namespace

TEST(SoftenTool, usageErrorsExitWithOne)
{
    const std::string input = WriteFile("box.obj", kSharedBox);
    const std::string output = Temp("out.obj");
    struct Case
    {
        std::vector<std::string> args;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "INPUT is required"},
        {{input}, "--output is required"},
        {{input, "-o", output, "--bogus"}, "--bogus"},
        {{input, "-o", output, "--softening", "abc"}, "--softening"},
        {{input, "-o", output, "--softening", "-1"}, "--softening must be a finite number"},
        {{input, "-o", output, "--softening", "inf"}, "--softening must be a finite number"},
        {{input, "-o", output, "--decimals", "21"}, "--decimals"},
        {{input, "-o", output, "--crease-angle", "200"}, "--crease-angle"},
        {{input, "-o", Temp("out.glb")}, "cannot write this format"},
        {{input, "-o", Temp("out.txt")}, "cannot write this format"},
        {{Temp("in.xyz"), "-o", output}, "unknown mesh format"},
    };
    for (const Case& c : cases)
    {
        const CRun run = RunTool(c.args);
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        EXPECT_EQ(run.status, kSoftenUsage) << line << run.err;
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << line << run.err;
        EXPECT_TRUE(run.out.empty()) << line;
    }
    EXPECT_EQ(RunTool({"--help"}).status, kSoftenOk);
}

TEST(SoftenTool, badInputExitsWithTwoAndUnwritableOutputWithThree)
{
    const std::string input = WriteFile("box.obj", kSharedBox);
    struct Case
    {
        std::vector<std::string> args;
        int status;
        const char* expected;
    };
    const Case cases[] = {
        {{Temp("missing.obj"), "-o", Temp("o.obj")}, kSoftenBadInput, "missing.obj: cannot read"},
        {{WriteFile("range.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n"), "-o", Temp("o.obj")},
         kSoftenBadInput,
         "range.obj: line 4: vertex index out of range"},
        {{WriteFile("empty.stl", "solid empty\nendsolid\n"), "-o", Temp("o.obj")},
         kSoftenBadInput,
         "empty.stl: the file holds no faces"},
        {{input, "-o", "/nonexistent/folder/o.obj"},
         kSoftenCannotWrite,
         "/nonexistent/folder/o.obj: cannot create"},
    };
    for (const Case& c : cases)
    {
        const CRun run = RunTool(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    }
}

TEST(SoftenTool, statsLineDescribesTheRun)
{
    // This test verifies the figures of --stats on a box whose normals the tool derives: 24
    // split vertices, 12 crease edges, and the output file matching the counts.
    const std::string input = WriteFile("box \"quoted\".obj", kSharedBox);
    const std::string output = Temp("out.ply");
    const CRun run = RunTool({input, "-o", output, "--stats"});
    ASSERT_EQ(run.status, kSoftenOk) << run.err;
    ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
    EXPECT_EQ(run.out.front(), '{');
    EXPECT_NE(
        run.out.find("\"input\": \"" + std::regex_replace(input, std::regex("\""), "\\\"") + "\""),
        std::string::npos)
        << run.out;
    EXPECT_EQ(Field(run.out, "vertices_in"), "24");
    EXPECT_EQ(Field(run.out, "faces_in"), "6");
    EXPECT_EQ(Field(run.out, "creases"), "12");
    EXPECT_EQ(Field(run.out, "softened"), "true");
    EXPECT_EQ(Field(run.out, "weld_distance"), "1e-10");
    EXPECT_EQ(Field(run.out, "seconds").find_first_not_of("0123456789.e-"), std::string::npos);
    const QX_Mesh mesh = ReadBack(output);
    EXPECT_EQ(Field(run.out, "vertices_out"), std::to_string(mesh.VertexCount()));
    EXPECT_EQ(Field(run.out, "faces_out"), std::to_string(mesh.FaceCount()));
    EXPECT_GT(mesh.FaceCount(), 6);
    EXPECT_TRUE(run.err.empty()) << "no summary with --stats: " << run.err;

    // Without auto-align there is no weld distance; --decimals sets it otherwise.
    EXPECT_EQ(
        Field(RunTool({input, "-o", output, "--stats", "--no-auto-align"}).out, "weld_distance"),
        "null");
    EXPECT_EQ(
        Field(RunTool({input, "-o", output, "--stats", "--decimals", "3"}).out, "weld_distance"),
        "0.001");
}

TEST(SoftenTool, summaryGoesToStandardError)
{
    const CRun run =
        RunTool({WriteFile("box.obj", kSharedBox), "-o", Temp("out.obj"), "--chamfer"});
    ASSERT_EQ(run.status, kSoftenOk);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find("24 vertices, 6 faces, 12 creases; softened by 0.1 (chamfer)"),
              std::string::npos)
        << run.err;
}

TEST(SoftenTool, creaseAngleForcesDerivedNormals)
{
    // The smooth box has normals of its own and so no creases; --crease-angle replaces them.
    const std::string input = WriteFile("smooth.obj", SmoothBox());
    const std::string output = Temp("out.obj");
    EXPECT_EQ(Field(RunTool({input, "-o", output, "--stats"}).out, "creases"), "0");
    const CRun forced = RunTool({input, "-o", output, "--stats", "--crease-angle", "30"});
    EXPECT_EQ(Field(forced.out, "creases"), "12");
    EXPECT_EQ(Field(forced.out, "vertices_in"), "24");
    const CRun wide = RunTool({input, "-o", output, "--stats", "--crease-angle", "95"});
    EXPECT_EQ(Field(wide.out, "creases"), "0") << "right angles are below 95 degrees";
}

TEST(SoftenTool, refusedMeshIsCopiedWithAWarning)
{
    // Three quads on one edge: not manifold, so the engine refuses and the input goes out.
    const std::string input =
        WriteFile("fins.obj", "v 0 0 0\nv 0 1 0\nv 1 0 0\nv 1 1 0\nv -1 0 0\nv -1 1 0\nv 0 0 1\n"
                              "v 0 1 1\nf 1 3 4 2\nf 2 6 5 1\nf 1 2 8 7\n");
    const std::string output = Temp("out.off");
    const CRun run = RunTool({input, "-o", output, "--stats"});
    EXPECT_EQ(run.status, kSoftenOk);
    EXPECT_EQ(Field(run.out, "softened"), "false");
    EXPECT_NE(run.err.find("warning: " + input + ": not softened, because it is not manifold"),
              std::string::npos)
        << run.err;
    const QX_Mesh mesh = ReadBack(output);
    EXPECT_EQ(mesh.FaceCount(), 3);
    EXPECT_EQ(Field(run.out, "vertices_out"), Field(run.out, "vertices_in"));
}

TEST(SoftenTool, unweldAndTriangulateShapeTheOutput)
{
    const std::string input = WriteFile("box.obj", kSharedBox);
    const std::string output = Temp("out.ply");
    ASSERT_EQ(RunTool({input, "-o", output, "--unweld", "--triangulate"}).status, kSoftenOk);
    const QX_Mesh mesh = ReadBack(output);
    std::vector<int> uses(size_t(mesh.VertexCount()), 0);
    for (const QX_MeshFace& face : mesh.m_faces)
    {
        EXPECT_TRUE(face.IsTriangle());
        for (int corner = 0; corner < 3; ++corner)
            ++uses[size_t(face.vi[corner])];
    }
    // Unwelding gives every corner its own vertex before the quads are split, so a vertex
    // serves at most the two triangles of its quad.
    for (int v = 0; v < mesh.VertexCount(); ++v)
        EXPECT_LE(uses[size_t(v)], 2) << "vertex " << v;
}
