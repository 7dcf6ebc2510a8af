// Text output, measuring and the dialog base units.
#include "host/win/Gdi.h"
#include "host/win/GdiContext.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace win
{

using namespace gdi;

namespace
{

// A null text is empty, a negative count reads up to the terminating NUL, and any other count is
// taken literally, including NULs inside it.
std::u16string_view TextOf(const char16_t* text, int count)
{
    if (!text)
        return {};
    if (count < 0)
        return std::u16string_view(text);
    return std::u16string_view(text, size_t(count));
}

// Draws one run at its cell's top-left corner, over its background when the device
// context paints text opaquely.
void DrawRun(DeviceContext& dc, cairo_t* cr, GdiFont& font, int x, int y, std::u16string_view text,
             const int* advances, int width, int underlineUnit)
{
    // The background goes first, or it would cover the glyphs. It spans the summed advances by the
    // full cell height.
    if (dc.state.bkMode == OPAQUE)
        FillBox(cr, x, y, x + width, y + font.Metrics().tmHeight, dc.state.bkColor);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
    SetColor(cr, dc.state.textColor);
    font.Draw(cr, x, y, text, advances, underlineUnit);
    // Switches smoothing off again, so that whatever is drawn next on cr has hard edges.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
}

// The advances of a line, tabs going to the next stop of eight average characters when
// they are expanded.
std::vector<int> LineAdvances(GdiFont& font, std::u16string_view text, bool expandTabs)
{
    std::vector<int> advances = font.Advances(text);
    if (expandTabs)
    {
        // At least 1, because the tab arithmetic divides by it and the average width can be 0 when
        // the glyph for 'x' could not be measured.
        int stop = std::max<LONG>(1, 8 * font.Metrics().tmAveCharWidth);
        int x = 0;
        for (size_t i = 0; i < text.size(); ++i)
        {
            // With an average width of 6 the stops are 48 apart: a tab at x = 50 advances 46 to
            // reach 96, and one exactly at 48 goes a full stop further.
            if (text[i] == u'\t')
                advances[i] = (x / stop + 1) * stop - x;
            x += advances[i];
        }
    }
    return advances;
}

// A caller's spacing may be anything; the sum stays within the tamed range.
int Sum(const std::vector<int>& values)
{
    // Added up in 64 bits, so that large entries cannot overflow before the clamp.
    long long sum = 0;
    for (int v : values)
        sum += v;
    return int(std::clamp<long long>(sum, -kFar, kFar));
}

// A line as it will be painted, with its prefixes already removed; the underline index counts
// units of this text, not of the caller's string.
struct Line
{
    std::u16string text;
    int underline = -1; // unit of the mnemonic in text, -1 for none
};

// Mnemonic prefixes: "&x" underlines x, "&&" is one '&'.
Line StripPrefixes(std::u16string_view text, UINT format)
{
    Line line;
    // Every '&' is then ordinary text and there is no mnemonic.
    if (format & DT_NOPREFIX)
    {
        line.text = text;
        return line;
    }
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == u'&' && i + 1 < text.size())
        {
            // Steps over the prefix so that the character after it is appended below. "&File &&
            // &Exit" becomes "File & Exit" with underline 7: a later mnemonic replaces an earlier
            // one.
            ++i;
            // DT_HIDEPREFIX still removes the '&' but marks nothing to underline.
            if (text[i] != u'&' && !(format & DT_HIDEPREFIX))
                line.underline = int(line.text.size());
        }
        else if (text[i] == u'&')
        {
            // A lone '&' at the very end is dropped.
            continue;
        }
        line.text += text[i];
    }
    return line;
}

// Splits at line ends (CR LF, LF or CR) and, with a width, between words; the mnemonic
// goes with the line that holds it.
std::vector<Line> BreakLines(GdiFont& font, const Line& whole, UINT format, int width)
{
    bool expandTabs = format & DT_EXPANDTABS;
    std::vector<Line> lines;
    auto add = [&](size_t from, size_t to)
    {
        Line line;
        line.text = whole.text.substr(from, to - from);
        // An underline of -1 fails the first test, so lines without the mnemonic keep -1.
        if (whole.underline >= int(from) && whole.underline < int(to))
            line.underline = whole.underline - int(from);
        lines.push_back(line);
    };
    auto paragraph = [&](size_t from, size_t to)
    {
        if (!(format & DT_WORDBREAK))
        {
            add(from, to);
            return;
        }
        // Greedy: a word that does not fit starts a new line, the spaces before it are
        // dropped; a word wider than the rectangle stands alone on its line.
        size_t lineStart = from;
        // With 10 pixels per character and a width of 55, "aa bb cc" takes "aa bb" (50), rejects
        // "aa bb cc" (80), and puts "cc" on the next line. An empty paragraph skips the inner loop
        // and still adds one empty line, which keeps blank lines their height.
        while (true)
        {
            size_t end = lineStart;
            size_t fits = lineStart;
            while (end < to)
            {
                // A word is taken with the spaces before it, and only spaces separate words; a tab
                // is part of the word around it.
                size_t wordEnd = end;
                while (wordEnd < to && whole.text[wordEnd] == u' ')
                    ++wordEnd;
                while (wordEnd < to && whole.text[wordEnd] != u' ')
                    ++wordEnd;
                // Measured from the start of the line and not word by word, since a tab's width
                // depends on where it falls.
                std::u16string_view candidate(whole.text.data() + lineStart, wordEnd - lineStart);
                // The first word is accepted whatever its width. Without that test, a word wider
                // than the box would leave fits at lineStart and the loop would never advance.
                if (fits > lineStart && Sum(LineAdvances(font, candidate, expandTabs)) > width)
                    break;
                fits = end = wordEnd;
            }
            add(lineStart, fits);
            size_t next = fits;
            while (next < to && whole.text[next] == u' ')
                ++next;
            // Spaces left over at the end of the paragraph do not open another line.
            if (next >= to)
                break;
            lineStart = next;
        }
    };
    if (format & DT_SINGLELINE)
    {
        // Line ends stay in the text here; GdiFont::Draw paints no glyph for them.
        lines.push_back(whole);
        return lines;
    }
    size_t start = 0;
    // Runs one step past the end to emit the last paragraph, so empty text gives one empty line
    // and "a" followed by LF gives two lines.
    for (size_t i = 0; i <= whole.text.size(); ++i)
    {
        if (i == whole.text.size())
        {
            paragraph(start, i);
            break;
        }
        if (whole.text[i] == u'\r' || whole.text[i] == u'\n')
        {
            paragraph(start, i);
            // Skips the LF of a CR LF pair, which would otherwise count as a second line end.
            if (whole.text[i] == u'\r' && i + 1 < whole.text.size() && whole.text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    return lines;
}

// Cuts the line's end and puts "..." there, so that it fits in width.
void AddEllipsis(GdiFont& font, Line& line, int width, bool expandTabs)
{
    if (Sum(LineAdvances(font, line.text, expandTabs)) <= width)
        return;
    std::u16string text = line.text;
    // Drops one unit at a time and measures again. With letters of 10 and dots of 5 pixels,
    // "abcdef" in 50 tries 65 and 55, then settles on "abc..." at 45. If not even the dots fit,
    // they are kept alone.
    while (!text.empty())
    {
        text.pop_back();
        if (Sum(LineAdvances(font, text + u"...", expandTabs)) <= width)
            break;
    }
    // The mnemonic was cut off; its index would now underline a dot.
    if (line.underline >= int(text.size()))
        line.underline = -1;
    line.text = text + u"...";
}

// The caller must hold Lock() and have checked text. A non-null dx has to supply one advance for
// each unit of text.
BOOL ExtTextOutLocked(DeviceContext& dc, int x, int y, UINT options, const RECT* rect,
                      std::u16string_view text, const INT* dx, bool record)
{
    GdiFont& font = SelectedFont(dc);
    std::vector<int> advances = dx ? std::vector<int>(dx, dx + text.size()) : font.Advances(text);
    int width = Sum(advances);
    const TEXTMETRIC& tm = font.Metrics();
    UINT align = dc.state.textAlign;
    // With TA_UPDATECP the text starts at the context's current position and the x and y passed in
    // are ignored.
    if (align & TA_UPDATECP)
    {
        x = dc.state.position.x;
        y = dc.state.position.y;
    }
    x = Tame(x);
    y = Tame(y);
    // TA_CENTER includes the bit of TA_RIGHT, as TA_BASELINE includes that of TA_BOTTOM, so the
    // wider value is compared in full first.
    if ((align & TA_CENTER) == TA_CENTER)
        x -= width / 2;
    else if (align & TA_RIGHT)
        x -= width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        y -= tm.tmAscent;
    else if (align & TA_BOTTOM)
        y -= tm.tmHeight;
    if ((align & TA_UPDATECP) && !(align & TA_CENTER))
        dc.state.position.x = (align & TA_RIGHT) ? x : x + width;

    if (record)
    {
        DrawRecord r;
        r.kind = DrawKind::Text;
        // The caller's rectangle is recorded only when an option makes use of it; otherwise the
        // record holds the cell box of the text.
        bool boxed = rect && (options & (ETO_OPAQUE | ETO_CLIPPED));
        r.rect = boxed ? *rect : RECT{x, y, x + width, y + tm.tmHeight};
        r.text = text;
        r.color = dc.state.textColor;
        // CLR_INVALID marks text that paints no background, neither behind the run nor across the
        // rectangle.
        r.background = dc.state.bkMode == OPAQUE || (boxed && (options & ETO_OPAQUE))
                           ? dc.state.bkColor
                           : CLR_INVALID;
        r.flags = options;
        Record(dc, r);
    }
    // The record above is made whether or not there is anything to draw on, and the result is TRUE
    // either way.
    if (cairo_t* cr = BeginDraw(dc, rect && (options & ETO_CLIPPED) ? rect : nullptr))
    {
        // Fills the rectangle before the run, so that the text ends up on top.
        if (rect && (options & ETO_OPAQUE))
            FillBox(cr, *rect, dc.state.bkColor);
        DrawRun(dc, cr, font, x, y, text, advances.data(), width, -1);
        cairo_destroy(cr);
    }
    return TRUE;
}

} // namespace

BOOL TextOut(HDC dc, int x, int y, const char16_t* text, int count)
{
    // A negative count is refused here, although TextOf would read it as NUL-terminated. Null text
    // is accepted with a count of 0.
    if (count < 0 || (!text && count > 0))
        return FALSE;
    // Held until the return, because the context found below is used throughout the drawing.
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return FALSE;
    return ExtTextOutLocked(*context, x, y, 0, nullptr, TextOf(text, count), nullptr, true);
}

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char16_t* text,
                UINT count, const INT* dx)
{
    if (!text && count > 0)
        return FALSE;
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return FALSE;
    return ExtTextOutLocked(*context, x, y, options, rect, TextOf(text, int(count)), dx, true);
}

namespace
{

// Accepts a null context, so callers can pass on the result of FindDc directly. The caller must
// hold Lock().
int DrawTextLocked(DeviceContext* context, const char16_t* text, int count, RECT* rect, UINT format,
                   const DrawRecord* as)
{
    if (!context || !rect || (!text && count != 0))
        return 0;
    std::u16string_view original = TextOf(text, count);
    GdiFont& font = SelectedFont(*context);
    const TEXTMETRIC& tm = font.Metrics();
    bool expandTabs = format & DT_EXPANDTABS;
    const RECT box = Tame(*rect);
    // A rectangle with right and left swapped counts as having no width.
    int boxWidth = std::max<LONG>(0, box.right - box.left);

    // Prefixes are removed before breaking, so that a hidden '&' does not take up width.
    std::vector<Line> lines = BreakLines(font, StripPrefixes(original, format), format, boxWidth);
    if (format & DT_END_ELLIPSIS)
        for (Line& line : lines)
            AddEllipsis(font, line, boxWidth, expandTabs);
    int lineHeight = tm.tmHeight;
    int height = lineHeight * int(lines.size());
    int widest = 0;
    std::vector<std::vector<int>> advances;
    for (const Line& line : lines)
    {
        advances.push_back(LineAdvances(font, line.text, expandTabs));
        widest = std::max(widest, Sum(advances.back()));
    }

    // Measuring only: returns before anything is recorded or drawn. Left and top stay, so a left
    // of 10 and a widest line of 120 set right to 130. The 64-bit sum is capped at INT_MAX.
    if (format & DT_CALCRECT)
    {
        rect->right = LONG(std::min<long long>(INT_MAX, (long long)rect->left + widest));
        rect->bottom = LONG(std::min<long long>(INT_MAX, (long long)rect->top + height));
        return height;
    }

    // Only a single line is placed vertically; more lines always start at the top.
    int top = box.top;
    if (format & DT_SINGLELINE)
    {
        // A 13-pixel line in a box 20 high starts (20 - 13) / 2 = 3 below its top; a line taller
        // than the box starts above it.
        if (format & DT_VCENTER)
            top = box.top + (box.bottom - box.top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = box.bottom - lineHeight;
    }

    DrawRecord record;
    // The caller's record supplies its kind and any further fields; the rectangle, text, colours
    // and flags are overwritten below.
    if (as)
        record = *as;
    else
        record.kind = DrawKind::Text;
    record.rect = *rect;
    // Recorded as the caller passed it, with prefixes and before any line breaks or ellipsis.
    record.text = original;
    record.color = context->state.textColor;
    record.background = context->state.bkMode == OPAQUE ? context->state.bkColor : CLR_INVALID;
    record.flags = format;
    Record(*context, record);

    if (cairo_t* cr = BeginDraw(*context, (format & DT_NOCLIP) ? nullptr : rect))
    {
        for (size_t i = 0; i < lines.size(); ++i)
        {
            int width = Sum(advances[i]);
            int x = box.left;
            // A line wider than the box gets a negative offset and sticks out on both sides.
            if (format & DT_CENTER)
                x = box.left + (boxWidth - width) / 2;
            else if (format & DT_RIGHT)
                x = box.right - width;
            DrawRun(*context, cr, font, x, top + int(i) * lineHeight, lines[i].text,
                    advances[i].data(), width, lines[i].underline);
        }
        cairo_destroy(cr);
    }
    // For a line placed vertically the result is the distance from the top of the box to the
    // bottom of the text: 3 + 13 = 16 in a box 20 high.
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)))
        return top - box.top + height;
    return height;
}

} // namespace

int DrawText(HDC dc, const char16_t* text, int count, RECT* rect, UINT format)
{
    std::lock_guard guard(Lock());
    return DrawTextLocked(FindDc(dc), text, count, rect, format, nullptr);
}

// Draws like DrawText but records the call under the kind given in record.
int GdiDrawTextAs(HDC dc, const DrawRecord& record, const char16_t* text, int count, RECT* rect,
                  UINT format)
{
    std::lock_guard guard(Lock());
    return DrawTextLocked(FindDc(dc), text, count, rect, format, &record);
}

BOOL GetTextExtentPoint32(HDC dc, const char16_t* text, int count, SIZE* size)
{
    return GetTextExtentExPoint(dc, text, count, 0, nullptr, nullptr, size);
}

// Runs through the advances once, writing the running total to dx and counting the units that fit.
// The optional fit and dx may be null; dx needs room for count entries.
BOOL GetTextExtentExPoint(HDC dc, const char16_t* text, int count, int maxExtent, INT* fit, INT* dx,
                          SIZE* size)
{
    if (count < 0 || (!text && count > 0) || !size)
        return FALSE;
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return FALSE;
    GdiFont& font = SelectedFont(*context);
    std::vector<int> advances = font.Advances(TextOf(text, count));
    int extent = 0;
    int fitting = 0;
    for (size_t i = 0; i < advances.size(); ++i)
    {
        extent += advances[i];
        if (dx)
            dx[i] = extent;
        // Counts a unit only if all units before it fitted: advances of 6, 6, 6 with a limit of 13
        // give totals 6, 12, 18 and a fit of 2.
        if (extent <= maxExtent && fitting == int(i))
            fitting = int(i) + 1;
    }
    if (fit)
        *fit = fitting;
    size->cx = extent;
    size->cy = font.Metrics().tmHeight;
    return TRUE;
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics)
{
    if (!metrics)
        return FALSE;
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return FALSE;
    *metrics = SelectedFont(*context).Metrics();
    return TRUE;
}

// Reports the face name that was asked for, not the family drawn in its place. Results count the
// terminating NUL, and a null face just asks for the size needed.
int GetTextFace(HDC dc, int size, char16_t* face)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return 0;
    std::u16string_view name(SelectedFont(*context).Log().lfFaceName);
    if (!face)
        return int(name.size()) + 1;
    if (size <= 0)
        return 0;
    // Keeps one unit for the NUL: "Tahoma" with a size of 5 copies "Taho" and returns 5.
    size_t copied = std::min(name.size(), size_t(size) - 1);
    std::copy_n(name.data(), copied, face);
    face[copied] = 0;
    return int(copied) + 1;
}

LONG GdiGetCharDimensions(HDC dc, TEXTMETRIC* metrics, LONG* height)
{
    std::lock_guard guard(Lock());
    DeviceContext* context = FindDc(dc);
    if (!context)
        return 0;
    GdiFont& font = SelectedFont(*context);
    static const char16_t alphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // A total of 312 gives (312 / 26 + 1) / 2 = 6; 338, an average of 6.5, gives 7.
    int total = font.Width(alphabet);
    if (metrics)
        *metrics = font.Metrics();
    if (height)
        *height = font.Metrics().tmHeight;
    // The average of the 52 letters, rounded to the nearest pixel.
    return (total / 26 + 1) / 2;
}

SIZE GetDialogFontBaseUnits(HFONT font)
{
    // GdiGetCharDimensions below takes the same lock again, so Lock() has to be a mutex that one
    // thread may lock repeatedly.
    std::lock_guard guard(Lock());
    HGDIOBJ chosen = font ? reinterpret_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT);
    // A handle that is not a font gives units of 0 by 0.
    if (GetObjectType(chosen) != OBJ_FONT)
        return {};
    // A temporary context is used for measuring, so no caller's context has its font changed.
    HDC dc = CreateRecordingDC();
    SelectObject(dc, chosen);
    LONG height = 0;
    LONG width = GdiGetCharDimensions(dc, nullptr, &height);
    DeleteDC(dc);
    return {width, height};
}

LONG GetDialogBaseUnits()
{
    SIZE units = GetDialogFontBaseUnits(reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    // Width in the low word, height in the high word: 8 by 16 gives 0x00100008.
    return LONG(DWORD(WORD(units.cx)) | (DWORD(WORD(units.cy)) << 16));
}

} // namespace win
