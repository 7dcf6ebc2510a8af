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

// A null text counts as the empty text here and in the compares.
size_t WcsLen(const char16_t* s);
// Compares answer the difference of the first differing units: 0, negative or positive.
int WcsCmp(const char16_t* a, const char16_t* b);
// Case-insensitive compare: both sides are folded with ToWLower before comparing.
int WcsICmp(const char16_t* a, const char16_t* b);
int WcsNICmp(const char16_t* a, const char16_t* b, size_t count);
// White space as the Unicode White_Space property has it in the 16-bit range: U+0009 to
// U+000D, space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F
// and U+3000.
bool IsWSpace(char16_t c);
// The simple Unicode case mappings of U+0000..U+017F: ASCII, Latin-1 (ÿ pairs with Ÿ
// U+0178; µ and ß stay) and Latin Extended-A (ı upper-cases to I, İ lower-cases to i, ſ
// upper-cases to S). Every other unit is returned unchanged.
char16_t ToWUpper(char16_t c);
char16_t ToWLower(char16_t c);
void WcsUpr(char16_t* s);
void WcsLwr(char16_t* s);

// printf-style formatting of wide text. Conversions: %d %i %u %x %X %g %G %f %e %E %c %s %S
// %%, flags - + space 0 #, widths and precisions including '*' ("%.*f"), and the length
// modifiers l, ll, h and I64. In wide formatting %s takes wide text (const char16_t*) and %S
// narrow text (const char*, read as Windows-1252); %c takes a wide character (int).
// Also accepted: %C (narrow character), h/l before c, C, s, S forcing narrow/wide, and z
// (size_t). Numbers come out exactly as the C library's snprintf writes them. A null string
// prints "(null)"; the 0 flag pads only numbers. An unknown conversion (%n, %p, ...) is
// copied to the output as written.
//
// VSWPrintf writes at most count units including the terminating 0 and returns the number
// of units written without it, or -1 when the output did not fit (then the buffer holds a
// terminated prefix). VSCWPrintf returns the length the output would have. Both answer -1
// for a null format or a width or precision beyond the int range. The v-functions leave
// args unconsumed, so one va_list may serve a measuring and a writing call.
int VSWPrintf(char16_t* buffer, size_t count, const char16_t* format, va_list args);
int SWPrintf(char16_t* buffer, size_t count, const char16_t* format, ...);
int VSCWPrintf(const char16_t* format, va_list args);
std::u16string VFormat(const char16_t* format, va_list args);
std::u16string Format(const char16_t* format, ...);

// atof/atoi-style reading of a leading number: leading white space, optional sign, digits
// (and for reals a fraction and exponent); 0 when the text does not start with a number.
// Only decimal numbers are read: "inf" and "nan" give 0, "0x1A" reads as 0 and "1e" as 1.
// Reals are read in the "C" locale whatever the program's locale, correctly rounded; out of
// range they give ±HUGE_VAL or a tiny or zero value as the C library does. Integers
// saturate at INT_MIN and INT_MAX. White space is IsWSpace for wide text and the C locale's
// set (tab to carriage return, space) for narrow text.
double WtoF(const char16_t* s);
int WtoI(const char16_t* s);
double AtoF(const char* s);
int AtoI(const char* s);

} // namespace win
