/*
 * Runs the command-line tool inside the test process through SoftenMain and checks what a user or
 * a script would see: the exit status, the text on both streams, the JSON line of --stats and the
 * meshes written. Most tests follow one path: a small OBJ text goes to a temporary file, RunTool
 * runs the tool on it with string streams, and Field, Lines and ReadBack take the results apart.
 * The tests share no state but the temporary folder, where file names carry the name of the
 * running test. The last test runs the tool in a child process, since it limits the memory of the
 * whole process.
 */
#include "apps/soften/SoftenTool.h"

#include "apps/meshio/MeshFile.h"
#include "engine/CreaseNormals.h"
#include "tests/engine/TestMeshes.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// What one run of the tool leaves behind: its exit status and the full text of both output
// streams.
struct CRun
{
    // Stays -1 only until RunTool stores the result of SoftenMain.
    int status = -1;
    std::string out, err;
};

// Takes the arguments as typed after the program name and puts that name in front, so that they
// start at argv[1] as in a real run. The streams come from the caller: RunTool collects them in
// strings, the out-of-memory test passes the real standard error.
int RunToolOn(std::vector<std::string> args, std::ostream& out, std::ostream& err)
{
    args.insert(args.begin(), "calvora-soften");
    // The pointers lead into the strings of args, so args must not change once this loop has
    // started; the program name has to be inserted before it.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    return SoftenMain(int(argv.size()), argv.data(), out, err);
}

CRun RunTool(std::vector<std::string> args)
{
    std::ostringstream out, err;
    CRun run;
    // The streams are turned into strings only after the run has returned, so they hold everything
    // it wrote.
    run.status = RunToolOn(std::move(args), out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Needs a running test, because current_test_info() is null outside one. In the test
// statsLineDescribesTheRun, "out.ply" becomes soften_statsLineDescribesTheRun_out.ply in the
// temporary folder, so tests may use the same short names without overwriting each other's files.
// The same name within one test gives the same path again.
std::string Temp(const std::string& name)
{
    return testing::TempDir() + "soften_" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
}

std::string WriteFile(const std::string& name, const std::string& text)
{
    const std::string path = Temp(name);
    // The unnamed stream is closed at the end of this statement, so the text is on disk before the
    // path is handed out. Binary mode keeps the line ends as given.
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
    // Gives each corner the normal with the number of its vertex: "f 1 4 3 2" becomes "f 1//1 4//4
    // 3//3 2//2". The "v" lines do not match, since the pattern wants an "f" in front of its four
    // numbers.
    text = std::regex_replace(text, std::regex("f (\\d) (\\d) (\\d) (\\d)"),
                              "f $1//$1 $2//$2 $3//$3 $4//$4");
    // One normal per vertex, in the order of the "v" lines, each pointing away from the centre of
    // the box: vertex 1 at (0,0,0) gets (-1,-1,-1). The order matters because the faces use one
    // number for both.
    for (const char* n :
         {"-1 -1 -1", "1 -1 -1", "1 1 -1", "-1 1 -1", "-1 -1 1", "1 -1 1", "1 1 1", "-1 1 1"})
        text += std::string("vn ") + n + "\n";
    return text;
}

// A value of the --stats line: the text after "key": up to the next comma or brace, or a
// whole string or array.
std::string Field(const std::string& json, const std::string& key)
{
    // The alternatives are tried from left to right, so a string or an array is taken whole,
    // commas included: dropped_faces_example gives "[5, 5, 5]", not "[5". Strings keep their
    // quotes in the result. The quotes around the key keep "softening" from matching
    // "softening_percent". The key goes into the pattern as it is, which suits keys of letters and
    // underscores.
    const std::regex pattern("\"" + key + "\": (\"[^\"]*\"|\\[[^\\]]*\\]|[^,}]+)");
    std::smatch match;
    // A key that is absent gives a text that equals no expected value, so the comparison fails and
    // shows what happened.
    return std::regex_search(json, match, pattern) ? match[1].str() : "<missing>";
}

// Three quads on one edge: not manifold.
const char* const kFins = "v 0 0 0\nv 0 1 0\nv 1 0 0\nv 1 1 0\nv -1 0 0\nv -1 1 0\nv 0 0 1\n"
                          "v 0 1 1\nf 1 3 4 2\nf 2 6 5 1\nf 1 2 8 7\n";

// A folder of its own for the test, empty.
std::string TempDir(const std::string& name)
{
    const std::string path = Temp(name);
    // Files of an earlier run would otherwise still be there, as the path is the same each time.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty string, not a failure; a test that compares two
    // files has to check that they are not empty.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The newline at the end of the text adds no empty line, so the size of the result is the number
// of lines printed.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

QX_Mesh ReadBack(const std::string& path)
{
    QX_Mesh mesh;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not compile in
    // a function that returns a mesh. After a failed read the test goes on with whatever the
    // reader left in the mesh.
    EXPECT_TRUE(ReadMeshFile(path, mesh).Ok()) << path;
    return mesh;
}

} // namespace

// Each case is one wrong command line. It must end with the usage status, name the mistake, show
// the usage text and print nothing on standard output; after all the cases, no output may exist.
TEST(SoftenTool, usageErrorsExitWithOneBeforeAnyFileIsRead)
{
    const std::string input = WriteFile("box.obj", kSharedBox);
    const std::string other = WriteFile("other.obj", kSharedBox);
    const std::string output = Temp("out.obj");
    const std::string dir = Temp("dir");
    // The last checks expect this folder to be absent, so one left by an earlier run has to go
    // first.
    std::filesystem::remove_all(dir);
    // A second file with the file name of the input but in another folder: with --out-dir both
    // would get the same output path.
    const std::string sameName =
        TempDir("same") + "/" + std::filesystem::path(input).filename().string();
    std::ofstream(sameName) << kSharedBox;
    // What other.obj becomes in that folder as PLY, given as an input too.
    const std::string otherPly =
        Temp("same") + "/" +
        std::filesystem::path(other).filename().replace_extension(".ply").string();
    struct Case
    {
        std::vector<std::string> args;
        std::string expected;
    };
    // The files in.xyz and the PLY named by otherPly are never created, so these cases pass only
    // if the tool judges by the paths alone. The case with otherPly holds two conflicts, as both
    // inputs also lead to one output; the message about replacing an input is the one expected.
    const Case cases[] = {
        {{}, "INPUT is required"},
        {{input}, "no output: give -o OUTPUT or --out-dir DIR"},
        {{input, other, "-o", output}, "several inputs need --out-dir"},
        {{input, "-o", output, "--out-dir", dir}, "either -o OUTPUT or --out-dir DIR"},
        {{input, "-o", output, "--format", "ply"}, "--format goes with --out-dir"},
        {{input, "--out-dir", dir, "--format", "xyz"}, "--format xyz: unknown mesh format"},
        {{input, sameName, "--out-dir", dir},
         "would both be written to " + dir + "/" +
             std::filesystem::path(input).filename().string()},
        {{input, input, "--out-dir", dir}, "would both be written"},
        {{input, "-o", input}, "the output would replace the input"},
        {{input, "--out-dir", testing::TempDir()}, "the output would replace the input"},
        {{other, otherPly, "--out-dir", Temp("same"), "--format", "ply"},
         "would replace the input " + otherPly},
        {{input, "-o", output, "--bogus"}, "--bogus"},
        {{input, "-o", output, "--decimals", "21"}, "--decimals"},
        {{input, "-o", output, "--crease-angle", "200"}, "--crease-angle"},
        {{input, "-o", output, "-j", "0"}, "--jobs"},
        {{input, "-o", output, "--max-vertices", "0"}, "--max-vertices"},
        {{input, "-o", Temp("out.txt")}, "out.txt: cannot write this format"},
        {{Temp("in.xyz"), "-o", output}, "in.xyz: unknown mesh format"},
        {{input, Temp("in.xyz"), "--out-dir", dir}, "in.xyz: unknown mesh format"},
    };
    for (const Case& c : cases)
    {
        const CRun run = RunTool(c.args);
        // The command as typed, to tell the cases apart when one fails.
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        EXPECT_EQ(run.status, kSoftenUsage) << line << run.err;
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << line << run.err;
        EXPECT_NE(run.err.find("usage: calvora-soften"), std::string::npos) << line;
        EXPECT_TRUE(run.out.empty()) << line;
    }
    EXPECT_FALSE(std::filesystem::exists(dir)) << "no folder made before the usage is settled";
    EXPECT_FALSE(std::filesystem::exists(output));
    // Some of the cases name the input itself as the output, so its contents must have survived
    // them.
    EXPECT_EQ(ReadFile(input), kSharedBox);
}

// A number alone is a distance; with a percent sign it is a share of the diagonal of the bounding
// box. The accepted texts are checked through --stats, which gives the resulting distance and the
// percentage, null where none was given.
TEST(SoftenTool, softeningIsAbsoluteOrAPercentageOfTheDiagonal)
{
    // The derived-normal box spans [0,1]^3: its diagonal is the square root of 3.
    const std::string input = WriteFile("box.obj", kSharedBox);
    const std::string output = Temp("out.obj");
    struct Accepted
    {
        const char* text;
        double distance;
        const char* percent;
    };
    const Accepted accepted[] = {
        {"0.25", 0.25, "null"},
        {"1e-3", 0.001, "null"},
        {"2%", std::sqrt(3.0) * 2 / 100, "2"},
        {"0.5%", std::sqrt(3.0) * 0.5 / 100, "0.5"},
        {"0%", 0.0, "0"},
        {"0", 0.0, "null"},
    };
    for (const Accepted& c : accepted)
    {
        const CRun run = RunTool({input, "-o", output, "--stats", "--softening", c.text});
        ASSERT_EQ(run.status, kSoftenOk) << c.text << run.err;
        // The distance is read back from the JSON text and may differ by a few units in the last
        // place only, so the tool has to print it with nearly all the digits of a double.
        EXPECT_DOUBLE_EQ(std::strtod(Field(run.out, "softening").c_str(), nullptr), c.distance)
            << c.text;
        EXPECT_EQ(Field(run.out, "softening_percent"), c.percent) << c.text;
    }
    // The summary rounds where the JSON does not: 2% of 1.7320508 is 0.0346410, shown as 0.034641.
    const CRun summary = RunTool({input, "-o", output, "--softening", "2%"});
    EXPECT_NE(summary.err.find("softened by 0.034641 (2% of the diagonal)"), std::string::npos)
        << summary.err;

    // strtod alone would let many of these through: it skips leading blanks, knows inf, nan and
    // hexadecimal numbers, and turns 1e999 into infinity. The message has to repeat the text
    // exactly as given, even when it is empty.
    for (const char* text : {"2 %", "%", "-1%", "nan%", "inf%", "2%%", " 2", "", "abc", "-1", "inf",
                             "nan", "1e999", "0x10"})
    {
        const CRun run = RunTool({input, "-o", output, "--softening", text});
        EXPECT_EQ(run.status, kSoftenUsage) << "'" << text << "'";
        EXPECT_NE(run.err.find(std::string("--softening ") + text + ": not a distance"),
                  std::string::npos)
            << run.err;
    }
}

// One case or more for each status that a single file can end with once the command line is
// accepted, each with a part of the message that goes with it.
TEST(SoftenTool, exitStatusSaysWhatBecameOfTheFile)
{
    const std::string input = WriteFile("box.obj", kSharedBox);
    const std::string fins = WriteFile("fins.obj", kFins);
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string expected;
    };
    // In range.obj the face asks for vertex 9 of 3. The folder ending in .d/sub has two levels
    // that do not exist yet, so the tool must create the parent too. In the last case the output
    // folder is the path of a regular file, which cannot become a folder.
    const Case cases[] = {
        {{input, "-o", Temp("o.obj")}, kSoftenOk, "softened by 0.1"},
        {{fins, "-o", Temp("o.obj"), "--strict"}, kSoftenNotSoftened, "not softened, because"},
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
        {{input, "--out-dir", input + ".d/sub", "-j", "1"},
         kSoftenOk,
         "box.obj.d/sub/soften_exitStatusSaysWhatBecameOfTheFile_box.obj"},
        {{input, "--out-dir", input}, kSoftenCannotWrite, "cannot create the output folder"},
    };
    for (const Case& c : cases)
    {
        const CRun run = RunTool(c.args);
        EXPECT_EQ(run.status, c.status) << c.args[0] << run.err;
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    }
    // Takes away the folder the tool made, so that the next run has to create it again.
    std::filesystem::remove_all(input + ".d");
}

TEST(SoftenTool, gltfOutputIsWrittenOrRefusedByTheWriter)
{
    // The writer decides: either the file reads back, or exit 3 with the writer's message.
    const std::string input = WriteFile("box.obj", kSharedBox);
    for (const char* name : {"out.gltf", "out.glb"})
    {
        const std::string output = Temp(name);
        // Without this, a file from an earlier run could be read back in place of the one this run
        // should write.
        std::filesystem::remove(output);
        const CRun run = RunTool({input, "-o", output});
        if (run.status == kSoftenOk)
            EXPECT_GT(ReadBack(output).FaceCount(), 6) << name;
        else
        {
            EXPECT_EQ(run.status, kSoftenCannotWrite) << name << run.err;
            EXPECT_NE(run.err.find(output + ": "), std::string::npos) << run.err;
        }
    }
}

TEST(SoftenTool, maxVerticesBoundsWhatAReaderMayBuild)
{
    // The derived-normal box placed twice by a glTF scene: 48 vertices once read.
    QX_Mesh box;
    ASSERT_TRUE(ReadMeshFile(WriteFile("box.obj", kSharedBox), box).Ok());
    // Splits the 8 shared corners into one vertex per face and corner, 6 times 4 or 24, and stores
    // the normals with them.
    ASSERT_TRUE(ComputeCreaseNormals(box));
    // The copy is taken before the box is moved, so the two boxes span 0 to 1 and 3 to 4 along x
    // and do not touch. Together they have the 48 vertices that the limits below are set around.
    QX_Mesh twice = box;
    for (QX_3fPoint& p : box.m_vertices)
        p.x += 3;
    twice.Append(box);
    const std::string input = Temp("boxes.glb");
    ASSERT_TRUE(WriteMeshFile(input, twice).Ok());
    const std::string output = Temp("out.obj");

    // One vertex too few must be refused, and exactly 48 must pass, so the limit itself is still
    // allowed. The refusal counts as bad input and names both the file and the option that raises
    // the limit.
    const CRun refused = RunTool({input, "-o", output, "--max-vertices", "47"});
    EXPECT_EQ(refused.status, kSoftenBadInput) << refused.err;
    EXPECT_NE(refused.err.find(input + ": "), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--max-vertices"), std::string::npos) << refused.err;
    const CRun read = RunTool({input, "-o", output, "--max-vertices", "48", "--stats"});
    EXPECT_EQ(read.status, kSoftenOk) << read.err;
    EXPECT_EQ(Field(read.out, "vertices_in"), "48");
}

// The cases fix the order of the statuses from mild to bad: softened, not softened, bad input,
// cannot write. Each mixed case holds files of different outcomes, and the run as a whole must
// return the worst of them.
TEST(SoftenTool, severalFilesRunApartAndTheWorstStatusWins)
{
    const std::string box = kSharedBox;
    const std::string malformed = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n";
    struct Case
    {
        const char* name;
        // The pointer also tells the files apart later: a file is the malformed one if it points
        // to that very string. A null pointer stands for the box written by WriteMeshFile in the
        // format of the file name, as b.off has no OBJ text.
        std::vector<std::pair<std::string, const std::string*>> files; // name, contents
        std::vector<std::string> blocked; // outputs that are folders, so cannot be written
        int status;
    };
    const std::string fins = kFins;
    const Case cases[] = {
        {"good", {{"a.obj", &box}, {"b.off", nullptr}, {"c.obj", &box}}, {}, kSoftenOk},
        {"refused", {{"a.obj", &box}, {"fins.obj", &fins}}, {}, kSoftenNotSoftened},
        {"bad",
         {{"fins.obj", &fins}, {"bad.obj", &malformed}, {"a.obj", &box}},
         {},
         kSoftenBadInput},
        {"blocked", {{"bad.obj", &malformed}, {"a.obj", &box}}, {"a.obj"}, kSoftenCannotWrite},
    };
    for (const Case& c : cases)
    {
        const std::string in = TempDir(std::string(c.name) + "_in");
        // Only the path is made, not the folder: except in the blocked case, the tool has to
        // create it.
        const std::string out = Temp(std::string(c.name) + "_out");
        std::filesystem::remove_all(out);
        std::vector<std::string> args;
        for (const auto& [name, contents] : c.files)
        {
            if (contents)
                std::ofstream(in + "/" + name) << *contents;
            else
            {
                QX_Mesh mesh;
                ASSERT_TRUE(ReadMeshFile(WriteFile("box.obj", box), mesh).Ok());
                ASSERT_TRUE(WriteMeshFile(in + "/" + name, mesh).Ok());
            }
            args.push_back(in + "/" + name);
        }
        // A folder in the place of the output file makes writing fail for that one file, while the
        // others can still be written.
        for (const std::string& name : c.blocked)
            std::filesystem::create_directories(out + "/" + name);
        args.insert(args.end(), {"--out-dir", out, "--strict", "-j", "3"});

        const CRun run = RunTool(args);
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
        const std::vector<std::string> lines = Lines(run.err);
        for (const auto& [name, contents] : c.files)
        {
            const std::string input = in + "/" + name, output = out + "/" + name;
            // Good means that an output file is written, not that the mesh was softened: the fins
            // are refused under --strict, yet they are copied and get a summary line.
            const bool good =
                contents != &malformed &&
                std::find(c.blocked.begin(), c.blocked.end(), name) == c.blocked.end();
            // One whole line per file: its summary, or its error naming the file that failed.
            const std::string summary = input + " -> " + output + ": ";
            // A malformed file is blamed on the input path, a blocked one on the output path.
            const std::string error =
                "calvora-soften: " + (contents == &malformed ? input : output) + ": ";
            // rfind with position 0 asks whether the line starts with the text. Exactly one such
            // line per file also shows that the workers do not mix their text within a line or
            // report a file twice.
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                    [&](const std::string& l)
                                    { return l.rfind(good ? summary : error, 0) == 0; }),
                      1)
                << c.name << " " << name << "\n"
                << run.err;
            if (good)
            {
                // The fins are copied with their 3 faces, the fewest of the good files; the boxes
                // have at least 6.
                EXPECT_GE(ReadBack(output).FaceCount(), 3) << c.name << " " << name;
            }
            else if (contents == &malformed)
            {
                EXPECT_FALSE(std::filesystem::exists(output)) << c.name << " " << name;
            }
        }
        EXPECT_NE(run.err.find(std::to_string(c.files.size()) + " files: "), std::string::npos)
            << run.err;

        // With --stats, one JSON line per file on standard output, each with its own status.
        std::filesystem::remove_all(out);
        // The output folder was just cleared, so the obstacle has to be put back for the second
        // run to end like the first.
        for (const std::string& name : c.blocked)
            std::filesystem::create_directories(out + "/" + name);
        args.push_back("--stats");
        const CRun stats = RunTool(args);
        EXPECT_EQ(stats.status, c.status);
        const std::vector<std::string> json = Lines(stats.out);
        ASSERT_EQ(json.size(), c.files.size()) << stats.out;
        for (const std::string& line : json)
        {
            EXPECT_EQ(line.front(), '{');
            EXPECT_EQ(line.back(), '}');
            const std::string exit = Field(line, "exit");
            // The error is null exactly when an output was written, softened or as a copy; the
            // exits 0 and 4 are these two. The order of the JSON lines is not checked, since each
            // line carries its own status.
            EXPECT_EQ(Field(line, "error") == "null", exit == "0" || exit == "4") << line;
        }
    }
}

TEST(SoftenTool, parallelFilesMatchOneAtATime)
{
    // Workers share nothing but the streams: every output is byte for byte the one a lone
    // run writes, whatever the number of threads.
    const std::string in = TempDir("in");
    std::vector<std::string> args;
    // Even numbers give PLY files and odd ones OBJ, so the threads work on both formats at once.
    for (int k = 0; k < 8; ++k)
    {
        const std::string path = in + "/box" + std::to_string(k) + (k % 2 ? ".obj" : ".ply");
        QX_Mesh mesh;
        ASSERT_TRUE(ReadMeshFile(WriteFile("box.obj", kSharedBox), mesh).Ok());
        ASSERT_TRUE(ComputeCreaseNormals(mesh));
        // Box k is k + 1 times as long in x, so a result that ended up under the wrong name would
        // show. The sides stay parallel to the axes, so the normals computed before remain right.
        // The diagonals differ too, and with them the distance that 3% stands for.
        for (QX_3fPoint& p : mesh.m_vertices)
            p = QX_3fPoint(p.x * float(k + 1), p.y, p.z); // different boxes
        ASSERT_TRUE(WriteMeshFile(path, mesh).Ok());
        args.push_back(path);
    }
    const std::string alone = Temp("alone"), together = Temp("together");
    std::vector<std::string> serial = args, parallel = args;
    serial.insert(serial.end(), {"--out-dir", alone, "-j", "1", "--softening", "3%"});
    parallel.insert(parallel.end(), {"--out-dir", together, "-j", "4", "--softening", "3%"});
    // The lone run must succeed first, as its files are the standard for the parallel one.
    ASSERT_EQ(RunTool(serial).status, kSoftenOk);
    const CRun run = RunTool(parallel);
    ASSERT_EQ(run.status, kSoftenOk) << run.err;
    for (const std::string& input : args)
    {
        const std::string name = std::filesystem::path(input).filename().string();
        const std::string expected = ReadFile(alone + "/" + name);
        // ReadFile gives an empty text for a missing file, so two missing outputs would otherwise
        // count as equal.
        EXPECT_FALSE(expected.empty()) << name;
        EXPECT_EQ(ReadFile(together + "/" + name), expected) << name;
    }
    EXPECT_EQ(Lines(run.err).size(), args.size() + 1) << "a summary per file and the total";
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
    // The file has 8 vertices, but the count is taken after the normals are derived: 6 faces with
    // 4 corners each make 24. Each of the 12 edges of the box is then a crease.
    EXPECT_EQ(Field(run.out, "vertices_in"), "24");
    EXPECT_EQ(Field(run.out, "faces_in"), "6");
    EXPECT_EQ(Field(run.out, "creases"), "12");
    EXPECT_EQ(Field(run.out, "softened"), "true");
    EXPECT_EQ(Field(run.out, "weld_distance"), "1e-10");
    // Only characters that can occur in a decimal number may appear; a missing key fails here too,
    // because of the letters in "<missing>".
    EXPECT_EQ(Field(run.out, "seconds").find_first_not_of("0123456789.e-"), std::string::npos);
    const QX_Mesh mesh = ReadBack(output);
    // The counts are compared with the file as read back, so they must describe what was really
    // written and not just the mesh in memory.
    EXPECT_EQ(Field(run.out, "vertices_out"), std::to_string(mesh.VertexCount()));
    EXPECT_EQ(Field(run.out, "faces_out"), std::to_string(mesh.FaceCount()));
    EXPECT_GT(mesh.FaceCount(), 6);
    EXPECT_TRUE(run.err.empty()) << "no summary with --stats: " << run.err;

    // Every key, in its place, and the figures a script reads without special cases.
    std::vector<std::string> keys;
    // Collects the keys in the order they are printed, so a key that is added, renamed or moved
    // breaks the comparison below. The quoted part of the file name is not taken for a key, as no
    // colon follows it.
    const std::regex key("\"([a-z_]+)\": ");
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), key);
         it != std::sregex_iterator(); ++it)
        keys.push_back((*it)[1]);
    const std::vector<std::string> expected = {"input",
                                               "output",
                                               "exit",
                                               "error",
                                               "strict",
                                               "softening",
                                               "softening_percent",
                                               "vertices_in",
                                               "faces_in",
                                               "creases",
                                               "softened",
                                               "vertices_out",
                                               "faces_out",
                                               "weld_distance",
                                               "non_manifold_edges",
                                               "non_manifold_edges_example",
                                               "locked_creases",
                                               "locked_creases_example",
                                               "dropped_faces",
                                               "dropped_faces_example",
                                               "seams",
                                               "seams_example",
                                               "collapsed_quads",
                                               "collapsed_quads_example",
                                               "read_seconds",
                                               "normals_seconds",
                                               "weld_seconds",
                                               "soften_seconds",
                                               "write_seconds",
                                               "seconds",
                                               "peak_rss_mb"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(Field(run.out, "exit"), "0");
    EXPECT_EQ(Field(run.out, "error"), "null");
    EXPECT_EQ(Field(run.out, "strict"), "false");
    EXPECT_EQ(Field(run.out, "softening"), "0.1");
    double parts = 0.0;
    for (const char* seconds :
         {"read_seconds", "normals_seconds", "weld_seconds", "soften_seconds", "write_seconds"})
    {
        const std::string text = Field(run.out, seconds);
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        // The whole text must be a number: for a missing key strtod stops at the first character,
        // and *end is then not the end of the text.
        EXPECT_TRUE(*end == '\0' && value >= 0.0) << seconds << " " << text;
        parts += value;
    }
    // The printed figures are rounded, so the sum of the steps may exceed the total by a tenth of
    // a percent and 0.00001 seconds.
    EXPECT_LE(parts, std::strtod(Field(run.out, "seconds").c_str(), nullptr) * 1.001 + 1e-5)
        << "the steps lie within the total";
    EXPECT_GT(std::strtod(Field(run.out, "peak_rss_mb").c_str(), nullptr), 1.0);

    // Without auto-align there is no weld distance; --decimals sets it otherwise.
    EXPECT_EQ(
        Field(RunTool({input, "-o", output, "--stats", "--no-auto-align"}).out, "weld_distance"),
        "null");
    // Three decimals give a weld distance of 0.001, one unit in the last decimal.
    EXPECT_EQ(
        Field(RunTool({input, "-o", output, "--stats", "--decimals", "3"}).out, "weld_distance"),
        "0.001");
}

// Without --stats standard output stays empty and the summary goes to standard error. It counts 24
// vertices although the file has 8, because the normals are derived first; 0.1 is the softening
// used when none is given.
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
    const CRun smooth = RunTool({input, "-o", output, "--stats"});
    EXPECT_EQ(Field(smooth.out, "creases"), "0");
    // Having nothing to soften gives this status even without --strict, yet the output is still
    // written, with the 8 shared vertices of the input.
    EXPECT_EQ(smooth.status, kSoftenNotSoftened) << "nothing softened: an unchanged copy";
    EXPECT_NE(smooth.err.find("has no creases"), std::string::npos) << smooth.err;
    EXPECT_NE(smooth.err.find("--crease-angle DEG"), std::string::npos) << "what to do";
    EXPECT_EQ(ReadBack(output).VertexCount(), 8);
    // The faces of the box meet at 90 degrees. That is above 30, so all 12 edges become creases
    // and the vertices are split into 24; it is below 95, so the run after this one finds none.
    const CRun forced = RunTool({input, "-o", output, "--stats", "--crease-angle", "30"});
    EXPECT_EQ(Field(forced.out, "creases"), "12");
    EXPECT_EQ(Field(forced.out, "vertices_in"), "24");
    const CRun wide = RunTool({input, "-o", output, "--stats", "--crease-angle", "95"});
    EXPECT_EQ(Field(wide.out, "creases"), "0") << "right angles are below 95 degrees";
    EXPECT_EQ(wide.status, kSoftenNotSoftened);
    EXPECT_NE(wide.err.find("a smaller --crease-angle"), std::string::npos) << wide.err;
}

// All three quads of this mesh use the edge between vertices 1 and 2. The copy must keep the 3
// faces and the vertex count, even though the output has another format than the input.
TEST(SoftenTool, refusedMeshIsCopiedWithAWarning)
{
    // Not manifold, so the engine refuses under --strict and the input goes out.
    const std::string input = WriteFile("fins.obj", kFins);
    const std::string output = Temp("out.off");
    const CRun run = RunTool({input, "-o", output, "--stats", "--strict"});
    EXPECT_EQ(run.status, kSoftenNotSoftened);
    EXPECT_EQ(Field(run.out, "softened"), "false");
    EXPECT_NE(run.err.find("warning: " + input + ": not softened, because it is not manifold"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("drop --strict"), std::string::npos) << "what the user can do";
    const QX_Mesh mesh = ReadBack(output);
    EXPECT_EQ(mesh.FaceCount(), 3);
    EXPECT_EQ(Field(run.out, "vertices_out"), Field(run.out, "vertices_in"));
}

TEST(SoftenTool, strictRefusesWhatTheDefaultLeavesAloneOrDrops)
{
    // The derived-normal box (12 creases) with a fin on its edge (0,0,0)-(1,0,0), which then
    // has three faces: four more box creases end at that edge.
    const std::string fin =
        WriteFile("fin.obj", std::string(kSharedBox) + "v 0 -1 -1\nv 1 -1 -1\nf 1 2 10 9\n");
    // The box and a triangle elsewhere with two corners at one position.
    const std::string zero =
        WriteFile("zero.obj", std::string(kSharedBox) + "v 5 5 5\nv 5 5 5\nv 6 5 5\nf 9 10 11\n");
    // A cylinder of 12 segments and 2 rings, its side split along one column with equal
    // normals on both sides: two seam edges, and 24 rim creases.
    const std::string cylinder = Temp("cylinder.ply");
    ASSERT_TRUE(WriteMeshFile(cylinder, enginetest::Cylinder(12, 2, true)).Ok());

    // One input run with or without --strict, and what the JSON line must say about it.
    struct Case
    {
        const char* what;
        std::string input;
        bool strict;
        int status;
        int facesOut; // 0: more faces than the input, it was softened
        std::vector<std::pair<std::string, std::string>> fields;
    };
    // How the fin gets its figures: of the 12 box creases one lies on the edge with three faces,
    // and two more end at each end of that edge. That leaves 12 - 1 - 4 = 7 creases, with 4
    // locked. A mesh refused under --strict reports zero for the creases and for what it would
    // have left alone. The cylinder has 12 creases on each rim; --strict treats its 2 seam edges
    // as creases too, hence 26.
    const Case cases[] = {
        {"fin",
         fin,
         false,
         kSoftenOk,
         0,
         {{"creases", "7"},
          {"non_manifold_edges", "1"},
          {"locked_creases", "4"},
          {"dropped_faces", "0"},
          {"seams", "0"}}},
        {"fin", fin, true, kSoftenNotSoftened, 7, {{"creases", "0"}, {"non_manifold_edges", "0"}}},
        // Three fins on one edge alone: nothing left to soften, so the input goes out.
        {"fins",
         WriteFile("fins.obj", kFins),
         false,
         kSoftenNotSoftened,
         3,
         {{"creases", "0"}, {"non_manifold_edges", "1"}, {"softened", "false"}}},
        {"zero",
         zero,
         false,
         kSoftenOk,
         0,
         {{"creases", "12"}, {"dropped_faces", "1"}, {"dropped_faces_example", "[5, 5, 5]"}}},
        {"zero", zero, true, kSoftenNotSoftened, 7, {{"creases", "0"}, {"dropped_faces", "0"}}},
        {"cylinder",
         cylinder,
         false,
         kSoftenOk,
         0,
         {{"creases", "24"}, {"seams", "2"}, {"non_manifold_edges", "0"}}},
        {"cylinder", cylinder, true, kSoftenOk, 0, {{"creases", "26"}, {"seams", "0"}}},
    };
    for (const Case& c : cases)
    {
        const std::string what = std::string(c.what) + (c.strict ? " --strict" : "");
        // The name depends on the input only, so the strict run of an input overwrites the output
        // of the default run before it; each output is read back before the next run.
        const std::string output = Temp(std::string(c.what) + ".off");
        std::vector<std::string> args = {c.input, "-o", output, "--stats"};
        if (c.strict)
            args.push_back("--strict");
        const CRun run = RunTool(args);
        EXPECT_EQ(run.status, c.status) << what << "\n" << run.err;
        EXPECT_EQ(Field(run.out, "strict"), c.strict ? "true" : "false") << what;
        for (const auto& [key, value] : c.fields)
            EXPECT_EQ(Field(run.out, key), value) << what << " " << key;
        const QX_Mesh mesh = ReadBack(output);
        if (c.facesOut)
        {
            // A fixed number means the input went out as it came: 7 is the box with one face
            // added, 3 the fins.
            EXPECT_EQ(mesh.FaceCount(), c.facesOut) << what << ": the input unchanged";
            // The advice differs with the reason: a strict refusal points to the option to drop,
            // while the default run names the edges that left nothing to soften.
            EXPECT_NE(run.err.find(c.strict ? "drop --strict" : "edge of more than two faces"),
                      std::string::npos)
                << what << run.err;
        }
        else
            EXPECT_GT(mesh.FaceCount(), std::stoi(Field(run.out, "faces_in"))) << what;
    }

    // Where the non-manifold edge is, and a summary that says what was left alone.
    const CRun summary = RunTool({fin, "-o", Temp("fin.obj.off")});
    EXPECT_NE(summary.err.find("left alone 1 non-manifold edge (first at "), std::string::npos)
        << summary.err;
    EXPECT_NE(summary.err.find("left alone 4 creases touching such edges"), std::string::npos)
        << summary.err;
    const std::string example =
        Field(RunTool({fin, "-o", Temp("o.off"), "--stats"}).out, "non_manifold_edges_example");
    // Accepts either end of the edge or its middle, so the test does not depend on which point of
    // the edge is reported.
    const std::regex onTheEdge("\\[(0|1|0\\.5), 0, 0\\]");
    EXPECT_TRUE(std::regex_match(example, onTheEdge)) << example;
}

TEST(SoftenTool, unweldAndTriangulateShapeTheOutput)
{
    const std::string input = WriteFile("box.obj", kSharedBox);
    const std::string output = Temp("out.ply");
    ASSERT_EQ(RunTool({input, "-o", output, "--unweld", "--triangulate"}).status, kSoftenOk);
    const QX_Mesh mesh = ReadBack(output);
    // Counts how many triangle corners use each vertex. A quad a b c d cut into a b c and a c d
    // uses a and c twice, b and d once; a higher count would mean that two faces still share a
    // vertex.
    std::vector<int> uses(size_t(mesh.VertexCount()), 0);
    for (const QX_MeshFace& face : mesh.m_faces)
    {
        EXPECT_TRUE(face.IsTriangle());
        // Three corners are enough: a triangle repeats its third index in the fourth place, which
        // would count that corner twice.
        for (int corner = 0; corner < 3; ++corner)
            ++uses[size_t(face.vi[corner])];
    }
    // Unwelding gives every corner its own vertex before the quads are split, so a vertex
    // serves at most the two triangles of its quad.
    for (int v = 0; v < mesh.VertexCount(); ++v)
        EXPECT_LE(uses[size_t(v)], 2) << "vertex " << v;
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace
{

// Runs the tool allowed 40 MB of address space beyond what the process holds, and exits
// with its status.
[[noreturn]] void RunWithLittleMemory(std::vector<std::string> args)
{
    // The first number in this file is the size of the process's address space in pages. The limit
    // has to start from it, because RLIMIT_AS counts all that is mapped already, not just new
    // allocations.
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (40u << 20);
    // Sets the soft and the hard limit alike. It holds for the rest of the process, so this
    // function may run only in the child of a death test.
    const rlimit bound{limit, limit};
    setrlimit(RLIMIT_AS, &bound);
    std::ostringstream out;
    // Errors go to the real standard error, where the death test looks for the message. _Exit ends
    // the process without running destructors or exit handlers, so no clean-up code runs under the
    // memory limit and the tool's status gets out unchanged.
    std::_Exit(RunToolOn(std::move(args), out, std::cerr));
}

} // namespace

// GoogleTest runs suites whose names end in DeathTest before the others, which is why this test
// has a suite of its own.
TEST(SoftenToolDeathTest, runningOutOfMemoryExitsWithTwoNamingTheFile)
{
    // A grid of 90,000 quads with derived normals needs well over 40 MB more than the
    // process holds when it starts; the address-space limit makes every allocation beyond
    // that fail, wherever it happens.
    std::string text;
    // 301 points along each side give 300 times 300 quads. The heights run from 0 to 4 in a
    // pattern that changes from point to point, so the surface is uneven.
    const int n = 301;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            text += "v " + std::to_string(x) + " " + std::to_string(y) + " " +
                    std::to_string((x * 7 + y * 3) % 5) + "\n";
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x)
        {
            // OBJ counts vertices from 1, and the points are written row by row, so a + n is the
            // point one row further on. The first quad is 1 2 303 302.
            const int a = y * n + x + 1;
            text += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
                    std::to_string(a + n + 1) + " " + std::to_string(a + n) + "\n";
        }
    const std::string input = WriteFile("grid.obj", text);
    const std::string output = Temp("out.ply");
    // In this style the child starts the test program afresh and runs this test again up to the
    // death check, so it begins with little memory in use. It writes the grid to the same path
    // again, as the test name is the same.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must leave with the bad-input status, and its standard error must match the
    // pattern: the input's path first, then the words about memory.
    EXPECT_EXIT(RunWithLittleMemory({input, "-o", output}),
                testing::ExitedWithCode(kSoftenBadInput),
                "calvora-soften: " + input + ": .*out of memory");
}
#endif
