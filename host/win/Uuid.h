#pragma once
// The 16-byte identifier of the RPC run time and its text form: 36 characters, upper-case
// hexadecimal digits with hyphens after 8, 12, 16 and 20 digits
// ("C547669F-E950-4C78-8680-B2813BAF651F").
#include <cstdint>
#include <string>

namespace win
{

struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    friend bool operator==(const GUID&, const GUID&) = default;
};
using UUID = GUID;

std::u16string UuidToString(const UUID& id);
// Accepts exactly the 36-character form, in either case; anything else answers false and
// leaves id unchanged.
bool UuidFromString(const char16_t* text, UUID& id);
// Orders identifiers by their fields, for sorted containers.
int UuidCompare(const UUID& a, const UUID& b);

} // namespace win
