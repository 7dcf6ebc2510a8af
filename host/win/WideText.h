#pragma once
// Wide-text runtime of the Windows stand-in. Wide text is UTF-16 over char16_t; these are
// the runtime-library pieces the plug-in relies on (length, compare, casing, formatting,
// number reading), with the semantics of the Windows C runtime in the "C" locale extended
// to the Latin-1 and Latin Extended-A ranges for casing.
#include <cstdarg>
#include <cstddef>
#include <string>

namespace win
{

size_t WcsLen(const char16_t* s);
int WcsCmp(const char16_t* a, const char16_t* b);
// Case-insensitive compare: both sides are folded with ToWLower before comparing.
int WcsICmp(const char16_t* a, const char16_t* b);
int WcsNICmp(const char16_t* a, const char16_t* b, size_t count);
bool IsWSpace(char16_t c);
char16_t ToWUpper(char16_t c);
char16_t ToWLower(char16_t c);
void WcsUpr(char16_t* s);
void WcsLwr(char16_t* s);

// printf-style formatting of wide text. Conversions: %d %i %u %x %X %g %G %f %e %E %c %s %S
// %%, flags - + space 0 #, widths and precisions including '*' ("%.*f"), and the length
// modifiers l, ll, h and I64. In wide formatting %s takes wide text (const char16_t*) and %S
// narrow text (const char*, read as Windows-1252); %c takes a wide character (int).
//
// VSWPrintf writes at most count units including the terminating 0 and returns the number
// of units written without it, or -1 when the output did not fit (then the buffer holds a
// terminated prefix). VSCWPrintf returns the length the output would have.
int VSWPrintf(char16_t* buffer, size_t count, const char16_t* format, va_list args);
int SWPrintf(char16_t* buffer, size_t count, const char16_t* format, ...);
int VSCWPrintf(const char16_t* format, va_list args);
std::u16string VFormat(const char16_t* format, va_list args);
std::u16string Format(const char16_t* format, ...);

// atof/atoi-style reading of a leading number: leading white space, optional sign, digits
// (and for reals a fraction and exponent); 0 when the text does not start with a number.
double WtoF(const char16_t* s);
int WtoI(const char16_t* s);
double AtoF(const char* s);
int AtoI(const char* s);

} // namespace win
