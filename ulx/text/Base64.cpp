/*
 * Turns bytes into base64 text and back by way of two constant tables: the alphabet for encoding
 * and its inverse, built at compile time, for decoding. Encode writes straight into the buffer of
 * a CUlxString, so it sizes that buffer first and resets the cached length last. Both Decode forms
 * run the same loop, which gathers four characters into 24 bits and splits them into up to three
 * bytes.
 */
#include "ulx/text/Base64.h"

#include <climits>

namespace
{

constexpr char16_t kAlphabet[] =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each 7-bit character: its alphabet index, 0 for the padding "=", -1 otherwise.
struct DecodeTable
{
    signed char value[128];
    constexpr DecodeTable() : value()
    {
        for (signed char& v : value)
            v = -1;
        for (int i = 0; i < 64; ++i)
            value[kAlphabet[i]] = static_cast<signed char>(i);
        // Padding has to pass the test for valid characters and add zero bits; Decode tells it
        // from "A", which is also 0, by its padding flags.
        value['='] = 0;
    }
};
constexpr DecodeTable kDecode;

} // namespace

bool CUlxBase64::Encode(const unsigned char* bytes, int count, CUlxString& text, bool append)
{
    if (count < 0 || (count > 0 && !bytes))
        return false;
    const long long start = append ? text.Length() : 0;
    // Half as much again plus 4 covers four characters for a started group of three bytes and the
    // terminator: 1 byte gives 2 + 4 = 6 units, of which 5 are written.
    const long long room = start + (static_cast<long long>(count) * 150 + 50) / 100 + 4;
    if (room > INT_MAX / 4)
        return false;
    char16_t* out = text.GetBufferExact(static_cast<int>(room));
    if (!out)
        return false;
    out += start;
    int i = 0;
    for (; i + 3 <= count; i += 3)
    {
        const unsigned b0 = bytes[i], b1 = bytes[i + 1], b2 = bytes[i + 2];
        *out++ = kAlphabet[b0 >> 2];
        *out++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *out++ = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
        *out++ = kAlphabet[b2 & 63];
    }
    if (count - i == 2)
    {
        const unsigned b0 = bytes[i], b1 = bytes[i + 1];
        *out++ = kAlphabet[b0 >> 2];
        *out++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *out++ = kAlphabet[(b1 & 15) << 2];
        *out++ = u'=';
    }
    else if (count - i == 1)
    {
        const unsigned b0 = bytes[i];
        *out++ = kAlphabet[b0 >> 2];
        *out++ = kAlphabet[(b0 & 3) << 4];
        *out++ = u'=';
        *out++ = u'=';
    }
    *out = 0;
    text.InvalidateLength();
    return true;
}

int CUlxBase64::Decode(unsigned char* bytes, const char16_t* text)
{
    return Decode(bytes, INT_MAX, text);
}

int CUlxBase64::Decode(unsigned char* bytes, int capacity, const char16_t* text)
{
    if (!text)
        return 0;
    int total = 0;
    const auto put = [&](unsigned value)
    {
        // Counting goes on with null bytes or past the capacity, so a first call can measure the
        // result.
        if (bytes && total < capacity)
            bytes[total] = static_cast<unsigned char>(value);
        ++total;
    };
    unsigned group[4];
    bool padding[4];
    int filled = 0;
    // Only the low 8 bits of each unit count; a unit whose low byte is 0 ends the text.
    for (; (*text & 0xFF) != 0; ++text)
    {
        const unsigned c = *text & 0xFF;
        if (c >= 0x80 || kDecode.value[c] < 0)
            continue;
        group[filled] = static_cast<unsigned>(kDecode.value[c]);
        padding[filled] = c == '=';
        if (++filled < 4)
            continue;
        filled = 0;
        // "TQ==" gives 19, 16, 0, 0: the top 8 bits are 19 * 4 + 1 = 77, "M", and the two padding
        // flags end the group after that byte.
        const unsigned bits = (group[0] << 18) | (group[1] << 12) | (group[2] << 6) | group[3];
        put(bits >> 16);
        if (padding[2] && padding[3])
            continue;
        put((bits >> 8) & 0xFF);
        if (!padding[3])
            put(bits & 0xFF);
    }
    // A group cut short by the end of the text: two characters give one byte, three two.
    if (filled >= 2)
    {
        unsigned bits = (group[0] << 18) | (group[1] << 12);
        if (filled == 3)
            bits |= group[2] << 6;
        put(bits >> 16);
        if (filled == 3)
            put((bits >> 8) & 0xFF);
    }
    return total;
}
