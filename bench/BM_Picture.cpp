// Pictures of the host program at 1600 x 1200 through software OpenGL (llvmpipe), in wall
// time (the drawing runs on the driver's threads). Each picture is complete: framebuffers,
// the meshes into OpenGL, drawing, resolving the samples, reading the pixels back. The
// counters split it (upload_ms, draw_ms, read_ms, from the picture's own clock).
//   BM_Picture/<kind>/<triangles>          one mesh, iso view
//   BM_PictureWireframe/<kind>/<triangles> the same with every face's edges on top
//   BM_PictureItems/<items>                as many meshes of 576 triangles each
//   BM_PictureBox                          one box: the fixed cost of a picture
//   BM_PicturePng                          writing the picture of 1M triangles as PNG
// The process's context is made before the first timed picture.
#include "apps/vexa/Picture.h"
#include "apps/vexa/PngWrite.h"
#include "bench/MeshGenerators.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace
{

using bench::Kind;
using bench::KindName;

// Cylinders of 32 segments and 8 rings: 320 faces, 576 triangles each.
constexpr int kCylinderFaces = 320, kCylinderTriangles = 576;

// A mesh of at least the given number of triangles (a quad counts two), built once.
const QX_Mesh& MeshWithTriangles(Kind kind, int triangles)
{
    static std::map<std::pair<Kind, int>, QX_Mesh> meshes;
    auto [it, made] = meshes.try_emplace({kind, triangles});
    if (!made)
        return it->second;
    switch (kind)
    {
    case Kind::Cylinders:
    {
        const int cylinders = (triangles + kCylinderTriangles - 1) / kCylinderTriangles;
        it->second = bench::MakeCylinders(cylinders * kCylinderFaces);
        break;
    }
    case Kind::Boxes:
        it->second = bench::MakeBoxes((triangles + 11) / 12);
        break;
    case Kind::Grid:
    {
        int side = 2;
        while (2 * (side - 1) * (side - 1) < triangles)
            ++side;
        it->second = bench::MakeGrid(side, side);
        break;
    }
    }
    return it->second;
}

CPictureOptions Options()
{
    CPictureOptions options;
    options.width = 1600;
    options.height = 1200;
    options.view = EPictureView::Iso;
    return options;
}

// Makes the context and compiles the shaders outside the timed loops.
void WarmUp()
{
    static const bool done = []
    {
        const QX_Mesh box = bench::MakeBoxes(1);
        const CPictureItem item{&box};
        CPicture picture;
        const CPictureResult result = RenderPicture({&item, 1}, Options(), picture);
        if (!result.ok)
        {
            std::fprintf(stderr, "%s\n", result.error.c_str());
            std::exit(1);
        }
        return true;
    }();
    (void)done;
}

void Draw(benchmark::State& state, std::span<const CPictureItem> items,
          const CPictureOptions& options)
{
    WarmUp();
    CPicture picture;
    double upload = 0, draw = 0, read = 0;
    int64_t triangles = 0;
    for (auto _ : state)
    {
        const CPictureResult result = RenderPicture(items, options, picture);
        if (!result.ok)
        {
            state.SkipWithError(result.error.c_str());
            return;
        }
        upload += result.uploadSeconds;
        draw += result.drawSeconds;
        read += result.readSeconds;
        triangles = result.triangles;
        benchmark::DoNotOptimize(picture.rgba.data());
    }
    const double n = double(state.iterations());
    state.counters["triangles"] = double(triangles);
    state.counters["upload_ms"] = upload / n * 1e3;
    state.counters["draw_ms"] = draw / n * 1e3;
    state.counters["read_ms"] = read / n * 1e3;
    state.SetItemsProcessed(state.iterations() * triangles);
}

void BM_Picture(benchmark::State& state, Kind kind, bool wireframe)
{
    const CPictureItem item{&MeshWithTriangles(kind, int(state.range(0)))};
    CPictureOptions options = Options();
    options.wireframe = wireframe;
    Draw(state, {&item, 1}, options);
}

void BM_PictureItems(benchmark::State& state)
{
    static std::map<int, std::vector<QX_Mesh>> scenes;
    const int count = int(state.range(0));
    std::vector<QX_Mesh>& meshes = scenes[count];
    if (meshes.empty())
        for (int k = 0; k < count; ++k)
        {
            meshes.push_back(QX_Mesh());
            bench::AppendCylinder(meshes.back(), 32, 8,
                                  QX_3fPoint(float(k % 32) * 3, float(k / 32) * 3, 0));
        }
    std::vector<CPictureItem> items;
    for (const QX_Mesh& mesh : meshes)
        items.push_back({&mesh});
    Draw(state, items, Options());
}

void BM_PictureBox(benchmark::State& state)
{
    const QX_Mesh box = bench::MakeBoxes(1);
    const CPictureItem item{&box};
    Draw(state, {&item, 1}, Options());
}

void BM_PicturePng(benchmark::State& state)
{
    WarmUp();
    const CPictureItem item{&MeshWithTriangles(Kind::Cylinders, 1'000'000)};
    CPicture picture;
    const CPictureResult result = RenderPicture({&item, 1}, Options(), picture);
    if (!result.ok)
    {
        state.SkipWithError(result.error.c_str());
        return;
    }
    const char* base = std::getenv("TMPDIR");
    const std::filesystem::path path = std::filesystem::path(base && *base ? base : "/tmp") /
                                       ("calvora_bm_picture_" + std::to_string(getpid()) + ".png");
    std::string error;
    for (auto _ : state)
        if (!WritePng(path, picture, error))
        {
            state.SkipWithError(error.c_str());
            break;
        }
    std::error_code ignored;
    state.counters["bytes"] = double(std::filesystem::file_size(path, ignored));
    std::filesystem::remove(path, ignored);
}

void Register()
{
    for (Kind kind : {Kind::Cylinders, Kind::Boxes, Kind::Grid})
        benchmark::RegisterBenchmark((std::string("BM_Picture/") + KindName(kind)).c_str(),
                                     BM_Picture, kind, false)
            ->Arg(100'000)
            ->Arg(1'000'000)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::RegisterBenchmark("BM_Picture/cylinders", BM_Picture, Kind::Cylinders, false)
        ->Arg(4'000'000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_PictureWireframe/cylinders", BM_Picture, Kind::Cylinders, true)
        ->Arg(1'000'000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_PictureItems", BM_PictureItems)
        ->Arg(1'000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_PictureBox", BM_PictureBox)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_PicturePng", BM_PicturePng)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

const bool registered = (Register(), true);

} // namespace
