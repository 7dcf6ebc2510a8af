// The tool's steps: options and the list of files, then per file (in worker threads when
// there are several): read, derive normals where needed, copy and weld, soften, unweld and
// triangulate on request, write, report.
#include "apps/soften/SoftenTool.h"

#include "apps/meshio/MeshFile.h"
#include "engine/AutoAlign.h"
#include "engine/CreaseNormals.h"
#include "engine/SoftenMesh.h"
#include "engine/UnweldMesh.h"
#include "host/quxel/Mesh.h"

#include <CLI/CLI.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Above these sizes reading, softening and writing take long enough to announce.
constexpr uintmax_t kLargeFileBytes = 16u << 20;
// Compared with the faces read and, separately, with the faces to be written, since softening can
// add enough faces to cross the limit.
constexpr int kLargeMeshFaces = 200000;

// Unwelded edges whose normals on both sides agree this closely are seams. Exporters split
// vertices along texture and part seams but write the same normal on both sides, equal up to
// rounding (far below 0.01 degree, and below 0.5 degree for normals stored in 8 bits), while
// an edge meant to be hard turns by several degrees at least. So 1 degree keeps every
// intended crease and leaves seams smooth.
constexpr double kSeamAngleDegrees = 1.0;

const char* const kUsage =
    "usage: calvora-soften INPUT -o OUTPUT [options]\n"
    "       calvora-soften INPUT... --out-dir DIR [--format EXT] [-j N] [options]\n"
    "Run with --help for the options.\n";

// The order of severity in this text is carried out by Severity, so the two must change together.
const char* const kExitStatuses =
    "Exit status (of several files: the most severe, in the order 0 < 4 < 2 < 3):\n"
    "  0  softened\n"
    "  1  usage error; no file is read\n"
    "  2  input unreadable or malformed, or out of memory\n"
    "  3  output cannot be written\n"
    "  4  not softened at all (refused, or no crease to soften); an unchanged copy of the\n"
    "     input was written\n";

// A softening distance as given: absolute model units, or a percentage of the input's
// bounding-box diagonal.
struct CSoftening
{
    double value = 0.1; // the per-object settings' default
    // value then holds the number before the sign, so "2%" is stored as 2. It becomes a length
    // only per file, once the bounding box of that mesh is known.
    bool percent = false;
};

// Filled by ParseOptions before any worker thread starts and only read afterwards, so the threads
// share it without a lock.
struct CSoftenOptions
{
    std::vector<std::string> inputs;
    std::string output, outDir, format;
    // Kept as text because a number option could not take the percent sign. When it is absent,
    // softening keeps its default.
    std::optional<std::string> softeningText;
    CSoftening softening;
    bool chamfer = false;
    bool autoAlign = true;
    int decimals = 10; // weld threshold 10^-decimals
    bool unweld = false;
    bool triangulate = false;
    // Unset, normals are derived only for a mesh that has none, at the default angle. Set, they
    // are derived even where the file brings its own.
    std::optional<double> creaseAngle;
    bool strict = false;
    // Taken from the reader's own default, so the two stay in step.
    int64_t maxVertices = CMeshReadOptions().maxVertices;
    unsigned jobs = 0; // 0: one per core
    bool stats = false;
};

struct CFileTask
{
    std::string input, output;
};

// Accepts "0.5", "1e-3", "2%", "0.25%"; nothing around the number, no sign, no spaces.
std::optional<CSoftening> ParseSoftening(const std::string& text)
{
    CSoftening softening;
    std::string number = text;
    // Only one sign is taken off, so "5%%" leaves "5%" and fails below, where the whole text must
    // be a number.
    if (!number.empty() && number.back() == '%')
    {
        softening.percent = true;
        number.pop_back();
    }
    if (number.empty())
        return std::nullopt;
    const char* end = number.data() + number.size();
    // from_chars ignores the locale and takes neither leading spaces nor a plus sign. The general
    // format admits both "0.5" and "1e-3" but no hexadecimal.
    const auto [stop, error] =
        std::from_chars(number.data(), end, softening.value, std::chars_format::general);
    // Reaching the end rules out trailing text such as "0.1mm". from_chars also accepts "inf" and
    // "nan", which the finite test turns away, while "1e999" already fails as out of range.
    if (error != std::errc() || stop != end || !std::isfinite(softening.value) ||
        softening.value < 0.0)
        return std::nullopt;
    return softening;
}

void UsageError(std::ostream& err, const std::string& message)
{
    err << "calvora-soften: " << message << "\n" << kUsage;
}

// The output path of each input. Answers a message when the files cannot all be written
// without one replacing another or an input.
std::optional<std::string> PlanFiles(const CSoftenOptions& options, std::vector<CFileTask>& tasks)
{
    // Contradictory options are settled first, so the loop over the inputs can rely on having
    // either one input with -o or a folder.
    if (!options.output.empty() && !options.outDir.empty())
        return "give either -o OUTPUT or --out-dir DIR, not both";
    if (options.outDir.empty())
    {
        if (options.inputs.size() > 1)
            return "several inputs need --out-dir DIR (-o names one output)";
        if (options.output.empty())
            return "no output: give -o OUTPUT or --out-dir DIR";
        if (!options.format.empty())
            return "--format goes with --out-dir; with -o the output's extension is its format";
    }
    std::string extension;
    if (!options.format.empty())
    {
        // Both "ply" and ".ply" are accepted. MeshFormatOf is given a file name, so the extension
        // is tried on a made-up stem.
        extension = options.format.front() == '.' ? options.format : "." + options.format;
        if (MeshFormatOf("x" + extension) == EMeshFormat::Unknown)
            return "--format " + options.format +
                   ": unknown mesh format (use obj, ply, stl, off, gltf or glb)";
    }

    // Inputs by the path they resolve to, so that no output replaces an input that may not
    // have been read yet.
    std::map<std::string, std::string> inputAt;
    // weakly_canonical resolves the part of a path that exists and keeps the rest, so it also
    // works for outputs not yet written. If it fails, the path is only made absolute and tidied as
    // text.
    const auto resolved = [](const std::string& path)
    {
        std::error_code error;
        const fs::path real = fs::weakly_canonical(path, error);
        return error ? fs::absolute(path, error).lexically_normal().string() : real.string();
    };
    // emplace keeps the first of two inputs that resolve to one file.
    for (const std::string& input : options.inputs)
        inputAt.emplace(resolved(input), input);

    // Finds outputs that collide: a/part.obj and b/part.obj would both become DIR/part.obj, and
    // with --format ply so would part.obj and part.stl as part.ply. An input listed twice is
    // caught here too.
    std::map<std::string, std::string> inputOfOutput;
    for (const std::string& input : options.inputs)
    {
        if (MeshFormatOf(input) == EMeshFormat::Unknown)
            return input + ": unknown mesh format (use .obj, .ply, .stl, .off, .gltf or .glb)";
        // With --out-dir the output is still empty at this point and is filled in just below.
        CFileTask task{input, options.output};
        if (!options.outDir.empty())
        {
            fs::path name = fs::path(input).filename();
            if (name.empty())
                return input + ": not a file name";
            if (!extension.empty())
                name.replace_extension(extension);
            task.output = (fs::path(options.outDir) / name).string();
        }
        if (MeshFormatOf(task.output) == EMeshFormat::Unknown)
            return task.output + ": cannot write this format (use .obj, .ply, .stl, .off, .gltf "
                                 "or .glb)";
        const auto [at, added] = inputOfOutput.emplace(task.output, input);
        if (!added)
            return at->second + " and " + input + " would both be written to " + task.output;
        const std::string choose = options.outDir.empty() ? "-o OUTPUT" : "--out-dir or --format";
        std::error_code error;
        // Compares the files themselves, so it also notices a hard link under another name, which
        // comparing paths would miss. An output that does not exist yet answers false.
        if (fs::equivalent(input, task.output, error))
            return input + ": the output would replace the input; choose another " + choose;
        // Guards the other inputs as well. With inputs a.obj and out/a.obj and the folder out, the
        // first output would overwrite the second input, perhaps before it is read.
        const auto replaced = inputAt.find(resolved(task.output));
        if (replaced != inputAt.end())
            return input + ": its output " + task.output + " would replace the input " +
                   replaced->second + "; choose another " + choose;
        // Tasks keep the order of the inputs, and SoftenMain stores each status under the same
        // index.
        tasks.push_back(task);
    }
    return std::nullopt;
}

// Parses the command line and plans the files; answers an exit status when the tool should
// stop right away.
std::optional<int> ParseOptions(int argc, const char* const* argv, CSoftenOptions& options,
                                std::vector<CFileTask>& tasks, std::ostream& out, std::ostream& err)
{
    CLI::App app("Softens the sharp edges (creases) of polygon mesh files.", "calvora-soften");
    app.footer(kExitStatuses);
    app.add_option("INPUT", options.inputs, "mesh files to read (.obj .ply .stl .off .gltf .glb)")
        ->type_name("")
        ->required();
    app.add_option("-o,--output", options.output,
                   "mesh file to write for a single INPUT (.obj .ply .stl .off .gltf .glb)")
        ->type_name("OUTPUT");
    app.add_option("--out-dir", options.outDir,
                   "folder to write every INPUT into under its own file name (made if missing)")
        ->type_name("DIR");
    app.add_option("--format", options.format,
                   "with --out-dir: write this format (obj ply stl off gltf glb) instead of "
                   "each input's own")
        ->type_name("EXT");
    // The range starts at 1, so 0 in jobs can only mean that the option was not given.
    app.add_option("-j,--jobs", options.jobs,
                   "files softened at once (default: one per core, at most one per file)")
        ->check(CLI::Range(1u, 1024u))
        ->type_name("N");
    // default_str only sets what the help shows; the value in effect comes from CSoftening, so the
    // two must be kept equal by hand.
    app.add_option("--softening", options.softeningText,
                   "distance the creases are pulled into their faces: model units (0.1), or a "
                   "percentage of each input's bounding-box diagonal (2%)")
        ->type_name("D|P%")
        ->default_str("0.1");
    app.add_flag("--chamfer", options.chamfer, "flat strips instead of rounded ones");
    // A callback is used because this flag switches off something that is on by default.
    app.add_flag_callback(
        "--no-auto-align", [&options] { options.autoAlign = false; },
        "do not weld near-coincident vertices first");
    app.add_option("--decimals", options.decimals, "weld threshold 10^-N (N from 0 to 20)")
        ->capture_default_str()
        ->check(CLI::Range(0, 20))
        ->type_name("N");
    app.add_flag("--unweld", options.unweld, "faceted output: no vertex shared by two faces");
    app.add_flag("--triangulate", options.triangulate, "split quads into triangles");
    app.add_option("--crease-angle", options.creaseAngle,
                   "derive vertex normals, splitting faces that meet at more than DEG degrees "
                   "(default 30, used when the input has no normals)")
        ->check(CLI::Range(0.0, 180.0))
        ->type_name("DEG");
    app.add_flag("--strict", options.strict,
                 "soften as the plug-in does: refuse a whole mesh with an edge of more than "
                 "two faces or a face of zero area, and soften seams (by default such edges "
                 "and faces are left alone or dropped, and unwelded edges with normals within "
                 "1 degree are seams, left smooth)");
    app.add_option("--max-vertices", options.maxVertices,
                   "refuse inputs that expand to more vertices (glTF scenes placing one mesh "
                   "many times)")
        ->capture_default_str()
        ->check(CLI::Range(int64_t(1), std::numeric_limits<int64_t>::max()))
        ->type_name("N");
    app.add_flag("--stats", options.stats,
                 "print one JSON line of figures per file on standard output instead of the "
                 "summary");
    // CLI11 reports a request for help by an exception too. CallForHelp derives from ParseError,
    // so it must be caught first, or --help would end as a usage error.
    try
    {
        app.parse(argc, argv);
    }
    catch (const CLI::CallForHelp&)
    {
        out << app.help();
        return kSoftenOk;
    }
    catch (const CLI::ParseError& e)
    {
        UsageError(err, e.what());
        return kSoftenUsage;
    }
    if (options.softeningText)
    {
        const std::optional<CSoftening> softening = ParseSoftening(*options.softeningText);
        if (!softening)
        {
            UsageError(err, "--softening " + *options.softeningText +
                                ": not a distance (a number of 0 or more, or a percentage "
                                "such as 2%)");
            return kSoftenUsage;
        }
        options.softening = *softening;
    }
    // Needs the finished options, so it comes last. It may look up paths on disk but reads no
    // mesh.
    if (const std::optional<std::string> problem = PlanFiles(options, tasks))
    {
        UsageError(err, *problem);
        return kSoftenUsage;
    }
    return std::nullopt;
}

// Writes whole lines, so that the messages of files softened at once never interleave.
class CConsole
{
public:
    CConsole(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    void Out(const std::string& line) { Write(m_out, line); }
    void Err(const std::string& line) { Write(m_err, line); }

private:
    void Write(std::ostream& stream, const std::string& line)
    {
        // One mutex serves both streams, as they may end at the same terminal. The flush happens
        // under the lock, so a line is out before the next one starts.
        const std::lock_guard<std::mutex> lock(m_mutex);
        stream << line << '\n' << std::flush;
    }

    std::mutex m_mutex;
    std::ostream& m_out;
    std::ostream& m_err;
};

// What one file's run did, for its summary or its JSON line.
struct CFileFigures
{
    int status = kSoftenOk;
    // Empty means that no step failed. A mesh that was merely not softened leaves it empty and
    // still gets a summary.
    std::string error;
    // SoftenFileSteps sets this before each phase, and SoftenFile reads it after an exception. It
    // only points at string literals, so changing it needs no memory.
    const char* step = "reading"; // for a message when memory runs out
    // In model units, with a percentage already worked out.
    double softening = 0.0;
    int verticesIn = 0, facesIn = 0, verticesOut = 0, facesOut = 0;
    bool softened = false;
    std::optional<double> weldDistance;
    CSoftenReport report;
    // seconds comes from SoftenFile's own stopwatch and covers the whole run, while the others are
    // laps of the steps. After a failure, the phases not reached stay at 0.
    double readSeconds = 0.0, normalsSeconds = 0.0, weldSeconds = 0.0, softenSeconds = 0.0,
           writeSeconds = 0.0, seconds = 0.0;
};

// Each lap runs from the previous one, or from construction, so successive laps join without gaps.
// The steady clock is not disturbed when the system time is set.
class CStopwatch
{
public:
    double Lap()
    {
        const auto now = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(now - m_last).count();
        m_last = now;
        return seconds;
    }

private:
    std::chrono::steady_clock::time_point m_last = std::chrono::steady_clock::now();
};

double BoundingBoxDiagonal(const QX_Mesh& mesh)
{
    // Must come first, because the box starts from vertex 0.
    if (mesh.VertexCount() == 0)
        return 0.0;
    QX_3fPoint low = mesh.m_vertices[0], high = low;
    for (const QX_3fPoint& p : mesh.m_vertices)
    {
        low.x = std::min(low.x, p.x), high.x = std::max(high.x, p.x);
        low.y = std::min(low.y, p.y), high.y = std::max(high.y, p.y);
        low.z = std::min(low.z, p.z), high.z = std::max(high.z, p.z);
    }
    // Widened before subtracting, since two large floats can differ by more than a float holds:
    // 3e38 minus -3e38 is 6e38. A box of 3 by 4 by 12 gives 13.
    const double dx = double(high.x) - low.x, dy = double(high.y) - low.y,
                 dz = double(high.z) - low.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Looks for neighbouring corners at exactly the same position. Corners that merely lie on one line
// are not noticed, nor are equal opposite corners of a quad.
bool HasZeroAreaFace(const QX_Mesh& mesh)
{
    for (const QX_MeshFace& face : mesh.m_faces)
    {
        // A face with bad indices counts as a hit and returns here, so the vertex lookups below
        // stay in range.
        if (!face.IsValid(mesh.VertexCount()))
            return true;
        // A triangle's repeated fourth index must be left out, or each triangle would seem to have
        // a side of no length.
        const int corners = face.IsTriangle() ? 3 : 4;
        for (int i = 0; i < corners; ++i)
            if (mesh.m_vertices[face.vi[i]] == mesh.m_vertices[face.vi[(i + 1) % corners]])
                return true;
    }
    return false;
}

// Why the engine left a mesh as it was, and what the user can do about it.
std::string RefusalReason(const QX_Mesh& mesh, bool strict)
{
    // A face with a repeated corner also makes its edges look shared by more faces, so the
    // face is named first.
    if (HasZeroAreaFace(mesh))
        return std::string("a face has zero area (two corners at one position)") +
               (strict ? "; drop --strict to drop such faces" : "");
    if (!mesh.IsManifold())
        return std::string("it is not manifold (an edge has more than two faces)") +
               (strict ? "; drop --strict to soften it apart from those edges" : "");
    // Reached only when neither test above explains the refusal, so it names the remaining
    // possibilities together.
    return "its creases could not be softened (a corner whose normals cancel out, or an "
           "inconsistent topology); derive other normals with --crease-angle DEG, or soften "
           "less with --softening";
}

// Why a mesh the engine accepted had nothing to soften, and what the user can do about it.
std::string NoCreaseReason(const CSoftenReport& report, const CSoftenOptions& options)
{
    if (report.lockedCreases.count > 0 || report.nonManifoldEdges.count > 0)
        return "every crease lies at or touches an edge of more than two faces, and such edges "
               "are left alone (mend the mesh there to soften it)";
    // The advice depends on what was tried: if an angle was already given, only a smaller one can
    // split more edges.
    return std::string("it has no creases (no edge whose faces carry separate normals); ") +
           (options.creaseAngle ? "a smaller --crease-angle splits more edges"
                                : "derive normals that split at sharp edges with --crease-angle "
                                  "DEG");
}

// Softens the working copy in place and fills report; lenient unless --strict.
bool SoftenWork(QX_Mesh& work, const CSoftenOptions& options, double softening,
                CSoftenReport& report)
{
    // Under --strict this stays at its defaults; the block below is the whole difference between
    // the two modes.
    CSoftenLeniency leniency;
    if (!options.strict)
    {
        leniency.skipNonManifold = true;
        leniency.dropZeroAreaFaces = true;
        leniency.seamAngle = kSeamAngleDegrees;
    }
    // The engine takes the distance as a float, so it is narrowed only here, after any percentage
    // was worked out in double. False means that the mesh was refused.
    return SoftenMesh(work, static_cast<float>(softening), options.chamfer, leniency, &report);
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    // Read as unsigned, since a signed char above 127 would be negative and fall under the test
    // for control characters. Such bytes pass through unchanged, so UTF-8 names survive.
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\', out += char(c);
        else if (c < 0x20)
        {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        }
        else
            out += char(c);
    }
    return out + "\"";
}

// The shortest text that reads back as the same double, so JSON readers see 1e-10, not
// 1.0000000000000000e-10.
std::string Number(double value)
{
    char buffer[32];
    // 17 significant digits restore any finite double, so the loop ends with a faithful text. For
    // 0.25, one digit does not read back as the same value, but two digits do.
    for (int precision = 1; precision <= 17; ++precision)
    {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value)
            break;
    }
    return buffer;
}

// Six significant digits, enough for people and timings but not exact: 1234567 becomes
// 1.23457e+06. Number is the one to use where the value must read back.
std::string Short(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// The figure belongs to the whole process, so when files run side by side or one after another, a
// file's line shows the peak of all the work so far.
double PeakRssMegabytes()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0.0;
    return double(usage.ru_maxrss) / 1024.0; // Linux counts kilobytes
}

// Ties the wording of a finding to its place in the report, so that StatsLine and SummaryLine can
// walk one table instead of repeating each case.
struct CFindingName
{
    const char* key;      // JSON key of the count; the example's key adds "_example"
    const char* singular; // for the summary
    const char* plural;
    const char* verb;
    // A pointer to member: it names a field of any CSoftenReport and is applied to one with the .*
    // operator.
    CSoftenFinding CSoftenReport::*finding;
};

// The order of the rows is the order in both outputs. A new finding needs a row here to appear in
// either.
const CFindingName kFindings[] = {
    {"non_manifold_edges", "non-manifold edge", "non-manifold edges", "left alone",
     &CSoftenReport::nonManifoldEdges},
    {"locked_creases", "crease touching such an edge", "creases touching such edges", "left alone",
     &CSoftenReport::lockedCreases},
    {"dropped_faces", "zero-area face", "zero-area faces", "dropped", &CSoftenReport::droppedFaces},
    {"seams", "seam", "seams", "kept smooth", &CSoftenReport::seams},
    {"collapsed_quads", "quad with a side of no length", "quads with a side of no length",
     "made triangles of", &CSoftenReport::collapsedQuads},
};

// Written for failed files as well, with the figures reached by then. Values that do not apply
// become null rather than being left out, so each line carries the same keys.
std::string StatsLine(const CSoftenOptions& options, const CFileTask& task,
                      const CFileFigures& figures)
{
    std::string line =
        "{\"input\": " + JsonString(task.input) + ", \"output\": " + JsonString(task.output) +
        ", \"exit\": " + std::to_string(figures.status) +
        ", \"error\": " + (figures.error.empty() ? "null" : JsonString(figures.error)) +
        ", \"strict\": " + (options.strict ? "true" : "false");
    line += ", \"softening\": " + Number(figures.softening) + ", \"softening_percent\": " +
            (options.softening.percent ? Number(options.softening.value) : "null");
    line += ", \"vertices_in\": " + std::to_string(figures.verticesIn) +
            ", \"faces_in\": " + std::to_string(figures.facesIn) +
            ", \"creases\": " + std::to_string(figures.report.creases) +
            ", \"softened\": " + (figures.softened ? "true" : "false") +
            ", \"vertices_out\": " + std::to_string(figures.verticesOut) +
            ", \"faces_out\": " + std::to_string(figures.facesOut) + ", \"weld_distance\": " +
            (figures.weldDistance ? Number(*figures.weldDistance) : "null");
    for (const CFindingName& name : kFindings)
    {
        // The example position means something only when at least one case was counted, so
        // otherwise null is written in its place.
        const CSoftenFinding& finding = figures.report.*name.finding;
        line += ", \"" + std::string(name.key) + "\": " + std::to_string(finding.count);
        line += ", \"" + std::string(name.key) + "_example\": ";
        line += finding.count > 0
                    ? "[" + Number(finding.example.x) + ", " + Number(finding.example.y) + ", " +
                          Number(finding.example.z) + "]"
                    : "null";
    }
    line += ", \"read_seconds\": " + Short(figures.readSeconds) +
            ", \"normals_seconds\": " + Short(figures.normalsSeconds) +
            ", \"weld_seconds\": " + Short(figures.weldSeconds) +
            ", \"soften_seconds\": " + Short(figures.softenSeconds) +
            ", \"write_seconds\": " + Short(figures.writeSeconds) +
            ", \"seconds\": " + Short(figures.seconds) +
            ", \"peak_rss_mb\": " + Short(PeakRssMegabytes()) + "}";
    return line;
}

// Used only for files without an error, so the output named here has been written, be it softened
// or an unchanged copy.
std::string SummaryLine(const CSoftenOptions& options, const CFileTask& task,
                        const CFileFigures& figures)
{
    std::string line = task.input + " -> " + task.output + ": " +
                       std::to_string(figures.verticesIn) + " vertices, " +
                       std::to_string(figures.facesIn) + " faces, " +
                       std::to_string(figures.report.creases) + " creases; ";
    if (figures.softened)
    {
        line += "softened by " + Short(figures.softening);
        if (options.softening.percent)
            line += " (" + Short(options.softening.value) + "% of the diagonal)";
        line += options.chamfer ? " (chamfer)" : " (rounded)";
    }
    else
        line += "not softened";
    for (const CFindingName& name : kFindings)
    {
        const CSoftenFinding& finding = figures.report.*name.finding;
        // Findings that did not occur are left out here, while the JSON line lists them with a
        // count of 0.
        if (finding.count == 0)
            continue;
        // Reads, for instance, "; dropped 1 zero-area face (first at 0 0 2)"; the singular is used
        // for exactly 1.
        line += "; " + std::string(name.verb) + " " + std::to_string(finding.count) + " " +
                (finding.count == 1 ? name.singular : name.plural) + " (first at " +
                Short(finding.example.x) + " " + Short(finding.example.y) + " " +
                Short(finding.example.z) + ")";
    }
    line += "; " + std::to_string(figures.verticesOut) + " vertices, " +
            std::to_string(figures.facesOut) + " faces out; " +
            (figures.weldDistance ? "weld " + Short(*figures.weldDistance) : "no weld") + "; " +
            Short(figures.seconds) + " s";
    return line;
}

bool IsLargeFile(const std::string& path)
{
    std::error_code error;
    const uintmax_t size = fs::file_size(path, error);
    // A size that cannot be found counts as small, which leaves it to ReadMeshFile to report the
    // problem.
    return !error && size >= kLargeFileBytes;
}

// The steps of one file; answers its exit status and leaves the message of a failure in
// figures.error.
int SoftenFileSteps(const CSoftenOptions& options, const CFileTask& task, CConsole& console,
                    CFileFigures& figures)
{
    // With --stats the progress lines are silent, but warnings and errors still go to the error
    // stream.
    const auto progress = [&](const std::string& what)
    {
        if (!options.stats)
            console.Err("calvora-soften: " + what);
    };
    CStopwatch watch;

    // read
    if (IsLargeFile(task.input))
        progress("reading " + task.input);
    // Held by pointer so that it can be freed early or handed on as the result without another
    // copy.
    auto mesh = std::make_unique<QX_Mesh>();
    CMeshReadOptions readOptions;
    readOptions.maxVertices = options.maxVertices;
    const CMeshIoResult read = ReadMeshFile(task.input, *mesh, readOptions);
    // Printed before the outcome is tested, so the warnings of a failed read are shown too.
    for (const std::string& warning : read.warnings)
        console.Err("calvora-soften: warning: " + warning);
    figures.readSeconds = watch.Lap();
    if (!read.Ok())
    {
        figures.error = read.message;
        return kSoftenBadInput;
    }
    if (mesh->FaceCount() == 0)
    {
        figures.error = task.input + ": the file holds no faces";
        return kSoftenBadInput;
    }

    // normals from the geometry where the file has none, or when asked for
    figures.step = "deriving normals";
    if (!mesh->HasVertexNormals() || options.creaseAngle)
    {
        if (!ComputeCreaseNormals(*mesh, options.creaseAngle.value_or(kDefaultCreaseAngle)))
        {
            figures.error = task.input + ": cannot derive normals";
            return kSoftenBadInput;
        }
    }
    // Counted after the normals are derived, so vertices split in that step are included, and the
    // figures may differ from those of the file.
    figures.verticesIn = mesh->VertexCount();
    figures.facesIn = mesh->FaceCount();
    figures.softening = options.softening.value;
    // A diagonal of 13 with 2% gives 13 * 2 / 100 = 0.26 model units. The box is measured before
    // the weld, on the mesh as read.
    if (options.softening.percent)
        figures.softening = BoundingBoxDiagonal(*mesh) * options.softening.value / 100.0;
    figures.normalsSeconds = watch.Lap();

    // One working copy serves the weld and the softening; the mesh as read stays the
    // unchanged copy that a refused mesh is written as.
    if (figures.facesIn >= kLargeMeshFaces)
        progress("softening " + std::to_string(figures.facesIn) + " faces of " + task.input);
    figures.step = "softening";
    auto work = std::make_unique<QX_Mesh>(*mesh);
    // Taken as a lap of its own so that the copy does not count as weld time; it is added to the
    // softening time further down.
    const double copySeconds = watch.Lap();
    if (options.autoAlign)
    {
        // The default of 10 decimals asks for 1e-10. WeldDistance turns that into the distance
        // used for this mesh, which is kept for the report.
        figures.weldDistance = WeldDistance(*work, std::pow(10.0, -options.decimals));
        AutoAlignVertices(*work, *figures.weldDistance);
        work->DestroyTopology(); // the weld moved vertices under it
    }
    figures.weldSeconds = watch.Lap();

    const bool accepted = SoftenWork(*work, options, figures.softening, figures.report);
    // A mesh in which no crease was softened goes out as it came in: the weld and any
    // dropped faces would be changes the user did not get a softening for.
    figures.softened = accepted && figures.report.creases > 0;
    std::unique_ptr<QX_Mesh> result;
    if (figures.softened)
    {
        work->DestroyTopology();
        result = std::move(work);
        // The mesh as read is no longer needed, and freeing it before the unweld and the write
        // keeps the memory peak down.
        mesh.reset();
    }
    else
    {
        // The reason for a refusal is sought in the mesh as read, since the working copy has
        // already been through the weld and the engine.
        const std::string reason = accepted ? NoCreaseReason(figures.report, options)
                                            : RefusalReason(*mesh, options.strict);
        console.Err("calvora-soften: warning: " + task.input + ": not softened, because " + reason +
                    "; writing an unchanged copy");
        work.reset();
        // Dropped faces and collapsed quads were changes to the discarded copy and did not reach
        // the output. The other findings describe edges of the input and stay. After a refusal the
        // whole report is cleared, so it shows 0 creases.
        if (accepted)
            figures.report.droppedFaces = figures.report.collapsedQuads = {};
        else
            figures.report = {};
        result = std::move(mesh);
    }

    // faceted and triangle output on request
    if (options.unweld)
    {
        // Ownership is given up for the call and taken back from slot before the outcome is
        // tested, so the mesh is also freed when the throw follows.
        QX_Mesh* slot = result.release();
        const bool unwelded = UnweldMesh(slot);
        result.reset(slot);
        if (!unwelded)
            throw std::bad_alloc(); // the only way a checked mesh fails to unweld
    }
    if (options.triangulate)
        result->ConvertQuadsToTriangles();
    // Counted after the optional steps, so the figures describe the mesh that is written.
    figures.verticesOut = result->VertexCount();
    figures.facesOut = result->FaceCount();
    // Covers the copy, the softening and the optional unweld and triangulation; the weld has a lap
    // of its own.
    figures.softenSeconds = copySeconds + watch.Lap();

    // write
    figures.step = "writing";
    if (figures.facesOut >= kLargeMeshFaces)
        progress("writing " + task.output);
    const CMeshIoResult written = WriteMeshFile(task.output, *result);
    figures.writeSeconds = watch.Lap();
    if (!written.Ok())
    {
        figures.error = written.message;
        return kSoftenCannotWrite;
    }
    // A copy that was written without trouble still answers that nothing was softened, so scripts
    // can tell the two apart.
    return figures.softened ? kSoftenOk : kSoftenNotSoftened;
}

// One file from start to report; never throws.
int SoftenFile(const CSoftenOptions& options, const CFileTask& task, CConsole& console)
{
    CStopwatch watch;
    // Declared outside the try block so that the figures and the step reached survive an exception
    // and can be reported.
    CFileFigures figures;
    try
    {
        figures.status = SoftenFileSteps(options, task, console, figures);
    }
    catch (const std::bad_alloc&)
    {
        // bad_alloc derives from std::exception, so its handler has to stand first for the message
        // to name the step.
        figures.status = kSoftenBadInput;
        figures.error = task.input + ": out of memory while " + figures.step;
    }
    catch (const std::exception& e)
    {
        figures.status = kSoftenBadInput;
        figures.error = task.input + ": " + e.what();
    }
    figures.seconds = watch.Lap();
    // Building the report needs memory too, so it has a guard of its own. An exception leaving a
    // worker thread would end the whole program.
    try
    {
        // The message goes out with --stats as well, in addition to the JSON line; only the
        // summary is dropped after an error.
        if (!figures.error.empty())
            console.Err("calvora-soften: " + figures.error);
        if (options.stats)
            console.Out(StatsLine(options, task, figures));
        else if (figures.error.empty())
            console.Err(SummaryLine(options, task, figures));
    }
    catch (const std::bad_alloc&)
    {
        // Too little memory left even for the report: the status still tells.
        if (figures.status == kSoftenOk || figures.status == kSoftenNotSoftened)
            figures.status = kSoftenBadInput;
    }
    return figures.status;
}

// Status numbers are not in order of severity, as 4 is milder than 2, so they are compared through
// these ranks. A status not named here ranks as the worst, together with an output that cannot be
// written.
int Severity(int status)
{
    switch (status)
    {
    case kSoftenOk:
        return 0;
    case kSoftenNotSoftened:
        return 1;
    case kSoftenBadInput:
        return 2;
    default:
        return 3;
    }
}

} // namespace

// Options are settled first, then the folder is made, the files are worked through and the threads
// joined; only then are the statuses combined into one.
int SoftenMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    CSoftenOptions options;
    std::vector<CFileTask> tasks;
    if (const std::optional<int> stop = ParseOptions(argc, argv, options, tasks, out, err))
        return *stop;

    if (!options.outDir.empty())
    {
        std::error_code error;
        // Done once before any thread starts, so that an unusable folder ends the run before a
        // file is read. A folder that already exists is no error.
        fs::create_directories(options.outDir, error);
        if (error || !fs::is_directory(options.outDir))
        {
            err << "calvora-soften: " << options.outDir << ": cannot create the output folder"
                << (error ? ": " + error.message() : std::string()) << "\n";
            return kSoftenCannotWrite;
        }
    }

    CConsole console(out, err);
    // Sized in full beforehand, so no element moves while threads write, and each thread writes
    // only the entries it has claimed.
    std::vector<int> statuses(tasks.size(), kSoftenOk);
    std::atomic<size_t> next{0};
    const auto worker = [&]
    {
        // The atomic increment gives each index to exactly one worker, and a free worker takes the
        // next file at once, so a slow file does not hold up the rest. Each worker stops at its
        // first index past the end.
        for (size_t i = next++; i < tasks.size(); i = next++)
            statuses[i] = SoftenFile(options, tasks[i], console);
    };
    // hardware_concurrency may answer 0 when the number is not known.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // More threads than files would find nothing to do: 8 jobs for 3 files start 3 threads.
    const size_t threads = std::min<size_t>(options.jobs ? options.jobs : cores, tasks.size());
    // A single file runs on the calling thread, without a pool.
    if (threads <= 1)
        worker();
    else
    {
        std::vector<std::thread> pool;
        try
        {
            // Starting a thread can fail when the system has none to give. Those already running
            // share the counter and take on the remaining files.
            for (size_t t = 0; t < threads; ++t)
                pool.emplace_back(worker);
        }
        catch (const std::system_error&)
        {
            // Fewer threads than asked for still finish every file.
        }
        // If not even one thread could be started, the calling thread does all the work itself.
        if (pool.empty())
            worker();
        // Needed before the pool goes away, since destroying a thread that is still joinable ends
        // the program, and before the statuses are read below.
        for (std::thread& thread : pool)
            thread.join();
    }

    int status = kSoftenOk;
    // Compares ranks, not numbers: statuses 0, 4 and 2 have ranks 0, 1 and 2, so the run answers
    // 2.
    for (const int s : statuses)
        if (Severity(s) > Severity(status))
            status = s;
    // A single file has its own summary line already, and with --stats the JSON lines take the
    // place of this total.
    if (tasks.size() > 1 && !options.stats)
    {
        const auto count = [&](int s)
        { return std::to_string(std::count(statuses.begin(), statuses.end(), s)); };
        err << "calvora-soften: " << tasks.size() << " files: " << count(kSoftenOk) << " softened, "
            << count(kSoftenNotSoftened) << " copied unchanged, " << count(kSoftenBadInput)
            << " unreadable, " << count(kSoftenCannotWrite) << " not written\n";
    }
    return status;
}
