#include "host/win/WideText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace
{

std::u16string Widen(const char* ascii)
{
    return std::u16string(ascii, ascii + std::char_traits<char>::length(ascii));
}

// Formats the same spec narrow with the C library and wide with ours; numbers must agree
// byte for byte.
template <typename... Args>
void ExpectLikeSnprintf(const char* narrow, const char16_t* wide, Args... args)
{
    char expected[1024];
    ASSERT_GE(std::snprintf(expected, sizeof expected, narrow, args...), 0) << narrow;
    EXPECT_EQ(win::Format(wide, args...), Widen(expected)) << "format " << narrow;
}
#define EXPECT_LIKE_SNPRINTF(format, ...) ExpectLikeSnprintf(format, u"" format, __VA_ARGS__)

TEST(Format, IntegersMatchTheCLibrary)
{
    EXPECT_LIKE_SNPRINTF("%d|%i", 0, -42);
    EXPECT_LIKE_SNPRINTF("[%5d][%-5d][%05d]", -42, 42, -42);
    EXPECT_LIKE_SNPRINTF("[%+d][% d][%+d]", 7, 7, -7);
    EXPECT_LIKE_SNPRINTF("[%.3d][%08.3d][%.0d]", 5, -5, 0); // precision turns off 0 padding
    EXPECT_LIKE_SNPRINTF("%d %d", INT_MIN, INT_MAX);
    EXPECT_LIKE_SNPRINTF("%u %u", 4000000000u, 0u);
    EXPECT_LIKE_SNPRINTF("%x %X %#x %#X %08x %#010x", 255, 0xBEEF, 255, 0, 0xABC, 0xABC);
    EXPECT_LIKE_SNPRINTF("%x", -1);                        // an int read as unsigned
    EXPECT_LIKE_SNPRINTF("%hd %hu %hx", 70000, 70000, -1); // h truncates to short
    EXPECT_LIKE_SNPRINTF("%ld %lu", LONG_MIN, ULONG_MAX);
    EXPECT_LIKE_SNPRINTF("%lld %llu %llx", LLONG_MIN, ULLONG_MAX, 0x123456789ABCDEFull);
    EXPECT_LIKE_SNPRINTF("%zu", SIZE_MAX);
    EXPECT_LIKE_SNPRINTF("[%*d][%*d][%-*d]", 6, 42, -6, 42, 4, 1); // negative '*' aligns left
    EXPECT_EQ(win::Format(u"%I64d %I64u %I64X", -5000000000ll, 18000000000000000000ull,
                          0xFEDCBA9876543210ull),
              u"-5000000000 18000000000000000000 FEDCBA9876543210");
}

TEST(Format, RealsMatchTheCLibrary)
{
    EXPECT_LIKE_SNPRINTF("%f %.2f %.0f %.0f", 3.14159, 2.675, 2.5, 3.5); // binary rounding
    EXPECT_LIKE_SNPRINTF("[%10.3f][%-10.1f][%010.2f][%+.1f]", -1.5, 1.25, -3.5, 0.0);
    EXPECT_LIKE_SNPRINTF("[%#.0f][% f][%5.1f]", 3.0, 1.0, -0.0);
    EXPECT_LIKE_SNPRINTF("%e %E %.3e %.0e", 12345.678, 1e-300, 0.0, 5e10);
    EXPECT_LIKE_SNPRINTF("%g %g %g %g %g", 1e20, 1e-5, 1e-4, 123456789.0, 100000.0);
    EXPECT_LIKE_SNPRINTF("%G %#g %.0g %.15g %.17g", 1e-10, 1.0, 0.5, 0.1, 0.1);
    EXPECT_LIKE_SNPRINTF("%g %g", DBL_MAX, DBL_MIN);
    EXPECT_LIKE_SNPRINTF("%.*f|%.*f|%*.*f", 3, 2.5, -1, 2.5, 9, 2, 3.14159); // '*' precision
    EXPECT_LIKE_SNPRINTF("%lf %.60f", 2.5, 0.1);
    EXPECT_LIKE_SNPRINTF("%f %F %e %g", INFINITY, -INFINITY, NAN, -NAN);
    // Longer than any fixed conversion buffer: 309 digits before the point.
    EXPECT_LIKE_SNPRINTF("%f|%.3f", 1e308, -DBL_MAX);
    EXPECT_LIKE_SNPRINTF("%d%%%.1f%%", 50, 99.5);
}

TEST(Format, CharactersAndStrings)
{
    const char unterminated[3] = {'a', 'b', 'c'}; // precision must stop the read
    struct Case
    {
        std::u16string actual;
        std::u16string expected;
    };
    const Case cases[] = {
        {win::Format(u"[%s]", u"wide"), u"[wide]"},
        {win::Format(u"[%S]", "n\x80\xE9"), u"[n€é]"}, // narrow text is Windows-1252
        {win::Format(u"[%6s][%-6S]", u"ab", "ab"), u"[    ab][ab    ]"},
        {win::Format(u"[%.2s][%5.1S]", u"abcdef", "xyz"), u"[ab][    x]"},
        {win::Format(u"[%.3S]", unterminated), u"[abc]"},
        {win::Format(u"[%s][%S]", static_cast<const char16_t*>(nullptr),
                     static_cast<const char*>(nullptr)),
         u"[(null)][(null)]"},
        {win::Format(u"%hs|%ls|%hS|%lS", "n", u"w", "N", u"W"), u"n|w|N|W"},
        {win::Format(u"%c%c[%3c][%-2c]", u'中', 'x', u'a', u'b'), u"中x[  a][b ]"},
        {win::Format(u"%C%hc%lc", 0x80, 0xE9, 0x20AC), u"€é€"}, // %C and %hc are narrow
        {win::Format(u"[%05s]", u"ab"), u"[   ab]"},            // 0 pads numbers only
        {win::Format(u"100%% %5%"), u"100% %"},
        {win::Format(u"%q|%d", 5), u"%q|5"}, // unknown conversion copied, no argument used
        {win::Format(u"tail%"), u"tail%"},
        {win::Format(u"%s", u""), u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

int Print(char16_t* buffer, size_t count, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = win::VSWPrintf(buffer, count, format, args);
    va_end(args);
    return n;
}

// Measures and then writes with one va_list, as a string class formatting into a buffer of
// the measured size does.
std::u16string MeasureThenWrite(int& measured, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    measured = win::VSCWPrintf(format, args);
    std::u16string text(measured > 0 ? measured + 1 : 1, u'#');
    const int written = win::VSWPrintf(text.data(), text.size(), format, args);
    va_end(args);
    EXPECT_EQ(written, measured);
    text.resize(measured > 0 ? measured : 0);
    return text;
}

TEST(Format, BufferLimitsAndMeasuring)
{
    char16_t buffer[8];
    EXPECT_EQ(Print(buffer, 8, u"%s", u"abc"), 3);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(Print(buffer, 8, u"%d", 1234567), 7); // exactly fills, terminator included
    EXPECT_EQ(std::u16string(buffer), u"1234567");
    EXPECT_EQ(Print(buffer, 8, u"%d", 12345678), -1); // one too many: terminated prefix
    EXPECT_EQ(std::u16string(buffer), u"1234567");
    EXPECT_EQ(Print(buffer, 1, u""), 0);
    EXPECT_EQ(Print(buffer, 1, u"x"), -1);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(Print(buffer, 0, u"x"), -1);
    EXPECT_EQ(Print(buffer, 8, nullptr), -1);
    EXPECT_EQ(win::SWPrintf(buffer, 8, u"%-3d|", 7), 4);
    EXPECT_EQ(std::u16string(buffer), u"7  |");

    int measured = 0;
    EXPECT_EQ(MeasureThenWrite(measured, u"%5d|%S|%.2f", 1, "x", 2.0), u"    1|x|2.00");
    EXPECT_EQ(measured, 12);
    EXPECT_EQ(MeasureThenWrite(measured, u"%0300d", 7), u"0" + std::u16string(298, u'0') + u"7");

    // A width beyond the int range cannot be honoured: the call fails instead of wrapping.
    EXPECT_EQ(MeasureThenWrite(measured, u"%99999999999d", 1), u"");
    EXPECT_EQ(measured, -1);
    EXPECT_EQ(win::Format(u"%.99999999999f", 1.0), u"");
    EXPECT_EQ(MeasureThenWrite(measured, u"%-5s|%*s|", u"ab", 3, u"c"), u"ab   |  c|");
    EXPECT_EQ(Print(buffer, 8, u"%10s", u"x"), -1); // padding stops at the buffer's end
    EXPECT_EQ(std::u16string(buffer), u"       ");
}

} // namespace
