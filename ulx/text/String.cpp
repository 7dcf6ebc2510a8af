/*
 * Implements a UTF-16 string with a cached length, a growing buffer and a second, narrow copy made
 * on request. A string without text of its own points at a shared terminator that must not be
 * written, so editing code first obtains a buffer or leaves early. Assignments mostly end in
 * CopyFrom, and room is made through Need, which turns a failed allocation into std::bad_alloc.
 * Sources may lie inside the string's own buffer, which is why several methods note an offset or
 * take a copy before they reallocate or overwrite. Search, formatting, number checks and XML
 * escaping are built on these steps.
 */
#include "ulx/text/String.h"

#include "ulx/text/Growth.h"

#include "host/quxel/Memory.h"
#include "host/win/CodePage.h"
#include "host/win/WideText.h"

#include <cassert>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{

int TextLength(const char16_t* text)
{
    if (!text)
        return 0;
    const char16_t* end = text;
    while (*end)
        ++end;
    return static_cast<int>(end - text);
}

bool SameText(const char16_t* a, const char16_t* b)
{
    while (*a && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

unsigned char AnsiByte(char16_t c)
{
    return win::WideToAnsiChar(c);
}

bool InSet(char16_t c, const char16_t* set)
{
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

// Formats the ~50-character number texts; the runtime never needs more for these.
void FormatNumber(CUlxString& target, const char16_t* format, ...)
{
    char16_t buffer[64];
    va_list args;
    va_start(args, format);
    const int written = win::VSWPrintf(buffer, 64, format, args);
    va_end(args);
    // The longest float text still fits the 64 units: a sign, 39 digits, the point and 4 decimals
    // make 45.
    target.Assign(buffer, written < 0 ? TextLength(buffer) : written);
}

constexpr const char16_t* kEntities[] = {u"&quot;", u"&apos;", u"&lt;", u"&gt;", u"&amp;"};

} // namespace

// ---- storage

unsigned CUlxString::Reserve(int n)
{
    // The capacity counts the terminator, so Reserve(3) answers at least 4 and, when it allocates,
    // takes 5 units.
    if (n < 0)
        n = 0;
    if (static_cast<unsigned>(n) + 1 > m_capacity)
    {
        // One spare character beyond the capacity, as the buffer has always had.
        const size_t bytes = (static_cast<size_t>(n) + 2) * sizeof(char16_t);
        const bool owned = OwnsText();
        // The shared terminator did not come from this allocator, so it must not reach qxrealloc;
        // null asks for a new block instead. An owned block keeps its text, which Append and
        // Insert rely on.
        auto* grown = static_cast<char16_t*>(qxrealloc(owned ? m_text : nullptr, bytes));
        // The old buffer and capacity stay in force on failure; callers notice it by comparing the
        // answer with what they need.
        if (!grown)
            return m_capacity;
        // A new block holds no text yet, so it is made an empty string before anyone reads it.
        if (!owned)
            grown[0] = 0;
        m_text = grown;
        m_capacity = static_cast<unsigned>(n) + 1;
    }
    return m_capacity;
}

unsigned CUlxString::ReserveGrow(int n)
{
    // A request for 5 becomes 32 and gives capacity 33; one for 40 becomes 160 and gives 161. The
    // limit keeps the + 1 in Reserve within an int.
    long long wanted = GrownCapacity(n);
    if (wanted > INT_MAX - 2)
        wanted = INT_MAX - 2;
    return Reserve(static_cast<int>(wanted));
}

char16_t* CUlxString::GetBuffer(int n)
{
    if (n < 0)
        return nullptr;
    // Here n counts units of capacity, so a caller that needs a terminator must include it, as
    // FormatV does with length + 1. GetBufferExact adds that unit itself.
    if (m_capacity < static_cast<unsigned>(n))
        ReserveGrow(n);
    return m_capacity < static_cast<unsigned>(n) ? nullptr : WritableText();
}

char16_t* CUlxString::GetBufferExact(int n)
{
    if (n < 0 || Reserve(n) < static_cast<unsigned>(n) + 1)
        return nullptr;
    return WritableText();
}

char16_t* CUlxString::WritableText()
{
    if (OwnsText())
        return m_text;
    // The shared terminator is never written: the caller gets a buffer of the capacity
    // (and the spare character) the string already answers.
    auto* own = static_cast<char16_t*>(qxmalloc((m_capacity + 1) * sizeof(char16_t)));
    if (!own)
        return nullptr;
    own[0] = 0;
    m_text = own;
    return m_text;
}

namespace
{

// ReserveGrow(grow), which must leave room for `units` characters including the
// terminator, or std::bad_alloc.
void Need(CUlxString& s, long long grow, long long units)
{
    // Units is what must fit, grow is what the growth rule starts from; they differ because
    // callers pass either a bare count or a count with the terminator.
    if (s.Capacity() >= units)
        return;
    // The limit is tested first so that the cast to int cannot overflow.
    if (grow > INT_MAX - 20000 || s.ReserveGrow(static_cast<int>(grow)) < units)
        throw std::bad_alloc();
}

void Need(CUlxString& s, long long units)
{
    Need(s, units, units);
}

} // namespace

// ---- construction and assignment

CUlxString::CUlxString() = default;

// Delegating to the default constructor gives CopyFrom a valid m_text to compare and grow from. It
// also means the destructor runs if the copy throws.
CUlxString::CUlxString(const CUlxString& other) : CUlxString()
{
    const int length = other.Length();
    CopyFrom(other.m_text, length, length + 1);
}

CUlxString::CUlxString(const char16_t* text) : CUlxString()
{
    *this = text;
}

CUlxString::CUlxString(const char16_t* text, int count) : CUlxString()
{
    Assign(text, count);
}

CUlxString::CUlxString(const char* text) : CUlxString()
{
    *this = text;
}

CUlxString::CUlxString(char16_t c) : CUlxString()
{
    *this = c;
}

CUlxString::CUlxString(char c) : CUlxString()
{
    *this = c;
}

CUlxString::~CUlxString()
{
    // The shared terminator belongs to no single string and must not be freed.
    if (OwnsText())
        qxfree(m_text);
    qxfree(m_narrow);
}

CUlxString& CUlxString::operator=(const CUlxString& other)
{
    if (this != &other)
    {
        const int length = other.Length();
        CopyFrom(other.m_text, length, length + 1);
    }
    return *this;
}

// Null and empty text both empty the string. Equal text is not copied, so buffer and capacity stay
// as they are; a pointer into the string's own buffer is handled by CopyFrom.
CUlxString& CUlxString::operator=(const char16_t* text)
{
    if (!text || !*text)
        Empty();
    else if (text != m_text && !SameText(text, m_text))
    {
        const int length = TextLength(text);
        CopyFrom(text, length, length + 1);
    }
    return *this;
}

CUlxString& CUlxString::operator=(const char* text)
{
    const int count = text ? static_cast<int>(std::strlen(text)) : 0;
    if (count == 0)
    {
        Empty();
        return *this;
    }
    // One unit per byte is enough room, since a multibyte character does not widen to more units
    // than it has bytes. The result of this string's own ToNarrow may be the source, because
    // m_narrow is left alone here.
    Need(*this, static_cast<long long>(count) + 1);
    const int converted =
        win::MultiByteToWideChar(win::CP_ACP, text, count, m_text, static_cast<int>(m_capacity));
    // The count passed above leaves out the source's terminator, so the conversion writes none.
    m_text[converted] = 0;
    m_length = converted;
    return *this;
}

CUlxString& CUlxString::operator=(char16_t c)
{
    if (c == 0)
        Empty();
    else
        CopyFrom(&c, 1, 2);
    return *this;
}

CUlxString& CUlxString::operator=(char c)
{
    return *this = win::AnsiToWideChar(static_cast<unsigned char>(c));
}

CUlxString& CUlxString::operator=(double value)
{
    // Up to 15 significant digits without trailing zeros: 0.5 gives "0.5", and 1e20 gives "1e+20".
    FormatNumber(*this, u"%.15g", value);
    return *this;
}

CUlxString& CUlxString::operator=(float value)
{
    // A fixed four decimals, so 2.5 gives "2.5000".
    FormatNumber(*this, u"%.4f", static_cast<double>(value));
    return *this;
}

CUlxString& CUlxString::operator=(int value)
{
    FormatNumber(*this, u"%d", value);
    return *this;
}

bool CUlxString::Aliases(const char16_t* p) const
{
    // Compared as integers because ordering pointers into unrelated blocks is not defined by the
    // language. The range includes the spare unit behind the capacity.
    const auto at = reinterpret_cast<uintptr_t>(p);
    const auto begin = reinterpret_cast<uintptr_t>(m_text);
    return at >= begin && at < begin + (m_capacity + 1) * sizeof(char16_t);
}

// Copies count units without looking for a terminator, so the caller must guarantee that many
// readable units.
void CUlxString::Assign(const char16_t* text, int count)
{
    CopyFrom(text, count, count);
}

void CUlxString::AssignExact(const char16_t* text, int count)
{
    if (!text || count <= 0 || Aliases(text))
    {
        // The -1 asks CopyFrom for an exact allocation; that path also handles null, an empty
        // count and a source in this buffer, where memcpy on overlapping text would be undefined.
        CopyFrom(text, count, -1);
        return;
    }
    // The common case, a source elsewhere, in one allocation and one copy.
    if (Reserve(count) < static_cast<unsigned>(count) + 1)
        throw std::bad_alloc();
    std::memcpy(m_text, text, static_cast<size_t>(count) * sizeof(char16_t));
    m_text[count] = 0;
    m_length = count;
}

// A grow of 0 or more is the starting value for the growth rule, a negative one asks for exactly
// count characters. Null text or a count of 0 or less empties the string and keeps its storage.
void CUlxString::CopyFrom(const char16_t* text, int count, int grow)
{
    if (!text || count <= 0)
    {
        Empty();
        return;
    }
    // A source inside our own buffer is found again by its offset after reallocation.
    const bool own = Aliases(text);
    const ptrdiff_t offset = own ? text - m_text : 0;
    if (grow >= 0)
        Need(*this, grow, static_cast<long long>(count) + 1);
    else if (Reserve(count) < static_cast<unsigned>(count) + 1)
        throw std::bad_alloc();
    if (own)
        text = m_text + offset;
    // Source and target may overlap: assigning 3 characters from offset 2 of "abcdef" moves "cde"
    // to the front of the same buffer.
    std::memmove(m_text, text, static_cast<size_t>(count) * sizeof(char16_t));
    m_text[count] = 0;
    m_length = count;
}

void CUlxString::Empty()
{
    Truncate(0);
}

// Length must lie within the present text; the buffer and its capacity are kept for reuse.
void CUlxString::Truncate(int length)
{
    // Also keeps the shared terminator of a string without text unwritten.
    if (m_text[length])
        m_text[length] = 0;
    m_length = length;
}

// ---- access

const char* CUlxString::ToNarrow()
{
    const int length = Length();
    // Two bytes for each unit, as double-byte code pages need, and room for the terminator.
    const size_t bytes = 2 * static_cast<size_t>(length) + 2;
    auto* fresh = static_cast<char*>(qxmalloc(bytes));
    if (!fresh)
        throw std::bad_alloc();
    const int converted =
        win::WideCharToMultiByte(win::CP_ACP, m_text, length, fresh, static_cast<int>(bytes));
    fresh[converted] = 0;
    // When the bytes are unchanged the old copy is kept, so a pointer handed out earlier stays
    // valid. It ends with the next call that gives different bytes, or with the string; the caller
    // must not free it.
    if (m_narrow && std::strcmp(m_narrow, fresh) == 0)
    {
        qxfree(fresh);
        return m_narrow;
    }
    qxfree(m_narrow);
    m_narrow = fresh;
    return m_narrow;
}

int CUlxString::CountLength() const
{
    // A const method may store this because the length is a cache; it is found by walking to the
    // first terminator, so the buffer must be terminated.
    m_length = TextLength(m_text);
    return m_length;
}

void CUlxString::SetAt(int i, char16_t c)
{
    // The terminator's own place is excluded, which also keeps an empty string's shared terminator
    // from being written.
    assert(i >= 0 && i < Length());
    m_text[i] = c;
    // Writing 0 cuts the text there, so the cached length has to follow.
    if (c == 0)
        m_length = i;
}

char CUlxString::GetAtNarrow(int i) const
{
    // Unlike SetAt, reading at Length() is allowed and converts the terminator.
    assert(i >= 0 && i <= Length());
    return static_cast<char>(AnsiByte(m_text[i]));
}

void CUlxString::SetAtNarrow(int i, char byte)
{
    SetAt(i, win::AnsiToWideChar(static_cast<unsigned char>(byte)));
}

// ---- comparison and search

int CUlxString::CompareNoCase(const char16_t* text) const
{
    return win::WcsICmp(m_text, text ? text : u"");
}

bool CUlxString::StartsWithNoCase(const CUlxString& prefix) const
{
    const int count = prefix.Length();
    // An empty prefix counts as no match, not as a match with everything.
    if (count == 0 || count > Length())
        return false;
    return win::WcsNICmp(m_text, prefix.m_text, static_cast<size_t>(count)) == 0;
}

bool CUlxString::IsXmlEntity(const char16_t* text, int length)
{
    // The length must agree as well, so "&amp;" followed by more text matches when length is 5 and
    // not when it is 6. Case is ignored: "&AMP;" is accepted.
    for (const char16_t* entity : kEntities)
        if (TextLength(entity) == length &&
            win::WcsNICmp(text, entity, static_cast<size_t>(length)) == 0)
            return true;
    return false;
}

int CUlxString::Find(char16_t c, int start) const
{
    const int length = Length();
    // A negative start means the beginning. The terminator lies outside the loop, so searching for
    // 0 answers -1.
    for (int i = start < 0 ? 0 : start; i < length; ++i)
        if (m_text[i] == c)
            return i;
    return -1;
}

int CUlxString::Find(const char16_t* text, int start) const
{
    const int count = TextLength(text);
    const int length = Length();
    if (count == 0)
        return -1;
    // Stopping at i + count <= length keeps memcmp inside the text. An empty pattern has already
    // been answered with -1.
    for (int i = start < 0 ? 0 : start; i + count <= length; ++i)
        if (m_text[i] == text[0] &&
            std::memcmp(m_text + i, text, static_cast<size_t>(count) * sizeof(char16_t)) == 0)
            return i;
    return -1;
}

int CUlxString::FindNarrow(char byte) const
{
    return Find(win::AnsiToWideChar(static_cast<unsigned char>(byte)));
}

int CUlxString::Count(char16_t c) const
{
    int count = 0;
    for (const char16_t* p = m_text; *p; ++p)
        count += *p == c;
    return count;
}

int CUlxString::FirstNonAsciiIndex() const
{
    // The ANSI byte decides, not the value of the unit; EncodeNonAscii uses the same test, so both
    // agree on what needs encoding.
    for (int i = 0; m_text[i]; ++i)
        if (AnsiByte(m_text[i]) > 127)
            return i;
    return -1;
}

// ---- editing

void CUlxString::Append(const char16_t* text)
{
    const int count = TextLength(text);
    if (count == 0)
        return;
    const bool own = Aliases(text);
    // Need may move the buffer, which would leave a pointer into it dangling; the offset survives
    // the move.
    const ptrdiff_t offset = own ? text - m_text : 0;
    const int length = Length();
    Need(*this, static_cast<long long>(length) + count + 1);
    if (own)
        text = m_text + offset;
    std::memmove(m_text + length, text, static_cast<size_t>(count) * sizeof(char16_t));
    // The count was taken beforehand and the terminator is written last, because appending a
    // string to itself overwrites its old terminator: "ab" copies 2 units to index 2 and ends at
    // 4.
    m_length = length + count;
    m_text[m_length] = 0;
}

void CUlxString::Append(char16_t c)
{
    if (c == 0)
        return;
    const int length = Length();
    Need(*this, static_cast<long long>(length) + 2);
    m_text[length] = c;
    m_text[length + 1] = 0;
    m_length = length + 1;
}

CUlxString& CUlxString::operator+=(const CUlxString& other)
{
    Append(other.m_text);
    return *this;
}

CUlxString& CUlxString::operator+=(const char16_t* text)
{
    Append(text);
    return *this;
}

CUlxString& CUlxString::operator+=(char16_t c)
{
    Append(c);
    return *this;
}

int CUlxString::Insert(int index, const char16_t* text)
{
    const int length = Length();
    const int count = TextLength(text);
    if (count == 0)
        return length;
    if (Aliases(text))
    {
        // Opening the gap would shift a source inside this buffer, so it is copied out first. The
        // copy has its own buffer, so the second call does not come back here.
        const CUlxString copy(text, count);
        return Insert(index, copy.m_text);
    }
    index = index < 0 ? 0 : (index > length ? length : index);
    Need(*this, static_cast<long long>(length) + count + 1);
    // The + 1 carries the terminator along: putting "cd" at 2 into "abef" moves "ef" and the
    // terminator to 4, then fills 2 and 3.
    std::memmove(m_text + index + count, m_text + index,
                 static_cast<size_t>(length - index + 1) * sizeof(char16_t));
    std::memcpy(m_text + index, text, static_cast<size_t>(count) * sizeof(char16_t));
    m_length = length + count;
    return m_length;
}

int CUlxString::Insert(int index, char16_t c, int count)
{
    const int length = Length();
    if (count <= 0 || c == 0)
        return length;
    // An index outside the text is pulled to the nearer end, as in the other Insert.
    index = index < 0 ? 0 : (index > length ? length : index);
    Need(*this, static_cast<long long>(length) + count + 1);
    std::memmove(m_text + index + count, m_text + index,
                 static_cast<size_t>(length - index + 1) * sizeof(char16_t));
    for (int i = 0; i < count; ++i)
        m_text[index + i] = c;
    m_length = length + count;
    return m_length;
}

CUlxString CUlxString::Mid(int index, int count) const
{
    const int length = Length();
    index = index < 0 ? 0 : index;
    count = count < 0 ? 0 : count;
    if (index >= length || count == 0)
        return CUlxString();
    // Compared by subtraction so that a very large count cannot overflow index + count.
    if (count > length - index)
        count = length - index;
    return CUlxString(m_text + index, count);
}

CUlxString CUlxString::Mid(int index) const
{
    // A negative index makes the count too large, and the other Mid cuts it back: Mid(-2) of "abc"
    // asks for 5 and gets "abc".
    return Mid(index, Length() - index);
}

CUlxString CUlxString::Left(int count) const
{
    return Mid(0, count);
}

// Count must not exceed the length; the trimming callers ensure this by stopping at the
// terminator. The terminator moves with the rest, and a count of 0 returns before anything is
// written.
void CUlxString::RemoveHead(int count)
{
    if (count <= 0)
        return;
    const int length = Length();
    std::memmove(m_text, m_text + count,
                 static_cast<size_t>(length - count + 1) * sizeof(char16_t));
    m_length = length - count;
}

void CUlxString::TrimLeft()
{
    int i = 0;
    while (m_text[i] && win::IsWSpace(m_text[i]))
        ++i;
    RemoveHead(i);
}

void CUlxString::TrimRight()
{
    int end = Length();
    while (end > 0 && win::IsWSpace(m_text[end - 1]))
        --end;
    Truncate(end);
}

void CUlxString::Trim()
{
    // Trimming the right end first leaves TrimLeft fewer characters to move.
    TrimRight();
    TrimLeft();
}

void CUlxString::TrimLeft(const char16_t* set)
{
    if (!set || !*set)
        return;
    int i = 0;
    while (m_text[i] && InSet(m_text[i], set))
        ++i;
    RemoveHead(i);
}

void CUlxString::TrimRight(const char16_t* set)
{
    if (!set || !*set)
        return;
    int end = Length();
    while (end > 0 && InSet(m_text[end - 1], set))
        --end;
    Truncate(end);
}

void CUlxString::TrimLeft(char16_t c)
{
    // A c of 0 makes an empty set, which trims nothing.
    const char16_t set[2] = {c, 0};
    TrimLeft(set);
}

void CUlxString::TrimRight(char16_t c)
{
    const char16_t set[2] = {c, 0};
    TrimRight(set);
}

void CUlxString::TrimLeft(char c)
{
    TrimLeft(win::AnsiToWideChar(static_cast<unsigned char>(c)));
}

void CUlxString::TrimRight(char c)
{
    TrimRight(win::AnsiToWideChar(static_cast<unsigned char>(c)));
}

void CUlxString::MakeUpper()
{
    // An empty string may still point at the shared terminator, so it is not handed over for
    // writing in place.
    if (m_text[0])
        win::WcsUpr(m_text);
}

// Answers the number of replacements. A null replacement deletes the matches, and inserted text is
// not searched again, so a replacement may contain the pattern, as "&amp;" contains "&".
int CUlxString::Replace(const char16_t* pattern, const char16_t* replacement)
{
    const int p = TextLength(pattern);
    if (p == 0 || IsEmpty())
        return 0;
    const int length = Length();
    // Matches are found in the original text, left to right without overlap: the same
    // places as searching on behind each replacement, in one pass instead of one per match.
    std::vector<int> matches;
    for (int i = Find(pattern, 0); i >= 0; i = Find(pattern, i + p))
        matches.push_back(i);
    if (matches.empty())
        return 0;
    // Pattern and replacement may point into this string's buffer.
    const std::u16string with(replacement ? replacement : u"");
    const int r = static_cast<int>(with.size());
    const int count = static_cast<int>(matches.size());
    // Turning "&" into "&amp;" in "a&b" gives 3 + (5 - 1) * 1 = 7 units, kept in long long so that
    // Need can refuse a sum beyond int.
    const long long grown = static_cast<long long>(length) + static_cast<long long>(r - p) * count;
    if (r > p)
        Need(*this, grown + 1);
    const size_t unit = sizeof(char16_t);
    if (r <= p)
    {
        // Shrinking or same size: the write position never overtakes the read position.
        int from = 0;
        int to = 0;
        for (int match : matches)
        {
            std::memmove(m_text + to, m_text + from, static_cast<size_t>(match - from) * unit);
            to += match - from;
            std::memcpy(m_text + to, with.data(), static_cast<size_t>(r) * unit);
            to += r;
            from = match + p;
        }
        // The text behind the last match follows, together with the terminator.
        std::memmove(m_text + to, m_text + from, static_cast<size_t>(length - from + 1) * unit);
    }
    else
    {
        // Growing: fill from the end so that nothing unread is overwritten.
        int from = length;
        auto to = static_cast<int>(grown);
        m_text[to] = 0;
        for (int k = count - 1; k >= 0; --k)
        {
            // In "a&b" the tail "b" goes from 2 to 6 and "&amp;" fills 1 to 5; the text before the
            // first match already stands where it belongs.
            const int tail = from - (matches[k] + p);
            to -= tail;
            std::memmove(m_text + to, m_text + matches[k] + p, static_cast<size_t>(tail) * unit);
            to -= r;
            std::memcpy(m_text + to, with.data(), static_cast<size_t>(r) * unit);
            from = matches[k];
        }
    }
    m_length = static_cast<int>(grown);
    return count;
}

// ---- formatting

void CUlxString::Format(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CUlxString::Format(const char* format, ...)
{
    // Widening the format first lets both forms share FormatV; a null format becomes an empty one
    // and empties the string.
    const CUlxString wide(format);
    va_list args;
    va_start(args, format);
    FormatV(wide.m_text, args);
    va_end(args);
}

void CUlxString::FormatV(const char16_t* format, va_list args)
{
    if (!format)
    {
        Empty();
        return;
    }
    // In this class "%s" is narrow and "%S" wide, the other way round from the wide runtime.
    // The swap is textual and has no limit on the number of conversions.
    std::u16string swapped(format);
    for (size_t i = 0; i + 1 < swapped.size(); ++i)
        if (swapped[i] == u'%')
        {
            if (swapped[i + 1] == u's')
                swapped[i + 1] = u'S';
            else if (swapped[i + 1] == u'S')
                swapped[i + 1] = u's';
        }

    va_list measure;
    // Measuring uses up an argument list, and args is still needed for the real formatting.
    va_copy(measure, args);
    const int length = win::VSCWPrintf(swapped.c_str(), measure);
    va_end(measure);
    // An empty result and a failed measurement are treated alike.
    if (length <= 0)
    {
        Empty();
        return;
    }
    // Formatting into a separate string lets the arguments point at this string's own text, which
    // is replaced once they have been read.
    CUlxString result;
    char16_t* buffer = result.GetBuffer(length + 1);
    if (!buffer)
        throw std::bad_alloc();
    win::VSWPrintf(buffer, static_cast<size_t>(length) + 1, swapped.c_str(), args);
    // The text was written through the raw buffer, so the cached length no longer holds.
    result.InvalidateLength();
    *this = result;
}

// ---- numbers and XML

bool CUlxString::IsNumber() const
{
    // The test looks at which characters occur, not at their order. Point and comma share one
    // count, so "-2,5" and "1e5" pass while "1.2.3" and "1,234.5" fail.
    if (IsEmpty())
        return false;
    CUlxString trimmed(*this);
    trimmed.Trim();
    int separators = 0;
    int exponents = 0;
    for (const char16_t* c = trimmed.m_text; *c; ++c)
    {
        const unsigned char b = AnsiByte(*c);
        if (b == '.' || b == ',')
            ++separators;
        else if (b == 'e' || b == 'E')
            ++exponents;
        else if (!(b >= '0' && b <= '9') && b != '+' && b != '-')
            return false;
    }
    return separators <= 1 && exponents <= 1;
}

bool CUlxString::IsNumberList(int count) const
{
    if (IsEmpty() || count < 1)
        return false;
    // A single number may use the comma as its decimal sign: "1,5" is one number here, but two
    // parts, 1 and 5, when count is 2.
    if (count == 1)
        return IsNumber();
    CUlxString list(*this);
    // With a comma at the end the last part is closed like the others and needs no special case.
    // Parts beyond count are not examined.
    list.Append(u',');
    int start = 0;
    for (int part = 0; part < count; ++part)
    {
        const int comma = list.Find(u',', start);
        if (comma < 0 || !list.Mid(start, comma - start).IsNumber())
            return false;
        start = comma + 1;
    }
    return true;
}

void CUlxString::XmlEscape(bool encodeNonAscii)
{
    if (IsEmpty())
        return;
    // The ampersand goes first, otherwise those of the later entities would be escaped again and
    // "<" would end as "&amp;lt;". The numeric references come last for the same reason.
    Replace(u"&", u"&amp;");
    Replace(u"\"", u"&quot;");
    Replace(u"'", u"&apos;");
    Replace(u"<", u"&lt;");
    Replace(u">", u"&gt;");
    if (encodeNonAscii)
        EncodeNonAscii();
}

void CUlxString::XmlUnescape()
{
    if (Find(u'&') < 0)
        return;
    Replace(u"&quot;", u"\"");
    Replace(u"&apos;", u"'");
    Replace(u"&lt;", u"<");
    Replace(u"&gt;", u">");
    // Last, so that "&amp;lt;" becomes the text "&lt;" and is not unescaped a second time to "<".
    // Numeric references such as "&#233;" are left as they are.
    Replace(u"&amp;", u"&");
}

void CUlxString::EncodeNonAscii()
{
    const int first = FirstNonAsciiIndex();
    if (first < 0)
        return;
    // The part before the first such character is taken over unchanged; the result is built apart
    // because it is longer than the text being read.
    std::u16string encoded(m_text, static_cast<size_t>(first));
    for (const char16_t* c = m_text + first; *c; ++c)
    {
        const unsigned char b = AnsiByte(*c);
        if (b > 127)
        {
            encoded += u"&#";
            // The ANSI byte is 128 to 255 here, so it has exactly three digits: 233 gives 2, 23 %
            // 10 = 3 and 3, written as "&#233;".
            encoded += static_cast<char16_t>(u'0' + b / 100);
            encoded += static_cast<char16_t>(u'0' + b / 10 % 10);
            encoded += static_cast<char16_t>(u'0' + b % 10);
            encoded += u';';
        }
        else
            encoded += *c;
    }
    Assign(encoded.data(), static_cast<int>(encoded.size()));
}

// ---- free operators

CUlxString operator+(const CUlxString& left, const CUlxString& right)
{
    CUlxString result(left);
    result += right;
    return result;
}

CUlxString operator+(const char16_t* left, const CUlxString& right)
{
    // A null left side counts as empty text, as in the assignment from a wide pointer.
    CUlxString result(left);
    result += right;
    return result;
}

CUlxString operator+(const CUlxString& left, const char16_t* right)
{
    CUlxString result(left);
    result += right;
    return result;
}

bool operator==(const CUlxString& left, const CUlxString& right)
{
    // Different lengths settle the answer without reading the texts.
    return left.Length() == right.Length() && SameText(left.Text(), right.Text());
}

bool operator==(const CUlxString& left, const char16_t* right)
{
    // Null compares equal to an empty string.
    return SameText(left.Text(), right ? right : u"");
}

bool operator<(const CUlxString& left, const CUlxString& right)
{
    return win::WcsCmp(left.Text(), right.Text()) < 0;
}
