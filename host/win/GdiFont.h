#pragma once
// One realised font of the drawing stand-in: a LOGFONT resolved through fontconfig to a
// FreeType face, scaled to its pixel size with hinted metrics, so that advances and line
// heights are whole pixels as on the system's display. Text is laid out here without
// shaping, one glyph per character, so that measuring and drawing always agree.
#include "host/win/Gdi.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using cairo_scaled_font_t = struct _cairo_scaled_font;

namespace win
{

class GdiFont
{
public:
    explicit GdiFont(const LOGFONT& log);
    ~GdiFont();
    GdiFont(const GdiFont&) = delete;
    GdiFont& operator=(const GdiFont&) = delete;

    const LOGFONT& Log() const { return m_log; }
    const TEXTMETRIC& Metrics() const { return m_metrics; }
    // The face the stand-in draws with ("DejaVu Sans" for the dialog faces).
    const std::string& DrawnFamily() const { return m_family; }
    double EmPixels() const { return m_em; }

    // The advance of each UTF-16 unit of text: a surrogate pair's advance goes to its
    // second unit and 0 to its first.
    std::vector<int> Advances(std::u16string_view text);
    int Width(std::u16string_view text);

    // Draws text with its top-left cell corner at (x, y) in cr's user space; a non-null
    // advances (one per unit) overrides the font's. underlineUnit (-1 for none) underlines
    // one more unit, as a mnemonic prefix does.
    void Draw(cairo_t* cr, double x, double y, std::u16string_view text, const int* advances,
              int underlineUnit);

private:
    struct Glyph
    {
        unsigned long index = 0;
        int advance = 0;
    };
    const Glyph& GlyphOf(char32_t c);

    LOGFONT m_log;
    TEXTMETRIC m_metrics;
    std::string m_family;
    double m_em = 0;
    cairo_scaled_font_t* m_scaled = nullptr;
    std::unordered_map<char32_t, Glyph> m_glyphs;
};

// The character of text at unit i (a surrogate pair read whole, a lone half as U+FFFD),
// and how many units it takes.
char32_t CodePointAt(std::u16string_view text, size_t i, size_t* units);

} // namespace win
