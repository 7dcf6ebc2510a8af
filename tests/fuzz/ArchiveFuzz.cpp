// Arbitrary bytes as the user data records of one object, with the settings record's class
// registered: what reads must be written back, and what was written must read again to the
// same records (records kept unread byte for byte, settings records to the same document).
#include "host/quxel/MemoryArchive.h"
#include "host/quxel/UnknownUserData.h"
#include "host/win/Debug.h"
#include "settings/ObjectUserData.h"
#include "tests/fuzz/SameTree.h"
#include "ulx/xml/XMLRootNode.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{

[[noreturn]] void Broken(const char* what)
{
    std::fprintf(stderr, "archive fuzz: %s\n", what);
    std::abort();
}

bool SameRecord(const QX_UserData& a, const QX_UserData& b)
{
    if (!(a.UserDataId() == b.UserDataId()) || !(a.ApplicationId() == b.ApplicationId()) ||
        a.CopyCount() != b.CopyCount() || a.ClassId() != b.ClassId())
        return false;
    if (const auto* unknown = dynamic_cast<const QX_UnknownUserData*>(&a))
    {
        const auto& other = static_cast<const QX_UnknownUserData&>(b);
        return unknown->StoredClassId() == other.StoredClassId() && unknown->Body() == other.Body();
    }
    if (const auto* settings = dynamic_cast<const CCalvoraObjectUserData*>(&a))
        return SameTree(*settings->XMLRootNode(),
                        *static_cast<const CCalvoraObjectUserData&>(b).XMLRootNode());
    return false; // no other class is registered here
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A record of a newer version shows a message box; here nobody is there to see it.
    win::SetMessageBoxSink([](win::HWND, const std::u16string&, const std::u16string&, unsigned)
                           { return win::IDOK; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QX_MemoryArchive in(data, size);
    QX_Object first;
    if (!in.ReadObjectUserData(first))
    {
        if (first.UserDataCount() != 0)
            Broken("a refused document attached records");
        return 0;
    }

    QX_MemoryArchive out;
    std::vector<const QX_UserData*> leftOut;
    if (!out.WriteObjectUserData(first, &leftOut) || !leftOut.empty())
        Broken("records that were read could not be written back");

    QX_MemoryArchive again(out.Bytes());
    QX_Object second;
    if (!again.ReadObjectUserData(second))
        Broken("what was written does not read again");
    if (again.BytesRemaining() != 0)
        Broken("what was written reads short");
    if (second.UserDataCount() != first.UserDataCount())
        Broken("the number of records changed");
    for (int i = 0; i < first.UserDataCount(); ++i)
        if (!SameRecord(*first.UserDataAt(i), *second.UserDataAt(i)))
            Broken("a record changed on the way through the archive");
    return 0;
}
