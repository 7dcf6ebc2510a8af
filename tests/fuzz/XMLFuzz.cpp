// Arbitrary bytes through the UTF-8 decoder and the XML reader, and every document that
// reads through a write and a second read, which must give the same tree.
#include "tests/fuzz/SameTree.h"
#include "ulx/text/UTF.h"
#include "ulx/xml/XMLException.h"
#include "ulx/xml/XMLRootNode.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

void ReadWriteRead(const char16_t* text)
{
    CUlx_XMLRootNode first;
    try
    {
        first.ReadFromStream(text);
    }
    catch (const CUlx_XMLException&)
    {
        return;
    }
    const CUlxString written = first.String();
    CUlx_XMLRootNode second;
    try
    {
        second.ReadFromStream(written.Text());
    }
    catch (const CUlx_XMLException&)
    {
        std::abort(); // the reader refused what the writer wrote
    }
    if (!SameTree(first, second))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The bytes as UTF-8: what a document archive holds.
    CUlx_UTF utf;
    utf.SetUtf8(bytes.c_str(), static_cast<int>(size));
    const CUlxString wide = utf.GetWide();
    if (!wide.IsEmpty())
    {
        // Decoded text holds only valid code points, so it must encode and decode again.
        CUlx_UTF back;
        back.SetWide(wide.Text());
        const char* utf8 = back.GetUtf8();
        if (!utf8)
            std::abort();
        CUlx_UTF again;
        again.SetUtf8(utf8);
        if (!(again.GetWide() == wide))
            std::abort();
    }
    ReadWriteRead(wide.Text());

    // The same bytes as raw UTF-16 units, unpaired surrogates and all.
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    ReadWriteRead(units.c_str());
    return 0;
}
