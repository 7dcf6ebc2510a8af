// The example picture of docs/images: a group box, check boxes in their three states, and
// number edits with spin arrows (one half pushed; one edit disabled), drawn in the classic
// look on the left and through the themed-drawing module on the right. The picture is kept
// so that a reader sees what the stand-in draws; this test redraws it and compares with a
// tolerance, since font rasterisation may shift a little between library versions. Run
// with CALVORA_WRITE_IMAGES=1 to write the picture anew.
#include "host/win/Gdi.h"
#include "host/win/Image.h"
#include "host/win/Theme.h"
#include "tests/host/win/ThemeModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

using namespace win;

constexpr int kPanelWidth = 190;
constexpr int kPanelHeight = 150;

struct Item
{
    const char16_t* label;
    UINT classicState;
    int themedState;
};

void DrawPanel(HDC dc, test::ThemeModule* theme)
{
    RECT all{0, 0, kPanelWidth, kPanelHeight};
    FillRect(dc, &all, GetSysColorBrush(COLOR_3DFACE));
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkColor(dc, GetSysColor(COLOR_3DFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);

    HTHEME button = theme ? theme->Open(nullptr, u"button") : nullptr;
    HTHEME edit = theme ? theme->Open(nullptr, u"edit") : nullptr;
    HTHEME spin = theme ? theme->Open(nullptr, u"spin") : nullptr;

    // Group box: the frame runs through the middle of its caption.
    RECT group{6, 6 + tm.tmHeight / 2, kPanelWidth - 6, kPanelHeight - 6};
    RECT caption{14, 6, 14, 6 + tm.tmHeight};
    DrawText(dc, u"Settings", -1, &caption, DT_SINGLELINE | DT_CALCRECT);
    caption.left -= 2;
    caption.right += 2;
    if (theme)
    {
        theme->Background(button, dc, BP_GROUPBOX, GBS_NORMAL, &group, nullptr);
        FillRect(dc, &caption, GetSysColorBrush(COLOR_3DFACE));
        theme->Text(button, dc, BP_GROUPBOX, GBS_NORMAL, u"Settings", -1, DT_SINGLELINE | DT_CENTER,
                    0, &caption);
    }
    else
    {
        DrawEdge(dc, &group, EDGE_ETCHED, BF_RECT);
        SetBkMode(dc, OPAQUE);
        DrawText(dc, u"Settings", -1, &caption, DT_SINGLELINE | DT_CENTER);
    }

    // Check boxes: unchecked, checked, indeterminate.
    const Item items[] = {
        {u"On", DFCS_BUTTONCHECK, CBS_UNCHECKEDNORMAL},
        {u"Chamfer", DFCS_BUTTONCHECK | DFCS_CHECKED, CBS_CHECKEDNORMAL},
        {u"Faceted", DFCS_BUTTONCHECK | DFCS_BUTTON3STATE | DFCS_CHECKED, CBS_MIXEDNORMAL},
    };
    SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < 3; ++i)
    {
        RECT box{14, 28 + 18 * i, 27, 41 + 18 * i};
        RECT label{32, box.top - 2, kPanelWidth - 14, box.bottom + 2};
        if (theme)
        {
            theme->Background(button, dc, BP_CHECKBOX, items[i].themedState, &box, nullptr);
            theme->Text(button, dc, BP_CHECKBOX, items[i].themedState, items[i].label, -1,
                        DT_SINGLELINE | DT_VCENTER, 0, &label);
        }
        else
        {
            DrawFrameControl(dc, &box, DFC_BUTTON, items[i].classicState);
            DrawText(dc, items[i].label, -1, &label, DT_SINGLELINE | DT_VCENTER);
        }
    }

    // Number edits: an enabled one with its down half pushed, and a disabled one.
    for (int row = 0; row < 2; ++row)
    {
        bool enabled = row == 0;
        RECT frame{14, 86 + 26 * row, kPanelWidth - 14, 106 + 26 * row};
        RECT inside = frame;
        if (theme)
        {
            theme->Background(edit, dc, EP_EDITTEXT, enabled ? ETS_NORMAL : ETS_DISABLED, &frame,
                              nullptr);
            inside = {frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
        }
        else
        {
            DrawEdge(dc, &inside, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
            FillRect(dc, &inside, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_3DFACE));
        }
        RECT up{inside.right - 15, inside.top, inside.right, (inside.top + inside.bottom) / 2};
        RECT down{up.left, up.bottom, inside.right, inside.bottom};
        RECT text{inside.left + 2, inside.top, up.left - 3, inside.bottom};
        const char16_t* shown = enabled ? u"0.010" : u"3";
        SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        if (theme)
        {
            theme->Background(spin, dc, SPNP_UP, enabled ? UPS_HOT : UPS_DISABLED, &up, nullptr);
            theme->Background(spin, dc, SPNP_DOWN, enabled ? DNS_PRESSED : DNS_DISABLED, &down,
                              nullptr);
            theme->Text(edit, dc, EP_EDITTEXT, enabled ? ETS_NORMAL : ETS_DISABLED, shown, -1,
                        DT_SINGLELINE | DT_VCENTER | DT_RIGHT, 0, &text);
        }
        else
        {
            DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP | (enabled ? 0 : DFCS_INACTIVE));
            DrawFrameControl(dc, &down, DFC_SCROLL,
                             DFCS_SCROLLDOWN | (enabled ? DFCS_PUSHED : DFCS_INACTIVE));
            DrawText(dc, shown, -1, &text, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        }
    }

    if (theme)
    {
        theme->Close(button);
        theme->Close(edit);
        theme->Close(spin);
    }
    SelectObject(dc, oldFont);
}

Image DrawExample(test::ThemeModule& theme)
{
    Image image(2 * kPanelWidth, kPanelHeight);
    for (int side = 0; side < 2; ++side)
    {
        // Each panel paints at its place in the one picture, clipped to it, as a window of a
        // tree does.
        POINT origin{side * kPanelWidth, 0};
        HDC dc = CreateImageDC(&image, origin, {origin.x, 0, origin.x + kPanelWidth, kPanelHeight});
        DrawPanel(dc, side == 0 ? nullptr : &theme);
        DeleteDC(dc);
    }
    return image;
}

TEST(GdiExample, ControlsPictureMatchesTheKeptOne)
{
    // This test redraws the kept picture of the classic and themed controls and allows
    // small rasterisation differences only.
    test::ThemeModule theme(test::ThemeModule::FullPath());
    ASSERT_TRUE(theme.Loaded()) << test::ThemeModule::FullPath();
    Image drawn = DrawExample(theme);
    const std::string kept = "docs/images/controls-classic-and-themed.png";
    const char* write = std::getenv("CALVORA_WRITE_IMAGES");
    if (write && std::string(write) == "1")
    {
        std::string error;
        ASSERT_TRUE(drawn.WritePng(kept, &error)) << error;
    }
    Image expected;
    std::string error;
    ASSERT_TRUE(expected.ReadPng(kept, &error)) << error;
    ASSERT_EQ(expected.Width(), drawn.Width());
    ASSERT_EQ(expected.Height(), drawn.Height());
    EXPECT_LT(DifferingPixelShare(drawn, expected, 48), 0.02)
        << "the controls no longer draw as the kept picture shows";

    // And the two halves really differ: the themed look is not the classic one.
    Image classic(kPanelWidth, kPanelHeight), themed(kPanelWidth, kPanelHeight);
    for (int y = 0; y < kPanelHeight; ++y)
        for (int x = 0; x < kPanelWidth; ++x)
        {
            classic.SetPixel(x, y, drawn.Pixel(x, y));
            themed.SetPixel(x, y, drawn.Pixel(x + kPanelWidth, y));
        }
    EXPECT_GT(DifferingPixelShare(classic, themed, 16), 0.05);
}

} // namespace
