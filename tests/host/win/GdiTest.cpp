/*
 * Checks the drawing layer from two sides: the records a device context keeps of the calls made on
 * it, and the pixels those calls leave in an image. Pixel tests draw through a context over an
 * image that starts white, then read single pixels or measure the drawn area with InkBounds. Later
 * tests cover system colours, object handles, saved context state and MulDiv. An object must be
 * out of a context, by selecting the old one back or deleting the context, before it can be
 * deleted, and the tests keep to that order.
 */
#include "host/win/Gdi.h"
#include "host/win/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace win;

// Matches a fresh image and is what InkBounds takes as background unless told otherwise.
const RGBA kWhite{255, 255, 255, 255};

// A COLORREF has no alpha, so full opacity is filled in to make the value comparable with an
// image's pixel.
RGBA ToRgba(COLORREF c)
{
    return {GetRValue(c), GetGValue(c), GetBValue(c), 255};
}

// The smallest rectangle holding every pixel that is not background (empty when none).
RECT InkBounds(const Image& image, RGBA background = kWhite)
{
    // The bounds start inside out, so the first ink pixel sets all four sides. Right and bottom
    // lie one past the last pixel: a single pixel at (4, 5) gives {4, 5, 5, 6}.
    RECT r{image.Width(), image.Height(), 0, 0};
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if (!(image.Pixel(x, y) == background))
            {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    // Without ink, right is still 0 and the answer is an all-zero rectangle; tests check right ==
    // 0 to say that nothing was drawn.
    return r.right > r.left ? r : RECT{};
}

// A device context over a white image of its own.
struct Canvas
{
    // The context draws into this member through a pointer, so the image must outlive it and stay
    // where it is. A Canvas must not be copied either, since both copies would delete the same
    // context.
    Image image;
    HDC dc;

    Canvas(int width, int height) : image(width, height)
    {
        // With the origin at (0, 0) and the clip covering the whole image, logical coordinates
        // equal image pixels.
        dc = CreateImageDC(&image, {0, 0}, {0, 0, width, height});
    }
    // The body runs before the members are destroyed, so the context goes before the image it
    // points to.
    ~Canvas() { DeleteDC(dc); }
};

TEST(GdiRecord, SmallDrawingIsRecordedInOrder)
{
    // A control's paint as the window system will see it: each call one record, in
    // logical coordinates and, through the viewport and the origin, in image pixels.
    Image image(100, 60);
    // The second argument places logical (0, 0) in the image. The viewport set next is added to
    // it, so logical (0, 0) lands on (12, 6).
    HDC dc = CreateImageDC(&image, {10, 5}, {0, 0, 100, 60});
    ASSERT_NE(dc, nullptr);
    SetViewportOrgEx(dc, 2, 1, nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    RECT fill{0, 0, 20, 10};
    FillRect(dc, &fill, red);
    RECT frame{1, 1, 5, 5};
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
    // The former pen is kept because blue cannot be deleted while it is selected.
    HGDIOBJ oldPen = SelectObject(dc, blue);
    MoveToEx(dc, 0, 12, nullptr);
    LineTo(dc, 30, 12);
    RECT edge{0, 20, 30, 40};
    // BF_ADJUST writes back into edge: two border pixels on each side turn {0, 20, 30, 40} into
    // {2, 22, 28, 38}.
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    RECT arrow{40, 0, 55, 10};
    DrawFrameControl(dc, &arrow, DFC_SCROLL, DFCS_SCROLLUP | DFCS_PUSHED);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, RGB(0, 128, 0));
    SetBkMode(dc, TRANSPARENT);
    RECT text{40, 20, 80, 40};
    DrawText(dc, u"0.5", -1, &text, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
    DrawFocusRect(dc, &text);

    std::vector<DrawRecord> records = GetDrawRecords(dc);
    // Seven calls draw. Selecting objects, setting colours and MoveToEx leave no record, and a
    // compound shape such as an edge or a scroll arrow counts once.
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[0].kind, DrawKind::FillRect);
    EXPECT_EQ(records[0].rect.right, 20);
    EXPECT_EQ(records[0].color, RGB(255, 0, 0));
    EXPECT_EQ(records[0].device.left, 12) << "viewport 2 plus origin 10";
    EXPECT_EQ(records[0].device.top, 6);
    EXPECT_EQ(records[1].kind, DrawKind::FrameRect);
    EXPECT_EQ(records[1].color, RGB(0, 0, 0));
    EXPECT_EQ(records[2].kind, DrawKind::Line);
    // The line's record runs from the start point to the end point as passed, although the last
    // point is not painted.
    EXPECT_EQ(records[2].rect.left, 0);
    EXPECT_EQ(records[2].rect.right, 30);
    EXPECT_EQ(records[2].color, RGB(0, 0, 255));
    EXPECT_EQ(records[3].kind, DrawKind::Edge);
    EXPECT_EQ(records[3].flags, EDGE_SUNKEN);
    EXPECT_EQ(records[3].state, BF_RECT | BF_ADJUST);
    EXPECT_EQ(records[3].rect.left, 0) << "the record keeps the rectangle as passed";
    EXPECT_EQ(edge.left, 2) << "BF_ADJUST leaves the rectangle inside the two borders";
    EXPECT_EQ(edge.bottom, 38);
    EXPECT_EQ(records[4].kind, DrawKind::FrameControl);
    EXPECT_EQ(records[4].flags, DFC_SCROLL);
    EXPECT_EQ(records[4].state, DFCS_SCROLLUP | DFCS_PUSHED);
    EXPECT_EQ(records[5].kind, DrawKind::Text);
    EXPECT_EQ(records[5].text, u"0.5");
    EXPECT_EQ(records[5].flags, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
    EXPECT_EQ(records[5].color, RGB(0, 128, 0));
    EXPECT_EQ(records[5].background, CLR_INVALID) << "transparent text fills nothing";
    // The record names the face asked for by the stock font, not a font found on the machine.
    EXPECT_EQ(records[5].font, u"MS Shell Dlg");
    EXPECT_GT(records[5].fontHeight, 0);
    EXPECT_EQ(records[6].kind, DrawKind::FocusRect);

    ClearDrawRecords(dc);
    EXPECT_TRUE(GetDrawRecords(dc).empty());
    SelectObject(dc, oldPen);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_TRUE(DeleteObject(blue));
}

TEST(GdiRecord, SinkCollectsAndRecordingDcDrawsNothing)
{
    // There is no image behind this context, so the records and the sink are the only trace of its
    // drawing.
    HDC dc = CreateRecordingDC();
    std::vector<DrawKind> seen;
    // The lambda writes to seen by reference, so seen has to live as long as the sink may be
    // called; the context is deleted first.
    ASSERT_TRUE(SetDrawSink(dc, [&](const DrawRecord& r) { seen.push_back(r.kind); }));
    RECT r{0, 0, 10, 10};
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    TextOut(dc, 0, 0, u"ab", 2);
    EXPECT_EQ(seen, (std::vector<DrawKind>{DrawKind::FillRect, DrawKind::Text}));
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32(dc, u"ab", 2, &size)) << "a recording context measures";
    EXPECT_GT(size.cx, 0);
    DeleteDC(dc);
    EXPECT_FALSE(SetDrawSink(dc, {})) << "a deleted device context is refused";
}

TEST(GdiPixels, FilledRectangleCoversItsPixelsOnly)
{
    // Right and bottom edges are outside, as everywhere in the system.
    Canvas canvas(20, 20);
    // This covers five columns, 2 to 6, and six rows, 3 to 8.
    RECT r{2, 3, 7, 9};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    ASSERT_EQ(FillRect(canvas.dc, &r, red), 1);
    EXPECT_EQ(InkBounds(canvas.image).left, 2);
    EXPECT_EQ(InkBounds(canvas.image).top, 3);
    EXPECT_EQ(InkBounds(canvas.image).right, 7);
    EXPECT_EQ(InkBounds(canvas.image).bottom, 9);
    EXPECT_EQ(canvas.image.Pixel(4, 5), (RGBA{255, 0, 0, 255}));
    DeleteObject(red);

    // The system colour index plus one stands for that colour's brush.
    RECT all{0, 0, 20, 20};
    // The added one keeps colour index 0 from looking like a null brush.
    ASSERT_EQ(FillRect(canvas.dc, &all, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)), 1);
    EXPECT_EQ(canvas.image.Pixel(4, 5), ToRgba(GetSysColor(COLOR_BTNFACE)));
    // The value is neither a small colour index nor a handle that was ever given out, so the call
    // reports 0.
    EXPECT_EQ(FillRect(canvas.dc, &all, reinterpret_cast<HBRUSH>(uintptr_t(0x9999))), 0)
        << "an unknown brush draws nothing";
}

TEST(GdiPixels, OriginAndClipPlaceAWindowInTheImage)
{
    // A child window's context: its (0, 0) at (5, 4) in the top-level image, clipped to
    // its own area even when it paints everything.
    Image image(30, 30);
    // The clip is given in image pixels, unlike the coordinates drawn with. It leaves a window of
    // 10 by 8 whose logical corner is (0, 0).
    HDC dc = CreateImageDC(&image, {5, 4}, {5, 4, 15, 12});
    RECT huge{-100, -100, 100, 100};
    FillRect(dc, &huge, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT ink = InkBounds(image);
    EXPECT_EQ(ink.left, 5);
    EXPECT_EQ(ink.top, 4);
    EXPECT_EQ(ink.right, 15);
    EXPECT_EQ(ink.bottom, 12);

    // IntersectClipRect narrows in logical coordinates; RestoreDC brings the clip back.
    image.Fill(kWhite);
    int saved = SaveDC(dc);
    // Logical 2 to 4 is image 7 to 9, with the origin's 5 added. GetClipBox answers in logical
    // coordinates, while InkBounds measures in the image.
    EXPECT_EQ(IntersectClipRect(dc, 2, 2, 4, 4), SIMPLEREGION);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.right, 4);
    FillRect(dc, &huge, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(InkBounds(image).left, 7);
    EXPECT_EQ(InkBounds(image).right, 9);
    // The new rectangle shares nothing with the clip already narrowed to 2 to 4, so nothing can be
    // drawn until the restore.
    EXPECT_EQ(IntersectClipRect(dc, 50, 50, 60, 60), NULLREGION);
    ASSERT_TRUE(RestoreDC(dc, saved));
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    // The full clip is back: its image edge 15 less the origin's 5.
    EXPECT_EQ(box.right, 10);
    EXPECT_FALSE(RestoreDC(dc, saved)) << "a level is restored once";
    DeleteDC(dc);
}

TEST(GdiPixels, FramedAndOutlinedRectangles)
{
    Canvas canvas(20, 20);
    RECT r{2, 2, 10, 8};
    // The frame is one pixel wide and lies within the rectangle, on columns 2 and 9 and rows 2 and
    // 7.
    FrameRect(canvas.dc, &r, reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const RGBA black{0, 0, 0, 255};
    EXPECT_EQ(canvas.image.Pixel(2, 2), black);
    EXPECT_EQ(canvas.image.Pixel(9, 7), black);
    EXPECT_EQ(canvas.image.Pixel(5, 4), kWhite) << "a frame leaves the inside alone";
    EXPECT_EQ(canvas.image.Pixel(10, 5), kWhite);

    // Rectangle: the pen's outline around the brush's fill.
    canvas.image.Fill(kWhite);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    // The returned objects are the context's defaults. They are checked here and needed again
    // below to release green and red.
    HGDIOBJ oldBrush = SelectObject(canvas.dc, green);
    HGDIOBJ oldPen = SelectObject(canvas.dc, red);
    EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH)) << "a new context has the white brush";
    EXPECT_EQ(oldPen, GetStockObject(BLACK_PEN));
    ASSERT_TRUE(Rectangle(canvas.dc, 2, 2, 10, 8));
    EXPECT_EQ(canvas.image.Pixel(2, 2), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(canvas.image.Pixel(9, 7), (RGBA{255, 0, 0, 255}));
    EXPECT_EQ(canvas.image.Pixel(5, 4), (RGBA{0, 255, 0, 255}));
    EXPECT_EQ(canvas.image.Pixel(10, 8), kWhite);
    std::vector<DrawRecord> records = GetDrawRecords(canvas.dc);
    // Rectangle leaves one record for both parts, with the pen's colour in color and the brush's
    // in background.
    EXPECT_EQ(records.back().color, RGB(255, 0, 0));
    EXPECT_EQ(records.back().background, RGB(0, 255, 0));

    // An object selected into a context is not freed under it.
    EXPECT_FALSE(DeleteObject(green));
    // With the defaults selected back, the context no longer holds green and red, so deleting them
    // now succeeds.
    SelectObject(canvas.dc, oldBrush);
    SelectObject(canvas.dc, oldPen);
    EXPECT_TRUE(DeleteObject(green));
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_FALSE(DeleteObject(red)) << "a deleted handle is not valid any more";
    EXPECT_EQ(SelectObject(canvas.dc, red), nullptr);
}

TEST(GdiPixels, LinesLeaveOutTheirLastPoint)
{
    Canvas canvas(20, 20);
    // The first line paints x 2 to 11 on row 5, and the second y 5 to 14 in column 12. The ink
    // therefore ends at 13 and 15.
    MoveToEx(canvas.dc, 2, 5, nullptr);
    LineTo(canvas.dc, 12, 5);
    LineTo(canvas.dc, 12, 15);
    RECT ink = InkBounds(canvas.image);
    EXPECT_EQ(ink.left, 2);
    EXPECT_EQ(ink.right, 13) << "the corner pixel belongs to the second line";
    EXPECT_EQ(ink.bottom, 15) << "(12, 15) itself is not drawn";
    POINT at;
    // MoveToEx hands back the former position. LineTo moves it to the end point even though that
    // pixel stays unpainted.
    MoveToEx(canvas.dc, 0, 0, &at);
    EXPECT_EQ(at.x, 12);
    EXPECT_EQ(at.y, 15);
}

TEST(GdiPixels, FarCoordinatesDrawOnlyWhatShows)
{
    // Rectangles and lines reaching billions of pixels away cost only the pixels that show
    // and draw those right; a walk along the whole line or cairo's fixed-point range would
    // hang or wrap.
    Canvas canvas(20, 20);
    // The line is 4000000000 long, more than a signed 32-bit number holds, and only its 20 pixels
    // on row 5 are in the image.
    MoveToEx(canvas.dc, -2000000000, 5, nullptr);
    LineTo(canvas.dc, 2000000000, 5);
    RECT ink = InkBounds(canvas.image);
    EXPECT_EQ(ink.left, 0);
    EXPECT_EQ(ink.right, 20);
    EXPECT_EQ(ink.top, 5);
    EXPECT_EQ(ink.bottom, 6);

    canvas.image.Fill(kWhite);
    RECT huge{-2000000000, -2000000000, 2000000000, 2000000000};
    HBRUSH black = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    FrameRect(canvas.dc, &huge, black);
    DrawFocusRect(canvas.dc, &huge);
    EXPECT_EQ(InkBounds(canvas.image).right, 0) << "the outlines lie far outside";
    RECT frame = huge;
    // For the two controls and the text the test asks only that the calls come back; the fill
    // after them covers whatever they painted.
    DrawFrameControl(canvas.dc, &frame, DFC_SCROLL, DFCS_SCROLLUP);
    DrawFrameControl(canvas.dc, &frame, DFC_BUTTON, DFCS_BUTTON3STATE | DFCS_CHECKED);
    DrawText(canvas.dc, u"far", -1, &frame, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    FillRect(canvas.dc, &huge, black);
    EXPECT_EQ(canvas.image.Pixel(0, 0), (RGBA{0, 0, 0, 255}));
    EXPECT_EQ(canvas.image.Pixel(19, 19), (RGBA{0, 0, 0, 255}));
}

TEST(GdiPixels, FocusRectangleDrawnTwiceRestoresThePixels)
{
    Canvas canvas(20, 20);
    RECT fill{0, 0, 20, 10};
    // The fill ends at row 10, so the focus rectangle crosses both the highlight colour and white
    // and must restore each of them.
    FillRect(canvas.dc, &fill, GetSysColorBrush(COLOR_HIGHLIGHT));
    // This is a copy with pixels of its own, so later drawing on the canvas does not change it.
    Image before = canvas.image;
    RECT r{3, 3, 15, 15};
    DrawFocusRect(canvas.dc, &r);
    EXPECT_GT(DifferingPixelShare(canvas.image, before, 0), 0.0);
    EXPECT_EQ(canvas.image.Pixel(8, 8), before.Pixel(8, 8)) << "the inside stays";
    // The focus rectangle is drawn by inverting, so the second call undoes the first pixel by
    // pixel.
    DrawFocusRect(canvas.dc, &r);
    EXPECT_EQ(canvas.image, before);
}

TEST(GdiPixels, SunkenEdgeUsesTheShadowColours)
{
    Canvas canvas(20, 20);
    RECT r{0, 0, 20, 20};
    // The border is two pixels deep, dark along the top and light along the bottom, with different
    // colours for the outer and inner pixel. BF_MIDDLE fills the rest with the face colour.
    DrawEdge(canvas.dc, &r, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
    EXPECT_EQ(canvas.image.Pixel(5, 0), ToRgba(GetSysColor(COLOR_3DSHADOW)));
    EXPECT_EQ(canvas.image.Pixel(5, 1), ToRgba(GetSysColor(COLOR_3DDKSHADOW)));
    EXPECT_EQ(canvas.image.Pixel(5, 19), ToRgba(GetSysColor(COLOR_3DHILIGHT)));
    EXPECT_EQ(canvas.image.Pixel(5, 18), ToRgba(GetSysColor(COLOR_3DLIGHT)));
    EXPECT_EQ(canvas.image.Pixel(10, 10), ToRgba(GetSysColor(COLOR_3DFACE)));
}

// One control look to draw: type and state go straight to DrawFrameControl, and name only labels a
// failure.
struct FrameCase
{
    UINT type;
    UINT state;
    const char* name;
};

// The image is returned as a copy, since the canvas and its context end with the call. All looks
// share one size, so two results can be compared pixel by pixel.
Image DrawFrame(const FrameCase& c)
{
    Canvas canvas(15, 13);
    RECT r{0, 0, 15, 13};
    EXPECT_TRUE(DrawFrameControl(canvas.dc, &r, c.type, c.state)) << c.name;
    return canvas.image;
}

TEST(GdiFrameControl, EveryStateLooksDifferent)
{
    // The number edit's spin halves and the check boxes' three states must be told apart
    // by eye: each state differs from every other of its kind in a fair share of pixels.
    const std::vector<std::vector<FrameCase>> groups = {
        {{DFC_SCROLL, DFCS_SCROLLUP, "up"},
         {DFC_SCROLL, DFCS_SCROLLUP | DFCS_PUSHED, "up pushed"},
         {DFC_SCROLL, DFCS_SCROLLUP | DFCS_INACTIVE, "up inactive"},
         {DFC_SCROLL, DFCS_SCROLLDOWN, "down"}},
        {{DFC_BUTTON, DFCS_BUTTONCHECK, "unchecked"},
         {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, "checked"},
         {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_BUTTON3STATE | DFCS_CHECKED, "indeterminate"},
         {DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE, "checked inactive"}},
        {{DFC_BUTTON, DFCS_BUTTONPUSH, "push"},
         {DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED, "push pushed"}},
    };
    // Each pair within a group is compared once, so a group of four gives six comparisons. A share
    // above 0.03 of the 15 by 13 pixels means that at least six differ.
    for (const auto& group : groups)
        for (size_t i = 0; i < group.size(); ++i)
            for (size_t j = i + 1; j < group.size(); ++j)
                EXPECT_GT(DifferingPixelShare(DrawFrame(group[i]), DrawFrame(group[j]), 8), 0.03)
                    << group[i].name << " against " << group[j].name;

    RECT r{0, 0, 10, 10};
    Canvas canvas(10, 10);
    EXPECT_FALSE(DrawFrameControl(canvas.dc, &r, 99, 0)) << "an unknown type is refused";
    EXPECT_FALSE(DrawFrameControl(canvas.dc, nullptr, DFC_SCROLL, 0));
}

TEST(GdiFrameControl, ArrowPointsItsWayAndPushingMovesIt)
{
    // Dark arrow pixels: in the up arrow the widest row is the lowest, in the down arrow
    // the highest; pushing shifts the arrow one pixel down and right.
    auto arrowInk = [](UINT state)
    {
        // Only pixels in the exact text colour are carried into the mask, as black on white.
        // Borders and face drop out, and InkBounds then measures the arrow alone.
        Image image = DrawFrame({DFC_SCROLL, state, ""});
        Image mask(image.Width(), image.Height());
        for (int y = 0; y < image.Height(); ++y)
            for (int x = 0; x < image.Width(); ++x)
                if (image.Pixel(x, y) == ToRgba(GetSysColor(COLOR_BTNTEXT)))
                    mask.SetPixel(x, y, {0, 0, 0, 255});
        return mask;
    };
    auto rowWidth = [](const Image& mask, int y)
    {
        // Each comparison adds 0 or 1, which gives the number of arrow pixels in the row.
        int n = 0;
        for (int x = 0; x < mask.Width(); ++x)
            n += mask.Pixel(x, y) == RGBA{0, 0, 0, 255};
        return n;
    };
    Image up = arrowInk(DFCS_SCROLLUP);
    Image down = arrowInk(DFCS_SCROLLDOWN);
    RECT upInk = InkBounds(up), downInk = InkBounds(down);
    // With a single row the top and bottom would be the same line, and the width comparisons below
    // would mean nothing.
    ASSERT_GT(upInk.bottom - upInk.top, 1);
    EXPECT_GT(rowWidth(up, upInk.bottom - 1), rowWidth(up, upInk.top));
    EXPECT_GT(rowWidth(down, downInk.top), rowWidth(down, downInk.bottom - 1));
    RECT pushed = InkBounds(arrowInk(DFCS_SCROLLUP | DFCS_PUSHED));
    EXPECT_EQ(pushed.left, upInk.left + 1);
    EXPECT_EQ(pushed.top, upInk.top + 1);
    // The inactive arrow leaves the mask empty, for which InkBounds answers a zero rectangle.
    EXPECT_TRUE(InkBounds(arrowInk(DFCS_SCROLLUP | DFCS_INACTIVE)).right == 0)
        << "an inactive arrow is grey, not black";
}

TEST(GdiSysColor, ClassicSchemeAndBrushes)
{
    struct Case
    {
        int index;
        COLORREF color;
    };
    const Case cases[] = {
        {COLOR_WINDOW, RGB(255, 255, 255)},        {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_BTNFACE, RGB(212, 208, 200)},       {COLOR_3DSHADOW, RGB(128, 128, 128)},
        {COLOR_3DHILIGHT, RGB(255, 255, 255)},     {COLOR_3DDKSHADOW, RGB(64, 64, 64)},
        {COLOR_GRAYTEXT, RGB(128, 128, 128)},      {COLOR_HIGHLIGHT, RGB(10, 36, 106)},
        {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)}, {COLOR_INFOBK, RGB(255, 255, 225)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetSysColor(c.index), c.color) << "index " << c.index;
        LOGBRUSH brush;
        // GetObject returns the number of bytes written, so the full structure size shows that the
        // brush was described.
        ASSERT_EQ(GetObject(ToGdiObject(GetSysColorBrush(c.index)), sizeof(brush), &brush),
                  int(sizeof(brush)));
        EXPECT_EQ(brush.lbColor, c.color);
        // Deleting a system brush reports success without removing it, so code that deletes each
        // brush it was given does no harm.
        EXPECT_TRUE(DeleteObject(GetSysColorBrush(c.index))) << "a system brush stays";
    }
    // Asking twice gives the same handle, so a caller does not own a new brush each time.
    EXPECT_EQ(GetSysColorBrush(COLOR_WINDOW), GetSysColorBrush(COLOR_WINDOW));
    // The values lie below the range, in a gap within it and beyond it. A colour of 0 is also
    // plain black, so only the null brush tells an unknown index apart.
    for (int unknown : {-1, 25, 31, 1000})
    {
        EXPECT_EQ(GetSysColor(unknown), 0u) << unknown;
        EXPECT_EQ(GetSysColorBrush(unknown), nullptr) << unknown;
    }
}

TEST(GdiObjects, FontsRoundTripAndBadHandlesFail)
{
    // A negative height asks for the height of the characters rather than of the whole cell, and
    // the sign must survive the round trip.
    HFONT font = CreateFont(-13, 0, 0, 0, FW_BOLD, TRUE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                            u"Tahoma");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(GetObjectType(ToGdiObject(font)), OBJ_FONT);
    LOGFONT log;
    ASSERT_EQ(GetObject(ToGdiObject(font), sizeof(log), &log), int(sizeof(log)));
    EXPECT_EQ(log.lfHeight, -13);
    EXPECT_EQ(log.lfWeight, FW_BOLD);
    EXPECT_EQ(log.lfItalic, 1);
    EXPECT_EQ(std::u16string(log.lfFaceName), u"Tahoma");
    EXPECT_EQ(GetObject(ToGdiObject(font), 4, &log), 0) << "a short buffer is refused";
    // Without a buffer the call only tells how many bytes are needed.
    EXPECT_EQ(GetObject(ToGdiObject(font), 0, nullptr), int(sizeof(LOGFONT)));

    HDC dc = CreateRecordingDC();
    HGDIOBJ previous = SelectObject(dc, font);
    EXPECT_EQ(previous, GetStockObject(SYSTEM_FONT)) << "a new context has the system font";
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), ToGdiObject(font));
    char16_t face[8];
    // The count includes the terminating zero: six letters of "Tahoma" and one more, which fits
    // the eight places.
    EXPECT_EQ(GetTextFace(dc, 8, face), 7);
    EXPECT_EQ(std::u16string(face), u"Tahoma");
    SelectObject(dc, previous);
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(font));

    // Stale and invalid handles answer failure, never crash.
    HDC gone = dc;
    // The handle's value is still there but names nothing. Each function answers with its own
    // failure value, so callers cannot test for one common result.
    EXPECT_EQ(SetTextColor(gone, 0), CLR_INVALID);
    EXPECT_EQ(SetBkMode(gone, OPAQUE), 0);
    EXPECT_FALSE(TextOut(gone, 0, 0, u"x", 1));
    EXPECT_EQ(DrawText(gone, u"x", 1, nullptr, 0), 0);
    TEXTMETRIC tm;
    EXPECT_FALSE(GetTextMetrics(gone, &tm));
    EXPECT_FALSE(DeleteDC(gone));
    EXPECT_EQ(GetStockObject(9), nullptr) << "9 is not a stock object";
    EXPECT_EQ(CreateImageDC(nullptr, {0, 0}, {}), nullptr);
    // 42 is no pen style, and no pen is made in place of the one asked for.
    EXPECT_EQ(CreatePen(42, 1, 0), nullptr);
}

TEST(GdiState, SaveAndRestoreBringBackEverything)
{
    HDC dc = CreateRecordingDC();
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkMode(dc, TRANSPARENT);
    SetViewportOrgEx(dc, 4, 5, nullptr);
    // Both levels store the same state, and the changes come after them, so either restore alone
    // would bring the values back.
    int first = SaveDC(dc);
    int second = SaveDC(dc);
    EXPECT_EQ(second, first + 1);
    // The setter returns the colour it replaces, here the one set before saving.
    EXPECT_EQ(SetTextColor(dc, RGB(9, 9, 9)), RGB(1, 2, 3));
    SetBkMode(dc, OPAQUE);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    POINT old;
    OffsetViewportOrgEx(dc, 1, 1, &old);
    EXPECT_EQ(old.x, 4);
    // A negative number counts back from the latest save, while a positive one names a level as
    // SaveDC returned it. Restoring the second level leaves the first in place for the next line.
    ASSERT_TRUE(RestoreDC(dc, -1)) << "-1 is the latest";
    ASSERT_TRUE(RestoreDC(dc, first));
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
    // The font was selected after the saves, so restoring must also undo the selection, not only
    // colours and origin.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), GetStockObject(SYSTEM_FONT));
    POINT org;
    GetViewportOrgEx(dc, &org);
    EXPECT_EQ(org.x, 4);
    EXPECT_EQ(org.y, 5);
    EXPECT_FALSE(RestoreDC(dc, 1)) << "nothing saved any more";
    EXPECT_FALSE(RestoreDC(dc, 0));
    EXPECT_EQ(SetBkMode(dc, 7), 0) << "an unknown background mode is refused";
    POINT p{0, 0};
    // The last argument is the number of points. Going to device coordinates adds the viewport
    // origin, 0 to 4, and DPtoLP takes it off again.
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, 4);
    DPtoLP(dc, &p, 1);
    EXPECT_EQ(p.x, 0);
    DeleteDC(dc);
}

TEST(GdiMulDiv, RoundsHalfAwayFromZero)
{
    struct Case
    {
        int number, numerator, denominator, result;
    };
    // Halves go away from zero: 5 / 2 = 2.5 gives 3 and -2.5 gives -3, while 91 / 8 = 11.375 gives
    // 11. A zero denominator or a result too big for 32 bits gives -1. In the last row only the
    // product is too big, so it must be held in a wider type before dividing.
    const Case cases[] = {
        {142, 6, 4, 213}, {5, 1, 2, 3},  {-5, 1, 2, -3},        {5, -1, 2, -3},
        {7, 13, 8, 11},   {1, 1, 0, -1}, {INT32_MAX, 2, 1, -1}, {INT32_MAX, 2, 2, INT32_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

} // namespace
