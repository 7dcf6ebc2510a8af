// The example picture docs/images/properties-page-states.png: the properties panel with the
// page in its main states, drawn by the window system, and compared with the kept picture
// with a tolerance, so that a change in how the page draws shows. Run with
// CALVORA_WRITE_IMAGES=1 to write it anew.
#include "tests/page/PageFixture.h"

#include "host/win/Gdi.h"
#include "host/win/Image.h"
#include "host/win/Paint.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using namespace pagetest;

// Lies in the source tree, so a run that writes the picture changes the kept one in place; a
// failed comparison writes to the binary directory instead.
const std::string kPicture =
    std::string(CALVORA_SOURCE_DIR) + "/docs/images/properties-page-states.png";
constexpr int kGap = 12;
constexpr int kLabelHeight = 22;

// The label is a borrowed pointer, so it must outlive the shot; the test passes string literals.
struct Shot
{
    const char16_t* label;
    win::Image image;
};

TEST_F(PageTest, ExamplePictureOfTheMainStates)
{
    std::vector<Shot> shots;
    // Messages are pumped before the snapshot so that work still queued by the last step is
    // handled first.
    const auto take = [&](const char16_t* label)
    {
        win::PumpMessages();
        shots.push_back({label, win::SnapshotWindow(panel->Window())});
    };

    const CVexaObject* a = Brep(u"A");
    const CVexaObject* b = Brep(u"B");
    const CVexaObject* c = Brep(u"C");
    // Setting values replaces the objects in the document, so each use goes through Now(), which
    // finds the current object by the identifier remembered for a, b or c.
    Set({Now(a), Now(b), Now(c)}, u"on=yes softening=0.05 chamfer=yes");
    Show({Now(a)});
    take(u"one brep, softening on");

    // Only B changes: softening is now 0.05, 0.2, 0.05 and "on" is yes, no, yes, while "chamfer"
    // still agrees on all three.
    Set({Now(b)}, u"softening=0.2 on=no decimals=6");
    Show({Now(a), Now(b), Now(c)});
    take(u"three breps that disagree");

    Show({Now(a)});
    Click(On);
    take(u"\u201cOn\u201d cleared");

    // "On" has to be set again first, because "Auto align" is enabled only while it is checked.
    Click(On);
    Click(AutoAlign);
    take(u"\u201cAuto align\u201d cleared");

    // The first shot sets the cell size; the copy loop below reads width by height pixels from
    // every shot, so all must match it.
    const int width = shots[0].image.Width();
    const int height = shots[0].image.Height();
    for (const Shot& shot : shots)
    {
        ASSERT_EQ(shot.image.Width(), width) << calvoratest::Narrow(shot.label);
        ASSERT_EQ(shot.image.Height(), height) << calvoratest::Narrow(shot.label);
    }
    // One gap comes before the first shot and one after each: four shots 200 wide give 12 + 4 *
    // 212 = 860.
    const int total = kGap + static_cast<int>(shots.size()) * (width + kGap);
    const win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE);
    win::Image picture(total, kLabelHeight + height + kGap,
                       {win::GetRValue(face), win::GetGValue(face), win::GetBValue(face), 255});
    for (size_t i = 0; i < shots.size(); ++i)
    {
        const int left = kGap + static_cast<int>(i) * (width + kGap);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.SetPixel(left + x, kLabelHeight + y, shots[i].image.Pixel(x, y));
    }
    // The labels are drawn through this context into picture itself, which must therefore outlive
    // it.
    const win::HDC dc =
        win::CreateImageDC(&picture, {0, 0}, {0, 0, picture.Width(), picture.Height()});
    const win::HGDIOBJ font = win::SelectObject(dc, win::GetStockObject(win::DEFAULT_GUI_FONT));
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNTEXT));
    for (size_t i = 0; i < shots.size(); ++i)
    {
        const int left = kGap + static_cast<int>(i) * (width + kGap);
        win::RECT rect{left, 0, left + width, kLabelHeight};
        win::DrawText(dc, shots[i].label, -1, &rect,
                      win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE);
    }
    // The context gets its former font back before it is deleted, as GDI asks for selected
    // objects.
    win::SelectObject(dc, font);
    win::DeleteDC(dc);

    const char* write = std::getenv("CALVORA_WRITE_IMAGES");
    std::string error;
    // A written picture is still read back and compared below, so this run checks the file too.
    if (write != nullptr && std::string(write) == "1")
    {
        ASSERT_TRUE(picture.WritePng(kPicture, &error)) << error;
    }
    win::Image kept;
    ASSERT_TRUE(kept.ReadPng(kPicture, &error)) << error;
    ASSERT_EQ(kept.Width(), picture.Width());
    ASSERT_EQ(kept.Height(), picture.Height());
    const double share = win::DifferingPixelShare(picture, kept, 48);
    const std::string fresh = std::string(CALVORA_BIN_DIR) + "/properties-page-states.png";
    // The new drawing is saved only when the comparison is about to fail, so that both pictures
    // can be looked at side by side.
    if (share >= 0.02)
        picture.WritePng(fresh);
    EXPECT_LT(share, 0.02) << "the page no longer draws as the kept picture shows; the new "
                              "drawing is in "
                           << fresh;

    // The states really differ: the varies and disabled states are not the first one.
    for (size_t i = 1; i < shots.size(); ++i)
        EXPECT_GT(win::DifferingPixelShare(shots[0].image, shots[i].image, 48), 0.001)
            << calvoratest::Narrow(shots[i].label);
}

} // namespace
