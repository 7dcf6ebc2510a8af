#include "host/win/CodePage.h"

#include <cstdint>

namespace win
{
namespace
{

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; the five bytes it leaves undefined
// keep their own values, as the system's conversion does.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80..0x87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88..0x8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90..0x97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98..0x9F
};

bool KnownCodePage(unsigned codePage)
{
    return codePage == CP_ACP || codePage == CP_1252;
}

// The unit count a Windows-style conversion works on: -1 means up to and including the
// terminator; 0 and other negative lengths are refused (-1 returned).
template <typename Char> int SourceLength(const Char* src, int srcLength)
{
    if (src == nullptr || srcLength == 0 || srcLength < -1)
        return -1;
    if (srcLength > 0)
        return srcLength;
    size_t n = 0;
    while (src[n] != 0)
        ++n;
    ++n; // the terminator is converted too
    return n > static_cast<size_t>(INT32_MAX) ? -1 : static_cast<int>(n);
}

// Both code-page directions map one unit to one unit, so the needed size is the source
// length and the destination is either large enough or untouched.
template <typename From, typename To, typename Map>
int Convert(unsigned codePage, const From* src, int srcLength, To* dst, int dstSize, Map map)
{
    if (!KnownCodePage(codePage) || dstSize < 0 || (dstSize > 0 && dst == nullptr))
        return 0;
    const int length = SourceLength(src, srcLength);
    if (length < 0)
        return 0;
    if (dstSize == 0)
        return length;
    if (dstSize < length)
        return 0;
    for (int i = 0; i < length; ++i)
        dst[i] = map(src[i]);
    return length;
}

} // namespace

char16_t AnsiToWideChar(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

unsigned char WideToAnsiChar(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<unsigned char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == c)
            return static_cast<unsigned char>(0x80 + i);
    return '?';
}

int MultiByteToWideChar(unsigned codePage, const char* src, int srcLength, char16_t* dst,
                        int dstSize)
{
    return Convert(codePage, src, srcLength, dst, dstSize,
                   [](char c) { return AnsiToWideChar(static_cast<unsigned char>(c)); });
}

int WideCharToMultiByte(unsigned codePage, const char16_t* src, int srcLength, char* dst,
                        int dstSize)
{
    return Convert(codePage, src, srcLength, dst, dstSize,
                   [](char16_t c) { return static_cast<char>(WideToAnsiChar(c)); });
}

std::u16string AnsiToWide(std::string_view text)
{
    std::u16string wide(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        wide[i] = AnsiToWideChar(static_cast<unsigned char>(text[i]));
    return wide;
}

std::string WideToAnsi(std::u16string_view text)
{
    std::string narrow(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        narrow[i] = static_cast<char>(WideToAnsiChar(text[i]));
    return narrow;
}

} // namespace win
