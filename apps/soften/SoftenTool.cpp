// The tool's steps: options, read, derive normals where needed, weld and count creases,
// soften, unweld and triangulate on request, write, report.
#include "apps/soften/SoftenTool.h"

#include "apps/meshio/MeshFile.h"
#include "engine/AutoAlign.h"
#include "engine/CreaseNormals.h"
#include "engine/SoftenMesh.h"
#include "engine/SofteningJob.h"
#include "engine/UnweldMesh.h"
#include "host/quxel/Mesh.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

namespace
{

// Above these sizes reading, softening and writing take long enough to announce.
constexpr uintmax_t kLargeFileBytes = 16u << 20;
constexpr int kLargeMeshFaces = 200000;

struct CSoftenOptions
{
    std::string input, output;
    double softening = 0.1; // the per-object settings' default
    bool chamfer = false;
    bool autoAlign = true;
    int decimals = 10; // weld threshold 10^-decimals
    bool unweld = false;
    bool triangulate = false;
    std::optional<double> creaseAngle;
    bool stats = false;
};

// Parses the command line; answers an exit status when the tool should stop right away.
std::optional<int> ParseOptions(int argc, const char* const* argv, CSoftenOptions& options,
                                std::ostream& out, std::ostream& err)
{
    CLI::App app("Softens the sharp edges (creases) of a polygon mesh file.", "calvora-soften");
    app.add_option("INPUT", options.input, "mesh file to read (.obj .ply .stl .off .gltf .glb)")
        ->required();
    app.add_option("-o,--output", options.output, "mesh file to write (.obj .ply .stl .off)")
        ->required();
    app.add_option("--softening", options.softening,
                   "distance the creases are pulled into their faces, in model units")
        ->capture_default_str();
    app.add_flag("--chamfer", options.chamfer, "flat strips instead of rounded ones");
    app.add_flag("--no-auto-align{false}", options.autoAlign,
                 "do not weld near-coincident vertices first");
    app.add_option("--decimals", options.decimals, "weld threshold 10^-N (N from 0 to 20)")
        ->capture_default_str()
        ->check(CLI::Range(0, 20));
    app.add_flag("--unweld", options.unweld, "faceted output: no vertex shared by two faces");
    app.add_flag("--triangulate", options.triangulate, "split quads into triangles");
    app.add_option("--crease-angle", options.creaseAngle,
                   "derive vertex normals, splitting faces that meet at more than DEG degrees "
                   "(default 30, used when the input has no normals)")
        ->check(CLI::Range(0.0, 180.0));
    app.add_flag("--stats", options.stats, "print one JSON line of figures on standard output");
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
        err << "calvora-soften: " << e.what() << "\n"
            << "usage: calvora-soften INPUT -o OUTPUT [--softening D] [--chamfer] "
               "[--no-auto-align] [--decimals N] [--unweld] [--triangulate] "
               "[--crease-angle DEG] [--stats]\n"
               "Run with --help for more information.\n";
        return kSoftenUsage;
    }
    if (!std::isfinite(options.softening) || options.softening < 0.0)
    {
        err << "calvora-soften: --softening must be a finite number of 0 or more\n";
        return kSoftenUsage;
    }
    const EMeshFormat outputFormat = MeshFormatOf(options.output);
    if (outputFormat == EMeshFormat::Unknown || outputFormat == EMeshFormat::Gltf ||
        outputFormat == EMeshFormat::Glb)
    {
        err << "calvora-soften: " << options.output
            << ": cannot write this format (use .obj, .ply, .stl or .off)\n";
        return kSoftenUsage;
    }
    if (MeshFormatOf(options.input) == EMeshFormat::Unknown)
    {
        err << "calvora-soften: " << options.input
            << ": unknown mesh format (use .obj, .ply, .stl, .off, .gltf or .glb)\n";
        return kSoftenUsage;
    }
    return std::nullopt;
}

// Why the engine left a mesh as it was, for the warning.
std::string RefusalReason(const QX_Mesh& mesh)
{
    if (!mesh.HasVertexNormals())
        return "it has no vertex normals";
    for (const QX_MeshFace& face : mesh.m_faces)
        if (!face.IsValid(mesh.VertexCount()))
            return "a face is degenerate or uses a vertex that does not exist";
    if (!mesh.IsManifold())
        return "it is not manifold (an edge has more than two faces)";
    return "its creases could not be softened (a corner whose normals cancel out, or an "
           "inconsistent topology)";
}

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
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
    for (int precision = 1; precision <= 17; ++precision)
    {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value)
            break;
    }
    return buffer;
}

std::string Short(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

void Progress(const CSoftenOptions& options, std::ostream& err, const std::string& what)
{
    if (!options.stats)
        err << "calvora-soften: " << what << "\n" << std::flush;
}

bool IsLargeFile(const std::string& path)
{
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    return !error && size >= kLargeFileBytes;
}

} // namespace

int SoftenMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    const auto start = std::chrono::steady_clock::now();

    // options
    CSoftenOptions options;
    if (const std::optional<int> stop = ParseOptions(argc, argv, options, out, err))
        return *stop;

    // read
    if (IsLargeFile(options.input))
        Progress(options, err, "reading " + options.input);
    QX_Mesh mesh;
    const CMeshIoResult read = ReadMeshFile(options.input, mesh);
    for (const std::string& warning : read.warnings)
        err << "calvora-soften: warning: " << warning << "\n";
    if (!read.Ok())
    {
        err << "calvora-soften: " << read.message << "\n";
        return read.status == EMeshIoStatus::Unsupported &&
                       MeshFormatOf(options.input) == EMeshFormat::Unknown
                   ? kSoftenUsage
                   : kSoftenBadInput;
    }
    if (mesh.FaceCount() == 0)
    {
        err << "calvora-soften: " << options.input << ": the file holds no faces\n";
        return kSoftenBadInput;
    }

    // normals from the geometry where the file has none, or when asked for
    if (!mesh.HasVertexNormals() || options.creaseAngle)
    {
        if (!ComputeCreaseNormals(mesh, options.creaseAngle.value_or(kDefaultCreaseAngle)))
        {
            err << "calvora-soften: " << options.input << ": cannot derive normals\n";
            return kSoftenBadInput;
        }
    }
    const int verticesIn = mesh.VertexCount(), facesIn = mesh.FaceCount();

    // weld as the job would, on a copy of our own so that the creases can be counted after
    // the weld; the job then softens that copy without welding again
    const double threshold = std::pow(10.0, -options.decimals);
    std::optional<double> weldDistance;
    QX_Mesh welded;
    const QX_Mesh* source = &mesh;
    if (options.autoAlign)
    {
        weldDistance = WeldDistance(mesh, threshold);
        welded = mesh;
        AutoAlignVertices(welded, *weldDistance);
        welded.DestroyTopology();
        source = &welded;
    }
    const int creases = CountCreaseEdges(*source);

    // soften
    if (facesIn >= kLargeMeshFaces)
        Progress(options, err, "softening " + std::to_string(facesIn) + " faces");
    CSofteningJob job;
    job.Init(nullptr, source, options.softening, options.chamfer, false, 0.0);
    const bool softened = job.Run();
    QX_Mesh* result = nullptr;
    if (softened)
        result = job.TakeResult();
    else
    {
        // A refused mesh goes out as it came in, not welded.
        err << "calvora-soften: warning: " << options.input << ": not softened, because "
            << RefusalReason(*source) << "; writing an unchanged copy\n";
        job.FreeResult();
        result = new QX_Mesh(mesh);
    }
    std::unique_ptr<QX_Mesh> owned(result);

    // faceted and triangle output on request
    if (options.unweld)
    {
        QX_Mesh* slot = owned.release();
        UnweldMesh(slot);
        owned.reset(slot);
    }
    if (options.triangulate)
        owned->ConvertQuadsToTriangles();

    // write
    if (owned->FaceCount() >= kLargeMeshFaces)
        Progress(options, err, "writing " + options.output);
    const CMeshIoResult written = WriteMeshFile(options.output, *owned);
    if (!written.Ok())
    {
        err << "calvora-soften: " << written.message << "\n";
        return kSoftenCannotWrite;
    }

    // report
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (options.stats)
    {
        out << "{\"input\": " << JsonString(options.input)
            << ", \"output\": " << JsonString(options.output) << ", \"vertices_in\": " << verticesIn
            << ", \"faces_in\": " << facesIn << ", \"creases\": " << creases
            << ", \"vertices_out\": " << owned->VertexCount()
            << ", \"faces_out\": " << owned->FaceCount()
            << ", \"softened\": " << (softened ? "true" : "false")
            << ", \"weld_distance\": " << (weldDistance ? Number(*weldDistance) : "null")
            << ", \"seconds\": " << Short(seconds) << "}\n"
            << std::flush;
    }
    else
    {
        err << options.input << " -> " << options.output << ": " << verticesIn << " vertices, "
            << facesIn << " faces, " << creases << " creases; "
            << (softened ? "softened by " + Short(options.softening) +
                               (options.chamfer ? " (chamfer)" : " (rounded)")
                         : std::string("not softened"))
            << "; " << owned->VertexCount() << " vertices, " << owned->FaceCount() << " faces out; "
            << (weldDistance ? "weld " + Short(*weldDistance) : "no weld") << "; " << Short(seconds)
            << " s\n";
    }
    return kSoftenOk;
}
