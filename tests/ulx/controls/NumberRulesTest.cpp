/*
 * Checks the arithmetic behind a number control with plain function calls: conversion to int, text
 * output and input, step sizes, ranges, relative entries, drag factors and repeat intervals. The
 * tests share no state and need no window, so they can run in any order. Most results are compared
 * exactly, so a rule that reorders its floating-point steps can fail here by a single last bit.
 * The tests also meet each other's edges: text written by FormatRealNumber is read back by
 * ParseRealNumber, and the infinity that an overflowing text yields is what ClampToRange must
 * bring back into range.
 */
#include "ulx/controls/NumberRules.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace
{

// Cuts each UTF-16 unit down to a char, which keeps ASCII intact and garbles the rest. That is
// enough for digits, signs, points and exponents.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

TEST(NumberRules, TruncateToIntRoundsHalvesAwayAndTakesNearWholeNumbers)
{
    // With addHalf the value moves half a unit away from zero before the cut: 2.5 becomes 3.0 and
    // -2.5 becomes -3.0. Without it 2.6 is cut to 2, yet 2.9999999999 must give 3, so that
    // rounding noise just below a whole number doesn't cost a full unit. NaN has no nearest int
    // and must give 0.
    struct Case
    {
        double x;
        bool addHalf;
        int expected;
    } cases[] = {
        {2.5, true, 3},
        {-2.5, true, -3},
        {2.4, true, 2},
        {-2.4, true, -2},
        {2.9999999999, false, 3},
        {2.6, false, 2},
        {-2.9999999999, false, -3},
        {-2.6, false, -2},
        {0.0, true, 0},
        {-0.0, false, 0},
        {99999999.0, false, 99999999},
        // A value too large for an int saturates instead of having no defined result.
        {1e12, false, INT_MAX},
        {-1e12, true, INT_MIN},
        {1e300, true, INT_MAX},
        {std::numeric_limits<double>::infinity(), false, INT_MAX},
        {std::numeric_limits<double>::quiet_NaN(), true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TruncateToInt(c.x, c.addHalf), c.expected) << c.x << " addHalf " << c.addHalf;
}

TEST(NumberRules, PowerOfTenBySquaring)
{
    EXPECT_EQ(ulx::PowerOfTen(0), 1.0);
    EXPECT_EQ(ulx::PowerOfTen(1), 10.0);
    EXPECT_EQ(ulx::PowerOfTen(5), 100000.0);
    // A negative exponent must give the reciprocal of the positive power, to the last bit.
    EXPECT_EQ(ulx::PowerOfTen(-3), 1.0 / 1000.0);
    // 1e22 is the largest power of ten a double holds exactly, so an exact comparison is still
    // fair here.
    EXPECT_EQ(ulx::PowerOfTen(22), 1e22);
    EXPECT_EQ(ulx::PowerOfTen(400), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ulx::PowerOfTen(-400), 0.0);
    // INT_MIN has no positive counterpart in an int, so flipping the sign of the exponent in int
    // arithmetic would overflow.
    EXPECT_EQ(ulx::PowerOfTen(INT_MIN), 0.0);
}

TEST(NumberRules, IntegerText)
{
    // Halves go away from zero, as in TruncateToInt with addHalf. -0.4 rounds to zero and must be
    // written without a minus sign.
    struct Case
    {
        double x;
        const char* text;
    } cases[] = {{2.5, "3"},
                 {-2.5, "-3"},
                 {2.4, "2"},
                 {0.0, "0"},
                 {-0.4, "0"},
                 {99999999.0, "99999999"},
                 {-99999999.0, "-99999999"}};
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(ulx::FormatIntegerNumber(c.x)), c.text) << c.x;
}

TEST(NumberRules, RealText)
{
    // The decimals choose the form. 0 cuts the fraction, so 2.7 gives "2" where
    // FormatIntegerNumber would round to 3. -1 gives a short form without trailing zeros, with
    // tiny values written as "0". A positive count gives fixed decimals, where -0.0001 keeps its
    // sign as "-0.000". The products show rounding to the count: 0.125 * 100.0001 is 12.5000125,
    // written "12.50" with two decimals.
    struct Case
    {
        double x;
        int decimals;
        const char* text;
    } cases[] = {
        {2.7, 0, "2"},
        {-2.7, 0, "-2"},
        // Truncating -0.5 gives a negative zero; it is written as 0.
        {-0.5, 0, "0"},
        // Beyond the int range the whole number is still written.
        {1e12, 0, "1000000000000"},
        {-98765432109.9, 0, "-98765432109"},
        {1e-11, -1, "0"},
        {-1e-11, -1, "0"},
        {0.5, -1, "0.5"},
        {1500.0, -1, "1500"},
        {1e300, -1, "1e+300"},
        {0.01, 3, "0.010"},
        {-0.0001, 3, "-0.000"},
        {2.5, 2, "2.50"},
        {0.125 * 100.0001, 2, "12.50"},
        {0.25 * 100.0001, 6, "25.000025"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(ulx::FormatRealNumber(c.x, c.decimals)), c.text)
            << c.x << " with " << c.decimals << " decimals";
}

TEST(NumberRules, ParsingReadsTheLeadingNumber)
{
    // Leading blanks are skipped and reading stops at the first character that can't continue the
    // number. Text without a leading number gives 0, and an exponent too large for a double gives
    // HUGE_VAL.
    EXPECT_EQ(ulx::ParseRealNumber(u"1.5e3"), 1500.0);
    EXPECT_EQ(ulx::ParseRealNumber(u"2.5"), 2.5);
    EXPECT_EQ(ulx::ParseRealNumber(u"-5"), -5.0);
    EXPECT_EQ(ulx::ParseRealNumber(u"abc"), 0.0);
    EXPECT_EQ(ulx::ParseRealNumber(u""), 0.0);
    EXPECT_EQ(ulx::ParseRealNumber(u"  7.25xyz"), 7.25);
    EXPECT_EQ(ulx::ParseRealNumber(u"1e999"), HUGE_VAL);
    EXPECT_EQ(ulx::ParseIntegerNumber(u"12abc"), 12.0);
    EXPECT_EQ(ulx::ParseIntegerNumber(u"abc"), 0.0);
    // The integer reader cuts the fraction rather than rounding it, and a value beyond the int
    // range stops at INT_MAX.
    EXPECT_EQ(ulx::ParseIntegerNumber(u"2.9"), 2.0);
    EXPECT_EQ(ulx::ParseIntegerNumber(u"99999999999"), double(INT_MAX));
    // Characters the ANSI code page lacks become '?' and end the number.
    EXPECT_EQ(ulx::ParseRealNumber(u"3\u0416"), 3.0);
}

// A number shown with many decimals is read back whole, not from its first 127 characters.
TEST(NumberRules, LongNumberTextReadsBackAsTheSameNumber)
{
    // These values have at least 130 digits before the point, so the text passes 127 characters
    // even without its three decimals. They are whole numbers, so the written digits can carry the
    // value exactly and no tolerance is needed.
    for (double x : {1e300, -1e300, 123456789e200, 1e130})
    {
        const std::u16string text = ulx::FormatRealNumber(x, 3);
        ASSERT_GT(text.size(), 127u) << x;
        EXPECT_EQ(ulx::ParseRealNumber(text), x) << Narrow(text);
    }
    // The 42 starts at character 201; a reader that stopped after 127 characters would see zeros
    // and return 0.
    std::u16string zeros(200, u'0');
    EXPECT_EQ(ulx::ParseIntegerNumber(zeros + u"42"), 42.0);
}

TEST(NumberRules, StepSizes)
{
    // A usable step is returned as given. Zero, or a step as tiny as 1e-201, is replaced: by 1 for
    // integers, and for reals by one unit of the last decimal shown, so 3 decimals give 0.001.
    // With 0 or -1 decimals that unit is 1.
    EXPECT_EQ(ulx::IntegerStepSize(1.0), 1.0);
    EXPECT_EQ(ulx::IntegerStepSize(5.0), 5.0);
    EXPECT_EQ(ulx::IntegerStepSize(0.0), 1.0);
    EXPECT_EQ(ulx::IntegerStepSize(1e-201), 1.0);
    EXPECT_EQ(ulx::RealStepSize(0.01, 3), 0.01);
    EXPECT_EQ(ulx::RealStepSize(0.0, 3), 0.001);
    EXPECT_EQ(ulx::RealStepSize(0.0, 0), 1.0);
    EXPECT_EQ(ulx::RealStepSize(0.0, -1), 1.0);
    EXPECT_EQ(ulx::RealStepSize(1e-250, 2), 0.01);
    // 10^-320 still exists as a subnormal double, but 10^320 overflows to infinity, so taking its
    // reciprocal would give 0 and a step that moves nothing.
    EXPECT_GT(ulx::RealStepSize(0.0, 320), 0.0);
    // No double is as small as 10^-400: the step falls back to 1 instead of 0.
    EXPECT_EQ(ulx::RealStepSize(0.0, 400), 1.0);
}

TEST(NumberRules, RangesBeyondTheScaleHaveNoLimit)
{
    // A bound stays up to 999999990 for reals and 99999990 for integers. One unit further it
    // becomes the end of the scale, 1e300 or 99999999. Both ends are judged separately: 0 to
    // 1000000000 keeps its 0 and opens upwards.
    struct Case
    {
        bool real;
        double minimum, maximum;
        double expectedMinimum, expectedMaximum;
    } cases[] = {
        {true, 0.01, 1e300, 0.01, 1e300},
        {true, 0, 1000000000, 0, 1e300},
        {true, -999999990, 999999990, -999999990, 999999990},
        {true, -999999991, 999999991, -1e300, 1e300},
        {true, -1e300, 1e300, -1e300, 1e300},
        {false, -100, 100, -100, 100},
        {false, -99999990, 99999990, -99999990, 99999990},
        {false, -99999991, 99999991, -99999999, 99999999},
        {false, -1e12, 1e12, -99999999, 99999999},
    };
    for (const Case& c : cases)
    {
        // The normalising functions change their arguments in place, so they get copies and the
        // case stays intact for the failure message.
        double minimum = c.minimum;
        double maximum = c.maximum;
        if (c.real)
            ulx::NormalizeRealRange(minimum, maximum);
        else
            ulx::NormalizeIntegerRange(minimum, maximum);
        EXPECT_EQ(minimum, c.expectedMinimum) << c.minimum << (c.real ? " real" : " integer");
        EXPECT_EQ(maximum, c.expectedMaximum) << c.maximum << (c.real ? " real" : " integer");
    }
}

TEST(NumberRules, ClampGoesToTheMinimumThenTheMaximum)
{
    EXPECT_EQ(ulx::ClampToRange(0.0, 0.01, 1e300), 0.01);
    EXPECT_EQ(ulx::ClampToRange(5.0, 0.0, 1.0), 1.0);
    EXPECT_EQ(ulx::ClampToRange(0.5, 0.0, 1.0), 0.5);
    // ParseRealNumber returns HUGE_VAL for "1e999"; the clamp turns that into the finite end of
    // the range.
    EXPECT_EQ(ulx::ClampToRange(HUGE_VAL, -1e300, 1e300), 1e300);
    EXPECT_EQ(ulx::ClampToRange(-HUGE_VAL, -1e300, 1e300), -1e300);
    // A range whose minimum lies above its maximum ends at the maximum.
    EXPECT_EQ(ulx::ClampToRange(0.0, 10.0, 5.0), 5.0);
}

TEST(NumberRules, RelativeEntries)
{
    // An operator directly followed by '=' makes an entry relative, even with no operand after it.
    // "-5" stays a plain negative number.
    EXPECT_TRUE(ulx::IsRelativeEntry(u"+=1"));
    EXPECT_TRUE(ulx::IsRelativeEntry(u"-=5"));
    EXPECT_TRUE(ulx::IsRelativeEntry(u"*=3"));
    EXPECT_TRUE(ulx::IsRelativeEntry(u"/=0"));
    EXPECT_TRUE(ulx::IsRelativeEntry(u"*="));
    EXPECT_FALSE(ulx::IsRelativeEntry(u"-5"));
    EXPECT_FALSE(ulx::IsRelativeEntry(u"="));
    EXPECT_FALSE(ulx::IsRelativeEntry(u"=3"));
    EXPECT_FALSE(ulx::IsRelativeEntry(u"%=3"));
    EXPECT_FALSE(ulx::IsRelativeEntry(u""));

    EXPECT_EQ(ulx::RelativeOperationOf(u'+', 0), ulx::kAdd);
    EXPECT_EQ(ulx::RelativeOperationOf(u'-', 1), ulx::kSubtract);
    EXPECT_EQ(ulx::RelativeOperationOf(u'*', 0), ulx::kMultiply);
    EXPECT_EQ(ulx::RelativeOperationOf(u'/', 2), ulx::kDivide);
    // A divisor of magnitude 1e-20 or less counts as zero and turns the division into
    // kNoOperation, which ApplyRelativeOperation answers with the unchanged left value. 2e-20
    // already divides.
    EXPECT_EQ(ulx::RelativeOperationOf(u'/', 0), ulx::kNoOperation);
    EXPECT_EQ(ulx::RelativeOperationOf(u'/', 1e-20), ulx::kNoOperation);
    EXPECT_EQ(ulx::RelativeOperationOf(u'/', -1e-20), ulx::kNoOperation);
    EXPECT_EQ(ulx::RelativeOperationOf(u'/', 2e-20), ulx::kDivide);

    EXPECT_EQ(ulx::ApplyRelativeOperation(2, ulx::kMultiply, 3), 6);
    EXPECT_EQ(ulx::ApplyRelativeOperation(2, ulx::kAdd, 3), 5);
    EXPECT_EQ(ulx::ApplyRelativeOperation(2, ulx::kSubtract, 5), -3);
    EXPECT_EQ(ulx::ApplyRelativeOperation(6, ulx::kDivide, 4), 1.5);
    EXPECT_EQ(ulx::ApplyRelativeOperation(2, ulx::kNoOperation, 0), 2);
}

TEST(NumberRules, StepDeltaWithModifiers)
{
    // The third argument multiplies the step by 5, the fourth divides it by 5, and both together
    // cancel out.
    EXPECT_EQ(ulx::StepDelta(1, 1, false, false), 1.0);
    EXPECT_EQ(ulx::StepDelta(1, 1, true, false), 5.0);
    EXPECT_DOUBLE_EQ(ulx::StepDelta(1, 1, false, true), 0.2);
    EXPECT_DOUBLE_EQ(ulx::StepDelta(1, 1, true, true), 1.0);
    EXPECT_EQ(ulx::StepDelta(0.01, -10, false, false), -0.1);
}

TEST(NumberRules, DragFactorMakesUpIncrease)
{
    // An upward move, a negative first argument, must raise the number whatever its sign. 10 * 1.1
    // gives 11, while -10 needs the inverse factor, 1 / 1.1, to rise to about -9.09. The length of
    // the move doesn't count: -1 and -3 give the same factor.
    EXPECT_EQ(ulx::DragFactor(-3, 10), 1.1);
    EXPECT_EQ(ulx::DragFactor(3, 10), 0.9090909090909091);
    EXPECT_EQ(ulx::DragFactor(-3, -10), 0.9090909090909091);
    EXPECT_EQ(ulx::DragFactor(3, -10), 1.1);
    EXPECT_NEAR(10 * ulx::DragFactor(-1, 10), 11.0, 1e-12);
    EXPECT_NEAR(-10 * ulx::DragFactor(-1, -10), -9.090909090909091, 1e-12);
}

TEST(NumberRules, RepeatIntervalsFallByTwoPercentToOneMillisecond)
{
    // Each value is 98 percent of the one before, cut to whole milliseconds: 196 * 0.98 = 192.08
    // gives 192, and 148 * 0.98 = 145.04 gives 145.
    const int expected[] = {200, 196, 192, 188, 184, 180, 176, 172, 168, 164,
                            160, 156, 152, 148, 145, 142, 139, 136, 133, 130};
    int interval = 200;
    for (int e : expected)
    {
        EXPECT_EQ(interval, e);
        interval = ulx::NextRepeatInterval(interval);
    }
    EXPECT_EQ(ulx::NextRepeatInterval(2), 1);
    EXPECT_EQ(ulx::NextRepeatInterval(1), 1);
    // It reaches 1 ms and stays there.
    interval = 200;
    int steps = 0;
    // The step limit turns an interval that stops shrinking into a failed test instead of an
    // endless loop.
    while (interval > 1 && steps < 1000)
    {
        const int next = ulx::NextRepeatInterval(interval);
        EXPECT_LT(next, interval);
        interval = next;
        ++steps;
    }
    EXPECT_EQ(interval, 1);
}

} // namespace
