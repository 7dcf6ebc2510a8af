#pragma once
// Conversion between UTF-16 (the wide text), UTF-32 code points and UTF-8. Made for one
// conversion: set one form, read the others; each computed form is cached until the next
// Set call.
//
// Valid code points are those up to U+10FFFD that are not surrogates. The UTF-8 decoder
// is lenient, as stored documents expect: continuation bytes are not checked, a stray
// continuation byte stands for the code point of the same number, and a sequence cut short
// by the end of the text ends it. A failed conversion answers an empty result: null from
// GetUtf8(), the empty text from GetWide().
#include "ulx/text/String.h"

#include <memory>

class CUlx_UTF
{
public:
    CUlx_UTF();
    CUlx_UTF(const CUlx_UTF&) = delete;
    CUlx_UTF& operator=(const CUlx_UTF&) = delete;
    virtual ~CUlx_UTF();

    void SetWide(const char16_t* text);
    const CUlxString& GetWide() const;
    // Zero-terminated bytes; with a length, the bytes end there or at a zero, whichever
    // comes first.
    void SetUtf8(const char* bytes, int length = -1);
    // Zero-terminated UTF-8 of the wide text, or null when it holds an unpaired surrogate.
    // Valid until the next Set call.
    const char* GetUtf8();
    // Bytes of GetUtf8() without the terminator (0 when it failed).
    int Utf8Length();
    // The code points, zero-terminated, or null when the text cannot be converted.
    const char32_t* GetCodePoints();
    int CodePointCount();

private:
    struct Record;
    std::unique_ptr<Record> m_record;
};
