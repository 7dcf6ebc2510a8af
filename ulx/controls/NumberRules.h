#pragma once
// The arithmetic and the number text of the number edits, kept apart from the window so that
// each rule can be checked on its own: how a number is written and read back, how far a key
// or a spin steps, where a range has no limit, what a relative entry such as "*=2" does, and
// how fast a held spin half repeats.
#include <string>
#include <string_view>

// x plus 1e-10 (and 0.5 more with addHalf) away from zero, truncated toward zero: values just
// below a whole number read as that number, and with addHalf halves go away from zero (2.5
// gives 3, -2.5 gives -3). Beyond the int range the result saturates at INT_MIN or INT_MAX
// and a NaN gives 0, where a plain conversion would have no defined result.
int TruncateToInt(double x, bool addHalf);

namespace ulx
{

// 10 to the power exponent by repeated squaring; a negative exponent gives 1 divided by the
// positive power, 0 gives 1.
double PowerOfTen(int exponent);

// The text of a number: the integer edit's ("%d" of TruncateToInt(x, true)) and the real
// edit's (decimals below 0: "%g", with magnitudes below 1e-10 written as 0; decimals 0: the
// number truncated toward zero; above 0: "%.*f"). With decimals 0 the truncated number is
// written whole even beyond the int range, so 1e12 reads "1000000000000".
std::u16string FormatIntegerNumber(double x);
std::u16string FormatRealNumber(double x, int decimals);

// The number a text stands for, as the C library's atoi and atof read the text converted to
// the ANSI code page: a leading number counts and the rest is ignored, text without one is
// 0. The whole text is read, however long: a real number shown with many decimals can take
// hundreds of characters ("%.3f" of 1e300 takes 305), and reading only a first part of it
// would give a different number.
double ParseIntegerNumber(std::u16string_view text);
double ParseRealNumber(std::u16string_view text);

// The step actually used for a configured step. The integer edit falls back to 1 for a step
// of magnitude 1e-200 or less; the real edit to 10^-decimals (decimals 3: 0.001), or to 1 in
// general format. A power of ten too small for a double (more than 323 decimals) would make
// a step of 0, with which keys and spins would do nothing; the real edit then steps by 1 too.
double IntegerStepSize(double step);
double RealStepSize(double step, int decimals);

// The magnitudes that stand for an absent limit.
constexpr double kIntegerUnboundedLimit = 99999999.0;
constexpr double kRealUnboundedLimit = 1e300;

// Limits beyond the scale of an edit become its unbounded limit: the integer edit's beyond
// +-99999990, the real edit's beyond +-999999990 (so a maximum of 1e9 means no limit).
void NormalizeIntegerRange(double& minimum, double& maximum);
void NormalizeRealRange(double& minimum, double& maximum);

// A value below the minimum becomes the minimum, then one above the maximum the maximum.
double ClampToRange(double value, double minimum, double maximum);

// The operation codes of a relative entry, as the edit passes them to its owner.
enum RelativeOperation : int
{
    kNoOperation = 0,
    kAdd = 1,
    kSubtract = 2,
    kMultiply = 3,
    kDivide = 4,
};

// A relative entry starts with one of "+-*/" followed by "=" ("*=2"); "-5" is a plain
// negative number. The operand is the text from the third character on.
bool IsRelativeEntry(std::u16string_view text);
// The operation of the entry's first character for an operand; a division by an operand of
// magnitude 1e-20 or less is no operation, so "/=0" leaves the value as it was.
int RelativeOperationOf(char16_t sign, double operand);
double ApplyRelativeOperation(double value, int operation, double operand);

// The change of one step: the step size times factor, times shiftFactor while Shift is down
// and controlFactor while Control is down (both may apply).
double StepDelta(double stepSize, double factor, bool shift, bool control, double shiftFactor = 5.0,
                 double controlFactor = 0.2);

// The factor of one vertical drag move on a value: moving up (dy < 0) makes a positive value
// larger and a negative one smaller in magnitude, so up always increases the number.
double DragFactor(int dy, double value);

// The auto-repeat interval after interval: 98 percent of it, truncated, at least 1 ms.
int NextRepeatInterval(int interval);

} // namespace ulx
