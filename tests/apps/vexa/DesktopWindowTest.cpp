// vexa --window against a real X server (Xvfb, started here): the program shows the render
// of the document a script made and the properties panel with the plug-in's page for the
// selection, and what the display shows matches the picture kept in docs/images within a
// tolerance (fonts and the software renderer may shift a little between library versions).
// Run with CALVORA_WRITE_IMAGES=1 to write the picture anew.
#include "host/win/Image.h"

#include "tests/host/win/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

const std::filesystem::path kProgram = VEXA_PROGRAM;
const std::string kExample = "docs/images/vexa-window.png";

class DesktopWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string why;
        if (!m_server.Start(&why))
            GTEST_SKIP() << "no X server for these tests: " << why;
        m_dir =
            std::filesystem::temp_directory_path() / ("vexa-window-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }

    int Run(const std::string& arguments)
    {
        const std::string command = "'" + kProgram.string() + "' --window --display " +
                                    m_server.Name() + " " + arguments + " >'" +
                                    (m_dir / "out.txt").string() + "' 2>&1";
        return WEXITSTATUS(std::system(command.c_str()));
    }

    test::XvfbServer m_server;
    std::filesystem::path m_dir;
};

TEST_F(DesktopWindow, ShowsTheRenderAndThePageForTheSelection)
{
    const std::filesystem::path shot = m_dir / "shot.png";
    const std::filesystem::path plugIn = kProgram.parent_path() / "Calvora.vxp";
    ASSERT_TRUE(std::filesystem::exists(plugIn)) << plugIn;
    ASSERT_EQ(Run("--plugin '" + plugIn.string() +
                  "' -c 'make box; make sphere at=2,0,0; select 0' --screenshot '" + shot.string() +
                  "'"),
              0);

    win::Image shown;
    std::string error;
    ASSERT_TRUE(shown.ReadPng(shot.string(), &error)) << error;
    EXPECT_EQ(shown.Width(), 1100);
    EXPECT_EQ(shown.Height(), 640);
    if (std::getenv("CALVORA_WRITE_IMAGES"))
    {
        ASSERT_TRUE(shown.WritePng(kExample, &error)) << error;
    }
    win::Image example;
    ASSERT_TRUE(example.ReadPng(kExample, &error)) << error;
    EXPECT_LT(win::DifferingPixelShare(shown, example, 24), 0.01)
        << "the window no longer looks like " << kExample;
}

TEST_F(DesktopWindow, AScreenshotOfASizeTheWindowCannotHaveIsAUsageError)
{
    EXPECT_EQ(Run("--size 50x50 --screenshot '" + (m_dir / "x.png").string() + "'"), 1);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "x.png"));
}

TEST(DesktopWindowDisplay, AnUnreachableDisplayFailsWithItsName)
{
    const std::string out = (std::filesystem::temp_directory_path() /
                             ("vexa-nodisplay-" + std::to_string(::getpid()) + ".txt"))
                                .string();
    const std::string command =
        "'" + kProgram.string() + "' --window --display :4093 -c 'list' >'" + out + "' 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2);
    std::string text;
    if (FILE* f = std::fopen(out.c_str(), "r"))
    {
        char buffer[512];
        size_t n = std::fread(buffer, 1, sizeof buffer, f);
        text.assign(buffer, n);
        std::fclose(f);
    }
    std::remove(out.c_str());
    EXPECT_NE(text.find(":4093"), std::string::npos) << text;
}

} // namespace
