#include "ulx/text/UTF.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::u16string Wide(const CUlxString& s)
{
    return std::u16string(s.Text());
}

TEST(UTF, EncodingBoundariesBothWays)
{
    struct Case
    {
        const char16_t* wide;
        const char* utf8;
    } cases[] = {
        {u"A", "A"},
        {u"\u007F", "\x7F"},                 // last one-byte
        {u"\u0080", "\xC2\x80"},             // first two-byte
        {u"\u07FF", "\xDF\xBF"},             // last two-byte
        {u"\u0800", "\xE0\xA0\x80"},         // first three-byte
        {u"\uFFFF", "\xEF\xBF\xBF"},         // last three-byte
        {u"\U00010000", "\xF0\x90\x80\x80"}, // first four-byte, a surrogate pair
        {u"\U0010FFFD", "\xF4\x8F\xBF\xBD"}, // largest valid
        {u"a\u00E9\u20AC\U0001F600z", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z"},
        {u"", ""},
    };
    for (const Case& c : cases)
    {
        CUlx_UTF toUtf8;
        toUtf8.SetWide(c.wide);
        ASSERT_NE(toUtf8.GetUtf8(), nullptr);
        EXPECT_EQ(std::string(toUtf8.GetUtf8()), c.utf8);
        EXPECT_EQ(toUtf8.Utf8Length(), static_cast<int>(std::string(c.utf8).size()));

        CUlx_UTF toWide;
        toWide.SetUtf8(c.utf8);
        EXPECT_EQ(Wide(toWide.GetWide()), c.wide);
    }
}

TEST(UTF, WideTextThatCannotBeEncoded)
{
    const char16_t loneLow[] = {u'a', 0xDC00, u'b', 0};
    const char16_t trailingHigh[] = {u'a', 0xD800, 0};
    const char16_t highThenLetter[] = {0xD800, u'A', 0}; // the letter must not be swallowed
    const char16_t highThenHigh[] = {0xD800, 0xD800, 0xDC00, 0};
    for (const char16_t* text : {loneLow, trailingHigh, highThenLetter, highThenHigh})
    {
        CUlx_UTF utf;
        utf.SetWide(text);
        EXPECT_EQ(utf.GetUtf8(), nullptr);
        EXPECT_EQ(utf.Utf8Length(), 0);
        EXPECT_EQ(utf.GetCodePoints(), nullptr);
    }
}

TEST(UTF, LenientAndInvalidUtf8)
{
    struct Case
    {
        const char* bytes;
        const char16_t* wide;
    } cases[] = {
        {"\x80", u"\u0080"}, // stray continuation byte: its own number
        {"a\xBF"
         "b",
         u"a\u00BFb"},
        {"\xC3"
         "A",
         u"\u00C1"},               // continuation bytes are not checked
        {"a\xE2\x82", u"a\u2080"}, // cut short: missing bytes read as 0
        {"\xF0\x9F", u"\U0001F000"},
        {"\xF4\x90\x80\x80", u""}, // above U+10FFFD: empty
        {"\xF7\xBF\xBF\xBF", u""},
        {"\xED\xA0\x80", u""}, // an encoded surrogate: empty
        {"ab\xC0\x80"
         "cd",
         u"ab"}, // an overlong zero ends the text
        {"", u""},
    };
    for (const Case& c : cases)
    {
        CUlx_UTF utf;
        utf.SetUtf8(c.bytes);
        EXPECT_EQ(Wide(utf.GetWide()), c.wide) << "case " << (&c - cases);
    }

    // Sequences cut by the given length, in buffers without a terminator: the decoder must
    // stop at the end (the sanitizer build catches any read beyond it).
    const std::vector<std::vector<char>> unterminated = {
        {'\xF0'}, {'\xF0', '\x90'}, {'\xE2', '\x82'}, {'a', '\xC3'}, {'a', 'b'}};
    const char16_t* expected[] = {u"", u"\U00010000" /* F0 90 00 00 */, u"\u2080", u"a\u00C0",
                                  u"ab"};
    for (size_t i = 0; i < unterminated.size(); ++i)
    {
        const std::vector<char>& bytes = unterminated[i];
        CUlx_UTF utf;
        utf.SetUtf8(bytes.data(), static_cast<int>(bytes.size()));
        EXPECT_EQ(Wide(utf.GetWide()), expected[i]) << "buffer " << i;
    }
}

TEST(UTF, ResultsAreCached)
{
    CUlx_UTF utf;
    utf.SetWide(u"h\u00E9");
    const char* first = utf.GetUtf8();
    EXPECT_EQ(utf.GetUtf8(), first);
    utf.SetUtf8(first); // its own result: nothing changes
    EXPECT_EQ(utf.GetUtf8(), first);
    EXPECT_EQ(Wide(utf.GetWide()), u"h\u00E9");
    ASSERT_NE(utf.GetCodePoints(), nullptr);
    EXPECT_EQ(utf.CodePointCount(), 2);
    EXPECT_EQ(utf.GetCodePoints()[1], U'\u00E9');

    utf.SetWide(utf.GetWide().Text()); // its own text: nothing changes
    EXPECT_EQ(utf.GetUtf8(), first);
    utf.SetWide(u"x");
    EXPECT_STREQ(utf.GetUtf8(), "x");
}

} // namespace
