/*
 * Checks how a CUlxVariant holds one typed value and converts it to text, numbers, vectors,
 * colours, identifiers, times and buffers. The tables fill a fresh variant for each row, through a
 * lambda or a text literal, and compare its answers with the listed ones, so a new case is usually
 * a new row. Text marked by Pending() takes on the type of its first typed read, while unmarked
 * text is converted on reading and stays a string; the order of reads on one variant therefore
 * matters. The time tests also depend on the process-wide TZ setting, which TimeZone changes and
 * puts back.
 */
#include "ulx/xml/Variant.h"
#include "tests/ulx/xml/XMLTestText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace
{

using ValueType = CUlxVariant::ValueType;

// Copies the values behind an accessor's raw pointer, so that EXPECT_EQ compares numbers instead
// of addresses and prints them on a mismatch. The count must not exceed what the accessor
// provides: 2, 3, 4 or 16.
std::vector<double> Numbers(const double* values, int count)
{
    return std::vector<double>(values, values + count);
}

// A variant built from text is an ordinary string, so the mark has to be set separately. The mark
// belongs to the value and is copied with it, so it survives the return and copying into an array.
CUlxVariant Pending(const char16_t* text)
{
    CUlxVariant v(text);
    v.SetTypePending(true);
    return v;
}

// The first three groups are numbers and the last eight entries are single bytes in text order:
// 0x86, 0x80 prints as 8680 and the other six as B2813BAF651F.
win::UUID SampleId()
{
    return {0xC547669F, 0xE950, 0x4C78, {0x86, 0x80, 0xB2, 0x81, 0x3B, 0xAF, 0x65, 0x1F}};
}

// The answer expected for text that is not a well-formed identifier and for a value of another
// type.
const win::UUID NilId = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Sets TZ for the life of the object and restores the previous zone afterwards.
class TimeZone
{
public:
    // Copies the old zone before calling setenv, because the pointer from getenv may no longer be
    // valid after the environment changes. tzset then makes the C library take up the new zone for
    // local time conversions.
    explicit TimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Puts back the old text or removes the variable again, then calls tzset so that later tests
    // run in the zone they started with. Objects with overlapping lives must end in reverse order,
    // as scopes ensure.
    ~TimeZone()
    {
        if (m_hadOld)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells a TZ that was unset from one that was set to an empty text; m_old is empty in both
    // cases.
    bool m_hadOld = false;
    std::string m_old;
};

// Fixes the printed form of each type. A float gets four decimals (0.1f gives 0.1000), while a
// double gets up to 15 significant digits without trailing zeros (1.0 / 3 gives fifteen threes,
// 0.1 stays 0.1). Vectors, matrices and colours join their numbers with commas in the double form,
// without spaces.
TEST(Variant, TextFormOfEveryType)
{
    // Not symmetric: 5, 6 and 7 sit at indexes 3, 7 and 11, so printing the matrix transposed
    // would fail the comparison.
    const double matrix[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    // Three bytes fill one base64 group exactly (YWJj); taking only two needs a padding character
    // (YWI=). Both rows use this array.
    const unsigned char abc[] = {'a', 'b', 'c'};
    struct Case
    {
        std::function<void(CUlxVariant&)> set;
        ValueType type;
        std::u16string text;
    } cases[] = {
        {[](CUlxVariant& v) { v.SetValue(-5); }, ValueType::Integer, u"-5"},
        {[](CUlxVariant& v) { v.SetValue(0.1f); }, ValueType::Float, u"0.1000"},
        {[](CUlxVariant& v) { v.SetValue(2.0f); }, ValueType::Float, u"2.0000"},
        {[](CUlxVariant& v) { v.SetValue(0.1); }, ValueType::Double, u"0.1"},
        {[](CUlxVariant& v) { v.SetValue(1.0 / 3); }, ValueType::Double, u"0.333333333333333"},
        {[](CUlxVariant& v) { v.SetValue(1e300); }, ValueType::Double, u"1e+300"},
        {[](CUlxVariant& v) { v.SetValue(true); }, ValueType::Bool, u"true"},
        {[](CUlxVariant& v) { v.SetValue(false); }, ValueType::Bool, u"false"},
        {[](CUlxVariant& v) { v.SetValue(u"a<b"); }, ValueType::String, u"a<b"},
        {[](CUlxVariant& v)
         {
             const double xy[] = {1.5, -2};
             v.SetValue(xy, 2);
         },
         ValueType::Vector2d, u"1.5,-2"},
        {[](CUlxVariant& v)
         {
             const double xyz[] = {0.1, 0, 1e-20};
             v.SetValue(xyz, 3);
         },
         ValueType::Vector3d, u"0.1,0,1e-20"},
        {[](CUlxVariant& v)
         {
             const double xyzw[] = {1, 2, 3, 4};
             v.SetValue(xyzw, 4);
         },
         ValueType::Point4d, u"1,2,3,4"},
        {[&](CUlxVariant& v) { v.SetValue(matrix, 16); }, ValueType::Matrix,
         u"1,0,0,5,0,1,0,6,0,0,1,7,0,0,0,1"},
        {[](CUlxVariant& v) { v.SetValue(CUlxColor(0.5f, 0.25f, 1.0f, 1.0f)); }, ValueType::Color,
         u"0.5,0.25,1,1"},
        {[](CUlxVariant& v) { v.SetValue(SampleId()); }, ValueType::Uuid,
         u"C547669F-E950-4C78-8680-B2813BAF651F"},
        {[&](CUlxVariant& v) { v.SetValue(CUlxBuffer(abc, 3)); }, ValueType::Buffer,
         u"base64:YWJj"},
        {[&](CUlxVariant& v) { v.SetValue(CUlxBuffer(abc, 2)); }, ValueType::Buffer,
         u"base64:YWI="},
        {[](CUlxVariant& v) { v.SetValue(CUlxBuffer()); }, ValueType::Buffer, u"base64:"},
    };
    for (const Case& c : cases)
    {
        CUlxVariant v;
        c.set(v);
        // The text is read before the type is checked, since the check is there to show that
        // reading the text left the type alone.
        EXPECT_EQ(Str(v.AsString()), c.text);
        EXPECT_EQ(v.Type(), c.type) << "the text form must not change the type";
    }
}

// Rows worth knowing: an integer is true when it is not 0, but the float and double rows all
// expect false, even 1.0. Doubles are cut toward zero (-3.9 gives -3), and 1e10 is held at the
// largest int, 2147483647. Text uses its leading number, and the integer read stops at the
// exponent: "-1e3" gives -1 as an integer but -1000 as a float. "T" and "TRUE" give integer 1 yet
// 0.0 as a float. Text is also true when its integer is not 0, so "12abc" is true and "0.5" is
// false.
TEST(Variant, ScalarConversionsBySourceType)
{
    // Values that are not pending: reading them never changes them, so one variant
    // answers all four conversions.
    struct Case
    {
        std::function<void(CUlxVariant&)> set;
        int asInteger;
        float asFloat;
        double asDouble;
        bool asBool;
    } cases[] = {
        {[](CUlxVariant& v) { v.SetValue(2); }, 2, 2.0f, 2.0, true},
        {[](CUlxVariant& v) { v.SetValue(0); }, 0, 0.0f, 0.0, false},
        {[](CUlxVariant& v) { v.SetValue(2.75f); }, 2, 2.75f, 2.75, false},
        {[](CUlxVariant& v) { v.SetValue(-3.9); }, -3, -3.9f, -3.9, false},
        {[](CUlxVariant& v) { v.SetValue(1.0); }, 1, 1.0f, 1.0, false},
        {[](CUlxVariant& v) { v.SetValue(1e10); }, 2147483647, 1e10f, 1e10, false},
        {[](CUlxVariant& v) { v.SetValue(true); }, 1, 1.0f, 1.0, true},
        {[](CUlxVariant& v) { v.SetValue(false); }, 0, 0.0f, 0.0, false},
        {[](CUlxVariant& v) { v.SetValue(u"T"); }, 1, 0.0f, 0.0, true},
        {[](CUlxVariant& v) { v.SetValue(u"TRUE"); }, 1, 0.0f, 0.0, true},
        {[](CUlxVariant& v) { v.SetValue(u"12abc"); }, 12, 12.0f, 12.0, true},
        {[](CUlxVariant& v) { v.SetValue(u" 7.5"); }, 7, 7.5f, 7.5, true},
        {[](CUlxVariant& v) { v.SetValue(u"0.5"); }, 0, 0.5f, 0.5, false},
        {[](CUlxVariant& v) { v.SetValue(u"-1e3"); }, -1, -1000.0f, -1000.0, true},
        {[](CUlxVariant& v) { v.SetValue(u"yes"); }, 0, 0.0f, 0.0, false},
        {[](CUlxVariant& v) { v.SetValue(u""); }, 0, 0.0f, 0.0, false},
        {[](CUlxVariant& v)
         {
             const double xy[] = {4, 5};
             v.SetValue(xy, 2);
         },
         0, 0.0f, 0.0, false},
        {[](CUlxVariant& v) { v.SetValue(SampleId()); }, 0, 0.0f, 0.0, false},
    };
    int row = 0;
    for (const Case& c : cases)
    {
        CUlxVariant v;
        c.set(v);
        // Taken before the four reads, so that the last check can show that none of them changed
        // the type.
        const ValueType type = v.Type();
        EXPECT_EQ(v.AsInteger(), c.asInteger) << "row " << row;
        EXPECT_EQ(v.AsFloat(), c.asFloat) << "row " << row;
        EXPECT_EQ(v.AsDouble(), c.asDouble) << "row " << row;
        EXPECT_EQ(v.AsBool(), c.asBool) << "row " << row;
        EXPECT_EQ(v.Type(), type) << "row " << row;
        ++row;
    }
}

// Each row makes one first read, then checks the type it left behind and the text rebuilt from the
// settled value. That text shows what was lost or normalised: "2.50" becomes 2.5, and a lower-case
// identifier in braces comes back in upper case without them.
TEST(Variant, PendingTextSettlesOnFirstTypedRead)
{
    struct Case
    {
        const char16_t* text;
        std::function<void(CUlxVariant&)> firstRead;
        ValueType settledType;
        // Left empty to skip the text check, as in the time row: the printed time depends on the
        // local zone, which this test does not set.
        std::u16string textAfter;
    } cases[] = {
        // The integer keeps only 3: a later AsDouble() answers 3, not 3.5.
        {u"3.5", [](CUlxVariant& v) { EXPECT_EQ(v.AsInteger(), 3); }, ValueType::Integer, u"3"},
        {u"0.1", [](CUlxVariant& v) { EXPECT_EQ(v.AsFloat(), 0.1f); }, ValueType::Float, u"0.1000"},
        {u"2.50", [](CUlxVariant& v) { EXPECT_EQ(v.AsDouble(), 2.5); }, ValueType::Double, u"2.5"},
        {u"t", [](CUlxVariant& v) { EXPECT_TRUE(v.AsBool()); }, ValueType::Bool, u"true"},
        // Two numbers fail the three-number test: the value becomes a vector of zeros.
        {u"1,2", [](CUlxVariant& v) { EXPECT_EQ(v.AsVector3d()[0], 0.0); }, ValueType::Vector3d,
         u"0,0,0"},
        {u"1,2,3", [](CUlxVariant& v) { EXPECT_EQ(v.AsPoint4d()[2], 0.0); }, ValueType::Point4d,
         u"0,0,0,0"},
        {u"1,2,3,4", [](CUlxVariant& v) { EXPECT_EQ(v.AsVector3d()[2], 3.0); }, ValueType::Vector3d,
         u"1,2,3"},
        {u"0.5,0.25", [](CUlxVariant& v) { EXPECT_EQ(v.AsColor().Green(), 0.25); },
         ValueType::Color, u"0.5,0.25,0,0"},
        {u"{c547669f-e950-4c78-8680-b2813baf651f}",
         [](CUlxVariant& v) { EXPECT_EQ(v.AsUuid(), SampleId()); }, ValueType::Uuid,
         u"C547669F-E950-4C78-8680-B2813BAF651F"},
        {u"base64:YWJj", [](CUlxVariant& v) { EXPECT_EQ(v.AsBuffer().Size(), 3); },
         ValueType::Buffer, u"base64:YWJj"},
        {u"no time", [](CUlxVariant& v) { EXPECT_EQ(v.AsTime().Seconds(), 0); }, ValueType::Time,
         u""},
        // Reading the text settles nothing but clears the mark.
        {u"3.5", [](CUlxVariant& v) { EXPECT_EQ(Str(v.AsString()), u"3.5"); }, ValueType::String,
         u"3.5"},
    };
    for (const Case& c : cases)
    {
        // Used only for its length in the failure message, since narrow streams do not print
        // char16_t text.
        const std::u16string text = c.text;
        CUlxVariant v = Pending(c.text);
        c.firstRead(v);
        EXPECT_EQ(v.Type(), c.settledType) << "text of " << text.size() << " characters";
        // Must come before the AsString() below, because reading the text clears the mark too and
        // would hide a typed read that left it set.
        EXPECT_FALSE(v.TypePending());
        if (!c.textAfter.empty())
        {
            EXPECT_EQ(Str(v.AsString()), c.textAfter);
        }
    }

    CUlxVariant v = Pending(u"3.5");
    EXPECT_EQ(v.AsInteger(), 3);
    EXPECT_EQ(v.AsDouble(), 3.0) << "a settled value must not go back to its text";
}

// The four-number read comes first and fails, as the text has only three numbers. Pending text
// would have settled there as four zeros; here the next read still finds 1, 2, 3 in the text. A
// shorter target takes the leading numbers, so AsVector2d() gives 1, 2 and AsInteger() gives 1.
TEST(Variant, TextThatIsNotPendingIsConvertedButKept)
{
    CUlxVariant v(u"1,2,3");
    EXPECT_EQ(Numbers(v.AsPoint4d(), 4), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(Numbers(v.AsVector3d(), 3), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Numbers(v.AsVector2d(), 2), (std::vector<double>{1, 2}));
    EXPECT_EQ(v.AsInteger(), 1);
    EXPECT_EQ(v.Type(), ValueType::String);
    EXPECT_EQ(Str(v.AsString()), u"1,2,3");
}

// A typed vector or colour gives its leading numbers to a shorter target and is filled with zeros
// for a longer one: 5, 6 reads as 5, 6, 0, 0. Text is stricter: with too few numbers the whole
// answer is zeros, so " 1.5 , -2e1 " is 1.5, -20 as a vector2d but 0, 0, 0 as a vector3d. An empty
// entry, as in "1,,3,4", spoils even the two-number read. Matrices convert to no shorter kind, and
// only a matrix or text with sixteen numbers answers AsMatrix().
TEST(Variant, VectorConversionsAcrossKinds)
{
    // Sixteen zeros, the answer of AsMatrix() when the source cannot supply a matrix.
    const std::vector<double> none(16, 0.0);
    struct Case
    {
        std::function<void(CUlxVariant&)> set;
        std::vector<double> v2, v3, p4, m16;
    } cases[] = {
        // The third and fourth slots still hold 3 and 4 from the earlier point: widening a
        // vector2d must zero them in place rather than show them.
        {[](CUlxVariant& v)
         {
             const double p[] = {1, 2, 3, 4}, xy[] = {5, 6};
             v.SetValue(p, 4);
             v.SetValue(xy, 2);
         },
         {5, 6},
         {5, 6, 0},
         {5, 6, 0, 0},
         none},
        {[](CUlxVariant& v)
         {
             const double p[] = {1, 2, 3, 4}, xyz[] = {7, 8, 9};
             v.SetValue(p, 4);
             v.SetValue(xyz, 3);
         },
         {7, 8},
         {7, 8, 9},
         {7, 8, 9, 0},
         none},
        {[](CUlxVariant& v) { v.SetValue(CUlxColor(0.5, 0.25, 1.0, 0.75)); },
         {0.5, 0.25},
         {0.5, 0.25, 1},
         {0.5, 0.25, 1, 0.75},
         none},
        {[](CUlxVariant& v)
         {
             const double p[] = {1, 2, 3, 4};
             v.SetValue(p, 4);
         },
         {1, 2},
         {1, 2, 3},
         {1, 2, 3, 4},
         none},
        {[](CUlxVariant& v)
         {
             const double m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
             v.SetValue(m, 16);
         },
         {0, 0},
         {0, 0, 0},
         {0, 0, 0, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {[](CUlxVariant& v) { v.SetValue(u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"); },
         {1, 2},
         {1, 2, 3},
         {1, 2, 3, 4},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {[](CUlxVariant& v) { v.SetValue(u"1,,3,4"); }, {0, 0}, {0, 0, 0}, {0, 0, 0, 0}, none},
        {[](CUlxVariant& v) { v.SetValue(u" 1.5 , -2e1 "); },
         {1.5, -20},
         {0, 0, 0},
         {0, 0, 0, 0},
         none},
        {[](CUlxVariant& v) { v.SetValue(42); }, {0, 0}, {0, 0, 0}, {0, 0, 0, 0}, none},
    };
    int row = 0;
    for (const Case& c : cases)
    {
        CUlxVariant v;
        c.set(v);
        // All four reads use the same variant, from narrow to wide, so a read that damaged the
        // stored numbers would show up in a later one.
        EXPECT_EQ(Numbers(v.AsVector2d(), 2), c.v2) << "row " << row;
        EXPECT_EQ(Numbers(v.AsVector3d(), 3), c.v3) << "row " << row;
        EXPECT_EQ(Numbers(v.AsPoint4d(), 4), c.p4) << "row " << row;
        EXPECT_EQ(Numbers(v.AsMatrix(), 16), c.m16) << "row " << row;
        ++row;
    }
}

// Five numbers match none of the accepted counts 2, 3, 4 and 16, so the type and the text "7"
// stay. The call still clears the pending mark, which is checked before AsString() because that
// read would clear it as well.
TEST(Variant, OtherCountsOfNumbersLeaveTheValue)
{
    CUlxVariant v = Pending(u"7");
    const double five[] = {1, 2, 3, 4, 5};
    v.SetValue(five, 5);
    EXPECT_EQ(v.Type(), ValueType::String);
    EXPECT_FALSE(v.TypePending());
    EXPECT_EQ(Str(v.AsString()), u"7");
}

// A colour reads as a vector, but the reverse fails: the vector3d row expects a default colour.
// Identifier text needs all its digits, in either case, with both braces or neither. One digit too
// few or too many, a single brace or a letter outside A to F gives NilId.
TEST(Variant, ColorAndIdentifierConversions)
{
    struct ColorCase
    {
        std::function<void(CUlxVariant&)> set;
        CUlxColor color;
    } colors[] = {
        {[](CUlxVariant& v) { v.SetValue(CUlxColor(0.1, 0.2, 0.3, 0.4)); },
         CUlxColor(0.1, 0.2, 0.3, 0.4)},
        // Text is parsed without the number test; what is missing reads as 0.
        {[](CUlxVariant& v) { v.SetValue(u"0.5,0.25"); }, CUlxColor(0.5, 0.25, 0.0, 0.0)},
        {[](CUlxVariant& v) { v.SetValue(u"red"); }, CUlxColor()},
        {[](CUlxVariant& v)
         {
             const double xyz[] = {1, 2, 3};
             v.SetValue(xyz, 3);
         },
         CUlxColor()},
    };
    for (const ColorCase& c : colors)
    {
        CUlxVariant v;
        c.set(v);
        EXPECT_EQ(v.AsColor(), c.color);
    }

    struct UuidCase
    {
        const char16_t* text;
        win::UUID id;
    } ids[] = {
        {u"C547669F-E950-4C78-8680-B2813BAF651F", SampleId()},
        {u"{C547669F-E950-4C78-8680-B2813BAF651F}", SampleId()},
        {u"c547669f-e950-4c78-8680-b2813baf651f", SampleId()},
        {u"C547669F-E950-4C78-8680-B2813BAF651", NilId},
        {u"C547669F-E950-4C78-8680-B2813BAF651FF", NilId},
        {u"{C547669F-E950-4C78-8680-B2813BAF651F", NilId},
        {u"G547669F-E950-4C78-8680-B2813BAF651F", NilId},
        {u"{", NilId},
        {u"", NilId},
    };
    int row = 0;
    for (const UuidCase& c : ids)
    {
        CUlxVariant v(c.text);
        EXPECT_EQ(v.AsUuid(), c.id) << "row " << row++;
    }
    // An integer has no identifier form, so the read gives NilId.
    CUlxVariant number;
    number.SetValue(5);
    EXPECT_EQ(number.AsUuid(), NilId);
}

// The same text must give different seconds in each zone. In August the second zone is two hours
// ahead of UTC, so its value is 2 * 3600 lower; the third is four hours behind, so its value is
// higher. The last is south of the equator and on standard time then, twelve hours ahead. In TZ
// strings the sign is reversed: EST5 lies west of Greenwich.
TEST(Variant, TimeTextIsLocalTimeInEveryZone)
{
    // 2008-08-01 15:19:59 in each zone; the zones differ in offset and in daylight saving.
    struct Case
    {
        const char* zone;
        int64_t seconds;
    } cases[] = {
        {"UTC0", 1217603999},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1217603999 - 2 * 3600},
        {"EST5EDT,M3.2.0,M11.1.0", 1217603999 + 4 * 3600},
        {"NZST-12NZDT,M9.5.0,M4.1.0/3", 1217603999 - 12 * 3600},
    };
    for (const Case& c : cases)
    {
        // Lives for one pass of the loop, so the previous zone is back before the next row sets
        // its own.
        TimeZone zone(c.zone);
        CUlxVariant v = Pending(u"2008.08.01_15:19:59");
        EXPECT_EQ(v.AsTime().Seconds(), c.seconds) << c.zone;
        EXPECT_EQ(Str(v.AsString()), u"2008.08.01_15:19:59") << c.zone;

        // Goes the other way: seconds to local text and back to the same seconds. This works for a
        // moment outside the hour that repeats when clocks go back, since the text carries no
        // offset to tell the two apart.
        CUlxVariant stored;
        stored.SetValue(CUlxTime(1217603999));
        CUlxVariant copy(stored.AsString());
        EXPECT_EQ(copy.AsTime().Seconds(), 1217603999) << c.zone;
    }

    // The same zone as in the table, but in January, when it is one hour ahead instead of two. The
    // offset must follow the date being printed, not a fixed value for the zone.
    TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    CUlxVariant winter;
    winter.SetValue(CUlxTime(1230768000)); // 2009-01-01 00:00:00 UTC
    EXPECT_EQ(Str(winter.AsString()), u"2009.01.01_01:00:00");
}

// The format is strict: fixed widths, exact separators, digits only and nothing after the seconds.
// Years run from 1900 to 2500, and 24:00:00, minute 60 and second 60 are refused. Zero is also
// what 1970.01.01_00:00:00 means in this zone, so a result of 0 alone does not prove that a text
// was refused.
TEST(Variant, TimeTextOutsideTheFormatReadsAsZero)
{
    TimeZone zone("UTC0");
    const char16_t* texts[] = {
        u"2008.8.01_15:19:59",  u"2008.08.01 15:19:59",
        u"2008-08-01_15:19:59", u"2008.08.01_15:19:590",
        u"1899.12.31_23:59:59", u"2501.01.01_00:00:00",
        u"2008.13.01_00:00:00", u"2008.00.01_00:00:00",
        u"2008.01.32_00:00:00", u"2008.01.00_00:00:00",
        u"2008.01.01_24:00:00", u"2008.01.01_23:60:00",
        u"2008.01.01_23:59:60", u"2008.0a.01_00:00:00",
        u"+008.01.01_00:00:00", u"",
    };
    int row = 0;
    for (const char16_t* text : texts)
    {
        CUlxVariant v(text);
        EXPECT_EQ(v.AsTime().Seconds(), 0) << "row " << row++;
    }
    // The first and last accepted moments. The lower one lies before 1970, so its seconds are
    // negative and must not be taken for a failure.
    const char16_t* limits[] = {u"1900.01.01_00:00:00", u"2500.12.31_23:59:59"};
    for (const char16_t* text : limits)
    {
        CUlxVariant v = Pending(text);
        // Called for its effect, not its result: it settles the pending text as a time. Without it
        // AsString() would hand back the original text and the comparison would prove nothing
        // about the conversion.
        v.AsTime();
        EXPECT_EQ(Str(v.AsString()), std::u16string(text));
    }

    // A time that local time cannot express prints a text that does not read back.
    CUlxVariant far;
    // The year for this many seconds does not fit in the C library's broken-down time. The three
    // 4294967295 fields are -1 seen as an unsigned 32-bit number, and their width alone puts the
    // text outside the accepted format.
    far.SetValue(CUlxTime(INT64_MAX));
    EXPECT_EQ(Str(far.AsString()), u"0000.00.00_4294967295:4294967295:4294967295");
    CUlxVariant back(far.AsString());
    EXPECT_EQ(back.AsTime().Seconds(), 0);
}

// The prefix is needed but its case is not significant, spaces between the digits are skipped, and
// missing padding is accepted ("YQ" gives "a"). Text without the full prefix gives an empty
// buffer. The second half follows the share count: 1 for the local buffer, 2 with the variant, 3
// with its copy.
TEST(Variant, BufferTextAndSharing)
{
    struct Case
    {
        const char16_t* text;
        std::string bytes;
    } cases[] = {
        {u"base64:YWJj", "abc"},
        {u"BASE64:YWJj", "abc"},
        {u"base64:YW Jj", "abc"},
        {u"base64:YQ", "a"},
        {u"base64:", ""},
        {u"base64", ""},
        {u"YWJj", ""},
        {u"", ""},
    };
    for (const Case& c : cases)
    {
        CUlxVariant v(c.text);
        const CUlxBuffer& buffer = v.AsBuffer();
        // Built from pointer and size because the bytes have no terminating zero.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Data()),
                              static_cast<size_t>(buffer.Size())),
                  c.bytes);
    }

    const unsigned char abc[] = {'a', 'b', 'c'};
    CUlxBuffer buffer(abc, 3);
    CUlxVariant v;
    v.SetValue(buffer);
    EXPECT_EQ(buffer.RefCount(), 2) << "setting a buffer shares it";
    {
        // Lives in its own block so that its end gives back the share and the count returns to 2.
        CUlxVariant copy(v);
        EXPECT_EQ(buffer.RefCount(), 3) << "copying a buffer value shares it";
        EXPECT_EQ(copy.AsBuffer().Data(), buffer.Data());
    }
    EXPECT_EQ(buffer.RefCount(), 2);
    const CUlxBuffer& same = buffer;
    // Assigning through a reference still gives the object itself as the source, so the count must
    // neither rise nor fall.
    buffer = same;
    EXPECT_EQ(buffer.RefCount(), 2) << "assigning a buffer to itself keeps its share";
    EXPECT_EQ(buffer.Size(), 3);
    v.SetValue(1);
    EXPECT_EQ(buffer.RefCount(), 1) << "another type drops the share";
    CUlxVariant number;
    number.SetValue(2);
    EXPECT_EQ(number.AsBuffer().Size(), 0);
}

// Copies of a buffer refer to one block of bytes, so Resize() through one handle is seen through
// the other. Code that needs its own bytes must not rely on copying a CUlxBuffer.
TEST(Variant, BufferResizeIsSeenByEverySharer)
{
    const unsigned char bytes[] = {7, 8, 9};
    CUlxBuffer buffer(bytes, 3);
    CUlxBuffer share(buffer);
    buffer.Resize(3);
    EXPECT_EQ(share.Data()[2], 9) << "the same size keeps the bytes";
    buffer.Resize(5);
    EXPECT_EQ(share.Size(), 5) << "a resize changes the shared bytes";
    EXPECT_EQ(share.Data(), buffer.Data());
    // Size 0 drops the bytes but not the sharing: Data() is null while both handles still count,
    // until Release() gives up one of them.
    buffer.Resize(0);
    EXPECT_EQ(share.Data(), nullptr);
    EXPECT_EQ(share.RefCount(), 2);
    share.Release();
    EXPECT_EQ(buffer.RefCount(), 1);
    // A default buffer has no shared block at all, hence a count of 0 and not 1.
    EXPECT_EQ(CUlxBuffer().RefCount(), 0);
    EXPECT_EQ(CUlxBuffer(bytes, 0).Data(), nullptr);
}

TEST(Variant, CopyKeepsTypeValueAndPendingMark)
{
    CUlxVariant pending = Pending(u"3.5");
    CUlxVariant copy(pending);
    EXPECT_TRUE(copy.TypePending());
    EXPECT_TRUE(pending.TypePending()) << "copying must not settle the source";
    EXPECT_EQ(copy.Type(), ValueType::String);
    // Settles only the copy. The source is read afterwards as an integer and still converts from
    // its own text.
    EXPECT_EQ(copy.AsDouble(), 3.5);
    EXPECT_EQ(pending.AsInteger(), 3);

    const unsigned char bytes[] = {1, 2};
    CUlxBuffer buffer(bytes, 2);
    CUlxVariant holder;
    holder.SetValue(buffer);
    const double xyz[] = {1, 2, 3};
    CUlxVariant vector;
    vector.SetValue(xyz, 3);
    // The mark can sit on a value that is not text, which lets the assignment below show that
    // type, numbers and mark are copied independently of the string case.
    vector.SetTypePending(true);
    holder = vector;
    EXPECT_EQ(buffer.RefCount(), 1) << "a copied non-buffer value drops the old buffer";
    EXPECT_EQ(holder.Type(), ValueType::Vector3d);
    EXPECT_TRUE(holder.TypePending());
    EXPECT_EQ(Str(holder.AsString()), u"1,2,3");

    const CUlxVariant& self = holder;
    holder = self;
    EXPECT_EQ(Str(holder.AsString()), u"1,2,3");
}

} // namespace

// The read-only calls must agree with the settling ones. Every As call runs on its own temporary
// copy, because on a shared copy the first read would settle pending text and change the later
// answers. The rows cover pending and plain text, text without a number, and typed values.
TEST(Variant, ReadOnlyConversionsAnswerWhatACopyWouldAndSettleNothing)
{
    CUlxVariant integer;
    integer.SetValue(-7);
    CUlxVariant real;
    real.SetValue(2.75);
    CUlxVariant yes;
    yes.SetValue(true);
    CUlxVariant vector;
    const double xyz[] = {1, 2, 3};
    vector.SetValue(xyz, 3);
    const CUlxVariant values[] = {Pending(u"3.5"),
                                  Pending(u"T"),
                                  Pending(u"seven"),
                                  Pending(u"-0.25"),
                                  CUlxVariant(u"12"),
                                  integer,
                                  real,
                                  yes,
                                  vector};
    for (const CUlxVariant& value : values)
    {
        SCOPED_TRACE(static_cast<int>(value.Type()));
        // Kept from before the reads, to show afterwards that none of them cleared or set the
        // mark.
        const bool pending = value.TypePending();
        EXPECT_EQ(value.IntegerValue(), CUlxVariant(value).AsInteger());
        EXPECT_EQ(value.FloatValue(), CUlxVariant(value).AsFloat());
        EXPECT_EQ(value.DoubleValue(), CUlxVariant(value).AsDouble());
        EXPECT_EQ(value.BoolValue(), CUlxVariant(value).AsBool());
        EXPECT_EQ(value.TypePending(), pending);
        // StringText() answers only for a value whose type is String, pending or not; for the
        // typed values it is null, so callers must check before using it.
        if (value.Type() == ValueType::String)
            ASSERT_NE(value.StringText(), nullptr);
        else
            EXPECT_EQ(value.StringText(), nullptr);
    }
    const CUlxVariant text = Pending(u"3.5");
    EXPECT_EQ(text.IntegerValue(), 3);
    EXPECT_EQ(text.DoubleValue(), 3.5); // still the text, not the settled integer
    EXPECT_EQ(text.Type(), ValueType::String);
    EXPECT_EQ(*text.StringText(), u"3.5");
}
