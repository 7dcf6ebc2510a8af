/*
 * Formats, parses and orders 16-byte identifiers. Parsing checks length and hyphens first, then
 * reads the digit groups at fixed positions, so the helpers need no bounds checks of their own.
 */
#include "host/win/Uuid.h"

#include <cstdio>

namespace win
{
namespace
{

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// Reads `digits` hexadecimal digits starting at text[pos]; false on a non-digit.
bool ReadHex(const char16_t* text, int pos, int digits, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i)
    {
        int h = HexValue(text[pos + i]);
        if (h < 0)
            return false;
        // Each digit shifts the earlier ones up by four bits: "1F" goes from 1 to 0x1F, which is
        // 31. Eight digits are the most that fit.
        value = (value << 4) | static_cast<uint32_t>(h);
    }
    return true;
}

} // namespace

std::u16string UuidToString(const UUID& id)
{
    char narrow[40];
    std::snprintf(narrow, sizeof narrow, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  id.Data1, id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2], id.Data4[3],
                  id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    // Takes the 32 digits and 4 hyphens without the terminator; all are ASCII, so widening each
    // char is enough.
    return std::u16string(narrow, narrow + 36);
}

bool UuidFromString(const char16_t* text, UUID& id)
{
    if (text == nullptr)
        return false;
    // Check the length first so that nothing past a short text's terminator is read.
    for (int i = 0; i < 36; ++i)
        if (text[i] == 0)
            return false;
    // Reading text[36] is allowed because the loop found no terminator before it; a longer text
    // fails here.
    if (text[36] != 0 || text[8] != u'-' || text[13] != u'-' || text[18] != u'-' ||
        text[23] != u'-')
        return false;

    UUID parsed{};
    uint32_t v = 0;
    if (!ReadHex(text, 0, 8, v))
        return false;
    parsed.Data1 = v;
    if (!ReadHex(text, 9, 4, v))
        return false;
    parsed.Data2 = static_cast<uint16_t>(v);
    if (!ReadHex(text, 14, 4, v))
        return false;
    parsed.Data3 = static_cast<uint16_t>(v);
    // Offsets of the byte pairs; the jump from 21 to 24 steps over the hyphen at 23.
    static const int bytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i)
    {
        if (!ReadHex(text, bytePos[i], 2, v))
            return false;
        parsed.Data4[i] = static_cast<uint8_t>(v);
    }
    id = parsed;
    return true;
}

// Answers -1, 0 or 1, with 0 exactly when operator== holds. The order matches that of the
// UuidToString texts, whose digits are fixed-width and upper-case.
int UuidCompare(const UUID& a, const UUID& b)
{
    if (a.Data1 != b.Data1)
        return a.Data1 < b.Data1 ? -1 : 1;
    if (a.Data2 != b.Data2)
        return a.Data2 < b.Data2 ? -1 : 1;
    if (a.Data3 != b.Data3)
        return a.Data3 < b.Data3 ? -1 : 1;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return a.Data4[i] < b.Data4[i] ? -1 : 1;
    return 0;
}

} // namespace win
