/*
 * Stateless rules that the number edits call for text, steps, limits and mouse behaviour; results
 * depend on the arguments alone. Integer text goes through TruncateToInt, and the real edit's
 * default step comes from PowerOfTen. A relative entry passes through three functions in turn:
 * IsRelativeEntry recognises it, RelativeOperationOf turns its sign into a code, and
 * ApplyRelativeOperation computes the new value.
 */
#include "ulx/controls/NumberRules.h"

#include "host/win/CodePage.h"
#include "host/win/WideText.h"

#include <climits>
#include <cmath>

int TruncateToInt(double x, bool addHalf)
{
    // NaN fails both limit comparisons below, so without this test it would reach the cast.
    if (std::isnan(x))
        return 0;
    const double away = x >= 0 ? 1.0 : -1.0;
    double moved = x + away * 1e-10;
    if (addHalf)
        moved += away * 0.5;
    moved = std::trunc(moved);
    if (moved >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (moved <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(moved);
}

namespace ulx
{

double PowerOfTen(int exponent)
{
    // The magnitude as unsigned, so that INT_MIN has one too.
    unsigned magnitude =
        exponent < 0 ? 0u - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
    // Each set bit of the magnitude multiplies in one square: for 5 (binary 101) the result
    // becomes 10, then 10 * 10^4 = 100000.
    double result = 1.0;
    double square = 10.0;
    while (magnitude != 0)
    {
        if (magnitude & 1u)
            result *= square;
        square *= square;
        magnitude >>= 1;
    }
    // Once the positive power has overflowed to infinity this quotient is 0, which RealStepSize
    // tests for.
    return exponent < 0 ? 1.0 / result : result;
}

std::u16string FormatIntegerNumber(double x)
{
    return win::Format(u"%d", TruncateToInt(x, true));
}

std::u16string FormatRealNumber(double x, int decimals)
{
    if (decimals < 0)
        return win::Format(u"%g", std::fabs(x) < 1e-10 ? 0.0 : x);
    if (decimals == 0)
    {
        // Adding 0 turns the -0 of a truncated -0.5 into 0, as an integer conversion would.
        return win::Format(u"%.0f", std::trunc(x) + 0.0);
    }
    return win::Format(u"%.*f", decimals, x);
}

double ParseIntegerNumber(std::u16string_view text)
{
    return win::AtoI(win::WideToAnsi(text).c_str());
}

double ParseRealNumber(std::u16string_view text)
{
    return win::AtoF(win::WideToAnsi(text).c_str());
}

double IntegerStepSize(double step)
{
    // A negative step is kept with its sign; NaN fails the comparison and gives 1.
    return std::fabs(step) > 1e-200 ? step : 1.0;
}

double RealStepSize(double step, int decimals)
{
    if (std::fabs(step) > 1e-200)
        return step;
    if (decimals >= 0)
    {
        const double power = PowerOfTen(-decimals);
        if (power > 0)
            return power;
    }
    return 1.0;
}

void NormalizeIntegerRange(double& minimum, double& maximum)
{
    // Each end is judged alone: a minimum of -99999995 becomes -99999999, while exactly -99999990
    // stays a real limit.
    if (minimum < -99999990.0 && minimum != -kIntegerUnboundedLimit)
        minimum = -kIntegerUnboundedLimit;
    if (maximum > 99999990.0 && maximum != kIntegerUnboundedLimit)
        maximum = kIntegerUnboundedLimit;
}

void NormalizeRealRange(double& minimum, double& maximum)
{
    if (minimum < -999999990.0 && minimum != -kRealUnboundedLimit)
        minimum = -kRealUnboundedLimit;
    if (maximum > 999999990.0 && maximum != kRealUnboundedLimit)
        maximum = kRealUnboundedLimit;
}

double ClampToRange(double value, double minimum, double maximum)
{
    // The maximum is applied last and so wins if the limits are crossed: 7 with minimum 10 and
    // maximum 5 becomes 10, then 5.
    if (value < minimum)
        value = minimum;
    if (value > maximum)
        value = maximum;
    return value;
}

bool IsRelativeEntry(std::u16string_view text)
{
    if (text.size() < 2 || text[1] != u'=')
        return false;
    return text[0] == u'+' || text[0] == u'-' || text[0] == u'*' || text[0] == u'/';
}

int RelativeOperationOf(char16_t sign, double operand)
{
    switch (sign)
    {
    case u'+':
        return kAdd;
    case u'-':
        return kSubtract;
    case u'*':
        return kMultiply;
    case u'/':
        // ApplyRelativeOperation divides without testing the operand, so its kDivide must come
        // from here with the same operand.
        return std::fabs(operand) > 1e-20 ? kDivide : kNoOperation;
    default:
        return kNoOperation;
    }
}

double ApplyRelativeOperation(double value, int operation, double operand)
{
    switch (operation)
    {
    case kAdd:
        return value + operand;
    case kSubtract:
        return value - operand;
    case kMultiply:
        return value * operand;
    case kDivide:
        return value / operand;
    default:
        return value;
    }
}

double StepDelta(double stepSize, double factor, bool shift, bool control, double shiftFactor,
                 double controlFactor)
{
    // With the default factors Shift and Control cancel out: a step of 2 gives 2 * 5 * 0.2 = 2.
    double delta = stepSize * factor;
    if (shift)
        delta *= shiftFactor;
    if (control)
        delta *= controlFactor;
    return delta;
}

double DragFactor(int dy, double value)
{
    // Only the sign of dy counts, not its size. Moving up takes 10 to 11 and -10 to about -9.09;
    // the two factors are reciprocals, so an opposite move undoes it.
    const int d = value < 0 ? -dy : dy;
    return d < 0 ? 1.1 : 0.9090909090909091;
}

int NextRepeatInterval(int interval)
{
    // Truncation shortens even small intervals by at least 1: 500 gives 490, 10 gives 9.
    const int next = static_cast<int>(interval * 0.98);
    return next < 1 ? 1 : next;
}

} // namespace ulx
