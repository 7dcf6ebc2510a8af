/*
 * Draws text into an in-memory image through a device context and judges the result by the
 * bounding box of the pixels that are no longer white, so the checks hold without knowing exact
 * glyph shapes. A drawing test builds its own TextCanvas, draws with DrawText, TextOut or
 * ExtTextOut and reads the ink back with InkBounds. Some tests also compare the measuring calls
 * and the draw records with that ink. The font test at the end needs no image and checks the sizes
 * from which dialog templates are scaled.
 */
#include "host/win/Gdi.h"
#include "host/win/Image.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace win;

const RGBA kWhite{255, 255, 255, 255};

// Returns the smallest rectangle that holds the non-white pixels, with right and bottom exclusive:
// one inked pixel at (3, 4) gives {3, 4, 4, 5}. The area must lie inside the image, because a
// pixel outside it reads as transparent, which differs from kWhite and would count as ink.
RECT InkBounds(const Image& image, const RECT& within)
{
    // Starts inside out, so the first inked pixel sets all four edges through min and max.
    RECT r{within.right, within.bottom, within.left, within.top};
    for (int y = within.top; y < within.bottom; ++y)
        for (int x = within.left; x < within.right; ++x)
            if (!(image.Pixel(x, y) == kWhite))
            {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    // Without ink the inverted start is still there and right is not greater than left. Callers
    // then get a zero rectangle and can test for right being 0.
    return r.right > r.left ? r : RECT{};
}

// A white image with a device context that draws into it. The context is made on the address of
// image, so the destructor body deletes it while image still exists.
struct TextCanvas
{
    Image image;
    HDC dc;

    TextCanvas(int width, int height) : image(width, height)
    {
        dc = CreateImageDC(&image, {0, 0}, {0, 0, width, height});
        SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        // The text's background box is not painted in this mode, so the ink found is that of the
        // glyphs alone.
        SetBkMode(dc, TRANSPARENT);
    }
    ~TextCanvas() { DeleteDC(dc); }
    RECT All() const { return {0, 0, image.Width(), image.Height()}; }
};

TEST(GdiText, DrawTextAlignsInItsRectangle)
{
    // One word in a 100 by 30 box at (20, 10): its ink lies at the left, centre or right,
    // top, middle or bottom as the format says.
    struct Case
    {
        UINT format;
        const char* name;
        int horizontal; // -1 left, 0 centre, 1 right
        int vertical;   // -1 top, 0 middle, 1 bottom
    };
    const Case cases[] = {
        {DT_SINGLELINE, "left top", -1, -1},
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER, "centre middle", 0, 0},
        {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, "right bottom", 1, 1},
        {DT_SINGLELINE | DT_RIGHT | DT_VCENTER, "right middle", 1, 0},
    };
    const RECT box{20, 10, 120, 40};
    for (const Case& c : cases)
    {
        // A new canvas for each case keeps the ink of one case out of the bounds of the next.
        TextCanvas canvas(140, 50);
        // DrawText takes the rectangle by pointer, so it works on a copy and the gaps are measured
        // from the untouched box.
        RECT r = box;
        int height = DrawText(canvas.dc, u"Amount", -1, &r, c.format);
        EXPECT_GT(height, 0) << c.name;
        RECT ink = InkBounds(canvas.image, canvas.All());
        ASSERT_GT(ink.right, ink.left) << c.name << ": something is drawn";
        EXPECT_GE(ink.left, box.left) << c.name;
        EXPECT_LE(ink.right, box.right) << c.name;
        // Ink from x 52 to 89 in the box from 20 to 120 would leave 32 on the left and 31 on the
        // right; the difference of 1 passes as centred.
        int leftGap = ink.left - box.left, rightGap = box.right - ink.right;
        int topGap = ink.top - box.top, bottomGap = box.bottom - ink.bottom;
        if (c.horizontal < 0)
        {
            EXPECT_LE(leftGap, 2) << c.name;
        }
        if (c.horizontal > 0)
        {
            EXPECT_LE(rightGap, 2) << c.name;
        }
        if (c.horizontal == 0)
        {
            EXPECT_LE(std::abs(leftGap - rightGap), 3) << c.name;
        }
        if (c.vertical < 0)
        {
            EXPECT_LE(topGap, 4) << c.name;
        }
        if (c.vertical > 0)
        {
            // "Amount" has no descenders, so its ink ends above the bottom of the text cell even
            // when the cell touches the box; hence the wider tolerance.
            EXPECT_LE(bottomGap, 5) << c.name;
        }
        if (c.vertical == 0)
        {
            EXPECT_LE(std::abs(topGap - bottomGap), 4) << c.name;
        }
    }
}

TEST(GdiText, TextStaysInItsRectangleUnlessNoClip)
{
    TextCanvas canvas(200, 40);
    RECT r{10, 10, 40, 30};
    DrawText(canvas.dc, u"A long line that cannot fit", -1, &r, DT_SINGLELINE | DT_VCENTER);
    RECT ink = InkBounds(canvas.image, canvas.All());
    ASSERT_GT(ink.right, ink.left);
    EXPECT_GE(ink.left, r.left);
    EXPECT_LE(ink.right, r.right) << "the text is clipped to its rectangle";
    EXPECT_GE(ink.top, r.top);
    EXPECT_LE(ink.bottom, r.bottom);

    // Wipes the clipped text, so the next bounds show only what the DT_NOCLIP call draws.
    canvas.image.Fill(kWhite);
    DrawText(canvas.dc, u"A long line that cannot fit", -1, &r,
             DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
    // The box ends at x 40, so the ink has to run beyond 90.
    EXPECT_GT(InkBounds(canvas.image, canvas.All()).right, r.right + 50)
        << "DT_NOCLIP lets it run on";

    // The device context's clip holds as well.
    canvas.image.Fill(kWhite);
    // The clip stays on the context and narrows everything drawn afterwards, so this step comes
    // last.
    IntersectClipRect(canvas.dc, 0, 0, 20, 40);
    DrawText(canvas.dc, u"Clipped", -1, &r, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_LE(InkBounds(canvas.image, canvas.All()).right, 20);
}

TEST(GdiText, MeasuringAgreesWithDrawing)
{
    TextCanvas canvas(300, 100);
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32(canvas.dc, u"Chamfer", 7, &size));
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(canvas.dc, &tm));
    EXPECT_EQ(size.cy, tm.tmHeight);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);

    // An empty rectangle away from the origin: the checks below take differences, so they test the
    // computed size rather than the position.
    RECT calc{5, 5, 5, 5};
    EXPECT_EQ(DrawText(canvas.dc, u"Chamfer", -1, &calc, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
    EXPECT_EQ(calc.right - calc.left, size.cx);
    EXPECT_EQ(calc.bottom - calc.top, tm.tmHeight);
    EXPECT_TRUE(GetDrawRecords(canvas.dc).empty()) << "measuring draws and records nothing";
    // InkBounds gives a zero rectangle when the image is still all white.
    EXPECT_EQ(InkBounds(canvas.image, canvas.All()).right, 0);

    // The ink of the drawn word lies within the measured box.
    TextOut(canvas.dc, 10, 10, u"Chamfer", 7);
    RECT ink = InkBounds(canvas.image, canvas.All());
    EXPECT_GE(ink.left, 10);
    // Leaves one pixel for glyph edges that spill over the measured width.
    EXPECT_LE(ink.right, 10 + size.cx + 1);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.bottom, 10 + size.cy);
    // The draw record holds the measured extent, not the ink, so it has to match without slack.
    EXPECT_EQ(GetDrawRecords(canvas.dc).back().rect.right, 10 + size.cx);

    // Prefix extents: each is the sum of the ones before, and fit stops at the limit.
    int dx[7];
    int fit = 0;
    // With no fit pointer the limit of 0 is not applied, and the extents of all seven prefixes are
    // filled in.
    ASSERT_TRUE(GetTextExtentExPoint(canvas.dc, u"Chamfer", 7, 0, nullptr, dx, &size));
    EXPECT_EQ(dx[6], size.cx);
    // A second array keeps dx intact for the later calls and the final loop.
    int upToThird[7];
    ASSERT_TRUE(GetTextExtentExPoint(canvas.dc, u"Chamfer", 7, dx[2], &fit, upToThird, &size));
    EXPECT_EQ(fit, 3);
    // One pixel less than the third extent loses the third character. The extents are strictly
    // increasing integers, so dx[2] - 1 is still at least dx[1] and two characters fit.
    ASSERT_TRUE(GetTextExtentExPoint(canvas.dc, u"Chamfer", 7, dx[2] - 1, &fit, upToThird, &size));
    EXPECT_EQ(fit, 2);
    for (int i = 1; i < 7; ++i)
        EXPECT_GT(dx[i], dx[i - 1]);
}

TEST(GdiText, LinesBreakAtLineEndsAndBetweenWords)
{
    TextCanvas canvas(200, 200);
    TEXTMETRIC tm;
    GetTextMetrics(canvas.dc, &tm);
    RECT lines{0, 0, 200, 0};
    // The "\r\n" pair counts as one break; taken as two, it would give four lines.
    EXPECT_EQ(DrawText(canvas.dc, u"one\r\ntwo\nthree", -1, &lines, DT_CALCRECT), 3 * tm.tmHeight);
    SIZE word;
    GetTextExtentPoint32(canvas.dc, u"three", 5, &word);
    // Wide enough for "three" with 2 pixels to spare, so each space has to become a line break.
    RECT narrow{0, 0, word.cx + 2, 0};
    EXPECT_EQ(DrawText(canvas.dc, u"one two three", -1, &narrow, DT_CALCRECT | DT_WORDBREAK),
              3 * tm.tmHeight)
        << "only one word fits on a line";
    EXPECT_LE(narrow.right, word.cx + 2);
    RECT single{0, 0, 10, 0};
    EXPECT_EQ(DrawText(canvas.dc, u"one\ntwo", -1, &single, DT_CALCRECT | DT_SINGLELINE),
              tm.tmHeight)
        << "a single line does not break";
}

TEST(GdiText, PrefixesAndEllipsis)
{
    TextCanvas canvas(200, 40);
    SIZE plain;
    GetTextExtentPoint32(canvas.dc, u"On", 2, &plain);
    // With its left edge at 0, the right edge that DT_CALCRECT writes is the text width itself.
    RECT calc{0, 0, 0, 0};
    DrawText(canvas.dc, u"&On", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(calc.right, plain.cx) << "the '&' only marks the mnemonic";
    // The previous call wrote its result here, so the rectangle is emptied before measuring again.
    calc = {0, 0, 0, 0};
    DrawText(canvas.dc, u"&On", -1, &calc, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_GT(calc.right, plain.cx);

    RECT r{0, 0, 40, 20};
    SetBkMode(canvas.dc, TRANSPARENT);
    DrawText(canvas.dc, u"Auto align threshold", -1, &r, DT_SINGLELINE | DT_END_ELLIPSIS);
    RECT ink = InkBounds(canvas.image, canvas.All());
    EXPECT_LE(ink.right, 40);
    EXPECT_GT(ink.right, 25) << "the text fills its box up to the ellipsis";
}

TEST(GdiText, OpaqueTextFillsItsBackground)
{
    TextCanvas canvas(100, 30);
    SetBkMode(canvas.dc, OPAQUE);
    SetBkColor(canvas.dc, RGB(0, 0, 255));
    TextOut(canvas.dc, 5, 5, u"ab", 2);
    // The corner of the text cell lies above the small letter's ink, so it shows the pure
    // background colour.
    EXPECT_EQ(canvas.image.Pixel(5, 5), (RGBA{0, 0, 255, 255}));
    EXPECT_EQ(GetDrawRecords(canvas.dc).back().background, RGB(0, 0, 255));

    // ExtTextOut's opaque rectangle, with no text, is the edit's way to fill.
    RECT box{50, 0, 60, 10};
    // A colour other than the one used before, so the pixel and record below can only come from
    // this call.
    SetBkColor(canvas.dc, RGB(255, 0, 0));
    ASSERT_TRUE(ExtTextOut(canvas.dc, 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr));
    EXPECT_EQ(canvas.image.Pixel(55, 5), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(GetDrawRecords(canvas.dc).back().rect.left, 50);
}

TEST(GdiFont, DialogBaseUnitsArePlausibleAndStable)
{
    // The dialog font stands in for an 8-point sans face: about 6 or 7 pixels per 4
    // horizontal units and 13 to 15 per 8 vertical ones; the same request always gives
    // the same units, whichever dialog face name asks.
    SIZE gui = GetDialogFontBaseUnits(nullptr);
    EXPECT_GE(gui.cx, 5);
    EXPECT_LE(gui.cx, 8);
    EXPECT_GE(gui.cy, 12);
    EXPECT_LE(gui.cy, 15);
    for (int i = 0; i < 3; ++i)
    {
        SIZE again = GetDialogFontBaseUnits(nullptr);
        EXPECT_EQ(again.cx, gui.cx);
        EXPECT_EQ(again.cy, gui.cy);
    }
    for (const char16_t* face : {u"MS Shell Dlg", u"MS Sans Serif", u"Tahoma", u""})
    {
        HFONT font =
            CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
        SIZE units = GetDialogFontBaseUnits(font);
        EXPECT_EQ(units.cx, gui.cx);
        EXPECT_EQ(units.cy, gui.cy);
        DeleteObject(font);
    }

    // A bigger font gives bigger units; a positive height asks for the cell height.
    HFONT big = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Segoe UI");
    EXPECT_GT(GetDialogFontBaseUnits(big).cx, gui.cx);
    DeleteObject(big);
    HFONT cell = CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Tahoma");
    HDC dc = CreateRecordingDC();
    SelectObject(dc, cell);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    EXPECT_NEAR(tm.tmHeight, 20, 1);
    // The average width is the return value, while the height comes back through the pointer.
    LONG height = 0;
    EXPECT_EQ(GdiGetCharDimensions(dc, nullptr, &height), GetDialogFontBaseUnits(cell).cx);
    EXPECT_EQ(height, tm.tmHeight);
    // The font is still selected into the context, so the context is deleted first.
    DeleteDC(dc);
    DeleteObject(cell);

    // The properties page's 142 by 111 template in pixels.
    int width = MulDiv(142, gui.cx, 4), heightPx = MulDiv(111, gui.cy, 8);
    EXPECT_GT(width, 180);
    EXPECT_LT(width, 290);
    EXPECT_GT(heightPx, 160);
    EXPECT_LT(heightPx, 215);

    LONG system = GetDialogBaseUnits();
    // The low word carries the horizontal unit and the high word the vertical one.
    EXPECT_GT(LOWORD(uintptr_t(system)), 0);
    EXPECT_GT(HIWORD(uintptr_t(system)), 0);
    EXPECT_EQ(GetDialogFontBaseUnits(reinterpret_cast<HFONT>(uintptr_t(0x77))).cx, 0)
        << "an unknown font has no units";
}

} // namespace
