// This program lives in a directory without the themed-drawing and resources modules beside
// it: what it finds comes from the configured module path, and nothing from the working
// directory.
#include "ulx/controls/ThemeHelper.h"

#include "host/win/Gdi.h"
#include "host/win/Module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;

const std::string kBin = CALVORA_BIN_DIR;

// The module search path outlives a single test, so it is emptied before and after each one.
// Otherwise a directory set by one test would let the next find a library it expects to be absent.
class ModuleSearch : public ::testing::Test
{
protected:
    void SetUp() override { UsePath({}); }
    void TearDown() override { UsePath({}); }

    // A failed ASSERT_TRUE leaves this function only; the calling test is marked as failed but
    // runs on.
    static void UsePath(const std::vector<std::string>& directories)
    {
        std::string error;
        ASSERT_TRUE(win::SetModuleSearchPath(directories, &error)) << error;
    }
};

TEST_F(ModuleSearch, ThemeHelperWithoutTheLibraryAnswersAsWithoutATheme)
{
    // The premise of the test: a library beside this program would be found, and the fallbacks
    // below would go unexercised.
    ASSERT_FALSE(fs::exists(fs::path(win::ModuleDirectory(nullptr)) / "UxTheme.dll"));
    CThemeHelperST helper;
    EXPECT_EQ(helper.Module(), nullptr);
    EXPECT_EQ(win::GetModuleHandle(u"UxTheme.dll"), nullptr) << "something was loaded";

    const win::HDC dc = win::CreateRecordingDC();
    const win::RECT r = {0, 0, 15, 10};
    // A handle that is not null but was never opened. The helper must answer E_FAIL without a
    // library to pass it to, and its answers must not depend on the handle being null.
    const auto bogus = reinterpret_cast<win::HTHEME>(uintptr_t(1));
    EXPECT_EQ(helper.IsThemeActive(), win::FALSE);
    EXPECT_EQ(helper.OpenThemeData(nullptr, u"spin"), nullptr);
    EXPECT_EQ(helper.CloseThemeData(bogus), win::E_FAIL);
    EXPECT_EQ(
        helper.DrawThemeBackground(bogus, nullptr, dc, win::SPNP_UP, win::UPS_NORMAL, &r, nullptr),
        win::E_FAIL);
    EXPECT_EQ(
        helper.DrawThemeText(bogus, dc, win::EP_EDITTEXT, win::ETS_NORMAL, u"1", -1, 0, 0, &r),
        win::E_FAIL);
    EXPECT_TRUE(win::GetDrawRecords(dc).empty());
    win::DeleteDC(dc);
}

TEST_F(ModuleSearch, ThemeHelperWithALibraryLackingOneFunctionFallsBackForThatOne)
{
    // The library in this directory has no usable DrawThemeText. The helper must fall back for
    // that call alone and keep passing the others on.
    UsePath({kBin + "/theme-lacking"});
    CThemeHelperST helper;
    ASSERT_NE(helper.Module(), nullptr);
    // The expected path is resolved first, so that links or dot parts in kBin don't upset the
    // comparison of the two strings.
    EXPECT_EQ(win::ModuleDirectory(helper.Module()),
              fs::canonical(kBin + "/theme-lacking").string());
    EXPECT_EQ(helper.IsThemeActive(), win::TRUE);

    const win::HDC dc = win::CreateRecordingDC();
    const win::RECT r = {0, 0, 15, 10};
    const win::HTHEME spin = helper.OpenThemeData(nullptr, u"spin");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(helper.DrawThemeBackground(spin, nullptr, dc, win::SPNP_DOWN, win::DNS_PRESSED, &r,
                                         nullptr),
              win::S_OK);
    const win::HTHEME edit = helper.OpenThemeData(nullptr, u"edit");
    // The handle is genuine, so E_FAIL here comes from the absent function, not from a bad
    // argument.
    EXPECT_EQ(helper.DrawThemeText(edit, dc, win::EP_EDITTEXT, win::ETS_NORMAL, u"1", -1, 0, 0, &r),
              win::E_FAIL);
    const std::vector<win::DrawRecord> records = win::GetDrawRecords(dc);
    // Just the background was drawn; the failed text call left no record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, win::DrawKind::ThemeBackground);
    EXPECT_EQ(helper.CloseThemeData(spin), win::S_OK);
    EXPECT_EQ(helper.CloseThemeData(edit), win::S_OK);
    win::DeleteDC(dc);
}

TEST_F(ModuleSearch, ThemeHelperFindsTheLibraryInTheConfiguredPath)
{
    // Set before the helper exists, so that its search for the library already sees this
    // directory.
    UsePath({kBin});
    CThemeHelperST helper;
    ASSERT_NE(helper.Module(), nullptr);
    const win::HDC dc = win::CreateRecordingDC();
    const win::RECT r = {0, 0, 40, 20};
    const win::HTHEME edit = helper.OpenThemeData(nullptr, u"edit");
    // The same call that fails with the lacking library succeeds here, which shows that the
    // complete one was found.
    EXPECT_EQ(helper.DrawThemeText(edit, dc, win::EP_EDITTEXT, win::ETS_NORMAL, u"1", -1, 0, 0, &r),
              win::S_OK);
    EXPECT_EQ(helper.CloseThemeData(edit), win::S_OK);
    win::DeleteDC(dc);
}

} // namespace
