/*
 * Checks the conversion, text, comparison and state rules of CVxMoxVariant, and the packing of
 * CVxMoxColor into the geometry library's QX_Color. Most tests build a table of variants with
 * expected results and loop over it, using the type code or a message to name the row that failed.
 * Two helpers fill gaps in those tables: one makes a matrix, the other turns a value into a
 * variant by assignment. The tests share no state, so they can run in any order.
 */
#include "host/mox/Variant.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace
{

// Sets only the four diagonal elements; the others stay as the QX_Xform constructor leaves them.
QX_Xform Diagonal(double d)
{
    QX_Xform x;
    for (int i = 0; i < 4; ++i)
        x.m[i][i] = d;
    return x;
}

// Kinds without a constructor of their own come in by assignment.
template <class T> CVxMoxVariant Of(const T& value)
{
    // Returning a finished variant lets a table row hold such a kind inside its initializer, where
    // no separate assignment statement could stand.
    CVxMoxVariant v;
    v = value;
    return v;
}

// A single variant passes through the whole table, so each assignment must also replace the kind
// left by the row before it. The lambdas capture nothing, because they are stored as plain
// function pointers; the identifier and the pointer target therefore come in as parameters.
// SetNull stands last and has to clear a variant that has just held a value.
TEST(MoxVariant, EveryKindReportsItsTypeCode)
{
    const QX_UUID id = {
        0xC547669F, 0xE950, 0x4C78, {0x86, 0x80, 0xB2, 0x81, 0x3B, 0xAF, 0x65, 0x1F}};
    int dummy = 0;
    CVxMoxVariant v;
    struct Case
    {
        void (*assign)(CVxMoxVariant&, const QX_UUID&, int*);
        int type;
    } cases[] = {
        {[](CVxMoxVariant& v, const QX_UUID&, int*) { v = true; }, 1},
        {[](CVxMoxVariant& v, const QX_UUID&, int*) { v = 3; }, 2},
        {[](CVxMoxVariant& v, const QX_UUID&, int*) { v = 1.5f; }, 3},
        {[](CVxMoxVariant& v, const QX_UUID&, int*) { v = 1.5; }, 4},
        {[](CVxMoxVariant& v, const QX_UUID&, int*) { v = QX_Color(0x11223344u); }, 5},
        {[](CVxMoxVariant& v, const QX_UUID&, int*) { v = CVxMoxColor(1, 0, 0, 1); }, 5},
        {[](CVxMoxVariant& v, const QX_UUID&, int*) { v = QX_2dVector(1, 2); }, 6},
        {[](CVxMoxVariant& v, const QX_UUID&, int*) { v = QX_3dVector(1, 2, 3); }, 7},
        {[](CVxMoxVariant& v, const QX_UUID&, int*) { v = u"text"; }, 8},
        {[](CVxMoxVariant& v, const QX_UUID&, int* p) { v.SetPointer(p); }, 9},
        {[](CVxMoxVariant& v, const QX_UUID& id, int*) { v = id; }, 10},
        {[](CVxMoxVariant& v, const QX_UUID&, int*) { v = Diagonal(1.0); }, 11},
        {[](CVxMoxVariant& v, const QX_UUID&, int*) { v = int64_t(1) << 40; }, 12},
        {[](CVxMoxVariant& v, const QX_UUID&, int*) { v.SetValue("ab", 2); }, 13},
        {[](CVxMoxVariant& v, const QX_UUID&, int*) { v = QX_4dPoint(1, 2, 3, 4); }, 14},
        {[](CVxMoxVariant& v, const QX_UUID&, int*) { v.SetNull(); }, 0},
    };
    for (const Case& c : cases)
    {
        c.assign(v, id, &dummy);
        EXPECT_EQ(v.Type(), c.type);
        EXPECT_EQ(v.IsNull(), c.type == 0);
    }
    EXPECT_EQ(CVxMoxVariant().Type(), 0);
    EXPECT_EQ(CVxMoxVariant(false).Type(), 1);
    EXPECT_EQ(CVxMoxVariant(7).Type(), 2);
    EXPECT_EQ(CVxMoxVariant(2.5).Type(), 4);
    // A pointer converts to bool by a built-in conversion, which overload resolution prefers to a
    // user-defined one. Without a constructor that takes the text pointer itself, u"x" would give
    // type 1.
    EXPECT_EQ(CVxMoxVariant(u"x").Type(), 8) << "a text must not become a bool";
}

TEST(MoxVariant, EmptyConvertsToFalseZeroAndNothing)
{
    const CVxMoxVariant empty;
    EXPECT_TRUE(empty.IsNull());
    EXPECT_FALSE(empty.AsBool());
    EXPECT_EQ(empty.AsInteger(), 0);
    EXPECT_EQ(empty.AsDouble(), 0.0);
    EXPECT_EQ(empty.AsFloat(), 0.0f);
    EXPECT_EQ(empty.AsTime(), 0);
    EXPECT_EQ(std::u16string(empty.AsString()), u"");
    EXPECT_EQ(empty.AsUuid(), QX_nil_uuid);
    EXPECT_EQ(empty.AsXform(), QX_Xform());
    // Starts at a value that cannot be the answer, so the check for 0 proves that AsBuffer writes
    // the size even when it returns null.
    size_t size = 99;
    EXPECT_EQ(empty.AsBuffer(size), nullptr);
    EXPECT_EQ(size, 0u);
}

// Fractions are cut toward zero, so 2.9 gives 2 and -2.9 gives -2, while values beyond the int
// range stop at its ends: 5 << 33 is 42949672960 and reads as INT_MAX. Text may have leading
// blanks, a sign, an exponent or a tail, so "12abc" counts as 12. Text with no leading number
// gives zero unless it is the word true, whose case does not matter. A vector has no scalar value
// and gives false and zero.
TEST(MoxVariant, ScalarConversions)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        CVxMoxVariant value;
        bool asBool;
        int asInt;
        double asDouble;
    } cases[] = {
        {true, true, 1, 1.0},
        {false, false, 0, 0.0},
        {-7, true, -7, -7.0},
        {0, false, 0, 0.0},
        {2.9, true, 2, 2.9},
        {-2.9, true, -2, -2.9},
        {0.25f, true, 0, 0.25},
        {1e300, true, INT_MAX, 1e300},
        {-1e300, true, INT_MIN, -1e300},
        {CVxMoxVariant(int64_t(5) << 33), true, INT_MAX, 42949672960.0},
        {u"7", true, 7, 7.0},
        {u"  2.5 ", true, 2, 2.5},
        {u"+1e2", true, 100, 100.0},
        {u"TRUE", true, 1, 1.0},
        {u"false", false, 0, 0.0},
        {u"12abc", true, 12, 12.0},
        {u"abc", false, 0, 0.0},
        {u"", false, 0, 0.0},
        {Of(QX_3dVector(1, 2, 3)), false, 0, 0.0},
    };
    for (const Case& c : cases)
    {
        // Names the failing row. Each char16_t is narrowed to char for the message, which keeps
        // the ASCII texts of this table readable.
        SCOPED_TRACE(testing::Message()
                     << "type " << c.value.Type() << " text "
                     << std::string(c.value.AsString(),
                                    c.value.AsString() +
                                        std::char_traits<char16_t>::length(c.value.AsString())));
        EXPECT_EQ(c.value.AsBool(), c.asBool);
        EXPECT_EQ(c.value.AsInteger(), c.asInt);
        EXPECT_DOUBLE_EQ(c.value.AsDouble(), c.asDouble);
    }
    // Out-of-range and undefined values never reach an undefined cast.
    const CVxMoxVariant notANumber(nan);
    EXPECT_EQ(notANumber.AsInteger(), 0);
    // NaN compares unequal to zero, so a plain test against 0.0 would call it true.
    EXPECT_FALSE(notANumber.AsBool());
    EXPECT_EQ(notANumber.AsTime(), 0);
    // The same number ends differently by target: float has an infinity to overflow to, whereas a
    // 64-bit time must stop at its largest value.
    EXPECT_EQ(CVxMoxVariant(1e300).AsFloat(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(CVxMoxVariant(1e300).AsTime(), std::numeric_limits<int64_t>::max());
}

TEST(MoxVariant, TextForms)
{
    const QX_UUID id = {
        0xC547669F, 0xE950, 0x4C78, {0x86, 0x80, 0xB2, 0x81, 0x3B, 0xAF, 0x65, 0x1F}};
    // The float row guards the precision used for printing: 0.1f widened to double is about
    // 0.100000001490116, so it must be formatted as a float to come out as "0.1".
    struct Case
    {
        CVxMoxVariant value;
        std::u16string text;
    } cases[] = {
        {true, u"true"},      {false, u"false"},
        {-12, u"-12"},        {0.1, u"0.1"},
        {0.1f, u"0.1"},       {CVxMoxVariant(int64_t(1) << 40), u"1099511627776"},
        {u"as is", u"as is"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::u16string(c.value.AsString()), c.text);
    CVxMoxVariant v;
    v = id;
    EXPECT_EQ(std::u16string(v.AsString()), u"C547669F-E950-4C78-8680-B2813BAF651F");
    v = QX_3dVector(1, -2.5, 0);
    EXPECT_EQ(std::u16string(v.AsString()), u"1,-2.5,0");
    // Bytes have no text form, even when they happen to be printable characters.
    v.SetValue("abc", 3);
    EXPECT_EQ(std::u16string(v.AsString()), u"");
    // And back: a text holding an identifier reads as that identifier.
    v = u" c547669f-e950-4c78-8680-b2813baf651f ";
    // Reading an identifier accepts lower case and surrounding blanks, although writing one gives
    // upper case without blanks.
    EXPECT_EQ(v.AsUuid(), id);
    v = u"not an identifier";
    EXPECT_EQ(v.AsUuid(), QX_nil_uuid);
}

TEST(MoxVariant, VectorsWidenWithZerosAndNarrowByDropping)
{
    CVxMoxVariant v;
    v = QX_2dVector(1, 2);
    EXPECT_EQ(v.AsVector3d(), QX_3dVector(1, 2, 0));
    EXPECT_EQ(v.AsPoint4d(), QX_4dPoint(1, 2, 0, 0));
    v = QX_4dPoint(1, 2, 3, 4);
    EXPECT_EQ(v.AsVector2d(), QX_2dVector(1, 2));
    EXPECT_EQ(v.AsVector3d(), QX_3dVector(1, 2, 3));
    const CVxMoxColor fromPoint = v.AsColor();
    // The components arrive unclamped; limiting to 0..1 happens only on the way to QX_Color.
    EXPECT_EQ(fromPoint, CVxMoxColor(1, 2, 3, 4));
    v = CVxMoxColor(0.5f, 0.25f, 1.0f, 0.0f);
    EXPECT_EQ(v.AsPoint4d(), QX_4dPoint(0.5, 0.25, 1.0, 0.0));
    v = QX_3dVector(0.5, 0.25, 1);
    EXPECT_EQ(v.AsColor(), CVxMoxColor(0.5f, 0.25f, 1.0f, 1.0f)) << "three components are opaque";
    v = 3.0;
    // A plain number is not spread over the components; it gives the same result as a
    // default-constructed vector or colour.
    EXPECT_EQ(v.AsVector3d(), QX_3dVector());
    EXPECT_EQ(v.AsColor(), CVxMoxColor());
    v = Diagonal(2.0);
    EXPECT_EQ(v.AsXform(), Diagonal(2.0));
}

TEST(MoxVariant, BufferIsACopy)
{
    unsigned char bytes[] = {1, 2, 3};
    CVxMoxVariant v;
    v.SetValue(bytes, sizeof bytes);
    // Changes the source after the call: a variant that kept only the pointer would now show 9
    // instead of 1.
    bytes[0] = 9;
    size_t size = 0;
    const auto* stored = static_cast<const unsigned char*>(v.AsBuffer(size));
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(stored[0], 1) << "the variant must own its bytes";
    // A null pointer overrides the size given with it: the kind becomes buffer, but the length is
    // 0, not 5.
    v.SetValue(nullptr, 5);
    EXPECT_EQ(v.Type(), CVxMoxVariant::vt_buffer);
    EXPECT_EQ(v.AsBuffer(size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(MoxVariant, VariesStateKeepsTheValueUntilTheNextAssignment)
{
    CVxMoxVariant v(false);
    v.SetVaries();
    EXPECT_TRUE(v.Varies());
    // Varies is a flag beside the value, so setting it changes neither the kind nor the value.
    EXPECT_EQ(v.Type(), CVxMoxVariant::vt_bool);
    const CVxMoxVariant copy(v);
    EXPECT_TRUE(copy.Varies());
    v = true;
    EXPECT_FALSE(v.Varies());
    v.SetVaries();
    // Assigning another variant that varies must not clear the flag, as assigning the plain value
    // true did above.
    v = copy;
    EXPECT_TRUE(v.Varies());
    v.SetVaries(false);
    EXPECT_FALSE(v.Varies());
}

// A varying value is not looked at: the first argument is returned in its place, so the stored
// true gives false in the first row. An empty variant gives false even when that argument is true.
// The second argument decides whether other kinds are converted: 2 gives true with it and false
// without it.
TEST(MoxVariant, SmartBool)
{
    CVxMoxVariant varies(true);
    varies.SetVaries();
    struct Case
    {
        CVxMoxVariant value;
        bool ifVaries, convert, expected;
    } cases[] = {
        {varies, false, true, false},
        {varies, true, true, true},
        {CVxMoxVariant(), false, true, false},
        {CVxMoxVariant(), true, true, false},
        {true, false, true, true},
        {false, true, true, false},
        {2, false, true, true},
        {2, false, false, false},
        {u"true", false, true, true},
        {0.0, false, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value.AsSmartBool(c.ifVaries, c.convert), c.expected)
            << "type " << c.value.Type() << " varies " << c.value.Varies();
}

// The type is compared before the number counts, so int 1 differs from double 1.0 and from true,
// and empty differs from false. Text is compared with regard to case, and buffers by content,
// since bufferA and bufferB own separate copies.
TEST(MoxVariant, InequalityComparesTypeAndValue)
{
    CVxMoxVariant varies(0.1);
    varies.SetVaries();
    CVxMoxVariant bufferA, bufferB, bufferC;
    bufferA.SetValue("ab", 2);
    bufferB.SetValue("ab", 2);
    bufferC.SetValue("ac", 2);
    struct Case
    {
        CVxMoxVariant a, b;
        bool differ;
    } cases[] = {
        {0.1, 0.1, false},
        {0.1, 0.2, true},
        {1, 1.0, true}, // same number, other type
        {true, 1, true},
        {CVxMoxVariant(), CVxMoxVariant(), false},
        {CVxMoxVariant(), false, true},
        {u"a", u"a", false},
        {u"a", u"A", true},
        {varies, 0.1, false}, // the varies state is not part of the value
        {bufferA, bufferB, false},
        {bufferA, bufferC, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.a != c.b, c.differ) << "types " << c.a.Type() << ", " << c.b.Type();
        // Both operators are checked on every row, so they must remain exact opposites.
        EXPECT_EQ(c.a == c.b, !c.differ);
    }
}

TEST(MoxColor, GeometryColourRoundTrip)
{
    // Red in the low byte; the geometry library's alpha byte is transparency.
    const CVxMoxColor opaque(1.0f, 0.5f, 0.0f, 1.0f);
    // Half of 255 is 127.5, which rounds up to 128, or 0x80, in the green byte. Opaque alpha 1.0
    // becomes transparency 0 in the top byte.
    EXPECT_EQ(opaque.QxColor().value, 0x000080FFu);
    const CVxMoxColor clear(0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(clear.QxColor().value, 0xFFFF0000u);
    const CVxMoxColor back(QX_Color(0x000080FFu));
    EXPECT_EQ(back.FRed(), 1.0f);
    // Eight bits cannot hold 0.5 exactly: 0x80 comes back as 128/255, about 0.502, hence the
    // tolerance of one step.
    EXPECT_NEAR(back.FGreen(), 0.5f, 1.0f / 255);
    EXPECT_EQ(back.FBlue(), 0.0f);
    EXPECT_EQ(back.FAlpha(), 1.0f);
    // Out-of-range channels clamp instead of wrapping into a neighbour byte.
    const CVxMoxColor wild(2.0f, -1.0f, std::nanf(""), 0.5f);
    EXPECT_EQ(wild.QxColor().Red(), 255);
    EXPECT_EQ(wild.QxColor().Green(), 0);
    EXPECT_EQ(wild.QxColor().Blue(), 0);
    // Alpha is rounded first and then inverted: 0.5 gives 128, and 255 - 128 is 127. Inverting
    // first and rounding afterwards would give 128.
    EXPECT_EQ(wild.QxColor().Alpha(), 127);
    CVxMoxVariant v;
    v = QX_Color(0x000080FFu);
    EXPECT_EQ(v.AsColor().QxColor().value, 0x000080FFu);
}

} // namespace
