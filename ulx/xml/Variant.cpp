/*
 * Holds one value under a type tag and converts it on request. Text sits in m_text, scalars and up
 * to four components in the m_payload union, a matrix in a block of its own and bytes in m_buffer;
 * m_type says which of them counts. SetValue stores a value and drops the pending mark, while
 * SetPendingText sets it. The As reads first call Settle, which can turn pending text into the
 * asked type by running the same read once more, and then switch on the type that results. The
 * const scalar reads are those same switches without the settling.
 */
#include "ulx/xml/Variant.h"

#include "host/win/CodePage.h"
#include "host/win/WideText.h"
#include "ulx/text/Base64.h"
#include "ulx/xml/XMLException.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace
{

using ValueType = CUlxVariant::ValueType;

// The answer of every vector or matrix read that has nothing of its own to give.
const double s_zeros[16] = {};

// AsString answers a reference, so its fallback needs a text that outlives the call; the
// function-local static gives one.
const CUlxString& EmptyText()
{
    static const CUlxString empty;
    return empty;
}

// Number of doubles a vector kind uses, 0 for kinds without components. NumbersAs decides with it
// whether a value can be widened, and AsString takes the length of its list from it.
int PayloadCount(ValueType type)
{
    switch (type)
    {
    case ValueType::Vector2d:
        return 2;
    case ValueType::Vector3d:
        return 3;
    case ValueType::Point4d:
    case ValueType::Color:
        return 4;
    case ValueType::Matrix:
        return 16;
    default:
        return 0;
    }
}

// An enum class with an int base can hold a number that is no enumerator, so assignment checks the
// source here first. A new ValueType must be added to this list, or copying such a variant throws
// BadType.
bool IsKnownType(ValueType type)
{
    switch (type)
    {
    case ValueType::Integer:
    case ValueType::Float:
    case ValueType::Double:
    case ValueType::Vector3d:
    case ValueType::String:
    case ValueType::Bool:
    case ValueType::Matrix:
    case ValueType::Vector2d:
    case ValueType::Color:
    case ValueType::Uuid:
    case ValueType::Time:
    case ValueType::Buffer:
    case ValueType::Point4d:
        return true;
    }
    return false;
}

// Truncation toward zero that saturates instead of overflowing; NaN reads as 0.
int TruncateToInt(double value)
{
    // The three tests come before the cast because converting NaN or an out-of-range double to int
    // is undefined. So 3e9 gives INT_MAX, while -2.9 passes them all and becomes -2.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(value);
}

// Shared by the integer and bool reads, so that both take the same two words, in either case, for
// true.
bool IsTrueText(const CUlxString& text)
{
    return text.EqualsNoCase(u"true") || text.EqualsNoCase(u"t");
}

double NarrowNumber(const char16_t* text)
{
    // Numbers are read from the code-page form of the text, as the stored documents were.
    const std::string narrow = win::WideToAnsi(text);
    return win::AtoF(narrow.c_str());
}

// Parses "yyyy.mm.dd_hh:mm:ss"; false for anything else or fields out of range.
bool ParseTimeText(const CUlxString& text, CUlxTime& time)
{
    // The exact length makes every fixed index below valid, from s[4] up to s[18].
    if (text.Length() != 19)
        return false;
    const char16_t* s = text.Text();
    if (s[4] != u'.' || s[7] != u'.' || s[10] != u'_' || s[13] != u':' || s[16] != u':')
        return false;
    // Reads count digits starting at first. Signs and blanks are refused, so a field cannot be
    // negative and the range test below needs no lower bound for hour, minute and second.
    auto field = [s](int first, int count, int& value)
    {
        value = 0;
        for (int i = first; i < first + count; ++i)
        {
            if (s[i] < u'0' || s[i] > u'9')
                return false;
            value = value * 10 + (s[i] - u'0');
        }
        return true;
    };
    int year, month, day, hour, minute, second;
    // The chain stops at the first bad field, and the function returns before an unset variable is
    // read. "2024.02.29_23:59:58" gives 2024, 2, 29, 23, 59 and 58.
    if (!field(0, 4, year) || !field(5, 2, month) || !field(8, 2, day) || !field(11, 2, hour) ||
        !field(14, 2, minute) || !field(17, 2, second))
        return false;
    // The day is tested against 31 whatever the month is; a date such as 2023.02.30 passes here
    // and is left to FromLocal.
    if (year < 1900 || year > 2500 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59 || second > 59)
        return false;
    return CUlxTime::FromLocal(year, month, day, hour, minute, second, time);
}

} // namespace

CUlxVariant::CUlxVariant() = default;

// The mark stays off, so text given here is not settled: a variant made from u"5" answers 5 to
// AsInteger() and is still a string afterwards.
CUlxVariant::CUlxVariant(const CUlxString& text) : m_text(text) {}

CUlxVariant::CUlxVariant(const char16_t* text) : m_text(text) {}

// The member initialisers run before the body, so the assignment finds m_matrix null and a matrix
// source gets a fresh block instead of sharing the other's.
CUlxVariant::CUlxVariant(const CUlxVariant& other) : CUlxFixAlloc()
{
    *this = other;
}

// Leaves m_text, m_payload and the matrix block as they were. Callers store the new value after
// this call, and until then the type does not match the content.
void CUlxVariant::Reset(ValueType type)
{
    m_buffer.Release();
    m_pending = false;
    m_type = type;
}

// The one place where the matrix block is released. It outlives changes of type, so a variant that
// becomes a matrix again reuses it.
CUlxVariant::~CUlxVariant()
{
    CUlxFixAlloc::Free(m_matrix);
}

// Any count above 4 leads to the sixteen-double block, so count must not exceed 16. The choice
// depends on count and not on m_type, which lets callers write components before they change the
// type.
double* CUlxVariant::Numbers(int count)
{
    if (count <= 4)
        return m_payload.numbers;
    if (!m_matrix)
    {
        m_matrix = static_cast<double*>(CUlxFixAlloc::Allocate(sizeof(double) * 16));
        std::fill(m_matrix, m_matrix + 16, 0.0);
    }
    return m_matrix;
}

CUlxVariant& CUlxVariant::operator=(const CUlxVariant& other)
{
    if (this == &other)
        return *this;
    // Checked before any member changes, so a refused source leaves this variant as it was.
    if (!IsKnownType(other.m_type))
        throw CUlx_XMLException(CUlx_XMLException::BadType, u"Source has unknown type");
    // The payload is copied as it is, so that copying never settles a pending source.
    m_type = other.m_type;
    m_pending = other.m_pending;
    // A buffer held from an earlier value is released when the new type is not Buffer, so its
    // bytes are not kept alive by a variant that no longer shows them.
    if (m_type == ValueType::Buffer)
        m_buffer = other.m_buffer;
    else
        m_buffer.Release();
    // Text cached by an earlier AsString() is not copied for other types; the copy formats its own
    // when asked.
    if (m_type == ValueType::String)
        m_text = other.m_text;
    else if (m_type == ValueType::Matrix)
        std::copy(other.m_matrix, other.m_matrix + 16, Numbers(16));
    else
        m_payload = other.m_payload;
    return *this;
}

void CUlxVariant::SetValue(int value)
{
    Reset(ValueType::Integer);
    m_payload.integer = value;
}

void CUlxVariant::SetValue(float value)
{
    Reset(ValueType::Float);
    m_payload.real32 = value;
}

void CUlxVariant::SetValue(double value)
{
    Reset(ValueType::Double);
    m_payload.real64 = value;
}

void CUlxVariant::SetValue(bool value)
{
    Reset(ValueType::Bool);
    m_payload = {};
    m_payload.boolean = value;
}

// value may be this variant's own text, since Reset does not touch m_text.
void CUlxVariant::SetValue(const CUlxString& value)
{
    Reset(ValueType::String);
    m_text = value;
}

void CUlxVariant::SetValue(const char16_t* value)
{
    Reset(ValueType::String);
    m_text = value;
}

void CUlxVariant::SetPendingText(const char16_t* text, int count)
{
    m_buffer.Release();
    m_type = ValueType::String;
    m_text.AssignExact(text, count);
    m_pending = true;
}

// Components are written first and the type last. In Settle the source is often the very memory
// written to, or s_zeros when the text was no number list; memmove copes with both.
void CUlxVariant::SetNumbers(ValueType type, const double* values, int count)
{
    // values may be this variant's own payload.
    std::memmove(Numbers(count), values, sizeof(double) * static_cast<size_t>(count));
    m_type = type;
}

void CUlxVariant::SetValue(const double* values, int count)
{
    m_buffer.Release();
    m_pending = false;
    // With a count outside these cases the type and the stored value stay, so a pending string
    // turns into a plain one.
    switch (count)
    {
    case 2:
        SetNumbers(ValueType::Vector2d, values, 2);
        break;
    case 3:
        SetNumbers(ValueType::Vector3d, values, 3);
        break;
    case 4:
        SetNumbers(ValueType::Point4d, values, 4);
        break;
    case 16:
        SetNumbers(ValueType::Matrix, values, 16);
        break;
    default:
        break;
    }
}

void CUlxVariant::SetValue(const CUlxColor& value)
{
    m_buffer.Release();
    m_pending = false;
    // Red, green, blue, alpha is the order in which AsColor() hands the components back to the
    // CUlxColor constructor and in which the text form lists them.
    const double components[4] = {value.Red(), value.Green(), value.Blue(), value.Alpha()};
    SetNumbers(ValueType::Color, components, 4);
}

void CUlxVariant::SetValue(const win::UUID& value)
{
    Reset(ValueType::Uuid);
    m_payload.uuid = value;
}

void CUlxVariant::SetValue(CUlxTime value)
{
    Reset(ValueType::Time);
    m_payload.time = value.Seconds();
}

// Does not go through Reset, because value may be m_buffer itself: Settle passes the result of
// AsBuffer(), and releasing first would lose the decoded bytes.
void CUlxVariant::SetValue(const CUlxBuffer& value)
{
    m_pending = false;
    m_type = ValueType::Buffer;
    m_buffer = value;
}

// Runs the conversion while the type is still String, then stores the result with SetValue, which
// changes the type. Pending "true" read by AsInteger() becomes the integer 1, and AsString() then
// answers "1" because the original text is no longer the value.
void CUlxVariant::Settle(ValueType target)
{
    if (!m_pending)
        return;
    // Cleared first: the conversion below must not settle again.
    m_pending = false;
    // Reading pending text as a string also settles it: the mark is gone, so a later AsInteger()
    // converts the text without changing the type.
    if (m_type != ValueType::String || target == ValueType::String)
        return;
    switch (target)
    {
    case ValueType::Integer:
        SetValue(AsInteger());
        break;
    case ValueType::Float:
        SetValue(AsFloat());
        break;
    case ValueType::Double:
        SetValue(AsDouble());
        break;
    case ValueType::Bool:
        SetValue(AsBool());
        break;
    case ValueType::Vector2d:
        SetValue(AsVector2d(), 2);
        break;
    case ValueType::Vector3d:
        SetValue(AsVector3d(), 3);
        break;
    case ValueType::Point4d:
        SetValue(AsPoint4d(), 4);
        break;
    case ValueType::Matrix:
        SetValue(AsMatrix(), 16);
        break;
    case ValueType::Color:
        SetValue(AsColor());
        break;
    case ValueType::Uuid:
        SetValue(AsUuid());
        break;
    case ValueType::Time:
        SetValue(AsTime());
        break;
    case ValueType::Buffer:
        SetValue(AsBuffer());
        break;
    default:
        break;
    }
}

int CUlxVariant::AsInteger()
{
    Settle(ValueType::Integer);
    return IntegerValue();
}

// A float is widened to double before truncation, which is exact, so both real types share the
// same limits. For text the words for true are tried first, and anything else goes to the integer
// parser.
int CUlxVariant::IntegerValue() const
{
    switch (m_type)
    {
    case ValueType::Integer:
        return m_payload.integer;
    case ValueType::Float:
        return TruncateToInt(m_payload.real32);
    case ValueType::Double:
        return TruncateToInt(m_payload.real64);
    case ValueType::String:
        return IsTrueText(m_text) ? 1 : win::WtoI(m_text.Text());
    case ValueType::Bool:
        return m_payload.boolean ? 1 : 0;
    default:
        return 0;
    }
}

float CUlxVariant::AsFloat()
{
    Settle(ValueType::Float);
    return FloatValue();
}

float CUlxVariant::FloatValue() const
{
    switch (m_type)
    {
    case ValueType::Integer:
        return static_cast<float>(m_payload.integer);
    case ValueType::Float:
        return m_payload.real32;
    case ValueType::Double:
        return static_cast<float>(m_payload.real64);
    case ValueType::String:
        return static_cast<float>(NarrowNumber(m_text.Text()));
    case ValueType::Bool:
        return m_payload.boolean ? 1.0f : 0.0f;
    default:
        return 0;
    }
}

double CUlxVariant::AsDouble()
{
    Settle(ValueType::Double);
    return DoubleValue();
}

double CUlxVariant::DoubleValue() const
{
    switch (m_type)
    {
    case ValueType::Integer:
        return m_payload.integer;
    case ValueType::Float:
        return m_payload.real32;
    case ValueType::Double:
        return m_payload.real64;
    case ValueType::String:
        return NarrowNumber(m_text.Text());
    case ValueType::Bool:
        return m_payload.boolean ? 1.0 : 0.0;
    default:
        return 0;
    }
}

bool CUlxVariant::AsBool()
{
    Settle(ValueType::Bool);
    return BoolValue();
}

bool CUlxVariant::BoolValue() const
{
    switch (m_type)
    {
    case ValueType::Integer:
        return m_payload.integer != 0;
    case ValueType::String:
        return IsTrueText(m_text) || win::WtoI(m_text.Text()) != 0;
    case ValueType::Bool:
        return m_payload.boolean;
    default:
        return false;
    }
}

// Works on a copy, so m_text stays intact for later reads. "1,2" with count 4 gives 1, 2, 0, 0.
void CUlxVariant::ParseNumbers(int count)
{
    // Padding with zeros makes the missing components of a short list read as 0.
    CUlxString rest = m_text;
    rest.Append(u",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,");
    const char16_t* s = rest.Text();
    double* numbers = Numbers(count);
    for (int i = 0; i < count; ++i)
    {
        // The parser receives the whole remaining text, not one component, and is relied on to
        // stop at the comma; the loop below then moves s past that comma.
        numbers[i] = NarrowNumber(s);
        while (*s && *s != u',')
            ++s;
        if (*s)
            ++s;
    }
}

// Text is parsed anew on each read when it was not pending, and the type stays String. Other kinds
// are served from the payload where their components allow it.
const double* CUlxVariant::NumbersAs(ValueType target, int count)
{
    Settle(target);
    if (m_type == ValueType::String)
    {
        if (!m_text.IsNumberList(count))
            return s_zeros;
        ParseNumbers(count);
        return Numbers(count);
    }
    if (m_type == target)
        return Numbers(count);
    // Scalars have nothing to widen, and a matrix does not convert to or from the shorter kinds. A
    // vector2d (1, 2) read as point4d gives 1, 2, 0, 0 and stays a vector2d; a point4d read as
    // vector2d skips the loop and shows its first two.
    const int own = PayloadCount(m_type);
    if (own == 0 || own == 16 || count == 16)
        return s_zeros;
    // A shorter kind is widened in place, its missing components set to 0.
    for (int i = own; i < count; ++i)
        m_payload.numbers[i] = 0;
    return m_payload.numbers;
}

const double* CUlxVariant::AsVector2d()
{
    return NumbersAs(ValueType::Vector2d, 2);
}

const double* CUlxVariant::AsVector3d()
{
    return NumbersAs(ValueType::Vector3d, 3);
}

const double* CUlxVariant::AsPoint4d()
{
    return NumbersAs(ValueType::Point4d, 4);
}

const double* CUlxVariant::AsMatrix()
{
    return NumbersAs(ValueType::Matrix, 16);
}

// Text is parsed without the number-list test of NumbersAs, so a short list is padded: "1,0.5"
// gives 1, 0.5, 0, 0. Four components fit the payload, which is why both cases can read it below.
// A point4d is not taken as a colour.
CUlxColor CUlxVariant::AsColor()
{
    Settle(ValueType::Color);
    switch (m_type)
    {
    case ValueType::String:
        ParseNumbers(4);
        break;
    case ValueType::Color:
        break;
    default:
        return CUlxColor();
    }
    const double* c = m_payload.numbers;
    return CUlxColor(c[0], c[1], c[2], c[3]);
}

win::UUID CUlxVariant::AsUuid()
{
    Settle(ValueType::Uuid);
    win::UUID id = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    switch (m_type)
    {
    case ValueType::String:
    {
        CUlxString text = m_text;
        // An opening brace makes the first and last characters go, so "{...}" and the bare form
        // parse alike.
        if (text.Length() > 0 && text[0] == u'{')
            text = text.Mid(1, text.Length() - 2);
        if (!win::UuidFromString(text.Text(), id))
            id = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
        return id;
    }
    case ValueType::Uuid:
        return m_payload.uuid;
    default:
        return id;
    }
}

CUlxTime CUlxVariant::AsTime()
{
    Settle(ValueType::Time);
    switch (m_type)
    {
    case ValueType::String:
    {
        CUlxTime time;
        if (!ParseTimeText(m_text, time))
            return CUlxTime();
        return time;
    }
    case ValueType::Time:
        return CUlxTime(m_payload.time);
    default:
        return CUlxTime();
    }
}

// Text is decoded into m_buffer because a reference is returned. When the text was not pending the
// type stays String and the next call decodes again. Text without the prefix, or with nothing
// after it, leaves the buffer empty.
const CUlxBuffer& CUlxVariant::AsBuffer()
{
    Settle(ValueType::Buffer);
    switch (m_type)
    {
    case ValueType::String:
    {
        static const CUlxString prefix(u"base64:");
        CUlxBuffer decoded;
        if (m_text.StartsWithNoCase(prefix) && m_text.Length() > prefix.Length())
        {
            const char16_t* encoded = m_text.Text() + prefix.Length();
            CUlxBase64 base64;
            // The first call, without a destination, measures; the second fills the resized
            // buffer.
            const int count = base64.Decode(nullptr, encoded);
            decoded.Resize(count);
            if (count > 0)
                base64.Decode(decoded.Data(), count, encoded);
        }
        m_buffer = decoded;
        return m_buffer;
    }
    case ValueType::Buffer:
        return m_buffer;
    default:
        m_buffer.Release();
        return m_buffer;
    }
}

// Builds the list apart and then stores it in m_text, leaving the components untouched. A vector2d
// of 1 and 0.5 gives "1,0.5".
const CUlxString& CUlxVariant::FormatNumbers(int count)
{
    std::u16string text;
    char16_t number[64];
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            text += u',';
        win::SWPrintf(number, 64, u"%.15g", Numbers(count)[i]);
        text += number;
    }
    m_text = text.c_str();
    return m_text;
}

// For types other than String, m_text serves as a cache that is rebuilt on each call, so a
// reference from an earlier call shows the new text.
const CUlxString& CUlxVariant::AsString()
{
    Settle(ValueType::String);
    switch (m_type)
    {
    case ValueType::String:
        return m_text;
    case ValueType::Integer:
        m_text = static_cast<int>(m_payload.integer);
        return m_text;
    case ValueType::Float:
        m_text = m_payload.real32;
        return m_text;
    case ValueType::Double:
        m_text = m_payload.real64;
        return m_text;
    case ValueType::Bool:
        m_text = m_payload.boolean ? u"true" : u"false";
        return m_text;
    case ValueType::Vector2d:
    case ValueType::Vector3d:
    case ValueType::Point4d:
    case ValueType::Color:
    case ValueType::Matrix:
        return FormatNumbers(PayloadCount(m_type));
    case ValueType::Uuid:
        m_text = win::UuidToString(m_payload.uuid).c_str();
        return m_text;
    case ValueType::Time:
    {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        if (!CUlxTime(m_payload.time).ToLocal(year, month, day, hour, minute, second))
            hour = minute = second = -1; // printed as the largest unsigned 32-bit number
        // Six numbers of at most ten digits and five separators take 65 characters, so even the
        // fallback values fit.
        char16_t text[80];
        win::SWPrintf(text, 80, u"%04u.%02u.%02u_%02u:%02u:%02u", unsigned(year), unsigned(month),
                      unsigned(day), unsigned(hour), unsigned(minute), unsigned(second));
        m_text = text;
        return m_text;
    }
    case ValueType::Buffer:
        m_text = u"base64:";
        if (m_buffer.Size() > 0)
            CUlxBase64().Encode(m_buffer.Data(), m_buffer.Size(), m_text, true);
        return m_text;
    }
    return EmptyText();
}
