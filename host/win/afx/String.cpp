/*
 * Wraps one std::u16string, m_text, in an interface that takes int positions and counts. The
 * cutting, inserting and deleting operations pass those through Clamp, so a value out of range
 * shortens the effect instead of throwing, while the searches answer -1. In the constructors,
 * assignments and edits a null text pointer counts as empty or changes nothing. GetBuffer hands
 * out the storage of m_text itself, so ReleaseBuffer has to follow before the length is meaningful
 * again.
 */
#include "host/win/afx/String.h"

#include "host/win/CodePage.h"
#include "host/win/WideText.h"

#include <algorithm>

namespace win
{
namespace
{

// Turns a signed count or position into one that std::u16string accepts: with limit 5, -3 gives 0,
// 2 gives 2 and 9 gives 5.
size_t Clamp(int value, size_t limit)
{
    return value < 0 ? 0 : std::min(size_t(value), limit);
}

// A null set contains nothing, so trimming with one changes nothing. The terminator ends the loop
// before it is compared, so a 0 unit is not found either.
bool In(LPCTSTR chars, TCHAR c)
{
    for (const TCHAR* p = chars; p && *p; ++p)
        if (*p == c)
            return true;
    return false;
}

} // namespace

CString::CString(LPCTSTR text) : m_text(text ? text : u"") {}

// Takes exactly length units, zeros included, without looking for a terminator; the caller
// guarantees that many are readable.
CString::CString(LPCTSTR text, int length)
{
    if (text && length > 0)
        m_text.assign(text, size_t(length));
}

CString::CString(const char* text) : m_text(text ? AnsiToWide(text) : std::u16string()) {}

CString::CString(TCHAR ch, int repeat) : m_text(size_t(std::max(repeat, 0)), ch) {}

CString& CString::operator=(LPCTSTR text)
{
    // Assigning from its own buffer stays correct: the copy is made first.
    std::u16string copy(text ? text : u"");
    m_text.swap(copy);
    return *this;
}

CString& CString::operator=(const char* text)
{
    m_text = text ? AnsiToWide(text) : std::u16string();
    return *this;
}

CString& CString::operator=(TCHAR ch)
{
    m_text.assign(1, ch);
    return *this;
}

TCHAR CString::GetAt(int index) const
{
    return index >= 0 && size_t(index) < m_text.size() ? m_text[size_t(index)] : TCHAR(0);
}

// Writing a 0 does not shorten the text: GetLength stays as it was.
void CString::SetAt(int index, TCHAR ch)
{
    if (index >= 0 && size_t(index) < m_text.size())
        m_text[size_t(index)] = ch;
}

CString& CString::operator+=(const CString& text)
{
    m_text += text.m_text;
    return *this;
}

CString& CString::operator+=(LPCTSTR text)
{
    // The temporary copy keeps the source intact when text points into this string and the append
    // moves the buffer.
    if (text)
        m_text += std::u16string(text);
    return *this;
}

CString& CString::operator+=(TCHAR ch)
{
    m_text += ch;
    return *this;
}

void CString::Append(LPCTSTR text, int length)
{
    if (text && length > 0)
        m_text.append(std::u16string(text, size_t(length)));
}

int CString::Compare(LPCTSTR text) const
{
    // Only a bare pointer is passed, so the length of m_text does not travel along; the == of two
    // CStrings compares the whole texts instead.
    return WcsCmp(m_text.c_str(), text);
}

int CString::CompareNoCase(LPCTSTR text) const
{
    return WcsICmp(m_text.c_str(), text);
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    // The count is limited by what remains after first: on "hello", Mid(2, 10) gives from 2 and n
    // 3, so "llo". A negative first becomes 0 without reducing count, so Mid(-2, 3) is "hel".
    size_t from = Clamp(first, m_text.size());
    size_t n = Clamp(count, m_text.size() - from);
    return CString(std::u16string_view(m_text).substr(from, n));
}

CString CString::Left(int count) const
{
    return CString(std::u16string_view(m_text).substr(0, Clamp(count, m_text.size())));
}

CString CString::Right(int count) const
{
    size_t n = Clamp(count, m_text.size());
    return CString(std::u16string_view(m_text).substr(m_text.size() - n));
}

int CString::Find(TCHAR ch, int start) const
{
    // A start equal to the length is allowed: a character is not found there, but the empty text
    // in the overload below is.
    if (start < 0 || size_t(start) > m_text.size())
        return -1;
    size_t at = m_text.find(ch, size_t(start));
    return at == std::u16string::npos ? -1 : int(at);
}

int CString::Find(LPCTSTR text, int start) const
{
    if (!text || start < 0 || size_t(start) > m_text.size())
        return -1;
    size_t at = m_text.find(text, size_t(start));
    return at == std::u16string::npos ? -1 : int(at);
}

int CString::ReverseFind(TCHAR ch) const
{
    size_t at = m_text.rfind(ch);
    return at == std::u16string::npos ? -1 : int(at);
}

int CString::FindOneOf(LPCTSTR chars) const
{
    if (!chars)
        return -1;
    size_t at = m_text.find_first_of(chars);
    return at == std::u16string::npos ? -1 : int(at);
}

int CString::Replace(TCHAR from, TCHAR to)
{
    int n = 0;
    for (auto& c : m_text)
        if (c == from)
        {
            c = to;
            ++n;
        }
    return n;
}

int CString::Replace(LPCTSTR from, LPCTSTR to)
{
    // An empty pattern would match at pos again and again without moving it, and the loop would
    // not end.
    if (!from || !*from)
        return 0;
    const std::u16string f(from);
    const std::u16string t(to ? to : u"");
    // The result is built aside, so inserted text is not searched again. Replacing "aa" by "b" in
    // "aaa" matches at 0, moves pos to 2, finds no more and appends the remaining "a": "ba", with
    // 1 replacement.
    std::u16string out;
    int n = 0;
    size_t pos = 0;
    for (;;)
    {
        size_t at = m_text.find(f, pos);
        if (at == std::u16string::npos)
            break;
        out.append(m_text, pos, at - pos);
        out += t;
        pos = at + f.size();
        ++n;
    }
    out.append(m_text, pos, std::u16string::npos);
    m_text.swap(out);
    return n;
}

int CString::Remove(TCHAR ch)
{
    const size_t before = m_text.size();
    // std::remove only moves the kept units forward; erase then cuts off the leftover tail.
    m_text.erase(std::remove(m_text.begin(), m_text.end(), ch), m_text.end());
    return int(before - m_text.size());
}

int CString::Insert(int index, TCHAR ch)
{
    // A negative index inserts at the front and one past the end appends.
    m_text.insert(Clamp(index, m_text.size()), 1, ch);
    return GetLength();
}

int CString::Insert(int index, LPCTSTR text)
{
    if (text)
        m_text.insert(Clamp(index, m_text.size()), std::u16string(text));
    return GetLength();
}

int CString::Delete(int index, int count)
{
    size_t from = Clamp(index, m_text.size());
    m_text.erase(from, Clamp(count, m_text.size() - from));
    return GetLength();
}

CString& CString::Trim()
{
    // The right end goes first, so the erase at the front has fewer units to move.
    return TrimRight().TrimLeft();
}

CString& CString::TrimLeft()
{
    size_t i = 0;
    while (i < m_text.size() && IsWSpace(m_text[i]))
        ++i;
    m_text.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    size_t n = m_text.size();
    while (n > 0 && IsWSpace(m_text[n - 1]))
        --n;
    m_text.resize(n);
    return *this;
}

CString& CString::Trim(LPCTSTR chars)
{
    return TrimRight(chars).TrimLeft(chars);
}

CString& CString::TrimLeft(LPCTSTR chars)
{
    size_t i = 0;
    while (i < m_text.size() && In(chars, m_text[i]))
        ++i;
    m_text.erase(0, i);
    return *this;
}

CString& CString::TrimRight(LPCTSTR chars)
{
    size_t n = m_text.size();
    while (n > 0 && In(chars, m_text[n - 1]))
        --n;
    m_text.resize(n);
    return *this;
}

CString& CString::MakeUpper()
{
    for (auto& c : m_text)
        c = ToWUpper(c);
    return *this;
}

CString& CString::MakeLower()
{
    for (auto& c : m_text)
        c = ToWLower(c);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_text.begin(), m_text.end());
    return *this;
}

void CString::FormatV(LPCTSTR format, va_list args)
{
    // VFormat finishes before m_text is replaced, so arguments may point into this string's old
    // text.
    m_text = format ? VFormat(format, args) : std::u16string();
}

void CString::AppendFormatV(LPCTSTR format, va_list args)
{
    if (format)
        m_text += VFormat(format, args);
}

void CString::Format(LPCTSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(LPCTSTR format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

LPTSTR CString::GetBuffer(int minLength)
{
    // Only grows, and the added units are 0. With "abc", GetBuffer(10) makes the length 10 until
    // ReleaseBuffer() finds the first 0 and sets it back to 3. The pointer lasts until the text is
    // next changed.
    if (minLength > GetLength())
        m_text.resize(size_t(minLength));
    return m_text.data();
}

LPTSTR CString::GetBufferSetLength(int length)
{
    m_text.resize(size_t(std::max(length, 0)));
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // Without a 0 the search ends at the end of the text and the full length stays. A newLength
    // above the current size is cut to it, so this call does not grow the text.
    if (newLength < 0)
        newLength = int(std::find(m_text.begin(), m_text.end(), u'\0') - m_text.begin());
    m_text.resize(Clamp(newLength, m_text.size()));
}

CString operator+(const CString& a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, LPCTSTR b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(LPCTSTR a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(const CString& a, TCHAR b)
{
    CString r(a);
    r += b;
    return r;
}

CString operator+(TCHAR a, const CString& b)
{
    CString r(a);
    r += b;
    return r;
}

} // namespace win
