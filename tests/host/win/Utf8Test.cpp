#include "host/win/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// One case per code-point range and per way a text can be broken; each must also come back
// from its bytes unchanged when it was well formed.
TEST(Utf8, EncodesEveryRange)
{
    struct Case
    {
        std::u16string text;
        std::string bytes;
    };
    const Case cases[] = {
        {u"", ""},
        {u"abc", "abc"},
        {std::u16string(1, u'\0'), std::string(1, '\0')}, // U+0000 is a character too
        {u"\u00e9", "\xC3\xA9"},                          // U+0080..U+07FF
        {u"\u20ac", "\xE2\x82\xAC"},                      // U+0800..U+FFFF
        {u"\U0001F600", "\xF0\x9F\x98\x80"},              // U+10000..U+10FFFF
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},              // the last code point
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(win::ToUtf8(c.text), c.bytes);
        EXPECT_EQ(win::FromUtf8(c.bytes), c.text);
    }
}

TEST(Utf8, LoneSurrogatesBecomeReplacementCharacters)
{
    const std::u16string high(1, char16_t(0xD800));
    const std::u16string low(1, char16_t(0xDC00));
    EXPECT_EQ(win::ToUtf8(high), "\xEF\xBF\xBD");
    EXPECT_EQ(win::ToUtf8(u"a" + low + u"b"), "a\xEF\xBF\xBD"
                                              "b");
    // A low surrogate before a high one is no pair: two replacements.
    EXPECT_EQ(win::ToUtf8(low + high), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8, MalformedBytesBecomeReplacementCharacters)
{
    struct Case
    {
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"\x80", u"\uFFFD"}, // a continuation byte alone
        {"\xC3"
         "A",
         u"\uFFFDA"},                    // cut short: the next byte is kept
        {"\xE2\x82", u"\uFFFD\uFFFD"},   // cut short at the end
        {"\xC0\xAF", u"\uFFFD"},         // overlong '/'
        {"\xED\xA0\x80", u"\uFFFD"},     // an encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"}, // past U+10FFFF
        {"\xFF"
         "a",
         u"\uFFFDa"}, // no lead byte at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::FromUtf8(c.bytes), c.text) << "bytes of length " << c.bytes.size();
}

} // namespace
