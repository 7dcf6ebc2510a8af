// Arbitrary bytes as a document file. A refusal must name the file; a document that is
// accepted must save back to exactly the bytes it was read from (every value is stored as it
// is held, and records this program has no class for are kept unread), which then read again.
#include "host/vexa/Doc.h"
#include "host/vexa/DocumentFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

[[noreturn]] void Broken(const char* what, const std::string& error = {})
{
    std::fprintf(stderr, "document fuzz: %s %s\n", what, error.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    std::unique_ptr<CVexaDoc> doc = VexaReadDocument(data, size, "fuzz.vxd", error);
    if (!doc)
    {
        if (error.rfind("\"fuzz.vxd\" ", 0) != 0)
            Broken("a refusal that does not name the file:", error);
        return 0;
    }
    if (doc->IsModified() || doc->CanUndo())
        Broken("a document just read has changes");

    std::vector<uint8_t> bytes;
    std::vector<std::string> warnings;
    if (!VexaWriteDocument(*doc, bytes, error, &warnings))
        Broken("a document that was read cannot be written:", error);
    if (!warnings.empty())
        Broken("a record that was read could not be written back:", warnings.front());
    if (bytes.size() != size || std::memcmp(bytes.data(), data, size) != 0)
        Broken("a document that was read saves to other bytes");

    if (!VexaReadDocument(bytes.data(), bytes.size(), "again.vxd", error))
        Broken("what was written does not read again:", error);
    return 0;
}
