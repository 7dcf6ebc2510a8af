// Building the topology of large meshes: the cost every softening run pays first.
#include "bench/MeshGenerators.h"
#include "host/quxel/MeshTopology.h"

#include <benchmark/benchmark.h>

namespace
{

void BuildTopology(benchmark::State& state, QX_Mesh& mesh)
{
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(mesh.Topology().TopEdgeCount());
        mesh.DestroyTopology();
    }
    state.SetItemsProcessed(state.iterations() * mesh.FaceCount());
}

// Separate boxes: every position is shared by three mesh vertices and every edge is a crease.
void BM_Topology(benchmark::State& state)
{
    const int faces = static_cast<int>(state.range(0));
    QX_Mesh mesh = bench::MakeBoxes((faces + 5) / 6);
    BuildTopology(state, mesh);
}
BENCHMARK(BM_Topology)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A welded grid: one mesh vertex per position, four faces around each.
void BM_TopologyGrid(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    QX_Mesh mesh = bench::MakeGrid(side + 1, side + 1);
    BuildTopology(state, mesh);
}
BENCHMARK(BM_TopologyGrid)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Cylinders: smooth sides and creased rims, triangles and quads mixed.
void BM_TopologyCylinders(benchmark::State& state)
{
    QX_Mesh mesh = bench::MakeCylinders(static_cast<int>(state.range(0)));
    BuildTopology(state, mesh);
}
BENCHMARK(BM_TopologyCylinders)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
