// Reading and writing a generated 10 MB document of nested elements with attributes and
// text, side by side with pugixml parsing and printing the same text.
#include "ulx/xml/XMLRootNode.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <string>

namespace
{

// Elements four levels deep under the root, each with three attributes; the leaves carry
// text with an entity, the inner ones child elements.
void AppendElement(std::string& text, int depth, int& counter)
{
    const int id = counter++;
    text.append(static_cast<size_t>(depth), '\t');
    text += "<node" + std::to_string(depth) + " id=\"" + std::to_string(id) + "\" name=\"element " +
            std::to_string(id % 97) + "\" weight=\"" + std::to_string(id % 1000) + ".25\"";
    if (depth == 4)
    {
        text += ">leaf text " + std::to_string(id) + " &amp; a little more</node4>\r\n";
        return;
    }
    text += ">\r\n";
    for (int i = 0; i < 5; ++i)
        AppendElement(text, depth + 1, counter);
    text.append(static_cast<size_t>(depth), '\t');
    text += "</node" + std::to_string(depth) + ">\r\n";
}

const std::string& Document()
{
    static const std::string text = []
    {
        std::string t = "<xml>\r\n";
        int counter = 0;
        while (t.size() < 10 * 1000 * 1000)
            AppendElement(t, 1, counter);
        t += "</xml>\r\n";
        return t;
    }();
    return text;
}

// The document is ASCII, so widening byte by byte is its UTF-16 form.
const std::u16string& WideDocument()
{
    static const std::u16string text(Document().begin(), Document().end());
    return text;
}

void BM_XMLRead(benchmark::State& state)
{
    const std::u16string& text = WideDocument();
    for (auto _ : state)
    {
        CUlx_XMLRootNode root;
        benchmark::DoNotOptimize(root.ReadFromStream(text.c_str()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}
BENCHMARK(BM_XMLRead)->Unit(benchmark::kMillisecond);

void BM_XMLReadPugixml(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state)
    {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(text.data(), text.size()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XMLReadPugixml)->Unit(benchmark::kMillisecond);

void BM_XMLWrite(benchmark::State& state)
{
    CUlx_XMLRootNode root;
    root.ReadFromStream(WideDocument().c_str());
    for (auto _ : state)
    {
        CUlxString text = root.String();
        benchmark::DoNotOptimize(text.Text());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}
BENCHMARK(BM_XMLWrite)->Unit(benchmark::kMillisecond);

struct StringWriter : pugi::xml_writer
{
    std::string text;
    void write(const void* data, size_t size) override
    {
        text.append(static_cast<const char*>(data), size);
    }
};

void BM_XMLWritePugixml(benchmark::State& state)
{
    pugi::xml_document doc;
    doc.load_buffer(Document().data(), Document().size());
    for (auto _ : state)
    {
        StringWriter writer;
        doc.save(writer, "\t", pugi::format_default, pugi::encoding_utf8);
        benchmark::DoNotOptimize(writer.text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}
BENCHMARK(BM_XMLWritePugixml)->Unit(benchmark::kMillisecond);

} // namespace
