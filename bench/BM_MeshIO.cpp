// Mesh files against the disk: each iteration reads or writes the million-face box grid
// through apps/meshio and then, untimed by the framework but clocked alongside, moves the
// same number of bytes with plain stdio. The counters give both speeds and their ratio
// ("vs_plain", 1.0 = as fast as plain I/O), so a figure means the same on a busy machine.
#include "apps/meshio/MeshFile.h"
#include "bench/MeshGenerators.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

const QX_Mesh& Boxes()
{
    static const QX_Mesh mesh = bench::MakeBoxes(166667);
    return mesh;
}

// A folder of the benchmark's own, removed with its files when the program ends.
class CFolder
{
public:
    CFolder()
    {
        const char* base = std::getenv("TMPDIR");
        m_path = std::filesystem::path(base && *base ? base : "/tmp") /
                 ("calvora_bm_meshio_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_path);
    }
    ~CFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const char* stem, const char* extension) const
    {
        return (m_path / (std::string(stem) + extension)).string();
    }

private:
    std::filesystem::path m_path;
} folder;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The plain write does what a save does: the whole content in one go through stdio into a
// temporary file beside the target, renamed over the existing target. ext4 writes a file's
// data out before a rename replaces another (auto_da_alloc), and that flush is most of a
// write's time, so leaving it out would make every save look slow.
bool PlainWrite(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool PlainRead(const std::string& path, std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes.resize(std::filesystem::file_size(path));
    const bool read = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return read;
}

void Report(benchmark::State& state, size_t bytes, double plainSeconds)
{
    const double total = double(bytes) * double(state.iterations());
    state.SetBytesProcessed(int64_t(total));
    state.counters["plain_MB/s"] = total / plainSeconds / 1e6;
    state.counters["file_MB"] = double(bytes) / 1e6;
}

void BM_Write(benchmark::State& state, const char* extension, bool binary)
{
    const QX_Mesh& mesh = Boxes();
    const std::string path = folder.File("write", extension);
    const std::string plainPath = folder.File("plain", extension);
    std::string bytes;
    if (!WriteMeshBytes(MeshFormatOf(path), mesh, {binary}, bytes))
    {
        state.SkipWithError("format cannot be written");
        return;
    }
    // Both targets exist before the first timed write, so every write replaces a file.
    if (!WriteMeshFile(path, mesh, {binary}).Ok() || !PlainWrite(plainPath, bytes))
    {
        state.SkipWithError("first write failed");
        return;
    }
    double plainSeconds = 0, meshSeconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const CMeshIoResult result = WriteMeshFile(path, mesh, {binary});
        meshSeconds += Seconds(start);
        if (!result.Ok())
        {
            state.SkipWithError(result.message.c_str());
            return;
        }
        state.PauseTiming();
        const auto plainStart = std::chrono::steady_clock::now();
        if (!PlainWrite(plainPath, bytes))
        {
            state.SkipWithError("plain write failed");
            return;
        }
        plainSeconds += Seconds(plainStart);
        state.ResumeTiming();
    }
    Report(state, bytes.size(), plainSeconds);
    state.counters["vs_plain"] = plainSeconds / meshSeconds;
}

void BM_Read(benchmark::State& state, const char* extension, bool binary)
{
    const std::string path = folder.File("read", extension);
    const CMeshIoResult written = WriteMeshFile(path, Boxes(), {binary});
    if (!written.Ok())
    {
        state.SkipWithError(written.message.c_str());
        return;
    }
    const size_t size = std::filesystem::file_size(path);
    double plainSeconds = 0, meshSeconds = 0;
    std::string bytes;
    for (auto _ : state)
    {
        QX_Mesh mesh;
        const auto start = std::chrono::steady_clock::now();
        const CMeshIoResult result = ReadMeshFile(path, mesh);
        meshSeconds += Seconds(start);
        if (!result.Ok())
        {
            state.SkipWithError(result.message.c_str());
            return;
        }
        benchmark::DoNotOptimize(mesh.m_vertices.Array());
        state.PauseTiming();
        mesh.Destroy();
        const auto plainStart = std::chrono::steady_clock::now();
        if (!PlainRead(path, bytes))
        {
            state.SkipWithError("plain read failed");
            return;
        }
        benchmark::DoNotOptimize(bytes.data());
        plainSeconds += Seconds(plainStart);
        state.ResumeTiming();
    }
    Report(state, size, plainSeconds);
    state.counters["vs_plain"] = plainSeconds / meshSeconds;
}

// The reader alone, from bytes already in memory: what the format's parsing costs apart from
// the file's read, against the same plain read of the file as a yardstick.
void BM_Parse(benchmark::State& state, const char* extension)
{
    const std::string path = folder.File("parse", extension);
    const CMeshIoResult written = WriteMeshFile(path, Boxes(), {true});
    std::string bytes, plain;
    if (!written.Ok() || !PlainRead(path, bytes))
    {
        state.SkipWithError("cannot write the file");
        return;
    }
    const EMeshFormat format = MeshFormatOf(path);
    double plainSeconds = 0;
    for (auto _ : state)
    {
        QX_Mesh mesh;
        const CMeshIoResult result = ReadMeshBytes(format, path, bytes, mesh);
        if (!result.Ok())
        {
            state.SkipWithError(result.message.c_str());
            return;
        }
        benchmark::DoNotOptimize(mesh.m_vertices.Array());
        state.PauseTiming();
        mesh.Destroy();
        const auto plainStart = std::chrono::steady_clock::now();
        if (!PlainRead(path, plain))
        {
            state.SkipWithError("plain read failed");
            return;
        }
        benchmark::DoNotOptimize(plain.data());
        plainSeconds += Seconds(plainStart);
        state.ResumeTiming();
    }
    Report(state, bytes.size(), plainSeconds);
}

// Threads read and write for the library, so only wall time says what a user waits.
BENCHMARK_CAPTURE(BM_Write, obj, ".obj", false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Write, ply_binary, ".ply", true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Write, stl_binary, ".stl", true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Read, obj, ".obj", false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Read, ply_binary, ".ply", true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Read, stl_binary, ".stl", true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Parse, ply_binary, ".ply")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Parse, stl_binary, ".stl")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
