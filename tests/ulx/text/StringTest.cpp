/*
 * Checks a UTF-16 string class: how its buffer grows, how numbers and formats turn into text, and
 * how it is searched, edited, escaped for XML and converted to Windows-1252. Many tests walk a
 * table of cases and read the result through Str, which copies up to the terminator; a separate
 * Length check then shows whether the string's own count agrees. Several tests keep working on one
 * string, so later expectations depend on the text, capacity or narrow copy that earlier steps
 * left behind.
 */
#include "ulx/text/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{

std::u16string Repeat(char16_t c, int count)
{
    return std::u16string(static_cast<size_t>(count), c);
}

std::u16string Str(const CUlxString& s)
{
    return std::u16string(s.Text());
}

TEST(String, CapacityGrowsFourfoldThenByTenThousand)
{
    // The capacity counts the terminator. Lengths 1 and 10 both get 33; from 31 on it is four
    // times the length with terminator, plus one: 4 * 32 + 1 = 129. From 100000 on the margin is
    // fixed instead: 100001 + 10000 + 1 = 110002.
    struct Case
    {
        int length;
        unsigned capacity;
    } cases[] = {{0, 1},    {1, 33},         {10, 33},         {31, 129},       {32, 133},
                 {40, 165}, {99999, 400001}, {100000, 110002}, {200000, 210002}};
    for (const Case& c : cases)
    {
        CUlxString s;
        const std::u16string text = Repeat(u'x', c.length);
        s = text.c_str();
        EXPECT_EQ(s.Capacity(), c.capacity) << "length " << c.length;
        EXPECT_EQ(s.Length(), c.length);
    }

    // Appending one character at a time reallocates only when the capacity is used up.
    CUlxString s;
    // Growing fourfold from 33 passes 5000 within four more steps, so five changes of capacity are
    // enough. Growth by a small fixed amount would break this limit.
    unsigned reallocations = 0;
    unsigned capacity = s.Capacity();
    for (int i = 0; i < 5000; ++i)
    {
        s.Append(u'a');
        reallocations += s.Capacity() != capacity;
        capacity = s.Capacity();
    }
    EXPECT_EQ(s.Length(), 5000);
    EXPECT_LE(reallocations, 5u);

    // The exact and the growing buffer requests.
    CUlxString b;
    // Reserve and GetBufferExact take one more than asked, so 7 gives 8 and 50 gives 51. GetBuffer
    // uses the growth rule once the request no longer fits: 9 jumps to 33. A negative size answers
    // null.
    EXPECT_EQ(b.Reserve(7), 8u);
    EXPECT_EQ(b.Reserve(3), 8u) << "capacity never shrinks";
    EXPECT_NE(b.GetBuffer(8), nullptr);
    EXPECT_EQ(b.Capacity(), 8u) << "a buffer that fits is not grown";
    EXPECT_NE(b.GetBuffer(9), nullptr);
    EXPECT_EQ(b.Capacity(), 33u);
    EXPECT_NE(b.GetBufferExact(50), nullptr);
    EXPECT_EQ(b.Capacity(), 51u);
    EXPECT_EQ(b.GetBuffer(-1), nullptr);
}

TEST(String, NumberTexts)
{
    // A double is written with up to 15 significant digits and no trailing zeros, a float with
    // four fixed decimals. 12345.678f prints as 12345.6777 because the nearest float is
    // 12345.677734375.
    struct Case
    {
        CUlxString text;
        const char16_t* expected;
    } cases[] = {
        {CUlxString() = 0.1, u"0.1"},       {CUlxString() = 1.0 / 3.0, u"0.333333333333333"},
        {CUlxString() = 1e20, u"1e+20"},    {CUlxString() = 123456789012345.0, u"123456789012345"},
        {CUlxString() = -2.0, u"-2"},       {CUlxString() = 0.1f, u"0.1000"},
        {CUlxString() = -2.5f, u"-2.5000"}, {CUlxString() = 12345.678f, u"12345.6777"},
        {CUlxString() = -5, u"-5"},         {CUlxString() = INT_MIN, u"-2147483648"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(c.text), c.expected);
}

TEST(String, FormatSwapsNarrowAndWideConversions)
{
    CUlxString s;
    s.Format(u"%s|%S", "narrow", u"wide");
    EXPECT_EQ(Str(s), u"narrow|wide");
    // Only the bare conversions swap: with a width, %s stays wide and %S narrow.
    s.Format(u"[%5s][%-4S]", u"ab", "cd");
    EXPECT_EQ(Str(s), u"[   ab][cd  ]");
    s.Format("%s=%d %S", "caf\xE9", 7, u"\u20AC");
    EXPECT_EQ(Str(s), u"caf\u00E9=7 \u20AC") << "a narrow format and narrow text are Windows-1252";
    // The swap first makes this 100%%S, and formatting then reduces the doubled percent sign to
    // one.
    s.Format(u"100%%s");
    EXPECT_EQ(Str(s), u"100%S") << "the swap is textual, also behind a doubled percent sign";
    s.Format(u"%.4f %x", 2.0, 255);
    EXPECT_EQ(Str(s), u"2.0000 ff");
    s.Format(u"");
    EXPECT_EQ(Str(s), u"");

    // Far more than 49 of each kind.
#define W10 u"w", u"w", u"w", u"w", u"w", u"w", u"w", u"w", u"w", u"w"
#define N10 "n", "n", "n", "n", "n", "n", "n", "n", "n", "n"
    // The format lists its sixty wide conversions first, so the W10 arguments must come before the
    // N10 ones.
    const std::u16string format = []
    {
        std::u16string f;
        for (int i = 0; i < 60; ++i)
            f += u"%S";
        for (int i = 0; i < 60; ++i)
            f += u"%s";
        return f;
    }();
    s.Format(format.c_str(), W10, W10, W10, W10, W10, W10, N10, N10, N10, N10, N10, N10);
#undef W10
#undef N10
    const std::u16string expected = Repeat(u'w', 60) + Repeat(u'n', 60);
    EXPECT_EQ(Str(s), expected);
}

TEST(String, IsNumber)
{
    // Point and comma share one allowance, so 1,2.3 fails just as 1.2.3 does, and e and E share
    // another. Signs may stand anywhere, and blanks may surround the number but not split it.
    // Blanks alone pass while empty text fails, so a true answer does not promise that the text
    // can be converted.
    struct Case
    {
        const char16_t* text;
        bool number;
    } cases[] = {
        {u" 1.5e3 ", true}, {u"1,5", true},     {u"   ", true},    {u"1-2", true},
        {u"+-3", true},     {u"42", true},      {u"", false},      {u"1.2.3", false},
        {u"1,2.3", false},  {u"1e2e3", false},  {u"1e2E3", false}, {u"12a", false},
        {u"1 2", false},    {u"\u00B9", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUlxString(c.text).IsNumber(), c.number) << "case " << (&c - cases);
}

TEST(String, IsNumberList)
{
    // The count is not a plain minimum: 1,2,3,4 passes for 3, yet 1,2,3 fails for 1, and zero
    // fails too. An empty item fails whether it stands in the middle or at the end.
    struct Case
    {
        const char16_t* text;
        int count;
        bool list;
    } cases[] = {
        {u"1,2,3", 3, true},
        {u"1,2,3,4", 3, true},
        {u"1,2", 3, false},
        {u"1,,3", 3, false},
        {u"1,2,", 3, false},
        {u"1, 2 ,3", 3, true},
        {u"1.5,x,3", 3, false},
        {u"7", 1, true},
        {u"1,2,3", 1, false},
        {u"1,2", 0, false},
        {u"", 2, false},
        {u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 16, true},
        {u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", 16, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CUlxString(c.text).IsNumberList(c.count), c.list)
            << "count " << c.count << " case " << (&c - cases);
}

TEST(String, XmlEscapingBothWays)
{
    // The third row shows why the order matters: were &amp; unescaped first, &amp;lt; would become
    // &lt; and then <, and the original text would be lost.
    struct Case
    {
        const char16_t* plain;
        const char16_t* escaped;
    } cases[] = {
        {u"a&b", u"a&amp;b"},
        {u"<x a=\"1\" b='2'>", u"&lt;x a=&quot;1&quot; b=&apos;2&apos;&gt;"},
        {u"&lt;", u"&amp;lt;"}, // "&" goes first when escaping and last when unescaping
        {u"&&", u"&amp;&amp;"},
        {u"plain", u"plain"},
        {u"", u""},
    };
    for (const Case& c : cases)
    {
        CUlxString s(c.plain);
        s.XmlEscape(false);
        EXPECT_EQ(Str(s), c.escaped);
        s.XmlUnescape();
        EXPECT_EQ(Str(s), c.plain);
    }

    CUlxString numeric(u"&#233;&AMP;");
    numeric.XmlUnescape();
    EXPECT_EQ(Str(numeric), u"&#233;&AMP;") << "numeric references and other spellings stay";

    struct NonAscii
    {
        const char16_t* text;
        const char16_t* encoded;
    } nonAscii[] = {
        {u"caf\u00E9 \u00E9", u"caf&#233; &#233;"},
        {u"\u20AC", u"&#128;"},           // the euro sign is byte 128 in Windows-1252
        {u"\u0101x", u"\u0101x"},         // not in the code page: becomes '?', below 128, stays
        {u"<\u00FF>", u"&lt;&#255;&gt;"}, // via XmlEscape(true)
    };
    for (const NonAscii& c : nonAscii)
    {
        CUlxString s(c.text);
        // The row with < shows that the & of &#255; must not be escaped again to &amp; when both
        // conversions are asked for.
        if (s.Find(u'<') >= 0)
            s.XmlEscape(true);
        else
            s.EncodeNonAscii();
        EXPECT_EQ(Str(s), c.encoded);
    }
    // The index follows the Windows-1252 bytes: U+0101 turns into '?', which is ASCII, so -1 does
    // not prove that the text itself is pure ASCII.
    EXPECT_EQ(CUlxString(u"ab\u00E9").FirstNonAsciiIndex(), 2);
    EXPECT_EQ(CUlxString(u"ab\u0101").FirstNonAsciiIndex(), -1);
}

TEST(String, Replace)
{
    // The search resumes behind each match, so aaaa holds aa twice, at 0 and 2, and not three
    // times. An empty pattern matches nothing and answers 0.
    struct Case
    {
        const char16_t* text;
        const char16_t* pattern;
        const char16_t* replacement;
        const char16_t* result;
        int count;
    } cases[] = {
        {u"aaaa", u"aa", u"a", u"aa", 2},
        {u"aXa", u"a", u"aa", u"aaXaa", 2}, // replacement text is not searched again
        {u"abcabc", u"bc", u"XY", u"aXYaXY", 2},
        {u"abc", u"b", u"", u"ac", 1},
        {u"abc", u"z", u"y", u"abc", 0},
        {u"", u"a", u"b", u"", 0},
        {u"abc", u"", u"x", u"abc", 0},
        {u"x&y&", u"&", u"&amp;", u"x&amp;y&amp;", 2},
    };
    for (const Case& c : cases)
    {
        CUlxString s(c.text);
        EXPECT_EQ(s.Replace(c.pattern, c.replacement), c.count) << (&c - cases);
        EXPECT_EQ(Str(s), c.result);
        EXPECT_EQ(s.Length(), static_cast<int>(std::u16string(c.result).size()));
    }
}

TEST(String, MidLeftInsert)
{
    // A start before the text moves to 0 without shortening the count, so Mid(-2, 2) still gives
    // two characters. A count that is too large stops at the end, and a negative one gives empty
    // text.
    const CUlxString abc(u"abc");
    EXPECT_EQ(Str(abc.Mid(10, 3)), u"");
    EXPECT_EQ(Str(abc.Mid(-2, 2)), u"ab");
    EXPECT_EQ(Str(abc.Mid(1, 99)), u"bc");
    EXPECT_EQ(Str(abc.Mid(1, -1)), u"");
    EXPECT_EQ(Str(abc.Mid(1)), u"bc");
    EXPECT_EQ(Str(abc.Mid(3)), u"");
    EXPECT_EQ(Str(abc.Left(2)), u"ab");
    EXPECT_EQ(Str(abc.Left(-1)), u"");

    struct Case
    {
        // An index outside the text moves to the nearer end: 99 appends and -5 puts the text in
        // front. The answer is the new length.
        int index;
        const char16_t* inserted;
        const char16_t* result;
    } cases[] = {{99, u"xy", u"abxy"}, {-5, u"xy", u"xyab"}, {1, u"xy", u"axyb"}, {1, u"", u"ab"}};
    for (const Case& c : cases)
    {
        CUlxString s(u"ab");
        EXPECT_EQ(s.Insert(c.index, c.inserted), static_cast<int>(std::u16string(c.result).size()));
        EXPECT_EQ(Str(s), c.result);
    }
    CUlxString s(u"ab");
    EXPECT_EQ(s.Insert(1, u'-', 3), 5);
    EXPECT_EQ(Str(s), u"a---b");
}

TEST(String, SourcesInsideTheOwnBuffer)
{
    // Each of these reads from the buffer it is about to reallocate or overwrite.
    CUlxString s(u"0123456789012345678901234567890123");
    // If the copy runs in place, its first character lands on the terminator of the source, so the
    // length must be known before copying begins.
    s.Append(s.Text());
    EXPECT_EQ(Str(s), u"01234567890123456789012345678901230123456789012345678901234567890123");
    CUlxString t(u"abcdef");
    t = t.Text() + 2;
    EXPECT_EQ(Str(t), u"cdef");
    t.Assign(t.Text() + 1, 2);
    EXPECT_EQ(Str(t), u"de");
    // Opening a gap at 1 moves the e of the source itself. The inserted text must still be the old
    // de, giving d + de + e.
    t.Insert(1, t.Text());
    EXPECT_EQ(Str(t), u"ddee");
    CUlxString r(u"abab");
    // Both arguments point into the text being rewritten, so they have to outlast the first
    // replacement for the second match to come out right.
    EXPECT_EQ(r.Replace(r.Text() + 2, r.Text()), 2) << "pattern ab, replacement abab";
    EXPECT_EQ(Str(r), u"abababab");
}

TEST(String, TrimAndCase)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* left;
        const char16_t* right;
    } cases[] = {
        {u" \t a b \r\n", u"a b \r\n", u" \t a b"}, {u"   ", u"", u""}, {u"x", u"x", u"x"}};
    for (const Case& c : cases)
    {
        CUlxString l(c.text), r(c.text);
        l.TrimLeft();
        r.TrimRight();
        EXPECT_EQ(Str(l), c.left);
        EXPECT_EQ(Str(r), c.right);
    }
    CUlxString s(u"//a/b//");
    s.TrimLeft(u'/');
    EXPECT_EQ(Str(s), u"a/b//");
    s.TrimRight("/"[0]);
    EXPECT_EQ(Str(s), u"a/b");
    // An empty set of characters trims nothing.
    s.TrimLeft(u"");
    EXPECT_EQ(Str(s), u"a/b");
    // The argument is a set, not a suffix: b goes first, then the / before it, leaving a.
    s.TrimRight(u"b/");
    EXPECT_EQ(Str(s), u"a");

    CUlxString upper(u"caf\u00E9 z1");
    upper.MakeUpper();
    EXPECT_EQ(Str(upper), u"CAF\u00C9 Z1");
}

TEST(String, ComparisonAndSearch)
{
    const CUlxString s(u"Type");
    EXPECT_EQ(s.CompareNoCase(u"tYPE"), 0);
    EXPECT_LT(s.CompareNoCase(u"typf"), 0);
    // Null compares as less than the text.
    EXPECT_GT(s.CompareNoCase(nullptr), 0);
    EXPECT_TRUE(s.EqualsNoCase(u"TYPE"));
    EXPECT_TRUE(s.NotEqualsNoCase(u"types"));
    EXPECT_TRUE(s.StartsWithNoCase(CUlxString(u"tY")));
    // An empty prefix does not count as a match here, unlike in many prefix tests.
    EXPECT_FALSE(s.StartsWithNoCase(CUlxString()));
    EXPECT_FALSE(s.StartsWithNoCase(CUlxString(u"types")));
    // The whole text must be the entity, and case is ignored, whereas XmlUnescape leaves &AMP; as
    // it stands.
    EXPECT_TRUE(CUlxString(u"&LT;").IsXmlEntity());
    EXPECT_FALSE(CUlxString(u"&lt;x").IsXmlEntity());
    EXPECT_EQ(CUlxString(u"a,b,c").Count(u','), 2);
    // The byte is converted through Windows-1252 before the search, so E9 finds U+00E9.
    EXPECT_EQ(CUlxString(u"ab\u00E9").FindNarrow('\xE9'), 2);
    EXPECT_EQ(CUlxString(u"abab").Find(u"ba"), 1);
    // The start only skips characters; the answer still counts from the beginning of the string.
    EXPECT_EQ(CUlxString(u"abab").Find(u'a', 1), 2);
    EXPECT_TRUE(CUlxString(u"ab") == u"ab");
    EXPECT_TRUE(CUlxString(u"ab") != CUlxString(u"abc"));
    EXPECT_EQ(Str(u"x" + CUlxString(u"y") + u"z"), u"xyz");
}

TEST(String, NarrowText)
{
    CUlxString s("caf\xE9\x80");
    EXPECT_EQ(Str(s), u"caf\u00E9\u20AC");
    EXPECT_EQ(s.Length(), 5);
    EXPECT_EQ(s.GetAtNarrow(3), '\xE9');
    s.SetAtNarrow(0, '\x8A');
    EXPECT_EQ(s.GetAt(0), u'\u0160');

    const char* first = s.ToNarrow();
    // The literal is split because a hex escape takes in as many hex digits as follow, and the
    // letters a and f would count as digits.
    EXPECT_STREQ(first, "\x8A"
                        "af\xE9\x80");
    EXPECT_EQ(s.ToNarrow(), first) << "an unchanged string keeps its narrow copy";
    // Appending makes the narrow copy stale, so the next check asks ToNarrow again instead of
    // using the old pointer. U+0101 has no byte in the code page and becomes '?'.
    s.Append(u'\u0101');
    EXPECT_STREQ(s.ToNarrow(), "\x8A"
                               "af\xE9\x80?");

    // The cast selects the narrow constructor, which turns null into an empty string.
    EXPECT_EQ(Str(CUlxString(static_cast<const char*>(nullptr))), u"");
    EXPECT_EQ(Str(CUlxString('\xE9')), u"\u00E9");
    EXPECT_EQ(Str(CUlxString(u'x')), u"x");
}

TEST(String, LengthAfterWritingThroughTheBuffer)
{
    CUlxString s(u"abc");
    char16_t* buffer = s.GetBuffer(10);
    buffer[0] = u'x';
    buffer[1] = 0;
    // Writing through the buffer bypasses the string's own count. Without this call Length could
    // still answer the old 3, although the text now ends after one character.
    s.InvalidateLength();
    EXPECT_EQ(s.Length(), 1);
    EXPECT_EQ(Str(s), u"x");
}

} // namespace

// Strings without text share one read-only terminator until text arrives: every way of
// writing into an empty string must give it a buffer of its own first, and the trims and
// clears that only end the text must leave the shared one alone.
TEST(String, EmptyStringsWriteIntoBuffersOfTheirOwn)
{
    CUlxString a;
    CUlxString b(a);
    a.Empty();
    a.TrimRight();
    a.TrimRight(u"x");
    a.TrimLeft();
    a.MakeUpper();
    EXPECT_EQ(a.Replace(u"x", u"y"), 0);
    EXPECT_EQ(a.Capacity(), 1u) << "an empty string still answers capacity 1";

    // Capacity 1 would already cover this request, but the shared terminator is read-only, so the
    // string must get a buffer anyway.
    char16_t* exact = a.GetBufferExact(0);
    ASSERT_NE(exact, nullptr);
    exact[0] = 0;
    exact[1] = u'x'; // the spare character beyond the capacity is there too
    char16_t* grown = b.GetBuffer(1);
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, exact) << "each string writes into its own buffer";
    EXPECT_EQ(b.Capacity(), 1u) << "a buffer that fits is not grown";
    grown[0] = 0;

    // This string is made after the writes above, so a stray write into the shared terminator
    // would show up here.
    CUlxString c;
    EXPECT_EQ(c.Text()[0], 0) << "the shared terminator is untouched";
    c.Append(u'q');
    EXPECT_EQ(Str(c), u"q");
    EXPECT_EQ(c.Capacity(), 33u);
    EXPECT_EQ(Str(CUlxString()), u"");
}

TEST(String, AssignExactLeavesNoGrowthMargin)
{
    // The capacity is the length plus one for the terminator: 4 gives 5 and 10 gives 11, where
    // ordinary assignment gives 33 for length 10.
    CUlxString s;
    s.AssignExact(u"abcdef", 4);
    EXPECT_EQ(Str(s), u"abcd");
    EXPECT_EQ(s.Length(), 4);
    EXPECT_EQ(s.Capacity(), 5u);
    s.AssignExact(s.Text() + 1, 2); // a piece of its own buffer
    EXPECT_EQ(Str(s), u"bc");
    EXPECT_EQ(s.Capacity(), 5u) << "capacity never shrinks";
    s.AssignExact(u"0123456789", 10);
    EXPECT_EQ(Str(s), u"0123456789");
    EXPECT_EQ(s.Capacity(), 11u);
    // Null wins over the length given with it: the string becomes empty and nothing is read.
    s.AssignExact(nullptr, 3);
    EXPECT_EQ(Str(s), u"");
    EXPECT_EQ(s.Length(), 0);
}
