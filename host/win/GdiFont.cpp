/*
 * Turns a LOGFONT into a cairo scaled font and uses it to measure and paint UTF-16 text. The
 * constructor picks a family, has fontconfig match it, measures the face at em size 1 to work out
 * the pixel size, and then fills in the text metrics. Measuring and drawing both split text with
 * CodePointAt and take glyphs from GlyphOf, whose cache fills on first use, so even measuring
 * changes the object.
 */
#include "host/win/GdiFont.h"

#include "host/win/Utf8.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>

namespace win
{

namespace
{

// Compares without regard to case for ASCII letters only; other characters must be equal as they
// stand.
bool SameFaceName(std::u16string_view a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
    {
        char16_t x = a[i] >= u'A' && a[i] <= u'Z' ? char16_t(a[i] + 32) : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
        if (x != char16_t(y))
            return false;
    }
    // Both names must end together, or "Courier" would match "Courier New".
    return i == a.size() && !b[i];
}

// The faces dialogs and controls ask for, and the free faces that stand in for them.
std::string StandInFamily(const LOGFONT& log)
{
    std::u16string_view face(log.lfFaceName);
    face = face.substr(0, std::min<size_t>(face.find(u'\0'), LF_FACESIZE));
    static const char* const proportional[] = {
        "",        "MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif", "Microsoft Sans Serif",
        "Tahoma",  "Segoe UI",     "System",         "Arial",         "Helvetica",
        "Verdana", "Calibri"};
    static const char* const fixed[] = {"Courier",  "Courier New", "Fixedsys",
                                        "Terminal", "Consolas",    "Lucida Console"};
    for (const char* name : fixed)
        if (SameFaceName(face, name))
            return "DejaVu Sans Mono";
    for (const char* name : proportional)
        if (SameFaceName(face, name))
        {
            // A request without a face name is decided by its pitch and family bits; a listed
            // proportional name such as "Arial" ignores them.
            if (face.empty() && ((log.lfPitchAndFamily & 0x3) == FIXED_PITCH ||
                                 (log.lfPitchAndFamily & 0xF0) == FF_MODERN))
                return "DejaVu Sans Mono";
            return "DejaVu Sans";
        }
    // Any other name is passed on for fontconfig to look up. Each unit outside ASCII becomes one
    // '?', so such a name will hardly match a real family and ends in the constructor's fallback.
    std::string narrow;
    for (char16_t c : face)
        narrow += c < 0x80 ? char(c) : '?';
    return narrow;
}

// fontconfig is initialised once and stays for the process; its matching is not
// thread-safe in every version, so it runs under one lock.
std::mutex& FontconfigLock()
{
    static std::mutex lock;
    return lock;
}

// Returns a pattern the caller must destroy, or null when fontconfig finds nothing or answers with
// another family than the one asked for. The lock is taken anew on each call, so the constructor
// can call it twice in a row.
FcPattern* MatchFont(const std::string& family, const LOGFONT& log)
{
    std::lock_guard guard(FontconfigLock());
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // FW_DONTCARE counts as normal weight, and the clamp keeps odd requests on the OpenType scale:
    // 5000 becomes 1000, -5 becomes 1. Fontconfig has its own weight scale, hence the conversion.
    int weight = log.lfWeight == FW_DONTCARE ? FW_NORMAL : int(log.lfWeight);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, log.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions have to run before FcFontMatch, which expects a pattern already completed
    // by the configuration and the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return nullptr;
    // A face the machine does not have falls back to fontconfig's default; make that the
    // stand-in face, so that the same request draws alike on every machine.
    FcChar8* found = nullptr;
    if (family != "DejaVu Sans" && family != "DejaVu Sans Mono" &&
        FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch &&
        FcStrCmpIgnoreCase(found, reinterpret_cast<const FcChar8*>(family.c_str())) != 0)
    {
        FcPatternDestroy(match);
        return nullptr;
    }
    // Drawing options fixed here rather than by the machine's configuration.
    FcPatternDel(match, FC_ANTIALIAS);
    FcPatternDel(match, FC_HINTING);
    FcPatternDel(match, FC_HINT_STYLE);
    FcPatternDel(match, FC_RGBA);
    FcPatternDel(match, FC_AUTOHINT);
    // Adding to a pattern appends to the values already there and the first one wins, so the old
    // values had to be deleted above.
    FcPatternAddBool(match, FC_ANTIALIAS, FcTrue);
    FcPatternAddBool(match, FC_HINTING, FcTrue);
    FcPatternAddInteger(match, FC_HINT_STYLE, FC_HINT_SLIGHT);
    FcPatternAddInteger(match, FC_RGBA, FC_RGBA_NONE);
    return match;
}

// The caller owns the result and keeps its own reference to face. With hinted false the metrics
// stay fractional, which the measurement at em size 1 needs; hinted metrics are rounded to whole
// pixels.
cairo_scaled_font_t* ScaleFace(cairo_font_face_t* face, double em, bool hinted)
{
    cairo_matrix_t size;
    cairo_matrix_init_scale(&size, em, em);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options,
                                      hinted ? CAIRO_HINT_STYLE_SLIGHT : CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options,
                                        hinted ? CAIRO_HINT_METRICS_ON : CAIRO_HINT_METRICS_OFF);
    // On failure cairo returns a font object in an error state, not null, so the caller has to
    // check its status.
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face, &size, &identity, options);
    cairo_font_options_destroy(options);
    return scaled;
}

} // namespace

// Expects i to be inside text and units to be non-null; neither is checked.
char32_t CodePointAt(std::u16string_view text, size_t i, size_t* units)
{
    char16_t c = text[i];
    *units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF)
    {
        *units = 2;
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
    }
    if (c >= 0xD800 && c <= 0xDFFF)
        return 0xFFFD;
    return c;
}

GdiFont::GdiFont(const LOGFONT& log) : m_log(log)
{
    std::string family = StandInFamily(log);
    FcPattern* match = MatchFont(family, log);
    if (!match)
    {
        family = (log.lfPitchAndFamily & 0x3) == FIXED_PITCH ? "DejaVu Sans Mono" : "DejaVu Sans";
        match = MatchFont(family, log);
    }
    if (!match)
        throw std::runtime_error("no font found for \"" + family +
                                 "\": install the package fonts-dejavu-core");
    FcChar8* found = nullptr;
    // Copied into m_family because found points into match, which is destroyed below.
    m_family = FcPatternGetString(match, FC_FAMILY, 0, &found) == FcResultMatch
                   ? reinterpret_cast<const char*>(found)
                   : family;
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);

    // The cell (ascent plus descent) of the design, to turn a positive height, which asks
    // for the cell, into the em size.
    cairo_scaled_font_t* unit = ScaleFace(face, 1.0, false);
    cairo_font_extents_t design;
    cairo_scaled_font_extents(unit, &design);
    cairo_scaled_font_destroy(unit);
    // Falls back to 1 for a face that reports no extents, so that the division below is never by
    // zero.
    double cell = design.ascent + design.descent > 0 ? design.ascent + design.descent : 1.0;

    // Height 0 asks for the default size, that of the dialog font.
    if (log.lfHeight < 0)
        m_em = -double(log.lfHeight);
    else if (log.lfHeight > 0)
        m_em = double(log.lfHeight) / cell;
    else
        m_em = 11;
    // Has to come before the metrics, since GlyphOf measures with m_scaled.
    m_scaled = ScaleFace(face, m_em, true);
    // The scaled font holds its own reference to the face, so this one can go.
    cairo_font_face_destroy(face);
    if (cairo_scaled_font_status(m_scaled) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot scale the font \"" + m_family + "\"");

    TEXTMETRIC& tm = m_metrics;
    // With a design ascent of 0.93 and descent of 0.24, height -11 gives em 11, ascent 10, descent
    // 3 and cell height 13; height 13 gives em 13 / 1.17 = 11.1 and the same cell.
    tm.tmAscent = LONG(std::lround(design.ascent * m_em));
    tm.tmDescent = LONG(std::lround(design.descent * m_em));
    // Summed from the rounded parts, so the height always equals ascent plus descent exactly.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max<LONG>(0, tm.tmHeight - LONG(std::lround(m_em)));
    tm.tmExternalLeading = std::max<LONG>(0, LONG(std::lround(design.height * m_em)) - tm.tmHeight);
    tm.tmAveCharWidth = GlyphOf(U'x').advance;
    cairo_font_extents_t hinted;
    cairo_scaled_font_extents(m_scaled, &hinted);
    tm.tmMaxCharWidth = LONG(std::lround(hinted.max_x_advance));
    tm.tmWeight = log.lfWeight == FW_DONTCARE ? FW_NORMAL : log.lfWeight;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFFFC;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = log.lfItalic ? 1 : 0;
    tm.tmUnderlined = log.lfUnderline ? 1 : 0;
    tm.tmStruckOut = log.lfStrikeOut ? 1 : 0;
    // Judged by the family actually matched, not by the pitch that was requested.
    bool monospace = m_family.find("Mono") != std::string::npos;
    // TMPF_FIXED_PITCH has the reverse of its apparent meaning in Windows: the bit is set for
    // variable-pitch fonts.
    tm.tmPitchAndFamily = BYTE((monospace ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                               (monospace ? FF_MODERN : FF_SWISS));
    tm.tmCharSet = log.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : log.lfCharSet;
}

GdiFont::~GdiFont()
{
    cairo_scaled_font_destroy(m_scaled);
}

// Looks up or creates the cache entry for one character. The reference stays valid as the cache
// grows, because an unordered_map does not move its elements on rehashing.
const GdiFont::Glyph& GdiFont::GlyphOf(char32_t c)
{
    auto found = m_glyphs.find(c);
    if (found != m_glyphs.end())
        return found->second;
    Glyph glyph;
    char16_t units[2];
    std::u16string_view one;
    if (c >= 0x10000)
    {
        // The reverse of CodePointAt: 0x1F600 less 0x10000 is 0xF600, which splits into D83D and
        // DE00.
        units[0] = char16_t(0xD800 + ((c - 0x10000) >> 10));
        units[1] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        one = std::u16string_view(units, 2);
    }
    else
    {
        units[0] = char16_t(c);
        one = std::u16string_view(units, 1);
    }
    std::string utf8 = ToUtf8(one);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    // If the conversion fails, glyph keeps index 0 and advance 0 and is cached that way, so the
    // character is not tried again.
    if (cairo_scaled_font_text_to_glyphs(m_scaled, 0, 0, utf8.data(), int(utf8.size()), &glyphs,
                                         &count, nullptr, nullptr,
                                         nullptr) == CAIRO_STATUS_SUCCESS &&
        count > 0)
    {
        glyph.index = glyphs[0].index;
        cairo_text_extents_t extents;
        cairo_scaled_font_glyph_extents(m_scaled, glyphs, 1, &extents);
        glyph.advance = int(std::lround(extents.x_advance));
    }
    cairo_glyph_free(glyphs);
    return m_glyphs.emplace(c, glyph).first->second;
}

// The result has as many entries as text has units, so callers can index it by unit: "a" followed
// by a surrogate pair gives {a, 0, pair}.
std::vector<int> GdiFont::Advances(std::u16string_view text)
{
    std::vector<int> advances(text.size(), 0);
    for (size_t i = 0; i < text.size();)
    {
        size_t units = 1;
        char32_t c = CodePointAt(text, i, &units);
        advances[i + units - 1] = GlyphOf(c).advance;
        i += units;
    }
    return advances;
}

int GdiFont::Width(std::u16string_view text)
{
    int width = 0;
    for (int advance : Advances(text))
        width += advance;
    return width;
}

// Walks a pen along the line and collects the glyphs for a single cairo call; the colour is
// whatever source cr already has.
void GdiFont::Draw(cairo_t* cr, double x, double y, std::u16string_view text, const int* advances,
                   int underlineUnit)
{
    std::vector<int> own;
    if (!advances)
    {
        own = Advances(text);
        advances = own.data();
    }
    std::vector<cairo_glyph_t> glyphs;
    glyphs.reserve(text.size());
    double baseline = y + m_metrics.tmAscent;
    double pen = x;
    double underlineFrom = 0;
    double underlineTo = 0;
    for (size_t i = 0; i < text.size();)
    {
        size_t units = 1;
        char32_t c = CodePointAt(text, i, &units);
        double start = pen;
        // Adds the advances of both halves of a pair, so a caller's own spacing counts however it
        // is divided between them.
        for (size_t u = i; u < i + units; ++u)
            pen += advances[u];
        // Tabs and line ends move the pen but paint no glyph.
        if (c != U'\t' && c != U'\n' && c != U'\r')
            glyphs.push_back({GlyphOf(c).index, start, baseline});
        // True when the requested unit is either half of this character; -1 never matches.
        if (int(i) <= underlineUnit && underlineUnit < int(i + units))
        {
            underlineFrom = start;
            underlineTo = pen;
        }
        i += units;
    }
    cairo_set_scaled_font(cr, m_scaled);
    cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));

    // Rules drawn as whole-pixel bands below the baseline and at half the x-height.
    double thickness = std::max(1.0, std::round(m_em / 14.0));
    auto rule = [&](double from, double to, double top)
    {
        if (to > from)
        {
            cairo_rectangle(cr, from, top, to - from, thickness);
            cairo_fill(cr);
        }
    };
    // At em 11 the underline is 1 pixel thick and starts 1 pixel below the baseline; at em 33 it
    // is 2 thick and 3 below.
    double underlineTop = baseline + std::max(1.0, std::round(m_em / 11.0));
    // A font that is underlined throughout already covers the mnemonic, so the single underline is
    // drawn only without it.
    if (m_log.lfUnderline)
        rule(x, pen, underlineTop);
    else if (underlineUnit >= 0)
        rule(underlineFrom, underlineTo, underlineTop);
    if (m_log.lfStrikeOut)
        rule(x, pen, baseline - std::round(m_metrics.tmAscent * 0.3));
}

} // namespace win
