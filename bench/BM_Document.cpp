// Documents against the disk: open and save of a document of 1,000 mesh objects (each with
// attributes, a mapping reference and a settings-sized user data record) and of one with a
// single mesh of a million faces. Beside each save, untimed by the framework but clocked
// alongside, the same bytes go through a plain save (temporary file, fsync, rename); beside
// each open a plain read of the file. The counters give both speeds and their ratio
// ("vs_plain", 1.0 = as fast as moving the bytes), and the Write/Read pairs the format's own
// cost in memory, without the file.
#include "bench/MeshGenerators.h"
#include "host/quxel/UnknownUserData.h"
#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/DocumentFile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

// A folder of the benchmark's own, removed with its files when the program ends.
class CFolder
{
public:
    CFolder()
    {
        const char* base = std::getenv("TMPDIR");
        m_path = std::filesystem::path(base && *base ? base : "/tmp") /
                 ("calvora_bm_document_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_path);
    }
    ~CFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const char* name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
} folder;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The body of a settings record as the plug-in writes it: version, byte count, the XML text.
std::vector<uint8_t> SettingsBody()
{
    const std::string text =
        "<xml>\r\n\t<calvora-object-data>\r\n\t\t<on type=\"bool\">true</on>\r\n"
        "\t\t<softening type=\"double\">0.1</softening>\r\n"
        "\t\t<chamfer type=\"bool\">false</chamfer>\r\n\t\t<unweld type=\"bool\">false</unweld>\r\n"
        "\t\t<auto-align-on type=\"bool\">true</auto-align-on>\r\n"
        "\t\t<auto-align-threshold-decimals type=\"int\">10</auto-align-threshold-decimals>\r\n"
        "\t</calvora-object-data>\r\n</xml>";
    std::vector<uint8_t> body = {2, 0, 0, 0};
    const uint32_t size = static_cast<uint32_t>(text.size());
    for (int i = 0; i < 4; ++i)
        body.push_back(static_cast<uint8_t>(size >> (8 * i)));
    body.insert(body.end(), text.begin(), text.end());
    return body;
}

std::unique_ptr<CVexaDoc> ManyObjects()
{
    auto doc = std::make_unique<CVexaDoc>();
    const QX_UUID classId = {
        0x8CBE6160, 0x5CBD, 0x4B4D, {0x8C, 0xD2, 0x7C, 0xE0, 0xA7, 0xC8, 0xC2, 0xD9}};
    const QX_UUID recordId = {
        0x8CBE6160, 0x5CBD, 0x4B4D, {0x8C, 0xD2, 0x7C, 0xE0, 0xA7, 0xC8, 0xC2, 0xD8}};
    const std::vector<uint8_t> body = SettingsBody();
    for (int i = 0; i < 1000; ++i)
    {
        // A cylinder of 16 x 4 side quads and two fans: 96 faces, 114 vertices.
        QX_Mesh mesh;
        bench::AppendCylinder(mesh, 16, 4, {3.0f * (i % 32), 3.0f * (i / 32), 0});
        QX_ObjectAttributes attributes;
        attributes.name = QX_wString(u"part ") + QX_wString(std::to_string(i).c_str());
        attributes.layerIndex = i % 8;
        attributes.renderingAttributes.AddMappingRef(VEXA_RENDER_KIT_ID)
            .AddMappingChannel(1, recordId);
        auto* object = const_cast<CVexaObject*>(doc->AddMeshObject(mesh, &attributes));
        auto record = std::make_unique<QX_UnknownUserData>(classId, recordId, classId, 1, body);
        if (object->Geometry()->AttachUserData(record.get()))
            record.release();
    }
    return doc;
}

std::unique_ptr<CVexaDoc> MillionFaces()
{
    auto doc = std::make_unique<CVexaDoc>();
    doc->AddMeshObject(bench::MakeBoxes(166667)); // 1,000,002 quads
    return doc;
}

const CVexaDoc& Document(bool million)
{
    static const std::unique_ptr<CVexaDoc> many = ManyObjects();
    static const std::unique_ptr<CVexaDoc> big = MillionFaces();
    return million ? *big : *many;
}

bool PlainSave(const std::string& path, const std::vector<uint8_t>& bytes)
{
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && written && synced &&
           std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool PlainRead(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bytes.resize(std::filesystem::file_size(path));
    const bool read = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return read;
}

void Report(benchmark::State& state, size_t bytes, double plainSeconds, double seconds)
{
    const double total = double(bytes) * double(state.iterations());
    state.SetBytesProcessed(int64_t(total));
    state.counters["file_MB"] = double(bytes) / 1e6;
    if (plainSeconds > 0)
    {
        state.counters["plain_MB/s"] = total / plainSeconds / 1e6;
        state.counters["vs_plain"] = plainSeconds / seconds;
    }
}

void BM_DocumentSave(benchmark::State& state, bool million)
{
    const CVexaDoc& doc = Document(million);
    const std::string path = folder.File(million ? "save-mesh.vxd" : "save-objects.vxd");
    const std::string plainPath = folder.File("plain.vxd");
    std::vector<uint8_t> bytes;
    std::string error;
    // Both targets exist before the first timed save, so every save replaces a file.
    if (!VexaWriteDocument(doc, bytes, error) || !VexaWriteDocument(doc, path, error) ||
        !PlainSave(plainPath, bytes))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    double seconds = 0, plainSeconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!VexaWriteDocument(doc, path, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        seconds += Seconds(start);
        state.PauseTiming();
        const auto plainStart = std::chrono::steady_clock::now();
        PlainSave(plainPath, bytes);
        plainSeconds += Seconds(plainStart);
        state.ResumeTiming();
    }
    Report(state, bytes.size(), plainSeconds, seconds);
}

void BM_DocumentOpen(benchmark::State& state, bool million)
{
    const std::string path = folder.File(million ? "open-mesh.vxd" : "open-objects.vxd");
    std::string error;
    if (!VexaWriteDocument(Document(million), path, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    const size_t size = std::filesystem::file_size(path);
    std::vector<uint8_t> plain;
    double seconds = 0, plainSeconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<CVexaDoc> doc = VexaReadDocument(path, error);
        seconds += Seconds(start);
        if (!doc)
        {
            state.SkipWithError(error.c_str());
            return;
        }
        state.PauseTiming();
        doc.reset();
        const auto plainStart = std::chrono::steady_clock::now();
        PlainRead(path, plain);
        benchmark::DoNotOptimize(plain.data());
        plainSeconds += Seconds(plainStart);
        state.ResumeTiming();
    }
    Report(state, size, plainSeconds, seconds);
}

// The format alone: the document into bytes in memory.
void BM_DocumentWrite(benchmark::State& state, bool million)
{
    const CVexaDoc& doc = Document(million);
    std::vector<uint8_t> bytes;
    std::string error;
    for (auto _ : state)
    {
        if (!VexaWriteDocument(doc, bytes, error))
        {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    Report(state, bytes.size(), 0, 0);
}

// The format alone: bytes in memory into a new document.
void BM_DocumentRead(benchmark::State& state, bool million)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!VexaWriteDocument(Document(million), bytes, error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
    {
        std::unique_ptr<CVexaDoc> doc =
            VexaReadDocument(bytes.data(), bytes.size(), "bench", error);
        if (!doc)
        {
            state.SkipWithError(error.c_str());
            return;
        }
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
    Report(state, bytes.size(), 0, 0);
}

BENCHMARK_CAPTURE(BM_DocumentSave, objects1000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocumentSave, mesh1M, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocumentOpen, objects1000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocumentOpen, mesh1M, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocumentWrite, objects1000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocumentWrite, mesh1M, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocumentRead, objects1000, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DocumentRead, mesh1M, true)->Unit(benchmark::kMillisecond);

} // namespace
