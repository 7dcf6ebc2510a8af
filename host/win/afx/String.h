#pragma once
// The class library's string: UTF-16 text of any length, with the class library's
// operations (find, replace, trim, case, formatting) and its buffer protocol (GetBuffer,
// then ReleaseBuffer).
//
// Format follows the wide runtime's printf rules (WideText.h): %s takes wide text and %S
// narrow text. A CString passed to Format must be passed as LPCTSTR (static_cast or
// GetString()): unlike the original, it is not a bare pointer.
#include "host/win/Types.h"

#include <cstdarg>
#include <string>
#include <string_view>

namespace win
{

class CString
{
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    // A null text is the empty text.
    CString(LPCTSTR text);
    CString(LPCTSTR text, int length);
    // Narrow text is read in the ANSI code page.
    CString(const char* text);
    explicit CString(TCHAR ch, int repeat = 1);
    CString(std::u16string_view text) : m_text(text) {}

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCTSTR text);
    CString& operator=(const char* text);
    CString& operator=(TCHAR ch);

    operator LPCTSTR() const { return m_text.c_str(); }
    LPCTSTR GetString() const { return m_text.c_str(); }
    const std::u16string& Str() const { return m_text; }
    int GetLength() const { return int(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    void Empty() { m_text.clear(); }
    // Out-of-range indexes answer 0 and change nothing.
    TCHAR GetAt(int index) const;
    void SetAt(int index, TCHAR ch);
    TCHAR operator[](int index) const { return GetAt(index); }

    CString& operator+=(const CString& text);
    CString& operator+=(LPCTSTR text);
    CString& operator+=(TCHAR ch);
    void Append(LPCTSTR text, int length);
    void AppendChar(TCHAR ch) { *this += ch; }

    // Compares answer negative, 0 or positive.
    int Compare(LPCTSTR text) const;
    int CompareNoCase(LPCTSTR text) const;

    // Counts and positions are clamped to the text.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    // -1 when not found.
    int Find(TCHAR ch, int start = 0) const;
    int Find(LPCTSTR text, int start = 0) const;
    int ReverseFind(TCHAR ch) const;
    int FindOneOf(LPCTSTR chars) const;

    // The number of replacements or removals.
    int Replace(TCHAR from, TCHAR to);
    int Replace(LPCTSTR from, LPCTSTR to);
    int Remove(TCHAR ch);
    // The new length.
    int Insert(int index, TCHAR ch);
    int Insert(int index, LPCTSTR text);
    int Delete(int index, int count = 1);

    // White space as IsWSpace has it, or the given characters.
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim(LPCTSTR chars);
    CString& TrimLeft(LPCTSTR chars);
    CString& TrimRight(LPCTSTR chars);
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    void Format(LPCTSTR format, ...);
    void AppendFormat(LPCTSTR format, ...);
    void FormatV(LPCTSTR format, va_list args);
    void AppendFormatV(LPCTSTR format, va_list args);

    // A writable buffer of at least minLength units (plus a terminator); the text is then
    // settled by ReleaseBuffer, up to its first 0 (-1) or to newLength units.
    LPTSTR GetBuffer(int minLength = 0);
    LPTSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
    friend bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
    friend bool operator<(const CString& a, const CString& b) { return a.m_text < b.m_text; }

private:
    std::u16string m_text;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCTSTR b);
CString operator+(LPCTSTR a, const CString& b);
CString operator+(const CString& a, TCHAR b);
CString operator+(TCHAR a, const CString& b);

} // namespace win
