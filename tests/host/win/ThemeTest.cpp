// The themed-drawing module, loaded by path as the controls will load it by name.
#include "host/win/Theme.h"
#include "host/win/Gdi.h"
#include "host/win/Image.h"
#include "tests/host/win/ThemeModule.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace win;
using test::ThemeModule;

const RGBA kWhite{255, 255, 255, 255};

// Finds the smallest rectangle around the pixels that are not white, with right and bottom
// exclusive. It starts inverted at {width, height, 0, 0}, so the first ink pixel sets all four
// sides: a single one at (3, 4) gives {3, 4, 4, 5}. Without ink the rectangle stays inverted and
// the empty one is returned.
RECT InkBounds(const Image& image)
{
    RECT r{image.Width(), image.Height(), 0, 0};
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if (!(image.Pixel(x, y) == kWhite))
            {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r.right > r.left ? r : RECT{};
}

// Every test opens the full module anew through the member and closes it afterwards. The fatal
// assertion in SetUp keeps the test body from running, and so from calling null pointers, when
// loading failed.
class Theme : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(module.Loaded()) << ThemeModule::FullPath(); }

    // One spin half drawn by the module or, with state 0, as a classic frame control.
    Image SpinHalf(int part, int state)
    {
        Image image(15, 10);
        HDC dc = CreateImageDC(&image, {0, 0}, {0, 0, 15, 10});
        RECT r{0, 0, 15, 10};
        if (state == 0)
        {
            DrawFrameControl(dc, &r, DFC_SCROLL, part == SPNP_UP ? DFCS_SCROLLUP : DFCS_SCROLLDOWN);
        }
        else
        {
            // The module's states start at 1, which leaves 0 free to ask for the classic arrow
            // above.
            HTHEME spin = module.Open(nullptr, u"spin");
            EXPECT_EQ(module.Background(spin, dc, part, state, &r, nullptr), S_OK);
            module.Close(spin);
        }
        DeleteDC(dc);
        return image;
    }

    ThemeModule module{ThemeModule::FullPath()};
};

TEST_F(Theme, FullModuleExportsEveryFunction)
{
    EXPECT_NE(module.Open, nullptr);
    EXPECT_NE(module.Close, nullptr);
    EXPECT_NE(module.Background, nullptr);
    EXPECT_NE(module.Text, nullptr);
    ASSERT_NE(module.Active, nullptr);
    EXPECT_TRUE(module.Active());
}

TEST(ThemeLacking, OneFunctionIsMissingTheOthersWork)
{
    // The build for tests lacks DrawThemeText only, so that a caller's fallback for one
    // missing function can be seen while the theme is otherwise active.
    ThemeModule lacking(ThemeModule::LackingPath());
    ASSERT_TRUE(lacking.Loaded()) << ThemeModule::LackingPath();
    EXPECT_EQ(lacking.Text, nullptr);
    ASSERT_NE(lacking.Open, nullptr);
    ASSERT_NE(lacking.Background, nullptr);
    ASSERT_NE(lacking.Active, nullptr);
    EXPECT_TRUE(lacking.Active());
    HTHEME spin = lacking.Open(nullptr, u"spin");
    ASSERT_NE(spin, nullptr);
    // A recording context needs no image: the draw call is judged by the single record it leaves.
    HDC dc = CreateRecordingDC();
    RECT r{0, 0, 15, 10};
    EXPECT_EQ(lacking.Background(spin, dc, SPNP_UP, UPS_NORMAL, &r, nullptr), S_OK);
    EXPECT_EQ(GetDrawRecords(dc).size(), 1u);
    EXPECT_EQ(lacking.Close(spin), S_OK);
    DeleteDC(dc);
}

// The shares are fractions of all pixels. A half has 15 by 10, or 150, pixels, so a share above
// 0.2 means that more than 30 of them differ.
TEST_F(Theme, SpinLooksThemedAndEachStateDiffers)
{
    for (int part : {SPNP_UP, SPNP_DOWN})
    {
        Image classic = SpinHalf(part, 0);
        std::vector<Image> states;
        // Both parts run through the UPS_ values, since the up and down halves number their states
        // alike, from normal to disabled.
        for (int state = UPS_NORMAL; state <= UPS_DISABLED; ++state)
        {
            states.push_back(SpinHalf(part, state));
            EXPECT_GT(DifferingPixelShare(states.back(), classic, 16), 0.2)
                << "part " << part << " state " << state << " looks like the classic arrow";
        }
        // Starting j after i compares each pair once, six pairs for four states. Index 0 holds
        // state 1, hence the + 1 in the message.
        for (size_t i = 0; i < states.size(); ++i)
            for (size_t j = i + 1; j < states.size(); ++j)
                EXPECT_GT(DifferingPixelShare(states[i], states[j], 8), 0.2)
                    << "part " << part << ": states " << i + 1 << " and " << j + 1;
    }
    // Both halves are in the same state here, so a much lower bound is used: more than 3 of the
    // 150 pixels.
    EXPECT_GT(
        DifferingPixelShare(SpinHalf(SPNP_UP, UPS_NORMAL), SpinHalf(SPNP_DOWN, DNS_NORMAL), 16),
        0.02)
        << "up and down point different ways";
}

TEST_F(Theme, DrawingIsRecordedAndTextStaysInItsRectangle)
{
    Image image(120, 24);
    HDC dc = CreateImageDC(&image, {0, 0}, {0, 0, 120, 24});
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    HTHEME edit = module.Open(nullptr, u"edit");
    ASSERT_NE(edit, nullptr);
    RECT frame{0, 0, 120, 24};
    EXPECT_EQ(module.Background(edit, dc, EP_EDITTEXT, ETS_NORMAL, &frame, nullptr), S_OK);
    // Wiping the frame leaves only the text as ink for InkBounds. The fill works on the image and
    // not through the context, so it adds no record.
    image.Fill(kWhite);
    RECT text{10, 2, 60, 22};
    // Red is set so that the check after the call can tell whether the module put the colour back.
    // The length of -1 below means that the text ends at its zero.
    SetTextColor(dc, RGB(255, 0, 0));
    EXPECT_EQ(module.Text(edit, dc, EP_EDITTEXT, ETS_NORMAL, u"12.5", -1,
                          DT_SINGLELINE | DT_VCENTER | DT_RIGHT, 0, &text),
              S_OK);
    EXPECT_EQ(GetTextColor(dc), RGB(255, 0, 0)) << "the module leaves the context as it was";
    RECT ink = InkBounds(image);
    ASSERT_GT(ink.right, ink.left);
    EXPECT_GE(ink.left, text.left);
    EXPECT_LE(ink.right, text.right);
    // With text.right at 60, the exclusive right edge of the ink has to lie from 57 to 60.
    EXPECT_GT(ink.right, text.right - 4) << "right-aligned";

    std::vector<DrawRecord> records = GetDrawRecords(dc);
    // Records come in call order, the background first and then the text. A second text record
    // would mean that the module's inner drawing was recorded as well.
    ASSERT_EQ(records.size(), 2u) << "themed text is recorded once, as themed text";
    EXPECT_EQ(records[0].kind, DrawKind::ThemeBackground);
    EXPECT_EQ(records[0].themeClass, u"edit");
    EXPECT_EQ(records[0].part, EP_EDITTEXT);
    EXPECT_EQ(records[0].state, UINT(ETS_NORMAL));
    EXPECT_EQ(records[0].rect.right, 120);
    EXPECT_EQ(records[1].kind, DrawKind::ThemeText);
    EXPECT_EQ(records[1].text, u"12.5");
    EXPECT_EQ(records[1].flags, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    EXPECT_EQ(records[1].rect.left, 10);
    EXPECT_EQ(records[1].font, u"MS Shell Dlg");
    EXPECT_EQ(module.Close(edit), S_OK);
    DeleteDC(dc);
}

TEST_F(Theme, ClipRectangleLimitsTheBackground)
{
    Image image(40, 20);
    HDC dc = CreateImageDC(&image, {0, 0}, {0, 0, 40, 20});
    HTHEME spin = module.Open(nullptr, u"spin");
    RECT r{0, 0, 40, 20};
    RECT clip{0, 0, 10, 20};
    // The part would fill all 40 columns, but the clip ends at column 10, so no ink may reach past
    // it.
    EXPECT_EQ(module.Background(spin, dc, SPNP_UP, UPS_HOT, &r, &clip), S_OK);
    EXPECT_LE(InkBounds(image).right, 10);
    module.Close(spin);
    DeleteDC(dc);
}

TEST_F(Theme, ClassListsAndBadArguments)
{
    HDC dc = CreateRecordingDC();
    RECT r{0, 0, 10, 10};
    EXPECT_EQ(module.Open(nullptr, u"nothing"), nullptr);
    EXPECT_EQ(module.Open(nullptr, nullptr), nullptr);
    // Names in the list are separated by semicolons; the blank after one is skipped and an unknown
    // name is passed over.
    HTHEME spin = module.Open(nullptr, u"Unknown; SPIN");
    ASSERT_NE(spin, nullptr) << "the first known class of the list, in any case";
    EXPECT_EQ(module.Background(spin, dc, EP_EDITTEXT + 40, 1, &r, nullptr), E_INVALIDARG);
    // The spin states end at 4, so 9 is out of range for a part that does exist.
    EXPECT_EQ(module.Background(spin, dc, SPNP_UP, 9, &r, nullptr), E_INVALIDARG);
    EXPECT_EQ(module.Background(spin, dc, SPNP_UP, 1, nullptr, nullptr), E_INVALIDARG);
    EXPECT_EQ(
        module.Background(spin, reinterpret_cast<HDC>(uintptr_t(0x5)), SPNP_UP, 1, &r, nullptr),
        E_INVALIDARG)
        << "an unknown device context";
    EXPECT_EQ(module.Text(spin, dc, SPNP_UP, 1, nullptr, -1, 0, 0, &r), E_INVALIDARG);
    EXPECT_TRUE(GetDrawRecords(dc).empty()) << "refused calls record nothing";
    EXPECT_EQ(module.Close(spin), S_OK);
    // A closed handle is still recognised as stale. The calls after this one pass otherwise valid
    // arguments, so the handle alone explains E_HANDLE.
    EXPECT_EQ(module.Close(spin), E_HANDLE) << "closed once only";
    EXPECT_EQ(module.Background(spin, dc, SPNP_UP, 1, &r, nullptr), E_HANDLE);
    EXPECT_EQ(module.Text(spin, dc, SPNP_UP, 1, u"x", -1, 0, 0, &r), E_HANDLE);
    EXPECT_EQ(module.Close(nullptr), E_HANDLE);
    DeleteDC(dc);
}

} // namespace
