// The host program's own commands on big documents, run in-process through a session as a
// script line would run them, in wall time:
//   BM_VexaSave/<document>    `save FILE` (written through a synced temporary file)
//   BM_VexaOpen/<document>    `open FILE discard`: read whole, then put in place of the open one
//   BM_VexaRender/<document>  `render FILE.png 1600 1200`: the render pass, the picture, PNG
//   BM_VexaRenderObj/mesh1M   `render FILE.obj`: the drawn meshes as one mesh file
// Documents: breps1000 (1,000 brep boxes), meshes1000 (1,000 mesh cylinders of 320 faces),
// mesh1M (one mesh of 999,698 triangles: a 708 x 708 grid of points, its quads split).
#include "apps/vexa/Session.h"
#include "bench/MeshGenerators.h"
#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/Shape.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <unistd.h>

namespace
{

class CNullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

CNullBuffer nullBuffer;
std::ostream nullStream(&nullBuffer);

struct CFolder
{
    CFolder()
    {
        path = std::filesystem::temp_directory_path() / ("bm-vexa-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
    }
    ~CFolder() { std::filesystem::remove_all(path); }
    std::string File(const std::string& name) const { return (path / name).string(); }
    std::filesystem::path path;
};

CFolder folder;

CVexaSession& Session()
{
    static CVexaSession* session = []
    {
        CSessionOptions options;
        options.source = "bench";
        options.out = &nullStream;
        options.err = &std::cerr;
        return new CVexaSession(options);
    }();
    return *session;
}

void Run(benchmark::State& state, const std::string& line)
{
    if (!Session().RunLine(line, 1))
        state.SkipWithError(("failed: " + line).c_str());
}

enum class Document
{
    Breps1000,
    Meshes1000,
    Mesh1M,
};

const char* Name(Document document)
{
    switch (document)
    {
    case Document::Breps1000:
        return "breps1000";
    case Document::Meshes1000:
        return "meshes1000";
    default:
        return "mesh1M";
    }
}

// Fills the active document anew and saves it once, so that open has a file to read.
std::string Prepare(benchmark::State& state, Document document)
{
    const std::string path = folder.File(std::string(Name(document)) + ".vxd");
    Run(state, "new discard");
    CVexaDoc& doc = *VexaApp().ActiveDoc();
    if (document == Document::Breps1000)
    {
        std::string error;
        for (int i = 0; i < 1000; ++i)
        {
            const CVexaShape box =
                CVexaShape::Box({double(i % 40) * 1.5, double(i / 40) * 1.5, 0}, 1, 1, 1, error);
            doc.AddShapeObject(box);
        }
    }
    else if (document == Document::Meshes1000)
    {
        const QX_Mesh cylinder = bench::MakeCylinders(320);
        for (int i = 0; i < 1000; ++i)
            doc.AddMeshObject(cylinder);
    }
    else
    {
        QX_Mesh grid = bench::MakeGrid(708, 708);
        grid.ConvertQuadsToTriangles();
        doc.AddMeshObject(grid);
    }
    doc.ClearUndo();
    Run(state, "save " + path);
    return path;
}

void BM_VexaSave(benchmark::State& state, Document document)
{
    const std::string path = Prepare(state, document);
    for (auto _ : state)
        Run(state, "save " + path);
    state.counters["MB"] = double(std::filesystem::file_size(path)) / 1e6;
}

void BM_VexaOpen(benchmark::State& state, Document document)
{
    const std::string path = Prepare(state, document);
    for (auto _ : state)
        Run(state, "open " + path + " discard");
    state.counters["objects"] = VexaApp().ActiveDoc()->ObjectCount();
}

void BM_VexaRender(benchmark::State& state, Document document)
{
    const std::string path = Prepare(state, document);
    const std::string picture = folder.File("render.png");
    Run(state, "render " + picture + " 64 64"); // the OpenGL context, once per process
    for (auto _ : state)
        Run(state, "render " + picture + " 1600 1200");
}

void BM_VexaRenderObj(benchmark::State& state, Document document)
{
    Prepare(state, document);
    const std::string file = folder.File("render.obj");
    for (auto _ : state)
        Run(state, "render " + file);
    state.counters["MB"] = double(std::filesystem::file_size(file)) / 1e6;
}

const bool cacheSet = []
{
    // Mesa writes its shader cache into the home of the password database otherwise.
    const std::string cache = (std::filesystem::temp_directory_path() /
                               ("calvora-mesa-cache-" + std::to_string(getuid())))
                                  .string();
    std::filesystem::create_directories(cache);
    return setenv("MESA_SHADER_CACHE_DIR", cache.c_str(), 0) == 0;
}();

} // namespace

BENCHMARK_CAPTURE(BM_VexaSave, breps1000, Document::Breps1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VexaSave, meshes1000, Document::Meshes1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VexaSave, mesh1M, Document::Mesh1M)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VexaOpen, breps1000, Document::Breps1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VexaOpen, meshes1000, Document::Meshes1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VexaOpen, mesh1M, Document::Mesh1M)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_VexaRender, breps1000, Document::Breps1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_VexaRender, mesh1M, Document::Mesh1M)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_VexaRenderObj, mesh1M, Document::Mesh1M)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
