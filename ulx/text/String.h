#pragma once
// The utility library's string: UTF-16 text with value semantics, fixed number formats,
// number-syntax checks and XML escaping. Narrow text is the ANSI code page (Windows-1252).
//
// Storage comes from qxmalloc/qxrealloc and never shrinks. The capacity counts characters
// including the terminator. ReserveGrow(n) raises n (below 32: 32; up to 100,000: 4n;
// above: n + 10,000) before Reserve, so repeated appends reallocate rarely: assigning a
// 10-character text to a new string gives capacity 33, a 40-character text 165.
//
// A string without text of its own (default-constructed, or copied from an empty one) shares
// one read-only terminator and allocates nothing until text arrives; its capacity is 1 all
// the same. A read document holds hundreds of thousands of such strings.
//
// The length is counted on demand and remembered; after writing through GetBuffer the
// caller calls InvalidateLength(). Operations that cannot report failure throw
// std::bad_alloc when the allocator gives no memory; GetBuffer and GetBufferExact answer
// null instead.
#include <cstdarg>

class CUlxString
{
public:
    CUlxString();
    CUlxString(const CUlxString& other);
    CUlxString(const char16_t* text);
    // Exactly count characters of text (which must hold them), then a terminator.
    CUlxString(const char16_t* text, int count);
    CUlxString(const char* text);
    explicit CUlxString(char16_t c);
    explicit CUlxString(char c);
    ~CUlxString();

    CUlxString& operator=(const CUlxString& other);
    CUlxString& operator=(const char16_t* text);
    CUlxString& operator=(const char* text);
    CUlxString& operator=(char16_t c);
    CUlxString& operator=(char c);
    // "%.15g"
    CUlxString& operator=(double value);
    // Widened to double, "%.4f"
    CUlxString& operator=(float value);
    // "%d"
    CUlxString& operator=(int value);
    // Exactly count characters of text; the source may lie inside this string's buffer.
    void Assign(const char16_t* text, int count);
    // The same with room for exactly them: the capacity becomes count + 1 unless it is more.
    // Read documents hold many short names and values; sizing them exactly instead of with
    // the growth margin keeps a tree several times smaller and its text close together.
    void AssignExact(const char16_t* text, int count);

    const char16_t* Text() const { return m_text; }
    // The text in the ANSI code page, valid until the next call or destruction. Calling it
    // again on an unchanged string answers the same pointer.
    const char* ToNarrow();
    int Length() const { return m_length >= 0 ? m_length : CountLength(); }
    bool IsEmpty() const { return m_text[0] == 0; }
    void Empty();
    void InvalidateLength() { m_length = -1; }
    unsigned Capacity() const { return m_capacity; }

    // Exact: capacity becomes n + 1 when that is more than it is. Answers the capacity.
    unsigned Reserve(int n);
    unsigned ReserveGrow(int n);
    // Room for n characters (terminator included) to write into; null when no memory.
    char16_t* GetBuffer(int n);
    char16_t* GetBufferExact(int n);

    // Unchecked access; 0 <= i < Length().
    char16_t GetAt(int i) const { return m_text[i]; }
    char16_t operator[](int i) const { return m_text[i]; }
    void SetAt(int i, char16_t c);
    // The first byte of character i in the ANSI code page.
    char GetAtNarrow(int i) const;
    void SetAtNarrow(int i, char byte);

    int CompareNoCase(const char16_t* text) const;
    bool EqualsNoCase(const char16_t* text) const { return CompareNoCase(text) == 0; }
    bool NotEqualsNoCase(const char16_t* text) const { return CompareNoCase(text) != 0; }
    bool StartsWithNoCase(const CUlxString& prefix) const;
    // The whole text is one of the five named XML entities, ignoring case.
    bool IsXmlEntity() const { return IsXmlEntity(Text(), Length()); }
    // The same test on a run of text that need not be a string of its own.
    static bool IsXmlEntity(const char16_t* text, int length);
    // Index of the first occurrence at or after start, or -1.
    int Find(char16_t c, int start = 0) const;
    int Find(const char16_t* text, int start = 0) const;
    int FindNarrow(char byte) const;
    int Count(char16_t c) const;
    // Index of the first character whose ANSI byte is above 127, or -1.
    int FirstNonAsciiIndex() const;

    void Append(const char16_t* text);
    void Append(char16_t c);
    CUlxString& operator+=(const CUlxString& other);
    CUlxString& operator+=(const char16_t* text);
    CUlxString& operator+=(char16_t c);
    // index is clamped to 0..Length(); answers the new length.
    int Insert(int index, const char16_t* text);
    int Insert(int index, char16_t c, int count = 1);
    CUlxString Mid(int index, int count) const;
    CUlxString Mid(int index) const;
    CUlxString Left(int count) const;

    // White space as the runtime's wide white-space test sees it.
    void TrimLeft();
    void TrimRight();
    void Trim();
    // Characters contained in set; an empty set removes nothing.
    void TrimLeft(const char16_t* set);
    void TrimRight(const char16_t* set);
    void TrimLeft(char16_t c);
    void TrimRight(char16_t c);
    void TrimLeft(char c);
    void TrimRight(char c);
    void MakeUpper();

    // Replaces every occurrence of pattern; replacement text is never searched again.
    // Answers the number of replacements.
    int Replace(const char16_t* pattern, const char16_t* replacement);

    // printf-style formatting in which "%s" takes narrow text (const char*) and "%S" wide
    // text (const char16_t*): every "%s" and "%S" of the format is swapped before the wide
    // runtime formats it. The swap is textual: "%5s" is not swapped and takes wide text, and
    // "%%s" becomes "%%S". A narrow format is converted from the ANSI code page first.
    void Format(const char16_t* format, ...);
    void Format(const char* format, ...);
    void FormatV(const char16_t* format, va_list args);

    // Digits, '.', ',', '+', '-', 'e', 'E' only, at most one of '.'/',' and one of 'e'/'E',
    // after trimming white space. Empty is false, only white space is true.
    bool IsNumber() const;
    // The text begins with count comma-separated parts that each pass IsNumber().
    bool IsNumberList(int count) const;
    // The five named entities ("&" first); then EncodeNonAscii() when asked.
    void XmlEscape(bool encodeNonAscii);
    // The five named entities back ("&amp;" last); numeric references stay.
    void XmlUnescape();
    // Every character whose ANSI byte b is above 127 becomes "&#b;".
    void EncodeNonAscii();

private:
    // Copies count characters after ReserveGrow(grow), or after Reserve(count) when grow is
    // negative; the source may be our own buffer.
    void CopyFrom(const char16_t* text, int count, int grow);
    bool Aliases(const char16_t* p) const;
    void RemoveHead(int count);
    int CountLength() const;
    // Ends the text at length, which must lie within it.
    void Truncate(int length);
    bool OwnsText() const { return m_text != SharedTerminator(); }
    // The text made the string's own before it is written through; null when no memory.
    char16_t* WritableText();
    static char16_t* SharedTerminator()
    {
        // Never written through: every write of text allocates first (WritableText).
        static const char16_t terminator[2] = {0, 0};
        return const_cast<char16_t*>(terminator);
    }

    char16_t* m_text = SharedTerminator();
    char* m_narrow = nullptr;
    unsigned m_capacity = 1;
    mutable int m_length = 0;
};

CUlxString operator+(const CUlxString& left, const CUlxString& right);
CUlxString operator+(const char16_t* left, const CUlxString& right);
CUlxString operator+(const CUlxString& left, const char16_t* right);
bool operator==(const CUlxString& left, const CUlxString& right);
bool operator==(const CUlxString& left, const char16_t* right);
bool operator<(const CUlxString& left, const CUlxString& right);
