/*
 * Checks that identifier text parses into its fields and prints back in upper case, and that the
 * parser takes only the plain 36-character form, leaving its output untouched when it refuses.
 */
#include "host/win/Uuid.h"

#include <gtest/gtest.h>

namespace
{

TEST(Uuid, TextRoundTripIsUpperCaseWithHyphens)
{
    win::UUID id{};
    ASSERT_TRUE(win::UuidFromString(u"c547669f-e950-4c78-8680-b2813baf651f", id));
    EXPECT_EQ(id.Data1, 0xC547669Fu);
    EXPECT_EQ(id.Data2, 0xE950);
    EXPECT_EQ(id.Data3, 0x4C78);
    // Data4 holds the last two groups byte by byte in text order, so it begins with 0x86, 0x80 and
    // ends with 0x1F.
    EXPECT_EQ(id.Data4[0], 0x86);
    EXPECT_EQ(id.Data4[7], 0x1F);
    EXPECT_EQ(win::UuidToString(id), u"C547669F-E950-4C78-8680-B2813BAF651F");
}

TEST(Uuid, ParserRejectsAnythingButTheExactForm)
{
    const char16_t* bad[] = {
        u"",
        u"C547669F-E950-4C78-8680-B2813BAF651",    // short
        u"C547669F-E950-4C78-8680-B2813BAF651F0",  // long
        u"{C547669F-E950-4C78-8680-B2813BAF651F}", // braces
        u"C547669FXE950-4C78-8680-B2813BAF651F",   // separator
        u"C547669G-E950-4C78-8680-B2813BAF651F",   // non-hex digit
        u"C547669F-E950-4C78-8680B-2813BAF651F",   // hyphen moved
    };
    for (const char16_t* text : bad)
    {
        // Every field starts non-zero and different, so even a partly written result would show in
        // the comparison.
        win::UUID id{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
        const win::UUID before = id;
        EXPECT_FALSE(win::UuidFromString(text, id));
        EXPECT_EQ(id, before) << "a refused text must leave the identifier alone";
    }
    win::UUID id{};
    EXPECT_FALSE(win::UuidFromString(nullptr, id));
}

} // namespace
