/*
 * Checks Base64 encoding and decoding against fixed pairs of text and bytes, then against each
 * other. Encoded text goes back through Decoded, which runs the decoder once without an output
 * buffer to learn the size and again to fill a buffer of that size. A round trip therefore also
 * tests that both passes count alike.
 */
#include "ulx/text/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<unsigned char> Bytes(const std::string& s)
{
    return {s.begin(), s.end()};
}

std::vector<unsigned char> Decoded(const char16_t* text)
{
    CUlxBase64 base64;
    const int count = base64.Decode(nullptr, text);
    std::vector<unsigned char> bytes(static_cast<size_t>(count));
    EXPECT_EQ(base64.Decode(bytes.data(), text), count) << "counting and decoding must agree";
    return bytes;
}

TEST(Base64, EncodesWithPaddingAndWithoutLineBreaks)
{
    // The explicit length keeps the leading zero byte: 00 FF FE splits into the six-bit values 0,
    // 15, 63 and 62, written A, P, / and +. The last row turns 30 bytes into 40 characters.
    struct Case
    {
        std::string bytes;
        const char16_t* text;
    } cases[] = {
        {"", u""},
        {"a", u"YQ=="},
        {"ab", u"YWI="},
        {"abc", u"YWJj"},
        {"abcd", u"YWJjZA=="},
        {std::string("\0\xFF\xFE", 3), u"AP/+"},
        {std::string(30, 'x'), u"eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4"},
    };
    for (const Case& c : cases)
    {
        // The old text must be gone afterwards: a false last argument replaces the content, while
        // true, used below, appends to it.
        CUlxString text(u"old");
        const std::vector<unsigned char> bytes = Bytes(c.bytes);
        ASSERT_TRUE(CUlxBase64().Encode(bytes.data(), static_cast<int>(bytes.size()), text, false));
        EXPECT_EQ(std::u16string(text.Text()), c.text);
        EXPECT_EQ(text.Length(), static_cast<int>(std::u16string(c.text).size()));
        EXPECT_EQ(Decoded(text.Text()), bytes);
    }

    CUlxString prefixed(u"base64:");
    const unsigned char abc[] = {'a', 'b', 'c'};
    ASSERT_TRUE(CUlxBase64().Encode(abc, 3, prefixed, true));
    EXPECT_EQ(std::u16string(prefixed.Text()), u"base64:YWJj");
}

TEST(Base64, EveryByteValueRoundTrips)
{
    std::vector<unsigned char> all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
    // Divided by three these counts leave 2, 0 and 1, so one, no and two padding characters are
    // needed.
    for (size_t count : {size_t{254}, size_t{255}, size_t{256}})
    {
        CUlxString text;
        ASSERT_TRUE(CUlxBase64().Encode(all.data(), static_cast<int>(count), text, false));
        EXPECT_EQ(text.Find(u'\n'), -1);
        EXPECT_EQ(Decoded(text.Text()),
                  std::vector<unsigned char>(all.begin(), all.begin() + count));
    }
}

TEST(Base64, DecodingSkipsForeignCharactersAndReadsShortGroups)
{
    struct Case
    {
        const char16_t* text;
        std::string bytes;
    } cases[] = {
        {u"YW Jj", "abc"},
        {u"\r\nYW\tJj\n", "abc"},
        {u"Y*W-J.j", "abc"},
        {u"YW\u00E9Jj", "abc"}, // non-ASCII units are skipped
        {u"YWJ\u016A", "abc"},  // ... by their low byte: 0x6A is 'j'
        {u"YQ", "a"},           // cut short: two characters give one byte
        {u"YWI", "ab"},         // three give two
        {u"Y", ""},             // one gives nothing
        {u"", ""},
        {u"YQ==YWI=", "aab"}, // padding ends only its own group
        {u"YQ\u0100==", "a"}, // a unit whose low byte is 0 ends the text
        {u"====", std::string(1, '\0')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decoded(c.text), Bytes(c.bytes)) << "case " << (&c - cases);

    // The size limits the writes, not the answer, so a caller can tell from 3 > 2 that its buffer
    // was too small.
    unsigned char small[2] = {0, 0};
    EXPECT_EQ(CUlxBase64().Decode(small, 2, u"YWJj"), 3) << "the full count, two bytes written";
    EXPECT_EQ(small[0], 'a');
    EXPECT_EQ(small[1], 'b');
    EXPECT_EQ(CUlxBase64().Decode(nullptr, nullptr), 0);
}

} // namespace
