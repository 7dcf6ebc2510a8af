#pragma once
// Base64 with the standard alphabet ("A"-"Z", "a"-"z", "0"-"9", "+", "/") and "=" padding,
// without line breaks. Decoding skips every character outside the alphabet (white space,
// line breaks, anything else) and reads the end of the text as padding.
#include "ulx/text/String.h"

class CUlxBase64
{
public:
    CUlxBase64() = default;
    virtual ~CUlxBase64() = default;

    // Writes the base64 form of count bytes into text, behind its content when append is
    // set, in place of it otherwise. False only when the string's storage is not available.
    bool Encode(const unsigned char* bytes, int count, CUlxString& text, bool append);
    // Decodes text into bytes and answers the number of bytes. With null bytes it only
    // counts. Bytes must have room for the result: never more than the number of
    // characters of the text.
    int Decode(unsigned char* bytes, const char16_t* text);
    // The same, writing no more than capacity bytes; still answers the full number.
    int Decode(unsigned char* bytes, int capacity, const char16_t* text);
};
