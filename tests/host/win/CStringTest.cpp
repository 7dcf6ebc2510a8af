// The class library's string: its operations at their edges (out-of-range positions,
// self-assignment, empty and null texts), formatting and the buffer protocol.
#include "host/win/afx/String.h"

#include <gtest/gtest.h>

using namespace win;

namespace
{

TEST(CString, ConstructionAndComparison)
{
    EXPECT_TRUE(CString().IsEmpty());
    EXPECT_TRUE(CString(static_cast<LPCTSTR>(nullptr)).IsEmpty());
    // The bytes \xfc and \xdf are ü and ß in Windows-1252, so each becomes one UTF-16 unit; read
    // as UTF-8 they would not form valid characters.
    EXPECT_EQ(CString("Gr\xfc\xdf"), u"Grüß") << "narrow text in the ANSI code page";
    EXPECT_EQ(CString(u'x', 3), u"xxx");
    EXPECT_EQ(CString(u"abcdef", 3), u"abc");
    EXPECT_EQ(CString(u"On").CompareNoCase(u"ON"), 0);
    EXPECT_LT(CString(u"a").Compare(u"b"), 0);
    EXPECT_TRUE(CString(u"a") == CString(u"a"));
    EXPECT_EQ(CString(u"a") + u"b" + CString(u"c") + u'd', u"abcd");
}

TEST(CString, SubstringsClampToTheText)
{
    const CString s(u"Softening:");
    EXPECT_EQ(s.Left(4), u"Soft");
    EXPECT_EQ(s.Left(99), u"Softening:");
    EXPECT_EQ(s.Left(-1), u"");
    EXPECT_EQ(s.Right(1), u":");
    EXPECT_EQ(s.Mid(4), u"ening:");
    EXPECT_EQ(s.Mid(4, 3), u"eni");
    EXPECT_EQ(s.Mid(40), u"");
    // A negative start is moved to 0 and the count stays as given, so (-3, 2) takes the two
    // characters from position 0.
    EXPECT_EQ(s.Mid(-3, 2), u"So");
    EXPECT_EQ(s.GetAt(100), 0);
    EXPECT_EQ(s[0], u'S');
}

TEST(CString, FindAndReplace)
{
    CString s(u"1,000,5");
    EXPECT_EQ(s.Find(u','), 1);
    EXPECT_EQ(s.Find(u',', 2), 5);
    EXPECT_EQ(s.Find(u"00"), 2);
    EXPECT_EQ(s.Find(u'x'), -1);
    EXPECT_EQ(s.Find(u',', 99), -1);
    EXPECT_EQ(s.ReverseFind(u','), 5);
    EXPECT_EQ(s.FindOneOf(u"*/,"), 1);
    EXPECT_EQ(s.Replace(u',', u'.'), 2);
    EXPECT_EQ(s, u"1.000.5");
    EXPECT_EQ(s.Replace(u".", u""), 2);
    EXPECT_EQ(s, u"10005");
    // The scan goes on behind the inserted text: three zeros are found in "10005" and doubled to
    // six, and the new zeros are not matched again.
    EXPECT_EQ(s.Replace(u"0", u"00"), 3);
    EXPECT_EQ(s, u"10000005");
    // An empty search text matches nothing, which leaves the six zeros for Remove to count.
    EXPECT_EQ(s.Replace(u"", u"x"), 0);
    EXPECT_EQ(s.Remove(u'0'), 6);
    EXPECT_EQ(s, u"15");
    s.Insert(1, u"*=");
    EXPECT_EQ(s, u"1*=5");
    s.Delete(0, 1);
    EXPECT_EQ(s, u"*=5");
    // From position 2 of "*=5" just one character is left, so the count of 99 is cut to 1.
    s.Delete(2, 99);
    EXPECT_EQ(s, u"*=");
}

TEST(CString, TrimAndCase)
{
    // The tab and the no-break space U+00A0 count as white space along with the blanks.
    CString s(u" \t 2,5\u00a0 ");
    EXPECT_EQ(s.Trim(), u"2,5");
    CString t(u"xxabcxx");
    EXPECT_EQ(t.Trim(u"x"), u"abc");
    EXPECT_EQ(CString(u"Mix\u00e9").MakeUpper(), u"MIX\u00c9");
    EXPECT_EQ(CString(u"Mix").MakeLower(), u"mix");
    EXPECT_EQ(CString(u"abc").MakeReverse(), u"cba");
}

TEST(CString, FormatTakesWideAndNarrowText)
{
    CString s;
    // In a wide format %s takes wide text and %S narrow text. The double nearest to 0.0125 lies
    // slightly above it, so three decimals round up to 0.013.
    s.Format(u"%d %s %S %.3f", 7, u"wide", "narrow", 0.0125);
    EXPECT_EQ(s, u"7 wide narrow 0.013");
    CString suffix(u"%");
    s.AppendFormat(u"%s", static_cast<LPCTSTR>(suffix));
    EXPECT_EQ(s, u"7 wide narrow 0.013%");
    // The source pointer lies in the string's own buffer, so the text has to outlive whatever the
    // assignment does to that buffer.
    s = static_cast<LPCTSTR>(s);
    EXPECT_EQ(s, u"7 wide narrow 0.013%") << "assigned from its own text";
}

TEST(CString, BufferProtocol)
{
    CString s(u"ab");
    LPTSTR p = s.GetBuffer(10);
    p[2] = u'c';
    // ReleaseBuffer without a length takes the new length from the terminator, so the zero must be
    // written before the call.
    p[3] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"abc");
    // The length is 5 from here on with "abc" kept in front; the two new places are filled by hand
    // and the explicit release length needs no terminator search.
    p = s.GetBufferSetLength(5);
    p[3] = u'd';
    p[4] = u'e';
    s.ReleaseBuffer(5);
    EXPECT_EQ(s, u"abcde");
    s.GetBuffer(0);
    s.ReleaseBuffer(99);
    EXPECT_EQ(s.GetLength(), 5) << "a length beyond the buffer is clamped";
}

} // namespace
