/*
 * Converts between UTF-16, UTF-32 and UTF-8 with the code points as the hub. UTF-8 input is
 * decoded to code points and from there to wide text at once; wide input is only stored, and a
 * getter computes the code points and then the UTF-8 when first asked. One Record holds all forms
 * with a done and a failed flag for each computed one, and a setter clears it before storing new
 * text. The steps that read the code points rely on their closing zero, so they run only after a
 * successful decode.
 */
#include "ulx/text/UTF.h"

#include <vector>

namespace
{

bool IsValidCodePoint(char32_t c)
{
    return c <= 0x10FFFD && !(c >= 0xD800 && c <= 0xDFFF);
}

// Bytes the lead byte announces; continuation bytes count as one-byte characters.
int SequenceLength(unsigned char lead)
{
    // Tested from the highest lead down, so 0xF8 to 0xFF also count as four bytes. 0xE2 fails the
    // first test, passes the second and gives 3.
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

void AppendUtf8(std::vector<char>& out, char32_t c)
{
    const auto put = [&](unsigned value) { out.push_back(static_cast<char>(value)); };
    if (c <= 0x7F) // U+0000..U+007F
        put(c);
    else if (c <= 0x7FF) // U+0080..U+07FF
    {
        // U+00E9 gives C3 A9: the top five bits go in the lead, the low six in the continuation
        // byte.
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    }
    else if (c <= 0xFFFF) // U+0800..U+FFFF
    {
        // U+20AC gives E2 82 AC.
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
    else // U+10000..U+10FFFD
    {
        // U+1F600 gives F0 9F 98 80.
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

} // namespace

struct CUlx_UTF::Record
{
    CUlxString wide;
    std::vector<char> utf8; // zero-terminated once computed
    // Set even when the conversion fails, so a failure is remembered and not tried again until
    // Clear().
    bool utf8Done = false;
    bool utf8Failed = false;
    std::vector<char32_t> codePoints; // zero-terminated once computed
    bool codePointsDone = false;
    bool codePointsFailed = false;

    void Clear()
    {
        wide.Empty();
        utf8.clear();
        utf8Done = utf8Failed = false;
        codePoints.clear();
        codePointsDone = codePointsFailed = false;
    }

    void CodePointsFromWide()
    {
        codePointsDone = true;
        const char16_t* text = wide.Text();
        for (size_t i = 0; text[i]; ++i)
        {
            // At the last unit text[i + 1] is the terminator, which is no low surrogate, so a
            // trailing high surrogate fails without a read past the end. The pair D83D DE00 gives
            // 0x10000 + 0xF600 = U+1F600.
            const char16_t u = text[i];
            if (u < 0xD800 || u >= 0xE000)
                codePoints.push_back(u);
            else if (u <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            {
                // A high surrogate takes only a low one: any other follower would be lost.
                codePoints.push_back(0x10000 + (((u & 0x3FFu) << 10) | (text[i + 1] & 0x3FFu)));
                ++i;
            }
            else
            {
                codePointsFailed = true;
                codePoints.clear();
                return;
            }
        }
        codePoints.push_back(0);
    }

    void Utf8FromCodePoints()
    {
        utf8Done = true;
        // Everything is checked before the first byte is written, so a failure leaves utf8 empty.
        // The bound i + 1 leaves out the closing zero.
        for (size_t i = 0; i + 1 < codePoints.size(); ++i)
            if (!IsValidCodePoint(codePoints[i]))
            {
                utf8Failed = true;
                return;
            }
        // Four bytes is the longest form, and the closing zero counts as an element too, so the
        // appends below never reallocate.
        utf8.reserve(codePoints.size() * 4);
        for (size_t i = 0; i + 1 < codePoints.size(); ++i)
            AppendUtf8(utf8, codePoints[i]);
        utf8.push_back(0);
    }

    // Lenient by design: stored documents decode as they always have. Never reads past the
    // end, whatever the lead bytes announce.
    void CodePointsFromUtf8(const unsigned char* bytes, size_t length)
    {
        codePointsDone = true;
        size_t i = 0;
        while (i < length && bytes[i])
        {
            const unsigned char lead = bytes[i++];
            const int count = SequenceLength(lead);
            // Indexed by sequence length; entry 0 is unused. A one-byte character keeps all eight
            // bits, which is how a stray 0x80 becomes U+0080.
            static constexpr unsigned kLeadMask[] = {0, 0xFF, 0x1F, 0x0F, 0x07};
            char32_t c = lead & kLeadMask[count];
            bool cut = false;
            for (int k = 1; k < count; ++k)
            {
                // After a cut the missing bits are shifted in as zeros: E2 82 at the end of the
                // text gives U+2080. A zero byte is not consumed.
                unsigned next = 0;
                if (!cut && i < length && bytes[i])
                    next = bytes[i++];
                else
                    cut = true;
                c = (c << 6) | (next & 0x3F);
            }
            // An overlong form of U+0000 ends the text like the terminator it encodes.
            if (c == 0)
                break;
            codePoints.push_back(c);
            if (cut)
                break;
        }
        codePoints.push_back(0);
    }

    void WideFromCodePoints()
    {
        // The first pass validates and counts units, so an invalid code point leaves wide as empty
        // as Clear() made it.
        size_t units = 0;
        for (size_t i = 0; i + 1 < codePoints.size(); ++i)
        {
            if (!IsValidCodePoint(codePoints[i]))
                return;
            units += codePoints[i] >= 0x10000 ? 2 : 1;
        }
        if (units == 0)
            return;
        // GetBuffer counts the terminator, hence one more than the units.
        char16_t* out = wide.GetBuffer(static_cast<int>(units) + 1);
        if (!out)
            return;
        for (size_t i = 0; i + 1 < codePoints.size(); ++i)
        {
            const char32_t c = codePoints[i];
            if (c < 0x10000) // U+0000..U+FFFF
                *out++ = static_cast<char16_t>(c);
            else // U+10000..U+10FFFD as a surrogate pair
            {
                *out++ = static_cast<char16_t>(0xD800 | ((c - 0x10000) >> 10));
                *out++ = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
            }
        }
        *out = 0;
        wide.InvalidateLength();
    }
};

CUlx_UTF::CUlx_UTF() : m_record(std::make_unique<Record>()) {}

CUlx_UTF::~CUlx_UTF() = default;

void CUlx_UTF::SetWide(const char16_t* text)
{
    // The caller may hand back the pointer from GetWide(); clearing first would destroy the
    // source, and the cached forms still match it.
    if (text && text == m_record->wide.Text())
        return;
    m_record->Clear();
    m_record->wide = text;
}

const CUlxString& CUlx_UTF::GetWide() const
{
    return m_record->wide;
}

void CUlx_UTF::SetUtf8(const char* bytes, int length)
{
    Record& r = *m_record;
    // The same guard for the pointer GetUtf8() answered, which Clear() would invalidate.
    if (bytes && r.utf8Done && !r.utf8Failed && bytes == r.utf8.data())
        return;
    r.Clear();
    if (!bytes)
        bytes = "";
    // A negative length becomes the largest size_t, so only a zero byte ends the text.
    const size_t limit = length < 0 ? static_cast<size_t>(-1) : static_cast<size_t>(length);
    r.CodePointsFromUtf8(reinterpret_cast<const unsigned char*>(bytes), limit);
    r.WideFromCodePoints();
}

const char* CUlx_UTF::GetUtf8()
{
    Record& r = *m_record;
    // After SetUtf8 the code points are already there, so wide text is decoded only when it was
    // the input or nothing was set.
    if (!r.codePointsDone)
        r.CodePointsFromWide();
    if (r.codePointsFailed)
        return nullptr;
    if (!r.utf8Done)
        r.Utf8FromCodePoints();
    return r.utf8Failed ? nullptr : r.utf8.data();
}

int CUlx_UTF::Utf8Length()
{
    return GetUtf8() ? static_cast<int>(m_record->utf8.size()) - 1 : 0;
}

const char32_t* CUlx_UTF::GetCodePoints()
{
    Record& r = *m_record;
    if (!r.codePointsDone)
        r.CodePointsFromWide();
    return r.codePointsFailed ? nullptr : r.codePoints.data();
}

int CUlx_UTF::CodePointCount()
{
    return GetCodePoints() ? static_cast<int>(m_record->codePoints.size()) - 1 : 0;
}
