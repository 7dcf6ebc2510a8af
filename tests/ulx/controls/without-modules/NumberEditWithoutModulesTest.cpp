// The number edit without the themed-drawing module (the classic look) and without the
// resources module (no drag cursor), and the example
// picture docs/images/number-edit-states.png of the control in its states, classic in the
// upper row and themed in the lower. The picture is kept for readers; this test redraws it
// and compares with a tolerance, since font rasterisation may shift a little between library
// versions. Run with CALVORA_WRITE_IMAGES=1 to write it anew.
#include "tests/ulx/controls/NumberEditFixture.h"

#include "host/win/Cursor.h"
#include "host/win/Image.h"
#include "ulx/controls/ResourcesModule.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace test
{
namespace
{

namespace fs = std::filesystem;

const std::string kBin = CALVORA_BIN_DIR;
const std::string kPicture =
    std::string(CALVORA_SOURCE_DIR) + "/docs/images/number-edit-states.png";

// Replaces the whole search path; an empty list leaves no configured directory. Controls made
// afterwards are meant to see the change, so each test calls this before creating them.
void UsePath(const std::vector<std::string>& directories)
{
    std::string error;
    ASSERT_TRUE(win::SetModuleSearchPath(directories, &error)) << error;
}

// Empties the path before the base fixture sets itself up, so that nothing created from then on
// can find the themed library through it.
class ClassicNumberEdit : public NumberEditTest
{
protected:
    void SetUp() override
    {
        UsePath({});
        NumberEditTest::SetUp();
    }
};

// Picks the records of one kind and keeps their drawing order, which lets the tests take index 0
// as the up arrow and index 1 as the down arrow.
std::vector<win::DrawRecord> Kind(const std::vector<win::DrawRecord>& records, win::DrawKind kind)
{
    std::vector<win::DrawRecord> out;
    for (const win::DrawRecord& r : records)
        if (r.kind == kind)
            out.push_back(r);
    return out;
}

TEST_F(ClassicNumberEdit, DrawsFrameControlsAndPlainText)
{
    CUlxRealNumberEdit edit;
    // Without this the checks below could run against the themed look, which draws no frame
    // controls.
    ASSERT_EQ(edit.GetThemeHelper()->Module(), nullptr);
    Create(edit);
    edit.SetOptions(0, 100, 1, 1, u"", false);
    edit.SetDouble(4, true);
    win::PaintRecorder recorder(edit.GetSafeHwnd());

    std::vector<win::DrawRecord> arrows = Kind(recorder.Repaint(), win::DrawKind::FrameControl);
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[0].flags, win::DFC_SCROLL);
    EXPECT_EQ(arrows[0].state, win::DFCS_SCROLLUP);
    EXPECT_EQ(arrows[0].rect.left, 81);
    // The halves meet at y = 8: the up arrow ends where the down arrow begins.
    EXPECT_EQ(arrows[0].rect.bottom, 8);
    EXPECT_EQ(arrows[1].state, win::DFCS_SCROLLDOWN);
    EXPECT_EQ(arrows[1].rect.top, 8);
    EXPECT_TRUE(Kind(recorder.Records(), win::DrawKind::ThemeBackground).empty());

    Press(DownHalf(edit));
    // The repaint is captured while the button is down, and the button is released before the
    // first assertion, so a failure can't leave it pressed.
    arrows = Kind(recorder.Repaint(), win::DrawKind::FrameControl);
    ReleaseButton();
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[0].state, win::DFCS_SCROLLUP);
    EXPECT_EQ(arrows[1].state, win::DFCS_SCROLLDOWN | win::DFCS_PUSHED);

    edit.SetVaries(true);
    arrows = Kind(recorder.Repaint(), win::DrawKind::FrameControl);
    ASSERT_EQ(arrows.size(), 2u);
    // With varying values both arrows are drawn inactive, and the pushed state from before must be
    // gone.
    EXPECT_EQ(arrows[0].state, win::DFCS_SCROLLUP | win::DFCS_INACTIVE);
    EXPECT_EQ(arrows[1].state, win::DFCS_SCROLLDOWN | win::DFCS_INACTIVE);

    // Disabled, there is no inner edit and the control draws its text itself, in grey.
    edit.SetVaries(false);
    win::EnableWindow(edit.GetSafeHwnd(), win::FALSE);
    CUlxRealNumberEdit disabled;
    // Created disabled from the start, in a place and with an identifier of its own, since the
    // first control still exists.
    Create(disabled, win::WS_DISABLED | win::ES_CENTER, {10, 40, 110, 60}, 1003);
    disabled.SetOptions(0, 100, 1, 1, u" mm", false);
    disabled.SetDouble(3, true);
    win::PaintRecorder second(disabled.GetSafeHwnd());
    const std::vector<win::DrawRecord> texts = Kind(second.Repaint(), win::DrawKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    // One decimal from SetOptions, then the unit text: 3 becomes "3.0" and " mm" follows.
    EXPECT_EQ(texts[0].text, u"3.0 mm");
    EXPECT_EQ(texts[0].color, win::GetSysColor(win::COLOR_GRAYTEXT));
    EXPECT_EQ(texts[0].flags, win::DT_SINGLELINE | win::DT_CENTER);
    EXPECT_EQ(texts[0].rect.left, 1);
    // The text area ends at 80, just left of the arrows that start at 81, so centred text is
    // centred in what remains beside them.
    EXPECT_EQ(texts[0].rect.right, 80);
    EXPECT_EQ(Kind(second.Records(), win::DrawKind::FillRect)[0].color,
              win::GetSysColor(win::COLOR_BTNFACE));
}

// Copies of both modules planted in the working directory stay unloaded: the control paints
// classic and a drag shows no cursor. The same file in the configured path is found, and
// the drag shows its cursor. One test, since the resources module, once loaded, stays.
TEST_F(ClassicNumberEdit, ModulesPlantedInTheWorkingDirectoryAreNotLoaded)
{
    // Once loaded, the resources module stays for the life of the process, so an earlier load
    // would make the checks on the planted copy meaningless.
    ASSERT_EQ(win::GetModuleHandle(u"UlxLibResources.dll"), nullptr)
        << "a test before loaded the resources module";
    // The process id in the name keeps test programs running at the same time out of each other's
    // directory.
    const fs::path planted =
        fs::temp_directory_path() / ("calvora-planted-" + std::to_string(getpid()));
    fs::create_directories(planted);
    for (const char* name : {"UxTheme.dll", "UlxLibResources.dll"})
        fs::copy_file(kBin + "/" + name, planted / name, fs::copy_options::overwrite_existing);
    // Remembered so that the rest of the program gets its working directory back.
    const fs::path previous = fs::current_path();
    fs::current_path(planted);

    // Presses on the up half, moves 6 pixels up and returns the cursor shown at that moment, read
    // before the release ends the drag. The number must go from 10 to 11 with or without a cursor
    // to show.
    auto drag = [this](CUlxRealNumberEdit& edit)
    {
        edit.SetDouble(10, true);
        const win::POINT press = UpHalf(edit);
        Press(press);
        MoveTo({press.x, press.y - 6});
        const win::HCURSOR shown = win::GetCursor();
        EXPECT_NEAR(edit.GetNumber(), 11, 1e-9) << "the drag works all the same";
        ReleaseButton();
        return shown;
    };
    {
        CUlxRealNumberEdit edit;
        EXPECT_EQ(edit.GetThemeHelper()->Module(), nullptr)
            << "UxTheme.dll came from the working directory";
        Create(edit);
        EXPECT_EQ(drag(edit), nullptr);
        EXPECT_EQ(LoadResourcesModule(), nullptr)
            << "UlxLibResources.dll came from the working directory";
    }
    // The program leaves the directory before it is deleted; otherwise its working directory would
    // no longer exist.
    fs::current_path(previous);
    fs::remove_all(planted);

    UsePath({kBin});
    // The same call returned null a moment ago, so a failed search must not be remembered as
    // final.
    const win::HMODULE resources = LoadResourcesModule();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(win::ModulePath(resources), fs::canonical(kBin + "/UlxLibResources.dll").string());
    CUlxRealNumberEdit edit;
    Create(edit, 0, {10, 40, 110, 60}, 1003);
    const win::HCURSOR shown = drag(edit);
    ASSERT_NE(shown, nullptr);
    // Loading the same cursor again gives the same handle, so comparing handles is enough to show
    // that the drag used this resource.
    EXPECT_EQ(shown, win::LoadCursor(resources, win::MAKEINTRESOURCE(kDragCursorResource)));
    // Loaded once, it stays: no path is needed any more and no reference is added.
    UsePath({});
    // The path is empty again, so this handle can come only from the module already loaded.
    EXPECT_EQ(LoadResourcesModule(), resources);
}

// ---------------------------------------------------------------------------------------
// The picture

constexpr int kLabelWidth = 64;
// A cell is 112 by 30 pixels and DrawRow places the control 6 to the right and 5 down, which
// centres a control of 100 by 20.
constexpr int kCellWidth = 112;
constexpr int kHeaderHeight = 20;
constexpr int kRowHeight = 30;

// One column of the picture. The first function brings a fresh control into its state, the second
// undoes what would outlast the control, such as a pressed button. Either may be empty and is then
// skipped.
struct Shown
{
    const char16_t* label;
    std::function<void(CUlxRealNumberEdit&)> before;
    std::function<void()> after;
};

class NumberEditPicture : public NumberEditTest
{
protected:
    // The base fixture cleans up first; then the path set for the themed row is cleared for the
    // tests that follow.
    void TearDown() override
    {
        NumberEditTest::TearDown();
        UsePath({});
    }

    // Each state in a control of its own, snapshot alone and placed in the picture.
    void DrawRow(win::Image& picture, int row, const std::vector<Shown>& states)
    {
        int column = 0;
        for (const Shown& s : states)
        {
            auto edit = std::make_unique<CUlxRealNumberEdit>();
            // Being disabled is a creation style here, not something a function applies later, so
            // it is chosen by the label. Renaming that label would silently draw an enabled
            // control.
            const bool disabled = std::u16string(s.label) == u"disabled";
            Create(*edit, disabled ? win::WS_DISABLED : 0);
            edit->SetOptions(0.01, 1e300, 0.01, 3, u"", false);
            edit->SetDouble(0.25, true);
            if (s.before)
                s.before(*edit);
            // Taken before the second function runs, since releasing the button would remove the
            // pressed look.
            const win::Image cell = win::SnapshotWindow(edit->GetSafeHwnd());
            if (s.after)
                s.after();
            // The second control of the second row starts at x = 64 + 112 + 6 = 182 and y = 20 +
            // 30 + 5 = 55.
            const int x0 = kLabelWidth + column * kCellWidth + 6;
            const int y0 = kHeaderHeight + row * kRowHeight + 5;
            for (int y = 0; y < cell.Height(); ++y)
                for (int x = 0; x < cell.Width(); ++x)
                    picture.SetPixel(x0 + x, y0 + y, cell.Pixel(x, y));
            // The control is destroyed and waiting messages are handled before the next one is
            // made, so focus or repaint messages don't spill into its snapshot.
            edit.reset();
            win::PumpMessages();
            ++column;
        }
    }
};

// The rectangle is taken by value because DrawText wants a pointer to one it may change. The
// length -1 means the text ends at its null character.
void Label(win::HDC dc, const char16_t* text, win::RECT r, win::UINT format)
{
    win::DrawText(dc, text, -1, &r, format | win::DT_SINGLELINE | win::DT_VCENTER);
}

TEST_F(NumberEditPicture, StatesClassicAndThemedAsKept)
{
    const std::vector<Shown> states = {
        {u"normal", nullptr, nullptr},
        {u"focused", [this](CUlxRealNumberEdit& e) { Focus(e); }, nullptr},
        {u"disabled", nullptr, nullptr},
        {u"varies", [](CUlxRealNumberEdit& e) { e.SetVaries(true); }, nullptr},
        {u"up pressed", [this](CUlxRealNumberEdit& e) { Press(UpHalf(e)); },
         [this] { ReleaseButton(); }},
        {u"down pressed", [this](CUlxRealNumberEdit& e) { Press(DownHalf(e)); },
         [this] { ReleaseButton(); }},
    };
    // Six states give 64 + 6 * 112 = 736 pixels in width; the header and two rows give 20 + 2 * 30
    // = 80 in height.
    const int width = kLabelWidth + int(states.size()) * kCellWidth;
    const int height = kHeaderHeight + 2 * kRowHeight;
    const win::DWORD face = win::GetSysColor(win::COLOR_BTNFACE);
    win::Image picture(width, height,
                       {win::GetRValue(face), win::GetGValue(face), win::GetBValue(face), 255});

    // The path decides the look, so it is set before each row creates its controls: empty for the
    // classic row, the directory with the library for the themed one.
    UsePath({});
    DrawRow(picture, 0, states);
    UsePath({kBin});
    DrawRow(picture, 1, states);

    // This device context draws straight into the picture, so the labels become part of what is
    // compared. The former font is selected again before the context is deleted.
    const win::HDC dc = win::CreateImageDC(&picture, {0, 0}, {0, 0, width, height});
    const win::HGDIOBJ font = win::SelectObject(dc, win::GetStockObject(win::DEFAULT_GUI_FONT));
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNTEXT));
    for (size_t i = 0; i < states.size(); ++i)
        Label(dc, states[i].label,
              {kLabelWidth + int(i) * kCellWidth, 0, kLabelWidth + int(i + 1) * kCellWidth,
               kHeaderHeight},
              win::DT_CENTER);
    Label(dc, u"classic", {6, kHeaderHeight, kLabelWidth, kHeaderHeight + kRowHeight},
          win::DT_LEFT);
    Label(dc, u"themed", {6, kHeaderHeight + kRowHeight, kLabelWidth, height}, win::DT_LEFT);
    win::SelectObject(dc, font);
    win::DeleteDC(dc);

    const char* write = std::getenv("CALVORA_WRITE_IMAGES");
    if (write && std::string(write) == "1")
    {
        // A writing run goes on to read the file it has just written and compares the picture with
        // that.
        std::string error;
        ASSERT_TRUE(picture.WritePng(kPicture, &error)) << error;
    }
    win::Image kept;
    std::string error;
    ASSERT_TRUE(kept.ReadPng(kPicture, &error)) << error;
    ASSERT_EQ(kept.Width(), picture.Width());
    ASSERT_EQ(kept.Height(), picture.Height());
    const double share = win::DifferingPixelShare(picture, kept, 48);
    // Saved before the check below, so that a failure leaves a drawing to look at. The limit of 2
    // percent of 736 * 80 pixels is about 1177 pixels.
    if (share >= 0.02)
        picture.WritePng(kBin + "/number-edit-states.png");
    EXPECT_LT(share, 0.02) << "the control no longer draws as the kept picture shows; the new "
                              "drawing is in "
                           << kBin << "/number-edit-states.png";

    // The rows really differ: the themed look is not the classic one.
    int differing = 0;
    // Compares each pixel of the upper row with the one 30 pixels below it. The label column is
    // left out, because "classic" and "themed" would differ there even if the controls looked
    // alike.
    for (int y = 0; y < kRowHeight; ++y)
        for (int x = kLabelWidth; x < width; ++x)
            if (!(picture.Pixel(x, kHeaderHeight + y) ==
                  picture.Pixel(x, kHeaderHeight + kRowHeight + y)))
                ++differing;
    EXPECT_GT(differing, 200);
}

} // namespace
} // namespace test
