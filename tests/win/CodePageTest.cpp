#include "host/win/CodePage.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(CodePage, EveryByteRoundTrips)
{
    for (int b = 0; b < 256; ++b)
    {
        const char16_t wide = win::AnsiToWideChar(static_cast<unsigned char>(b));
        EXPECT_EQ(win::WideToAnsiChar(wide), b) << "byte " << b;
    }
}

TEST(CodePage, SpecialsOfTheHighControlRange)
{
    struct Case
    {
        unsigned char byte;
        char16_t wide;
    };
    const Case cases[] = {
        {0x80, u'€'},   {0x82, u'‚'},   {0x83, u'ƒ'},   {0x85, u'…'},   {0x8A, u'Š'},
        {0x8C, u'Œ'},   {0x8E, u'Ž'},   {0x91, u'‘'},   {0x94, u'”'},   {0x96, u'–'},
        {0x97, u'—'},   {0x99, u'™'},   {0x9F, u'Ÿ'},   {0x81, 0x0081}, {0x8D, 0x008D},
        {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D}, {0xA0, 0x00A0}, {0xE9, u'é'},
        {0xFF, u'ÿ'},   {0x7F, 0x007F}, {0x00, 0x0000},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(win::AnsiToWideChar(c.byte), c.wide) << "byte " << int(c.byte);
        EXPECT_EQ(win::WideToAnsiChar(c.wide), c.byte) << "byte " << int(c.byte);
    }
}

TEST(CodePage, UnrepresentableBecomesQuestionMark)
{
    // U+0080 and U+009F are C1 controls that Windows-1252 replaced by other characters, so
    // they have no byte even though their values look like Latin-1.
    const char16_t units[] = {u'中', 0x0080, 0x009F, 0x0100, 0xD83D, 0xDE00, 0xFFFF, u'Ω'};
    for (char16_t u : units)
        EXPECT_EQ(win::WideToAnsiChar(u), '?') << "unit " << int(u);
}

TEST(CodePage, StringHelpersKeepLengthAndEmbeddedZeros)
{
    const std::string narrow("a\0\x80\xE9", 4);
    const std::u16string wide(u"a\0€é", 4);
    EXPECT_EQ(win::AnsiToWide(narrow), wide);
    EXPECT_EQ(win::WideToAnsi(wide), narrow);
    EXPECT_EQ(win::WideToAnsi(u"x中y"), "x?y");
    EXPECT_EQ(win::AnsiToWide(""), u"");
}

TEST(CodePage, WindowsStyleConversionSizes)
{
    char16_t wide[8] = {};
    char narrow[8] = {};
    struct Case
    {
        unsigned codePage;
        int srcLength;
        int dstSize;
        int expected;
    };
    // The source is "ab\x80" (3 bytes plus terminator).
    const Case cases[] = {
        {win::CP_ACP, -1, 0, 4}, // query counts the terminator
        {win::CP_ACP, -1, 8, 4}, // conversion writes it
        {win::CP_1252, 3, 0, 3}, // explicit length: no terminator
        {win::CP_1252, 3, 3, 3}, // exactly fits
        {win::CP_ACP, -1, 3, 0}, // one short
        {win::CP_ACP, 0, 8, 0},  // empty source is refused like the system does
        {win::CP_ACP, -2, 8, 0}, // bad length
        {win::CP_ACP, 3, -1, 0}, // bad size
        {65001, -1, 8, 0},       // other code pages are not supported
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(win::MultiByteToWideChar(c.codePage, "ab\x80", c.srcLength, wide, c.dstSize),
                  c.expected)
            << "to wide: length " << c.srcLength << " size " << c.dstSize;
        EXPECT_EQ(win::WideCharToMultiByte(c.codePage, u"ab€", c.srcLength, narrow, c.dstSize),
                  c.expected)
            << "to narrow: length " << c.srcLength << " size " << c.dstSize;
    }
    EXPECT_EQ(std::u16string(wide), u"ab€");
    EXPECT_EQ(std::string(narrow), "ab\x80");
    EXPECT_EQ(win::MultiByteToWideChar(win::CP_ACP, nullptr, -1, wide, 8), 0);
    EXPECT_EQ(win::WideCharToMultiByte(win::CP_ACP, u"ab", -1, nullptr, 8), 0);
}

TEST(CodePage, TooSmallDestinationIsLeftAlone)
{
    char narrow[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(win::WideCharToMultiByte(win::CP_ACP, u"abcd", -1, narrow, 4), 0);
    EXPECT_EQ(std::string(narrow, 4), "xxxx");
}

} // namespace
