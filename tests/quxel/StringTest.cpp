/*
 * Checks the wide string class: conversion from and to narrow text, independent copies, operations
 * whose source lies in the string's own buffer, comparison and formatting. Expected texts use
 * escapes for characters outside ASCII, so the results do not depend on the source file's
 * encoding.
 */
#include "host/quxel/String.h"
#include "tests/quxel/PrintString.h"

#include <gtest/gtest.h>

namespace
{

TEST(wString, ConstructionFromWideAndNarrowText)
{
    EXPECT_TRUE(QX_wString().IsEmpty());
    EXPECT_STREQ(reinterpret_cast<const char*>(QX_wString().Array()), "") << "never null";
    EXPECT_TRUE(QX_wString(static_cast<const char16_t*>(nullptr)).IsEmpty());
    EXPECT_TRUE(QX_wString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_EQ(QX_wString(u"abcdef", 3), u"abc");
    EXPECT_EQ(QX_wString(u'x', 3), u"xxx");
    EXPECT_EQ(QX_wString(u"\U0001F600").Length(), 2) << "length counts UTF-16 units";

    // Narrow text is Windows-1252: 0xE9 is e-acute and 0x80 the euro sign, not U+0080.
    const QX_wString narrow("caf\xE9 \x80");
    EXPECT_EQ(narrow, u"caf\u00E9 \u20AC");
    EXPECT_EQ(narrow.ToAnsi(), "caf\xE9 \x80");
    EXPECT_EQ(QX_wString(u"\u4E2D!").ToAnsi(), "?!") << "what the code page lacks becomes ?";

    QX_wString s;
    // Assigning narrow text converts it as the constructor does: 0x93 and 0x94 become the curly
    // quotes U+201C and U+201D.
    s = "\x93quoted\x94";
    EXPECT_EQ(s, u"\u201Cquoted\u201D");
}

TEST(wString, ValueSemantics)
{
    QX_wString a(u"one");
    QX_wString b = a;
    b += u" two";
    EXPECT_EQ(a, u"one") << "a copy does not share its text";
    EXPECT_EQ(b, u"one two");
    b[0] = u'O';
    EXPECT_EQ(b, u"One two");
    b.SetLength(3);
    EXPECT_EQ(b, u"One");
    b.Empty();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(QX_wString(u"ab") + QX_wString(u"cd"), u"abcd");
}

TEST(wString, SourcesInsideTheStringItself)
{
    // Appending or assigning a string's own buffer must copy before the buffer moves.
    QX_wString s(u"abcdefghijklmnop");
    s.Append(s.Array(), s.Length());
    EXPECT_EQ(s, u"abcdefghijklmnopabcdefghijklmnop");
    s = s.Array() + 16;
    EXPECT_EQ(s, u"abcdefghijklmnop");
    s += s;
    EXPECT_EQ(s.Length(), 32);
    s += s.Array();
    EXPECT_EQ(s.Length(), 64);
    // The text has 64 units, so offset 60 leaves the last four, mnop. Format must read them before
    // it overwrites the buffer they are in.
    EXPECT_TRUE(s.Format(u"<%s>", s.Array() + 60));
    EXPECT_EQ(s, u"<mnop>");
}

// Results are exactly -1, 0 or 1. Z (0x5A) sorts before a (0x61) by code unit, but after it once
// case is ignored. A null operand sorts below a.
TEST(wString, CompareAndCompareNoCase)
{
    const struct
    {
        const char16_t* a;
        const char16_t* b;
        int compare;
        int noCase;
    } cases[] = {
        {u"abc", u"abc", 0, 0},  {u"abc", u"abd", -1, -1},
        {u"abc", u"ab", 1, 1},   {u"", u"", 0, 0},
        {u"ABC", u"abc", -1, 0}, {u"\u00C9t\u00E9", u"\u00E9T\u00C9", -1, 0},
        {u"a", nullptr, 1, 1},   {u"Z", u"a", -1, 1},
    };
    for (const auto& c : cases)
    {
        const QX_wString a(c.a);
        EXPECT_EQ(a.Compare(c.b), c.compare) << static_cast<int>(c.a[0]);
        EXPECT_EQ(a.CompareNoCase(c.b), c.noCase) << static_cast<int>(c.a[0]);
    }
    EXPECT_TRUE(QX_wString(u"x") == u"x");
    EXPECT_TRUE(QX_wString(u"x") != QX_wString(u"y"));
}

TEST(wString, FormatUsesWideConversions)
{
    QX_wString s(u"old");
    // %s takes wide text and %S narrow text, and 0.126 rounds to 0.13.
    EXPECT_TRUE(s.Format(u"%s=%d, %S, %.2f", u"n\u00E9", 42, "narrow", 0.126));
    EXPECT_EQ(s, u"n\u00E9=42, narrow, 0.13");
    EXPECT_FALSE(s.Format(nullptr));
    // A failed format clears the old text.
    EXPECT_TRUE(s.IsEmpty());
}

} // namespace
