/*
 * Converts text between UTF-16 and UTF-8 in both directions, going through one code point at a
 * time. Neither function fails: input that encodes no character is replaced and the conversion
 * goes on. The two share no state and can be called in any order.
 */
#include "host/win/Utf8.h"

namespace win
{

std::string ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        char32_t c = text[i];
        // The bound is tested before the next unit is read, and ++i consumes the low half. D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate left without its
        // partner falls to the next branch.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;

        if (c < 0x80) // U+0000..U+007F
            out += static_cast<char>(c);
        else if (c < 0x800) // U+0080..U+07FF
        {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else if (c < 0x10000) // U+0800..U+FFFF
        {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
        else // U+10000..U+10FFFF
        {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view bytes)
{
    std::u16string out;
    // Enough for any input, since a sequence never yields more units than it has bytes.
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size())
    {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int extra = 0;
        char32_t c = 0;
        // The smallest value that needs this sequence length. C0 80 decodes to 0, below 0x80, and
        // is rejected as overlong.
        char32_t minimum = 0;
        if (lead < 0x80)
            c = lead;
        else if ((lead & 0xE0) == 0xC0)
            extra = 1, c = lead & 0x1F, minimum = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            extra = 2, c = lead & 0x0F, minimum = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            extra = 3, c = lead & 0x07, minimum = 0x10000;
        else
        {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // Stops at the first byte that is not a continuation, so j passes the whole sequence only
        // when good stays true.
        size_t j = i + 1;
        bool good = true;
        for (int k = 0; k < extra; ++k, ++j)
        {
            if (j >= bytes.size() || (static_cast<unsigned char>(bytes[j]) & 0xC0) != 0x80)
            {
                good = false;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(bytes[j]) & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        if (!good || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        {
            out += u'\uFFFD';
            // A complete but invalid sequence is skipped whole; a broken one advances by its lead
            // byte alone. E2 82 41 gives U+FFFD for E2, another for the stray 82, then "A".
            i = good ? j : i + 1;
            continue;
        }
        if (c >= 0x10000) // U+10000..U+10FFFF as a surrogate pair
        {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        else
            out += static_cast<char16_t>(c);
        i = j;
    }
    return out;
}

} // namespace win
