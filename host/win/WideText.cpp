#include "host/win/WideText.h"

#include "host/win/CodePage.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <locale.h>
#include <stdlib.h>

namespace win
{
namespace
{

// Latin Extended-A (U+0100..U+017F) is mostly capital/small pairs on adjacent code points;
// which member of a pair is the capital flips twice across the block. Answers the parity of
// the capitals of c's run, or -1 where c has no simple partner (ĸ, ŉ and the special cases
// İ, ı, Ÿ, ſ handled by the callers).
int CapitalParity(char16_t c)
{
    if ((c >= 0x0100 && c <= 0x012F) || (c >= 0x0132 && c <= 0x0137) ||
        (c >= 0x014A && c <= 0x0177))
        return 0;
    if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E))
        return 1;
    return -1;
}

template <typename Fold> int CompareFolded(const char16_t* a, const char16_t* b, size_t count)
{
    if (a == nullptr)
        a = u"";
    if (b == nullptr)
        b = u"";
    for (size_t i = 0; i < count; ++i)
    {
        const int ca = Fold{}(a[i]);
        const int cb = Fold{}(b[i]);
        if (ca != cb || ca == 0)
            return ca - cb;
    }
    return 0;
}

struct Identity
{
    char16_t operator()(char16_t c) const { return c; }
};
struct Lower
{
    char16_t operator()(char16_t c) const { return ToWLower(c); }
};

} // namespace

size_t WcsLen(const char16_t* s)
{
    if (s == nullptr)
        return 0;
    size_t n = 0;
    while (s[n] != 0)
        ++n;
    return n;
}

int WcsCmp(const char16_t* a, const char16_t* b)
{
    return CompareFolded<Identity>(a, b, SIZE_MAX);
}

int WcsICmp(const char16_t* a, const char16_t* b)
{
    return CompareFolded<Lower>(a, b, SIZE_MAX);
}

int WcsNICmp(const char16_t* a, const char16_t* b, size_t count)
{
    return CompareFolded<Lower>(a, b, count);
}

bool IsWSpace(char16_t c)
{
    switch (c)
    {
    case 0x0009: // tab, line feed, vertical tab, form feed, carriage return
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085: // next line
    case 0x00A0: // no-break space
    case 0x1680:
    case 0x2028: // line and paragraph separators
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A; // the typographic spaces
    }
}

char16_t ToWUpper(char16_t c)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
    if (c < 0x100)
    {
        // µ and ß have no capital in this range; ÷ sits where a capital would be.
        if (c == 0xFF)
            return 0x0178;
        return c >= 0xE0 && c != 0xF7 ? static_cast<char16_t>(c - 0x20) : c;
    }
    if (c == 0x0131) // dotless i
        return u'I';
    if (c == 0x017F) // long s
        return u'S';
    const int parity = CapitalParity(c);
    return parity >= 0 && (c & 1) != parity ? static_cast<char16_t>(c - 1) : c;
}

char16_t ToWLower(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
    if (c < 0x100)
        return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? static_cast<char16_t>(c + 0x20) : c;
    if (c == 0x0130) // capital I with dot above
        return u'i';
    if (c == 0x0178)
        return 0x00FF;
    const int parity = CapitalParity(c);
    return parity >= 0 && (c & 1) == parity ? static_cast<char16_t>(c + 1) : c;
}

void WcsUpr(char16_t* s)
{
    for (; s != nullptr && *s != 0; ++s)
        *s = ToWUpper(*s);
}

void WcsLwr(char16_t* s)
{
    for (; s != nullptr && *s != 0; ++s)
        *s = ToWLower(*s);
}

// ---------------------------------------------------------------------------------------
// Formatting

namespace
{

// Collects formatted units: stores what fits into the caller's buffer and counts the rest,
// so one pass serves both measuring and writing.
class Output
{
public:
    Output(char16_t* buffer, size_t room) : m_buffer(buffer), m_room(room) {}

    void Put(char16_t c)
    {
        if (m_length < m_room)
            m_buffer[m_length] = c;
        ++m_length;
    }
    void Repeat(char16_t c, size_t n)
    {
        // Only what fits is written, so measuring a huge width costs no loop over it.
        for (size_t i = m_length; i < m_room && i - m_length < n; ++i)
            m_buffer[i] = c;
        m_length += n;
    }
    size_t Length() const { return m_length; }

private:
    char16_t* m_buffer;
    size_t m_room;
    size_t m_length = 0;
};

// A va_list cannot portably be passed on by reference, but a struct holding one can.
struct Arguments
{
    va_list list;
};

enum class Size
{
    Default,
    Short,
    Long,
    LongLong,
    SizeT,
};

struct Spec
{
    std::string flags;
    int width = -1;     // -1: none
    int precision = -1; // -1: none
    Size size = Size::Default;
    bool leftAlign = false;
};

// Reads decimal digits; false when the number does not fit in an int.
bool ReadNumber(const char16_t*& p, int& value)
{
    long long n = 0;
    while (*p >= u'0' && *p <= u'9')
    {
        n = n * 10 + (*p++ - u'0');
        if (n > INT_MAX)
            return false;
    }
    value = static_cast<int>(n);
    return true;
}

// Writes a narrow conversion of snprintf's making; the narrow spec is rebuilt from the
// parsed one so that every numeric result is exactly the C library's.
template <typename T> bool PutNumber(Output& out, const Spec& spec, const char* conversion, T value)
{
    // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "." + string.
    std::string narrow = "%";
    narrow += spec.flags;
    if (spec.width >= 0)
        narrow += std::to_string(spec.width);
    if (spec.precision >= 0)
    {
        narrow += '.';
        narrow += std::to_string(spec.precision);
    }
    narrow += conversion;

    char small[128];
    const int n = std::snprintf(small, sizeof small, narrow.c_str(), value);
    if (n < 0)
        return false;
    const char* text = small;
    std::string large;
    if (static_cast<size_t>(n) >= sizeof small)
    {
        large.resize(static_cast<size_t>(n) + 1);
        std::snprintf(large.data(), large.size(), narrow.c_str(), value);
        text = large.data();
    }
    for (int i = 0; i < n; ++i)
        out.Put(static_cast<unsigned char>(text[i]));
    return true;
}

// Pads and writes `length` units taken from unit(i); precision has been applied already.
template <typename Unit> void PutText(Output& out, const Spec& spec, size_t length, Unit unit)
{
    const size_t pad =
        spec.width > 0 && static_cast<size_t>(spec.width) > length ? spec.width - length : 0;
    if (!spec.leftAlign)
        out.Repeat(u' ', pad);
    for (size_t i = 0; i < length; ++i)
        out.Put(unit(i));
    if (spec.leftAlign)
        out.Repeat(u' ', pad);
}

void PutWideString(Output& out, const Spec& spec, const char16_t* s)
{
    if (s == nullptr)
        s = u"(null)";
    size_t length = 0;
    // Honour the precision without reading past it: the text need not be terminated there.
    while ((spec.precision < 0 || length < static_cast<size_t>(spec.precision)) && s[length])
        ++length;
    PutText(out, spec, length, [s](size_t i) { return s[i]; });
}

void PutNarrowString(Output& out, const Spec& spec, const char* s)
{
    if (s == nullptr)
    {
        PutWideString(out, spec, nullptr);
        return;
    }
    size_t length = 0;
    while ((spec.precision < 0 || length < static_cast<size_t>(spec.precision)) && s[length])
        ++length;
    PutText(out, spec, length,
            [s](size_t i) { return AnsiToWideChar(static_cast<unsigned char>(s[i])); });
}

long long SignedArgument(Arguments& args, Size size)
{
    switch (size)
    {
    case Size::Short:
        return static_cast<short>(va_arg(args.list, int));
    case Size::Long:
        return va_arg(args.list, long);
    case Size::LongLong:
        return va_arg(args.list, long long);
    case Size::SizeT:
        return va_arg(args.list, ptrdiff_t);
    case Size::Default:
        break;
    }
    return va_arg(args.list, int);
}

unsigned long long UnsignedArgument(Arguments& args, Size size)
{
    switch (size)
    {
    case Size::Short:
        return static_cast<unsigned short>(va_arg(args.list, unsigned));
    case Size::Long:
        return va_arg(args.list, unsigned long);
    case Size::LongLong:
        return va_arg(args.list, unsigned long long);
    case Size::SizeT:
        return va_arg(args.list, size_t);
    case Size::Default:
        break;
    }
    return va_arg(args.list, unsigned);
}

// Parses one conversion after its '%' and writes it. Answers false on a failure that makes
// the whole call fail; an unknown conversion is copied literally instead.
bool PutConversion(Output& out, const char16_t*& p, Arguments& args)
{
    const char16_t* const start = p - 1; // the '%'
    Spec spec;
    for (;; ++p)
    {
        if (*p == u'-')
            spec.leftAlign = true;
        else if (*p != u'+' && *p != u' ' && *p != u'0' && *p != u'#')
            break;
        spec.flags += static_cast<char>(*p);
    }
    if (*p == u'*')
    {
        ++p;
        spec.width = va_arg(args.list, int);
        if (spec.width < 0)
        {
            // A negative width argument means left alignment, as in the C library.
            if (spec.width == INT_MIN)
                return false;
            spec.width = -spec.width;
            spec.leftAlign = true;
            spec.flags += '-';
        }
    }
    else if (*p >= u'0' && *p <= u'9' && !ReadNumber(p, spec.width))
        return false;
    if (*p == u'.')
    {
        ++p;
        if (*p == u'*')
        {
            ++p;
            spec.precision = va_arg(args.list, int);
            if (spec.precision < 0)
                spec.precision = -1; // a negative precision counts as none
        }
        else if (!ReadNumber(p, spec.precision)) // "%.f" has precision 0
            return false;
    }
    if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4')
    {
        spec.size = Size::LongLong;
        p += 3;
    }
    else if (p[0] == u'l' && p[1] == u'l')
    {
        spec.size = Size::LongLong;
        p += 2;
    }
    else if (*p == u'l' || *p == u'h' || *p == u'z')
    {
        spec.size = *p == u'l' ? Size::Long : *p == u'h' ? Size::Short : Size::SizeT;
        ++p;
    }

    const char16_t conversion = *p;
    if (conversion != 0)
        ++p;
    switch (conversion)
    {
    case u'd':
    case u'i':
        return PutNumber(out, spec, "lld", SignedArgument(args, spec.size));
    case u'u':
        return PutNumber(out, spec, "llu", UnsignedArgument(args, spec.size));
    case u'x':
        return PutNumber(out, spec, "llx", UnsignedArgument(args, spec.size));
    case u'X':
        return PutNumber(out, spec, "llX", UnsignedArgument(args, spec.size));
    case u'e':
    case u'E':
    case u'f':
    case u'F':
    case u'g':
    case u'G':
    {
        const char narrow[2] = {static_cast<char>(conversion), 0};
        return PutNumber(out, spec, narrow, va_arg(args.list, double));
    }
    case u'c':
    case u'C':
    {
        // In wide formatting %c is a wide character and %C a narrow one; h and l force
        // narrow and wide.
        const bool narrow =
            spec.size == Size::Short || (conversion == u'C' && spec.size != Size::Long);
        const int value = va_arg(args.list, int);
        const char16_t c = narrow ? AnsiToWideChar(static_cast<unsigned char>(value))
                                  : static_cast<char16_t>(value);
        PutText(out, spec, 1, [c](size_t) { return c; });
        return true;
    }
    case u's':
    case u'S':
    {
        const bool narrow =
            spec.size == Size::Short || (conversion == u'S' && spec.size != Size::Long);
        if (narrow)
            PutNarrowString(out, spec, va_arg(args.list, const char*));
        else
            PutWideString(out, spec, va_arg(args.list, const char16_t*));
        return true;
    }
    case u'%':
        out.Put(u'%');
        return true;
    default:
        // Unknown or missing conversion (including %n and %p): copied as written, so a
        // mistake shows in the output instead of consuming arguments of unknown type.
        for (const char16_t* q = start; q != p; ++q)
            out.Put(*q);
        return true;
    }
}

// Formats into out; the length, or -1 when a conversion failed or the result is longer
// than an int can count.
int FormatInto(Output& out, const char16_t* format, va_list args)
{
    if (format == nullptr)
        return -1;
    Arguments copy;
    va_copy(copy.list, args);
    bool ok = true;
    for (const char16_t* p = format; ok && *p != 0;)
    {
        if (*p != u'%')
            out.Put(*p++);
        else
            ok = PutConversion(out, ++p, copy);
    }
    va_end(copy.list);
    if (!ok || out.Length() > static_cast<size_t>(INT_MAX))
        return -1;
    return static_cast<int>(out.Length());
}

} // namespace

int VSWPrintf(char16_t* buffer, size_t count, const char16_t* format, va_list args)
{
    if (buffer == nullptr || count == 0)
        return -1;
    Output out(buffer, count - 1);
    const int length = FormatInto(out, format, args);
    if (length < 0 || static_cast<size_t>(length) >= count)
    {
        buffer[length < 0 ? 0 : count - 1] = 0;
        return -1;
    }
    buffer[length] = 0;
    return length;
}

int SWPrintf(char16_t* buffer, size_t count, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = VSWPrintf(buffer, count, format, args);
    va_end(args);
    return length;
}

int VSCWPrintf(const char16_t* format, va_list args)
{
    Output out(nullptr, 0);
    return FormatInto(out, format, args);
}

std::u16string VFormat(const char16_t* format, va_list args)
{
    const int length = VSCWPrintf(format, args);
    if (length <= 0)
        return std::u16string();
    std::u16string text(static_cast<size_t>(length), u'\0');
    Output out(text.data(), text.size());
    FormatInto(out, format, args);
    return text;
}

std::u16string Format(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string text = VFormat(format, args);
    va_end(args);
    return text;
}

// ---------------------------------------------------------------------------------------
// Number reading

namespace
{

bool IsNarrowSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsSpace(char c)
{
    return IsNarrowSpace(c);
}
bool IsSpace(char16_t c)
{
    return IsWSpace(c);
}

template <typename Char> bool IsDigit(Char c)
{
    return c >= '0' && c <= '9';
}

// Copies the leading decimal real of s (sign, digits, fraction, exponent) into number;
// false when s does not start with one. An exponent without digits is not part of it.
template <typename Char> bool ScanReal(const Char* s, std::string& number)
{
    if (s == nullptr)
        return false;
    while (IsSpace(*s))
        ++s;
    if (*s == '+' || *s == '-')
        number += static_cast<char>(*s++);
    bool digits = false;
    for (; IsDigit(*s); ++s, digits = true)
        number += static_cast<char>(*s);
    if (*s == '.')
    {
        number += '.';
        for (++s; IsDigit(*s); ++s, digits = true)
            number += static_cast<char>(*s);
    }
    if (!digits)
        return false;
    if (*s == 'e' || *s == 'E')
    {
        const Char* e = s + 1;
        if (*e == '+' || *e == '-')
            ++e;
        if (IsDigit(*e))
        {
            for (; s != e; ++s) // the 'e' and the exponent's sign
                number += static_cast<char>(*s);
            for (; IsDigit(*s); ++s)
                number += static_cast<char>(*s);
        }
    }
    return true;
}

template <typename Char> double ReadReal(const Char* s)
{
    std::string number;
    if (!ScanReal(s, number))
        return 0.0;
    // Read with the "C" locale's decimal point whatever the program's locale is.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(number.c_str(), nullptr, cLocale);
}

template <typename Char> int ReadInteger(const Char* s)
{
    if (s == nullptr)
        return 0;
    while (IsSpace(*s))
        ++s;
    const bool negative = *s == '-';
    if (*s == '+' || *s == '-')
        ++s;
    // Saturate instead of overflowing: the limit is INT_MAX + 1 for negative numbers.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    for (; IsDigit(*s); ++s)
        value = std::min(limit, value * 10 + (*s - '0'));
    return static_cast<int>(negative ? -value : value);
}

} // namespace

double WtoF(const char16_t* s)
{
    return ReadReal(s);
}

int WtoI(const char16_t* s)
{
    return ReadInteger(s);
}

double AtoF(const char* s)
{
    return ReadReal(s);
}

int AtoI(const char* s)
{
    return ReadInteger(s);
}

} // namespace win
