// Pictures of window trees: the page dialog with its built-in controls painted through the
// window system (frames, caption, group box, check boxes in three states, edits with text, a
// selection and the caret), kept under docs/images and compared with a tolerance, since font
// rasterisation may shift a little between library versions. Run with
// CALVORA_WRITE_IMAGES=1 to write the picture anew.
#include "host/win/Dialog.h"
#include "host/win/Paint.h"

#include "tests/host/win/MessageLog.h"
#include "tests/host/win/PageTemplate.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace win;
using namespace test;

namespace
{

using WindowSnapshot = WindowFixture;

HWND MakeShownPage()
{
    DialogTemplate t = kPageTemplate;
    t.style |= WS_VISIBLE;
    t.title = u"Calvora";
    HWND page = CreateDialogIndirectParam(nullptr, &t, nullptr, nullptr, 0);
    CheckDlgButton(page, 1000, BST_CHECKED);
    CheckDlgButton(page, 1028, BST_INDETERMINATE);
    CheckDlgButton(page, 1026, BST_CHECKED);
    SetDlgItemText(page, 1002, u"0.010");
    SetDlgItemText(page, 1003, u"0");
    EnableWindow(GetDlgItem(page, 1003), FALSE);
    EnableWindow(GetDlgItem(page, 1005), FALSE);
    HWND softening = GetDlgItem(page, 1002);
    SetFocus(softening);
    SendMessage(softening, EM_SETSEL, 2, 5);
    return page;
}

TEST_F(WindowSnapshot, PagePictureMatchesTheKeptOne)
{
    HWND page = MakeShownPage();
    ASSERT_TRUE(page);
    PumpMessages();
    Image drawn = SnapshotWindow(page);
    RECT window;
    GetWindowRect(page, &window);
    ASSERT_EQ(drawn.Width(), window.right - window.left);
    ASSERT_EQ(drawn.Height(), window.bottom - window.top);
    const std::string kept = "docs/images/window-dialog-page.png";
    const char* write = std::getenv("CALVORA_WRITE_IMAGES");
    std::string error;
    if (write && std::string(write) == "1")
    {
        ASSERT_TRUE(drawn.WritePng(kept, &error)) << error;
    }
    Image expected;
    ASSERT_TRUE(expected.ReadPng(kept, &error)) << error;
    ASSERT_EQ(expected.Width(), drawn.Width());
    ASSERT_EQ(expected.Height(), drawn.Height());
    EXPECT_LT(DifferingPixelShare(drawn, expected, 48), 0.02)
        << "the page no longer paints as the kept picture shows";

    // A few pixels that say what was painted where: the dialog face, the window colour of
    // an edit, and the active caption.
    auto colour = [](COLORREF c) { return RGBA{GetRValue(c), GetGValue(c), GetBValue(c), 255}; };
    EXPECT_EQ(drawn.Pixel(drawn.Width() - 10, drawn.Height() - 6),
              colour(GetSysColor(COLOR_3DFACE)));
    POINT inEdit{150, 60};
    ClientToScreen(page, &inEdit);
    EXPECT_EQ(drawn.Pixel(inEdit.x - window.left, inEdit.y - window.top),
              colour(GetSysColor(COLOR_WINDOW)));
    EXPECT_EQ(drawn.Pixel(drawn.Width() / 2, 8), colour(GetSysColor(COLOR_ACTIVECAPTION)));
}

TEST_F(WindowSnapshot, RepaintingGivesTheSamePicture)
{
    HWND page = MakeShownPage();
    PumpMessages();
    Image first = SnapshotWindow(page);
    InvalidateRect(page, nullptr, TRUE);
    PumpMessages();
    Image second = SnapshotWindow(page);
    EXPECT_EQ(DifferingPixelShare(first, second, 0), 0.0);
    // A control's own picture is the part of its parent's at its place.
    HWND group = GetDlgItem(page, 1025);
    Image part = SnapshotWindow(group);
    RECT r;
    GetWindowRect(group, &r);
    EXPECT_EQ(part.Width(), r.right - r.left);
}

TEST_F(WindowSnapshot, PrintingAHiddenTreeDrawsWhatPaintingShows)
{
    // WM_PRINT draws a window tree into any device context, shown or not: the frame, the
    // background and each control through WM_PRINTCLIENT.
    DialogTemplate t = kPageTemplate;
    HWND hidden = CreateDialogIndirectParam(nullptr, &t, nullptr, nullptr, 0);
    t.style |= WS_VISIBLE;
    HWND shown = CreateDialogIndirectParam(nullptr, &t, nullptr, nullptr, 0);
    for (HWND page : {hidden, shown})
    {
        CheckDlgButton(page, 1026, BST_CHECKED);
        SetDlgItemText(page, 1002, u"0.010");
    }
    PumpMessages();
    Image painted = SnapshotWindow(shown);
    Image printed(painted.Width(), painted.Height(), RGBA{0, 0, 0, 0});
    HDC dc = CreateImageDC(&printed, POINT{0, 0}, RECT{0, 0, printed.Width(), printed.Height()});
    SendMessage(hidden, WM_PRINT, WPARAM(dc),
                PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CLIENT | PRF_CHILDREN);
    DeleteDC(dc);
    // The client areas only: the captions differ (one window is active, one is not).
    RECT client;
    GetClientRect(shown, &client);
    const int top = printed.Height() - 3 - client.bottom;
    Image a(client.right, client.bottom);
    Image b(client.right, client.bottom);
    for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x)
        {
            a.SetPixel(x, y, painted.Pixel(x + 3, y + top));
            b.SetPixel(x, y, printed.Pixel(x + 3, y + top));
        }
    EXPECT_LT(DifferingPixelShare(a, b, 48), 0.02) << "only the focus rectangle may differ";
    EXPECT_GT(DifferingPixelShare(b, Image(client.right, client.bottom, RGBA{0, 0, 0, 0}), 0), 0.9)
        << "something was printed";
}

TEST_F(WindowSnapshot, NothingToPictureIsAnError)
{
    HWND hidden = CreateDialogIndirectParam(nullptr, &kPageTemplate, nullptr, nullptr, 0);
    EXPECT_TRUE(SnapshotWindow(hidden).Empty());
    std::string error;
    EXPECT_FALSE(WriteWindowPng(hidden, "hidden.png", &error));
    EXPECT_NE(error.find("hidden.png"), std::string::npos) << error;
    EXPECT_NE(error.find("not visible"), std::string::npos) << error;
}

} // namespace
