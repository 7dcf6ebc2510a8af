// Tessellating shapes the size of a STEP part into render meshes, one per face, at the
// default mesh parameters; and, for scale, reading the same part from a STEP file.
//   BM_Tessellate/plate/<holes>    a plate drilled with a square grid of holes (a face each)
//   BM_Tessellate/bosses/<bosses>  a plate with a grid of round bosses with domed tops, united
//   BM_ReadStep/plate/<holes>      reading the drilled plate back from a STEP file
#include "host/quxel/Mesh.h"
#include "host/quxel/Rendering.h"
#include "host/vexa/Shape.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace
{

const double kPitch = 10.0;

[[noreturn]] void Fail(const std::string& error)
{
    std::fprintf(stderr, "BM_Tessellate: %s\n", error.c_str());
    std::exit(1);
}

CVexaShape Checked(CVexaShape shape, const std::string& error)
{
    if (shape.IsNull())
        Fail(error);
    return shape;
}

// A side x side grid of holes, cut a row at a time (a row of disjoint cylinders is one tool),
// so that building it takes seconds, not minutes.
CVexaShape DrilledPlate(int side)
{
    std::string error;
    CVexaShape plate =
        Checked(CVexaShape::Box({0, 0, 0}, side * kPitch, side * kPitch, 5, error), error);
    for (int row = 0; row < side; ++row)
    {
        CVexaShape holes;
        for (int column = 0; column < side; ++column)
        {
            const QX_3dPoint base((column + 0.5) * kPitch, (row + 0.5) * kPitch, -1);
            CVexaShape hole = Checked(CVexaShape::Cylinder(base, {0, 0, 1}, 3, 7, error), error);
            holes = holes.IsNull() ? hole : Checked(CVexaShape::Union(holes, hole, error), error);
        }
        plate = Checked(CVexaShape::Cut(plate, holes, error), error);
    }
    return plate;
}

// Round bosses with domed tops on a plate: cylinders and spheres united row by row, the rows
// united with the plate.
CVexaShape BossedPlate(int side)
{
    std::string error;
    CVexaShape plate =
        Checked(CVexaShape::Box({0, 0, 0}, side * kPitch, side * kPitch, 5, error), error);
    for (int row = 0; row < side; ++row)
    {
        CVexaShape bosses;
        for (int column = 0; column < side; ++column)
        {
            const double x = (column + 0.5) * kPitch, y = (row + 0.5) * kPitch;
            CVexaShape boss =
                Checked(CVexaShape::Union(
                            Checked(CVexaShape::Cylinder({x, y, 4}, {0, 0, 1}, 3, 6, error), error),
                            Checked(CVexaShape::Sphere({x, y, 10}, 3, error), error), error),
                        error);
            bosses =
                bosses.IsNull() ? boss : Checked(CVexaShape::Union(bosses, boss, error), error);
        }
        plate = Checked(CVexaShape::Union(plate, bosses, error), error);
    }
    return plate;
}

const CVexaShape& Part(bool drilled, int side)
{
    static std::map<std::pair<bool, int>, CVexaShape> parts;
    auto [it, made] = parts.try_emplace({drilled, side});
    if (made)
        it->second = drilled ? DrilledPlate(side) : BossedPlate(side);
    return it->second;
}

void Tessellate(benchmark::State& state, bool drilled, int side)
{
    const CVexaShape& part = Part(drilled, side);
    const QX_MeshParameters parameters;
    size_t triangles = 0;
    for (auto _ : state)
    {
        std::vector<std::unique_ptr<QX_Mesh>> meshes;
        std::vector<std::string> problems;
        if (!part.Tessellate(parameters, meshes, problems) || !problems.empty())
            Fail(problems.empty() ? "nothing meshed" : problems.front());
        triangles = 0;
        for (const auto& mesh : meshes)
            triangles += size_t(mesh->FaceCount());
        benchmark::DoNotOptimize(meshes.data());
    }
    state.SetItemsProcessed(state.iterations() * part.FaceCount());
    state.counters["faces"] = part.FaceCount();
    state.counters["triangles"] = double(triangles);
}

void ReadStep(benchmark::State& state, int side)
{
    const CVexaShape& part = Part(true, side);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("BM_Tessellate_plate_" + std::to_string(side) + ".step"))
                                 .string();
    std::string error;
    if (!CVexaShape::WriteFile(path, {&part}, error))
        Fail(error);
    for (auto _ : state)
    {
        std::vector<CVexaShape> shapes;
        if (!CVexaShape::ReadFile(path, shapes, error))
            Fail(error);
        benchmark::DoNotOptimize(shapes.data());
    }
    state.counters["faces"] = part.FaceCount();
    state.counters["bytes"] = double(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

const int kRegistered = []
{
    for (int side : {10, 20})
    {
        const std::string holes = std::to_string(side * side);
        benchmark::RegisterBenchmark(("BM_Tessellate/plate/" + holes).c_str(), Tessellate, true,
                                     side)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Tessellate/bosses/" + holes).c_str(), Tessellate, false,
                                     side)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_ReadStep/plate/" + holes).c_str(), ReadStep, side)
            ->Unit(benchmark::kMillisecond);
    }
    return 0;
}();

} // namespace
