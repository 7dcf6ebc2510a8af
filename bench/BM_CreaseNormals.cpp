// Deriving normals for meshes read without them, beside the softening that follows, so that
// one run shows what the derivation costs against the job it prepares. Inputs are welded (one
// vertex per position, no normals), as STL and plain OBJ files arrive.
//   BM_CreaseNormals/<kind>/<faces>       ComputeCreaseNormals at the default crease angle
//                                         (the copy of the input is not timed)
//   BM_CreaseNormalsJob/<kind>/<faces>    the tool's softening job on that output: auto-align
//                                         at 1e-10, softening 0.1, rounded
// Kinds: boxes (8 shared corners each, every edge a crease), cylinders (smooth sides, creased
// rims) and a flat grid of square quads.
#include "bench/MeshGenerators.h"
#include "engine/CreaseNormals.h"
#include "engine/SofteningJob.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>

namespace
{

using bench::Kind;
using bench::KindName;

// Welded meshes of about the given number of faces, built once per size.
const QX_Mesh& WeldedMesh(Kind kind, int faces)
{
    static std::map<std::pair<Kind, int>, QX_Mesh> meshes;
    auto [it, made] = meshes.try_emplace({kind, faces});
    if (made)
    {
        const int side = static_cast<int>(std::lround(std::sqrt(double(faces)))) + 1;
        it->second = bench::MakeWelded(kind == Kind::Boxes       ? bench::MakeBoxes((faces + 5) / 6)
                                       : kind == Kind::Cylinders ? bench::MakeCylinders(faces)
                                                                 : bench::MakeGrid(side, side));
    }
    return it->second;
}

// The derived mesh, built once per size, as the tool hands it to the job.
const QX_Mesh& DerivedMesh(Kind kind, int faces)
{
    static std::map<std::pair<Kind, int>, QX_Mesh> meshes;
    auto [it, made] = meshes.try_emplace({kind, faces});
    if (made)
    {
        it->second = WeldedMesh(kind, faces);
        ComputeCreaseNormals(it->second);
    }
    return it->second;
}

void Report(benchmark::State& state, const QX_Mesh& input, const QX_Mesh& output)
{
    state.SetItemsProcessed(state.iterations() * input.FaceCount());
    state.counters["faces"] = input.FaceCount();
    state.counters["vertices_in"] = input.VertexCount();
    state.counters["vertices_out"] = output.VertexCount();
}

void Derive(benchmark::State& state, Kind kind, int faces)
{
    const QX_Mesh& input = WeldedMesh(kind, faces);
    QX_Mesh mesh;
    for (auto _ : state)
    {
        state.PauseTiming();
        mesh = input;
        state.ResumeTiming();
        if (!ComputeCreaseNormals(mesh))
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(mesh.m_vertexNormals.Array());
    }
    Report(state, input, mesh);
}

void Job(benchmark::State& state, Kind kind, int faces)
{
    const QX_Mesh& input = DerivedMesh(kind, faces);
    for (auto _ : state)
    {
        CSofteningJob job;
        job.Init(nullptr, &input, 0.1, false, true, 1e-10);
        if (!job.Run())
            state.SkipWithError("refused");
        delete job.TakeResult();
    }
    Report(state, input, input);
}

std::string Name(const char* benchmark, Kind kind, int size)
{
    return std::string(benchmark) + "/" + KindName(kind) + "/" + std::to_string(size);
}

const int kRegistered = []
{
    for (const int faces : {10000, 100000, 1000000})
    {
        for (const Kind kind : {Kind::Boxes, Kind::Cylinders, Kind::Grid})
            benchmark::RegisterBenchmark(Name("BM_CreaseNormals", kind, faces).c_str(), Derive,
                                         kind, faces)
                ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(Name("BM_CreaseNormalsJob", Kind::Boxes, faces).c_str(), Job,
                                     Kind::Boxes, faces)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

} // namespace
