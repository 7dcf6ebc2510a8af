/*
 * Checks the wide-text helpers for length, comparison, casing, white space and the reading of
 * numbers. The tests walk tables of inputs with expected results, except the locale test, which
 * asks the C library for each answer. A failed expectation does not stop a loop, so one run shows
 * every wrong row. The number tests feed the same texts to the narrow and the wide reader, so the
 * two cannot drift apart unnoticed.
 */
#include "host/win/WideText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <locale.h> // newlocale for the oracle of the casing test
#include <string>
#include <wctype.h>

namespace
{

// Reduces a comparison result to -1, 0 or 1, since only its sign is compared: -32 gives 0 - 1 =
// -1.
int Sign(int v)
{
    return (v > 0) - (v < 0);
}

TEST(WideText, LengthAndCompares)
{
    EXPECT_EQ(win::WcsLen(u"abc"), 3u);
    EXPECT_EQ(win::WcsLen(u""), 0u);
    // Null counts as an empty text, here and in the comparisons below.
    EXPECT_EQ(win::WcsLen(nullptr), 0u);

    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        int cmp;  // sign of WcsCmp
        int icmp; // sign of WcsICmp
    };
    const Case cases[] = {
        {u"abc", u"abc", 0, 0},
        {u"abc", u"abd", -1, -1},
        {u"ABC", u"abc", -1, 0},
        {u"abc", u"ab", 1, 1},
        {u"", u"", 0, 0},
        {u"Ärger", u"ärger", -1, 0},
        {u"ÿ", u"Ÿ", -1, 0}, // the pair spans Latin-1 and Latin Extended-A
        {u"ŁÓDŹ", u"łódź", -1, 0},
        // Folding is to lower case: '_' (0x5F) sorts before 'a' but after 'A'.
        {u"_", u"A", 1, -1},
        {u"\xFFFF", u"a", 1, 1}, // units compare unsigned
        {nullptr, u"", 0, 0},
    };
    for (const Case& c : cases)
    {
        // Each row also runs with its arguments swapped, where the sign must flip, so the table
        // lists one order only.
        EXPECT_EQ(Sign(win::WcsCmp(c.a, c.b)), c.cmp);
        EXPECT_EQ(Sign(win::WcsCmp(c.b, c.a)), -c.cmp);
        EXPECT_EQ(Sign(win::WcsICmp(c.a, c.b)), c.icmp);
        EXPECT_EQ(Sign(win::WcsICmp(c.b, c.a)), -c.icmp);
    }

    EXPECT_EQ(win::WcsNICmp(u"abcX", u"ABCy", 3), 0);
    // The fourth unit now counts: folded, 'x' sorts before 'y', so the result is negative.
    EXPECT_LT(win::WcsNICmp(u"abcX", u"ABCy", 4), 0);
    EXPECT_LT(win::WcsNICmp(u"ab", u"abc", 5), 0); // stops at the shorter text's end
    EXPECT_EQ(win::WcsNICmp(u"ab", u"AB", 5), 0);
    EXPECT_EQ(win::WcsNICmp(u"x", u"y", 0), 0);
}

TEST(WideText, CasingTable)
{
    struct Pair
    {
        char16_t upper;
        char16_t lower;
    };
    // In Latin Extended-A the upper-case letter is even in some runs (Ā is 0x100) and odd in
    // others (Ĺ is 0x139, Ź is 0x179). The pairs sit around these switches, where a simple
    // even/odd rule would go wrong.
    const Pair pairs[] = {
        {u'A', u'a'}, {u'Z', u'z'}, {u'À', u'à'}, {u'Þ', u'þ'}, {u'Ÿ', u'ÿ'},
        {u'Ā', u'ā'}, {u'Į', u'į'}, {u'Ĳ', u'ĳ'}, {u'Ķ', u'ķ'}, {u'Ĺ', u'ĺ'},
        {u'Ň', u'ň'}, {u'Ŋ', u'ŋ'}, {u'Ŷ', u'ŷ'}, {u'Ź', u'ź'}, {u'Ž', u'ž'},
    };
    for (const Pair& p : pairs)
    {
        EXPECT_EQ(win::ToWUpper(p.lower), p.upper) << int(p.lower);
        EXPECT_EQ(win::ToWLower(p.upper), p.lower) << int(p.upper);
        EXPECT_EQ(win::ToWUpper(p.upper), p.upper) << int(p.upper);
        EXPECT_EQ(win::ToWLower(p.lower), p.lower) << int(p.lower);
    }
    // No partner in these ranges: µ, ß, the signs between the letters, ĸ and ŉ; beyond.
    const char16_t unchanged[] = {u'@', u'[', u'`', u'{',   u'5', u'µ', u'ß', u'×',
                                  u'÷', u'ĸ', u'ŉ', 0x0180, u'α', u'Я', u'中'};
    for (char16_t c : unchanged)
    {
        EXPECT_EQ(win::ToWUpper(c), c) << int(c);
        EXPECT_EQ(win::ToWLower(c), c) << int(c);
    }
    // One-way mappings into ASCII.
    EXPECT_EQ(win::ToWUpper(u'ı'), u'I');
    // The way back differs: 'i' upper-cases to plain 'I', so these letters cannot stand in the
    // pair table.
    EXPECT_EQ(win::ToWLower(u'İ'), u'i');
    EXPECT_EQ(win::ToWUpper(u'ſ'), u'S');

    // A writable array, because both calls change the text in place. ß stays a single unit, and ı
    // comes back from 'I' as 'i', so lower-casing does not restore the original.
    char16_t text[] = u"Straße ÿ ı ĳ 1a";
    win::WcsUpr(text);
    EXPECT_EQ(std::u16string(text), u"STRAßE Ÿ I Ĳ 1A");
    win::WcsLwr(text);
    EXPECT_EQ(std::u16string(text), u"straße ÿ i ĳ 1a");
}

// The C library's Unicode locale knows the full simple mappings; below U+0180 ours must be
// the same except where the partner lies outside these ranges (µ upper-cases to Greek Mu).
TEST(WideText, CasingAgreesWithTheUnicodeLocale)
{
    // A separate locale object leaves the program's global locale alone. Where the system lacks
    // this locale the test is skipped, not failed.
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (utf8 == locale_t(0))
        GTEST_SKIP() << "no C.UTF-8 locale";
    for (wint_t c = 0; c < 0x180; ++c)
    {
        if (c == 0xB5)
            continue;
        EXPECT_EQ(win::ToWUpper(static_cast<char16_t>(c)), towupper_l(c, utf8)) << c;
        EXPECT_EQ(win::ToWLower(static_cast<char16_t>(c)), towlower_l(c, utf8)) << c;
    }
    // Failed expectations do not return early, so the locale is freed after mismatches too.
    freelocale(utf8);
}

TEST(WideText, WhiteSpace)
{
    // The no-break spaces 0xA0, 0x2007 and 0x202F count as white space as well.
    const char16_t spaces[] = {u'\t',  u'\n',  u'\v',  u'\f',  u'\r',  u' ',
                               0x85,   0xA0,   0x1680, 0x2000, 0x2007, 0x200A,
                               0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    for (char16_t c : spaces)
        EXPECT_TRUE(win::IsWSpace(c)) << int(c);
    // Several of these are direct neighbours of the accepted units, such as 0x08 and 0x0E around
    // 0x09 to 0x0D, and catch a range that is one too wide.
    const char16_t others[] = {0,    0x08, 0x0E,   0x1C,   0x1F,   u'a',
                               0x84, 0xA1, 0x180E, 0x200B, 0xFEFF, 0x3001};
    for (char16_t c : others)
        EXPECT_FALSE(win::IsWSpace(c)) << int(c);
}

TEST(WideText, ReadingReals)
{
    struct Case
    {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"3.25", 3.25},
        {"  -1.5e3xyz", -1500},
        {"+.5", 0.5},
        {"5.", 5},
        {"1e", 1}, // an exponent without digits is not part of the number
        {"1e+", 1},
        {"2E-2", 0.02},
        {"\t\n 7", 7},
        {"0.1", 0.1}, // correctly rounded
        {"12345678901234567890", 12345678901234567890.0},
        {"1,5", 1},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {".", 0},
        {"- 1", 0},
        {"inf", 0}, // decimal numbers only
        {"nan", 0},
        {"0x1A", 0},
        {"1e400", HUGE_VAL},
        {"-1e400", -HUGE_VAL},
        {"1e-400", 0},
    };
    for (const Case& c : cases)
    {
        const std::string narrow(c.text);
        // Widening char by char is enough because the table holds ASCII only.
        const std::u16string wide(narrow.begin(), narrow.end());
        // EXPECT_EQ compares doubles exactly, so a result one rounding step off fails.
        EXPECT_EQ(win::AtoF(c.text), c.expected) << c.text;
        EXPECT_EQ(win::WtoF(wide.c_str()), c.expected) << c.text;
    }
    // -0.0 == 0.0 is true, so only the sign bit shows that the minus was kept.
    EXPECT_TRUE(std::signbit(win::AtoF("-0")));
    EXPECT_EQ(win::WtoF(u"\u00A0\u3000 42"), 42);
    EXPECT_EQ(win::AtoF("\xA0 42"), 0) << "narrow white space is the C locale's";
    EXPECT_EQ(win::AtoF(nullptr), 0);
    EXPECT_EQ(win::WtoF(nullptr), 0);
}

TEST(WideText, ReadingIntegersSaturates)
{
    struct Case
    {
        const char* text;
        int expected;
    };
    // Values past either end stick to INT_MAX or INT_MIN: 2147483648 is one too many and gives
    // 2147483647. The 23-digit rows would overflow a 64-bit accumulator too. Reading stops at the
    // first non-digit, so "1e5" is 1.
    const Case cases[] = {
        {"42", 42},
        {"  -17abc", -17},
        {"+5", 5},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"-99999999999999999999999", INT_MIN},
        {"3.9", 3},
        {"1e5", 1},
        {"x1", 0},
        {"- 1", 0},
        {"", 0},
    };
    for (const Case& c : cases)
    {
        const std::string narrow(c.text);
        const std::u16string wide(narrow.begin(), narrow.end());
        EXPECT_EQ(win::AtoI(c.text), c.expected) << c.text;
        EXPECT_EQ(win::WtoI(wide.c_str()), c.expected) << c.text;
    }
    EXPECT_EQ(win::AtoI(nullptr), 0);
    EXPECT_EQ(win::WtoI(nullptr), 0);
}

} // namespace
