// Softening large meshes: the weld, SoftenMesh and the whole job, against the least any
// softening must do (copy the input, build its topology, copy the output). Meshes come in
// spatial row order, as meshes read from files do.
//   BM_SoftenFloor/<kind>/<faces>    copy in + topology + copy of the softened output
//   BM_SoftenMesh/<kind>/<faces>     copy in + SoftenMesh (rounded)
//   BM_SoftenMeshChamfer/<kind>/<faces>
//   BM_SofteningJob/<kind>/<faces>   copy + weld + soften, result taken and deleted
//   BM_AutoAlign/<kind>/<vertices>   the default weld (spatial hash above 199 vertices)
//   BM_AutoAlignTree/<kind>/<vertices>  the two-centre tree, on sizes that end in seconds
//   BM_WeldTopology/<kind>/<vertices>   the topology of the same meshes, for comparison
#include "bench/MeshGenerators.h"
#include "engine/AutoAlign.h"
#include "engine/SoftenMesh.h"
#include "engine/SofteningJob.h"
#include "host/quxel/MeshTopology.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>

namespace
{

using bench::Kind;
using bench::KindName;

// Meshes by face count (boxes, cylinders), built once per size.
const QX_Mesh& MeshWithFaces(Kind kind, int faces)
{
    static std::map<std::pair<Kind, int>, QX_Mesh> meshes;
    auto [it, made] = meshes.try_emplace({kind, faces});
    if (made)
        it->second =
            kind == Kind::Boxes ? bench::MakeBoxes((faces + 5) / 6) : bench::MakeCylinders(faces);
    return it->second;
}

// Meshes by vertex count (boxes of 24 vertices, square grids).
const QX_Mesh& MeshWithVertices(Kind kind, int vertices)
{
    static std::map<std::pair<Kind, int>, QX_Mesh> meshes;
    auto [it, made] = meshes.try_emplace({kind, vertices});
    if (made)
    {
        const int side = static_cast<int>(std::lround(std::sqrt(double(vertices))));
        it->second = kind == Kind::Boxes ? bench::MakeBoxes((vertices + 23) / 24)
                                         : bench::MakeGrid(side, side);
    }
    return it->second;
}

void Report(benchmark::State& state, const QX_Mesh& mesh)
{
    state.SetItemsProcessed(state.iterations() * mesh.FaceCount());
    state.counters["faces"] = mesh.FaceCount();
    state.counters["vertices"] = mesh.VertexCount();
}

void SoftenFloor(benchmark::State& state, Kind kind, int faces)
{
    const QX_Mesh& input = MeshWithFaces(kind, faces);
    QX_Mesh softened(input);
    SoftenMesh(softened, 0.1f, false);
    softened.DestroyTopology();
    for (auto _ : state)
    {
        QX_Mesh copy(input);
        const QX_MeshTopology topology(copy);
        benchmark::DoNotOptimize(topology.TopEdgeCount());
        QX_Mesh output(softened);
        benchmark::DoNotOptimize(output.m_vertices.Array());
    }
    Report(state, input);
}

void Soften(benchmark::State& state, Kind kind, int faces, bool chamfer)
{
    const QX_Mesh& input = MeshWithFaces(kind, faces);
    for (auto _ : state)
    {
        QX_Mesh copy(input);
        if (!SoftenMesh(copy, 0.1f, chamfer))
            state.SkipWithError("refused");
        benchmark::DoNotOptimize(copy.m_vertices.Array());
    }
    Report(state, input);
}

void Job(benchmark::State& state, Kind kind, int faces)
{
    const QX_Mesh& input = MeshWithFaces(kind, faces);
    for (auto _ : state)
    {
        CSofteningJob job;
        job.Init(nullptr, &input, 0.1, false, true, 1e-10);
        if (!job.Run())
            state.SkipWithError("refused");
        delete job.TakeResult();
    }
    Report(state, input);
}

// The job's weld distance; with it nothing moves in these meshes, so one copy serves every
// iteration.
void Weld(benchmark::State& state, Kind kind, int vertices, void (*weld)(QX_Mesh&, double))
{
    QX_Mesh mesh(MeshWithVertices(kind, vertices));
    const double distance = WeldDistance(mesh, 1e-10);
    for (auto _ : state)
    {
        weld(mesh, distance);
        benchmark::DoNotOptimize(mesh.m_vertices.Array());
    }
    state.SetItemsProcessed(state.iterations() * mesh.VertexCount());
    state.counters["vertices"] = mesh.VertexCount();
}

void WeldTopology(benchmark::State& state, Kind kind, int vertices)
{
    const QX_Mesh& mesh = MeshWithVertices(kind, vertices);
    for (auto _ : state)
    {
        const QX_MeshTopology topology(mesh);
        benchmark::DoNotOptimize(topology.TopEdgeCount());
    }
    state.SetItemsProcessed(state.iterations() * mesh.VertexCount());
    state.counters["vertices"] = mesh.VertexCount();
}

std::string Name(const char* benchmark, Kind kind, int size)
{
    return std::string(benchmark) + "/" + KindName(kind) + "/" + std::to_string(size);
}

const int kRegistered = []
{
    for (const Kind kind : {Kind::Boxes, Kind::Cylinders})
        for (const int faces : {10000, 100000, 1000000})
        {
            benchmark::RegisterBenchmark(Name("BM_SoftenFloor", kind, faces).c_str(), SoftenFloor,
                                         kind, faces)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(Name("BM_SoftenMesh", kind, faces).c_str(), Soften, kind,
                                         faces, false)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(Name("BM_SoftenMeshChamfer", kind, faces).c_str(), Soften,
                                         kind, faces, true)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(Name("BM_SofteningJob", kind, faces).c_str(), Job, kind,
                                         faces)
                ->Unit(benchmark::kMillisecond);
        }
    for (const Kind kind : {Kind::Grid, Kind::Boxes})
    {
        for (const int vertices : {10000, 100000, 1000000})
        {
            benchmark::RegisterBenchmark(Name("BM_AutoAlign", kind, vertices).c_str(), Weld, kind,
                                         vertices, AutoAlignVertices)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(Name("BM_WeldTopology", kind, vertices).c_str(),
                                         WeldTopology, kind, vertices)
                ->Unit(benchmark::kMillisecond);
        }
        // the tree is quadratic on row-ordered meshes: sizes that still end in seconds
        for (const int vertices : {10000, 40000, 100000})
            benchmark::RegisterBenchmark(Name("BM_AutoAlignTree", kind, vertices).c_str(), Weld,
                                         kind, vertices, AutoAlignVerticesTree)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    }
    return 0;
}();

} // namespace
