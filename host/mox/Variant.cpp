/*
 * Stores one value in a std::variant whose alternative index doubles as the type code, and
 * converts it to the kind a caller asks for. Setting a plain value goes through Assign, which also
 * ends the varies state. Numeric conversions mostly meet in AsDouble and then narrow through
 * Truncate or ToFloat, while the vector and point getters hand values to one another. A kind
 * without a conversion gives a zero, nil, null or default result instead of an error. Text and
 * buffers are handed out as pointers into the variant itself, so they last no longer than its
 * value.
 */
#include "host/mox/Variant.h"

#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace
{

using Bytes = std::vector<unsigned char>;

// Double to integer without the undefined behaviour of an out-of-range cast.
template <class I> I Truncate(double d)
{
    constexpr double top = static_cast<double>(std::numeric_limits<I>::max());
    if (std::isnan(d))
        return 0;
    // The double nearest the int64_t maximum is 2^63, one more than the type holds, so this must
    // be >=; with > an input of exactly 2^63 would reach the cast.
    if (d >= top)
        return std::numeric_limits<I>::max();
    if (d <= static_cast<double>(std::numeric_limits<I>::min()))
        return std::numeric_limits<I>::min();
    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    return static_cast<I>(d);
}

// Doubles beyond float's range become infinities, since casting them directly is undefined: 1e39
// gives INFINITY. NaN fails both comparisons and stays NaN.
float ToFloat(double d)
{
    if (d > FLT_MAX)
        return INFINITY;
    if (d < -FLT_MAX)
        return -INFINITY;
    return static_cast<float>(d);
}

bool IsSpace(char16_t c)
{
    // The range covers tab, line feed, vertical tab, form feed and carriage return; Unicode spaces
    // such as the no-break space do not count.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Folds just the ASCII capitals of text, so the letters of word must be lower case or nothing
// matches.
bool EqualsNoCase(const std::u16string& text, const char* word)
{
    size_t i = 0;
    for (; word[i] != 0; ++i)
    {
        if (i >= text.size())
            return false;
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<char16_t>(word[i]))
            return false;
    }
    // The word has ended, so text must end here too; otherwise "trues" would pass for "true".
    return i == text.size();
}

std::u16string Trimmed(const std::u16string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The leading decimal number of a text (after white space), 0 when there is none.
double LeadingNumber(const std::u16string& text)
{
    char narrow[64];
    size_t n = 0;
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    // std::from_chars takes a minus sign but no leading plus, so a plus is skipped here.
    if (i < text.size() && text[i] == u'+')
        ++i;
    // Only the characters a number can hold; the parser stops at the first that fits none.
    for (; i < text.size() && n + 1 < sizeof narrow; ++i)
    {
        const char16_t c = text[i];
        // These characters are ASCII, so the narrowing cast loses nothing. Stopping at other
        // letters also keeps "inf" and "nan" from the parser.
        if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' ||
              c == u'E'))
            break;
        narrow[n++] = static_cast<char>(c);
    }
    double value = 0.0;
    // Parses the longest valid prefix: "3.5mm" gives 3.5 and "1-2" gives 1. Without digits, or
    // beyond the range of a double, ec is set and the result is 0.0.
    const auto result = std::from_chars(narrow, narrow + n, value, std::chars_format::general);
    return result.ec == std::errc() ? value : 0.0;
}

// "false" needs no case of its own: its first letter stops the scan in LeadingNumber, which then
// gives 0.0.
double TextToNumber(const std::u16string& text)
{
    const std::u16string word = Trimmed(text);
    if (EqualsNoCase(word, "true"))
        return 1.0;
    return LeadingNumber(word);
}

// Without a format argument to_chars writes the shortest digits that read back as the same double,
// at most 24 characters, so the buffer suffices.
void AppendNumber(std::u16string& text, double value)
{
    char narrow[32];
    const auto result = std::to_chars(narrow, narrow + sizeof narrow, value);
    text.append(narrow, result.ptr);
}

void AppendNumbers(std::u16string& text, const double* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            text += u',';
        AppendNumber(text, values[i]);
    }
}

} // namespace

// The argument's static type selects the alternative and so the type code: true becomes vt_bool, 1
// vt_integer and 1.0 vt_double.
CVxMoxVariant::CVxMoxVariant(bool value) : m_value(value) {}
CVxMoxVariant::CVxMoxVariant(int value) : m_value(value) {}
CVxMoxVariant::CVxMoxVariant(float value) : m_value(value) {}
CVxMoxVariant::CVxMoxVariant(double value) : m_value(value) {}
CVxMoxVariant::CVxMoxVariant(int64_t time) : m_value(time) {}
CVxMoxVariant::CVxMoxVariant(const char16_t* text)
    : m_value(std::in_place_index<vt_string>, text ? text : u"")
{
}

// m_text is left as it is, because AsString clears it before formatting anything into it.
template <class T> CVxMoxVariant& CVxMoxVariant::Assign(T&& value)
{
    m_value = std::forward<T>(value);
    m_varies = false;
    return *this;
}

CVxMoxVariant& CVxMoxVariant::operator=(bool value)
{
    return Assign(value);
}
CVxMoxVariant& CVxMoxVariant::operator=(int value)
{
    return Assign(value);
}
CVxMoxVariant& CVxMoxVariant::operator=(float value)
{
    return Assign(value);
}
CVxMoxVariant& CVxMoxVariant::operator=(double value)
{
    return Assign(value);
}
CVxMoxVariant& CVxMoxVariant::operator=(const char16_t* text)
{
    // The temporary string is built before the old value is replaced, so text may point into this
    // variant, as a result of AsString does.
    return Assign(std::u16string(text ? text : u""));
}
CVxMoxVariant& CVxMoxVariant::operator=(const QX_UUID& value)
{
    return Assign(value);
}
CVxMoxVariant& CVxMoxVariant::operator=(const QX_2dVector& value)
{
    return Assign(value);
}
CVxMoxVariant& CVxMoxVariant::operator=(const QX_3dVector& value)
{
    return Assign(value);
}
CVxMoxVariant& CVxMoxVariant::operator=(const QX_4dPoint& value)
{
    return Assign(value);
}
CVxMoxVariant& CVxMoxVariant::operator=(const QX_Color& value)
{
    // QX_Color has no alternative of its own, so it is converted and reported as vt_color.
    return Assign(CVxMoxColor(value));
}
CVxMoxVariant& CVxMoxVariant::operator=(const CVxMoxColor& value)
{
    return Assign(value);
}
CVxMoxVariant& CVxMoxVariant::operator=(const QX_Xform& value)
{
    return Assign(value);
}
CVxMoxVariant& CVxMoxVariant::operator=(int64_t time)
{
    return Assign(time);
}

// The bytes are copied before the old value goes, so they may come from this variant's own
// AsBuffer. Null or zero-length input still gives vt_buffer, but an empty one.
void CVxMoxVariant::SetValue(const void* bytes, size_t size)
{
    Bytes copy;
    if (bytes != nullptr && size > 0)
    {
        const auto* first = static_cast<const unsigned char*>(bytes);
        copy.assign(first, first + size);
    }
    Assign(std::move(copy));
}

void CVxMoxVariant::SetPointer(void* pointer)
{
    Assign(pointer);
}

void CVxMoxVariant::SetNull()
{
    // The type codes are the indices of the alternatives.
    static_assert(std::variant_size_v<Value> == vt_4d_point + 1);
    // Value is private, so these checks have to stand inside a member function.
    static_assert(std::is_same_v<std::variant_alternative_t<vt_time, Value>, int64_t>);
    static_assert(std::is_same_v<std::variant_alternative_t<vt_buffer, Value>, Bytes>);
    Assign(std::monostate());
}

// Times beyond 2^53 can lose their low bits here: 9007199254740993 becomes 9007199254740992. Kinds
// that are neither number nor text give 0.0.
double CVxMoxVariant::AsDouble() const
{
    switch (Type())
    {
    case vt_bool:
        return std::get<vt_bool>(m_value) ? 1.0 : 0.0;
    case vt_integer:
        return std::get<vt_integer>(m_value);
    case vt_float:
        return std::get<vt_float>(m_value);
    case vt_double:
        return std::get<vt_double>(m_value);
    case vt_time:
        return static_cast<double>(std::get<vt_time>(m_value));
    case vt_string:
        return TextToNumber(std::get<vt_string>(m_value));
    default:
        return 0.0;
    }
}

// Text goes by its numeric reading: "true" and "0.5" are true, while "yes" reads as 0.0 and is
// false.
bool CVxMoxVariant::AsBool() const
{
    switch (Type())
    {
    case vt_bool:
        return std::get<vt_bool>(m_value);
    case vt_integer:
        return std::get<vt_integer>(m_value) != 0;
    case vt_time:
        return std::get<vt_time>(m_value) != 0;
    default:
    {
        // NaN is not a truth.
        const double value = AsDouble();
        return !std::isnan(value) && value != 0.0;
    }
    }
}

int CVxMoxVariant::AsInteger() const
{
    switch (Type())
    {
    case vt_integer:
        return std::get<vt_integer>(m_value);
    case vt_time:
    {
        const int64_t time = std::get<vt_time>(m_value);
        // Clamps before the cast, so 3000000000 gives 2147483647 and not a wrapped value.
        return time > INT_MAX ? INT_MAX : time < INT_MIN ? INT_MIN : static_cast<int>(time);
    }
    default:
        return Truncate<int>(AsDouble());
    }
}

float CVxMoxVariant::AsFloat() const
{
    if (Type() == vt_float)
        return std::get<vt_float>(m_value);
    return ToFloat(AsDouble());
}

// Times and integers bypass double, which keeps all 64 bits; other kinds are truncated toward zero
// and clamped by Truncate.
int64_t CVxMoxVariant::AsTime() const
{
    switch (Type())
    {
    case vt_time:
        return std::get<vt_time>(m_value);
    case vt_integer:
        return std::get<vt_integer>(m_value);
    default:
        return Truncate<int64_t>(AsDouble());
    }
}

// A text value is answered from m_value directly. Other kinds are formatted into the mutable
// m_text on each call, so this const method writes to the variant, and threads that share one must
// synchronise.
const char16_t* CVxMoxVariant::AsString() const
{
    if (Type() == vt_string)
        return std::get<vt_string>(m_value).c_str();
    m_text.clear();
    switch (Type())
    {
    case vt_bool:
        m_text = std::get<vt_bool>(m_value) ? u"true" : u"false";
        break;
    case vt_integer:
    case vt_time:
    {
        char narrow[24];
        const auto result = std::to_chars(narrow, narrow + sizeof narrow, AsTime());
        m_text.assign(narrow, result.ptr);
        break;
    }
    case vt_float:
    {
        // Formatted as a float and not through AppendNumber: 0.1f gives "0.1", but widened to
        // double it would give "0.10000000149011612".
        char narrow[32];
        const auto result = std::to_chars(narrow, narrow + sizeof narrow, AsFloat());
        m_text.assign(narrow, result.ptr);
        break;
    }
    case vt_double:
        AppendNumber(m_text, AsDouble());
        break;
    case vt_uuid:
        m_text = win::UuidToString(std::get<vt_uuid>(m_value));
        break;
    case vt_2d_vector:
    {
        const QX_2dVector v = AsVector2d();
        const double values[] = {v.x, v.y};
        AppendNumbers(m_text, values, 2);
        break;
    }
    case vt_3d_vector:
    {
        const QX_3dVector v = AsVector3d();
        const double values[] = {v.x, v.y, v.z};
        AppendNumbers(m_text, values, 3);
        break;
    }
    case vt_4d_point:
    case vt_color:
    {
        const QX_4dPoint p = AsPoint4d();
        const double values[] = {p.x, p.y, p.z, p.w};
        AppendNumbers(m_text, values, 4);
        break;
    }
    case vt_matrix:
        // Treats the elements from m[0][0] on as one run of sixteen doubles, so they are listed in
        // memory order.
        AppendNumbers(m_text, &std::get<vt_matrix>(m_value).m[0][0], 16);
        break;
    default:
        break;
    }
    return m_text.c_str();
}

QX_UUID CVxMoxVariant::AsUuid() const
{
    if (Type() == vt_uuid)
        return std::get<vt_uuid>(m_value);
    // Nil is the answer for kinds other than identifier and text.
    QX_UUID id = QX_nil_uuid;
    if (Type() == vt_string)
        win::UuidFromString(Trimmed(std::get<vt_string>(m_value)).c_str(), id);
    return id;
}

QX_2dVector CVxMoxVariant::AsVector2d() const
{
    if (Type() == vt_2d_vector)
        return std::get<vt_2d_vector>(m_value);
    const QX_3dVector v = AsVector3d();
    return {v.x, v.y};
}

// This method and AsPoint4d call each other, but for disjoint kinds: points and colours go there,
// 2d and 3d vectors come here. A kind delegated in both would recurse without end.
QX_3dVector CVxMoxVariant::AsVector3d() const
{
    switch (Type())
    {
    case vt_2d_vector:
    {
        const QX_2dVector v = std::get<vt_2d_vector>(m_value);
        return {v.x, v.y, 0.0};
    }
    case vt_3d_vector:
        return std::get<vt_3d_vector>(m_value);
    case vt_4d_point:
    case vt_color:
    {
        const QX_4dPoint p = AsPoint4d();
        return {p.x, p.y, p.z};
    }
    default:
        return {};
    }
}

QX_4dPoint CVxMoxVariant::AsPoint4d() const
{
    switch (Type())
    {
    case vt_2d_vector:
    case vt_3d_vector:
    {
        const QX_3dVector v = AsVector3d();
        // The fourth component is filled with 0, so the vector (1, 2) gives (1, 2, 0, 0).
        return {v.x, v.y, v.z, 0.0};
    }
    case vt_4d_point:
        return std::get<vt_4d_point>(m_value);
    case vt_color:
    {
        const CVxMoxColor& c = std::get<vt_color>(m_value);
        return {c.FRed(), c.FGreen(), c.FBlue(), c.FAlpha()};
    }
    default:
        return {};
    }
}

CVxMoxColor CVxMoxVariant::AsColor() const
{
    switch (Type())
    {
    case vt_color:
        return std::get<vt_color>(m_value);
    case vt_4d_point:
    {
        const QX_4dPoint p = std::get<vt_4d_point>(m_value);
        return {ToFloat(p.x), ToFloat(p.y), ToFloat(p.z), ToFloat(p.w)};
    }
    case vt_3d_vector:
    {
        const QX_3dVector v = std::get<vt_3d_vector>(m_value);
        // Alpha becomes 1 here, unlike the 0 that AsPoint4d fills in. A 2d vector is not widened
        // to a colour and takes the default branch.
        return {ToFloat(v.x), ToFloat(v.y), ToFloat(v.z), 1.0f};
    }
    default:
        return {};
    }
}

QX_Xform CVxMoxVariant::AsXform() const
{
    return Type() == vt_matrix ? std::get<vt_matrix>(m_value) : QX_Xform();
}

const void* CVxMoxVariant::AsBuffer(size_t& size) const
{
    size = 0;
    if (Type() != vt_buffer)
        return nullptr;
    const Bytes& bytes = std::get<vt_buffer>(m_value);
    // data() of an empty vector need not be null, so the empty buffer is answered explicitly.
    if (bytes.empty())
        return nullptr;
    size = bytes.size();
    return bytes.data();
}

void* CVxMoxVariant::AsPointer() const
{
    return Type() == vt_pointer ? std::get<vt_pointer>(m_value) : nullptr;
}

// The varies test comes first because a varying variant still holds its earlier value, which would
// otherwise be shown.
bool CVxMoxVariant::AsSmartBool(bool ifVaries, bool convert) const
{
    if (m_varies)
        return ifVaries;
    if (IsNull())
        return false;
    if (Type() == vt_bool)
        return std::get<vt_bool>(m_value);
    return convert && AsBool();
}
