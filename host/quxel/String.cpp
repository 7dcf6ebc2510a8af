/*
 * Implements the wide string on top of one std::u16string, m_text. Pointer arguments are turned
 * into a view or a copy first, so a null pointer acts as empty text and the source may lie inside
 * m_text itself. Narrow text and printf-style formatting are handed to the win functions, whose
 * results replace the content.
 */
#include "host/quxel/String.h"

#include "host/win/CodePage.h"
#include "host/win/WideText.h"

#include <algorithm>

namespace
{

// Building a string_view straight from a null pointer is undefined, hence this detour. The length
// is found by the terminating 0, so text behind an embedded 0 is not seen.
std::u16string_view ViewOf(const char16_t* text)
{
    return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

} // namespace

QX_wString::QX_wString(const char16_t* text) : m_text(ViewOf(text)) {}

QX_wString::QX_wString(const char16_t* text, int length)
{
    // A negative length would turn into a huge size_t, so it gives an empty string instead.
    // Embedded zeros within the length are kept.
    if (text != nullptr && length > 0)
        m_text.assign(text, static_cast<size_t>(length));
}

QX_wString::QX_wString(char16_t c, int repeat)
{
    if (repeat > 0)
        m_text.assign(static_cast<size_t>(repeat), c);
}

QX_wString::QX_wString(const char* text)
{
    if (text != nullptr)
        m_text = win::AnsiToWide(text);
}

QX_wString& QX_wString::operator=(const char16_t* text)
{
    // The source may point into this string's own buffer.
    m_text = std::u16string(ViewOf(text));
    return *this;
}

QX_wString& QX_wString::operator=(const char* text)
{
    m_text = text != nullptr ? win::AnsiToWide(text) : std::u16string();
    return *this;
}

std::string QX_wString::ToAnsi() const
{
    return win::WideToAnsi(m_text);
}

void QX_wString::SetLength(int length)
{
    // A negative length counts as 0 and empties the string.
    m_text.resize(length > 0 ? static_cast<size_t>(length) : 0);
}

int QX_wString::Compare(const char16_t* text) const
{
    const int c = std::u16string_view(m_text).compare(ViewOf(text));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int QX_wString::CompareNoCase(const char16_t* text) const
{
    // A prefix sorts first: "Ab" against "aBc" agrees in the two units compared, then 2 < 3 gives
    // -1.
    const std::u16string_view other = ViewOf(text);
    const size_t n = std::min(m_text.size(), other.size());
    for (size_t i = 0; i < n; ++i)
    {
        const char16_t a = win::ToWLower(m_text[i]);
        const char16_t b = win::ToWLower(other[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return m_text.size() == other.size() ? 0 : (m_text.size() < other.size() ? -1 : 1);
}

void QX_wString::Append(const char16_t* text, int length)
{
    if (text == nullptr || length <= 0)
        return;
    // Copy first: the source may point into this string's own buffer.
    const std::u16string piece(text, static_cast<size_t>(length));
    m_text += piece;
}

QX_wString& QX_wString::operator+=(const QX_wString& text)
{
    // Adding a string to itself needs no copy here; std::u16string handles that case.
    m_text += text.m_text;
    return *this;
}

QX_wString& QX_wString::operator+=(const char16_t* text)
{
    m_text += std::u16string(ViewOf(text));
    return *this;
}

QX_wString& QX_wString::operator+=(char16_t c)
{
    m_text += c;
    return *this;
}

bool QX_wString::Format(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool ok = FormatV(format, args);
    va_end(args);
    return ok;
}

bool QX_wString::FormatV(const char16_t* format, va_list args)
{
    // Arguments may point into this string: format into a fresh string, then take it.
    if (format == nullptr)
    {
        m_text.clear();
        return false;
    }
    m_text = win::VFormat(format, args);
    return true;
}
