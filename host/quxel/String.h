#pragma once
// The geometry library's wide string: UTF-16 code units (char16_t) with value semantics.
// Narrow text given to it is read as Windows-1252, the system's ANSI code page. Array()
// never answers null: an empty string answers "".
#include <cstdarg>
#include <string>
#include <string_view>

class QX_wString
{
public:
    QX_wString() = default;
    QX_wString(const QX_wString&) = default;
    QX_wString(QX_wString&&) noexcept = default;
    // A null pointer makes an empty string.
    QX_wString(const char16_t* text);
    QX_wString(const char16_t* text, int length);
    QX_wString(std::u16string_view text) : m_text(text) {}
    QX_wString(char16_t c, int repeat);
    // Windows-1252 text; a null pointer makes an empty string.
    QX_wString(const char* text);
    ~QX_wString() = default;

    QX_wString& operator=(const QX_wString&) = default;
    QX_wString& operator=(QX_wString&&) noexcept = default;
    QX_wString& operator=(const char16_t* text);
    QX_wString& operator=(const char* text);

    int Length() const { return static_cast<int>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // Empties the string and releases its memory.
    void Destroy() { std::u16string().swap(m_text); }

    const char16_t* Array() const { return m_text.c_str(); }
    operator const char16_t*() const { return m_text.c_str(); }
    std::u16string_view View() const { return m_text; }
    const std::u16string& Str() const { return m_text; }
    // The text converted to Windows-1252 ('?' for what it cannot represent).
    std::string ToAnsi() const;

    // No bounds test: 0 <= i < Length(). Index Length() reads the terminating 0.
    char16_t operator[](int i) const { return m_text.c_str()[i]; }
    char16_t& operator[](int i) { return m_text[static_cast<size_t>(i)]; }
    // Cuts off the tail or pads with zero units.
    void SetLength(int length);

    // Code-unit order: < 0, 0 or > 0. A null pointer compares as "".
    int Compare(const char16_t* text) const;
    // Case-insensitive (both sides lower-cased unit by unit).
    int CompareNoCase(const char16_t* text) const;

    void Append(const char16_t* text, int length);
    QX_wString& operator+=(const QX_wString& text);
    QX_wString& operator+=(const char16_t* text);
    QX_wString& operator+=(char16_t c);

    // printf-style formatting with the wide runtime's conversions (%s takes wide text, %S
    // narrow text). Replaces the content; answers false (and leaves the string empty) when
    // the format is null.
    bool Format(const char16_t* format, ...);
    bool FormatV(const char16_t* format, va_list args);

    friend bool operator==(const QX_wString& a, const QX_wString& b)
    {
        return a.m_text == b.m_text;
    }
    friend bool operator==(const QX_wString& a, const char16_t* b) { return a.Compare(b) == 0; }
    friend bool operator<(const QX_wString& a, const QX_wString& b) { return a.m_text < b.m_text; }
    friend QX_wString operator+(QX_wString a, const QX_wString& b) { return a += b; }

private:
    std::u16string m_text;
};
