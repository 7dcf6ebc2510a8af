// The theme helper with the themed-drawing module beside the program. The module missing or
// lacking a function is tested by the program in without-modules/, which has no module
// beside it.
#include "ulx/controls/ThemeHelper.h"

#include "host/win/Gdi.h"
#include "host/win/Module.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

TEST(ThemeHelper, PassesEveryCallToTheLibraryBesideTheProgram)
{
    CThemeHelperST helper;
    ASSERT_NE(helper.Module(), nullptr) << "UxTheme.dll beside the test program was not loaded";
    EXPECT_EQ(helper.IsThemeActive(), win::TRUE);

    const win::HTHEME spin = helper.OpenThemeData(nullptr, u"spin");
    ASSERT_NE(spin, nullptr);
    // This device context keeps a list of what is drawn on it, so the test can check which calls
    // reached the library and with which arguments.
    const win::HDC dc = win::CreateRecordingDC();
    const win::RECT up = {85, 0, 100, 10};
    EXPECT_EQ(
        helper.DrawThemeBackground(spin, nullptr, dc, win::SPNP_UP, win::UPS_HOT, &up, nullptr),
        win::S_OK);
    // The library's own answers come back unchanged, errors included.
    EXPECT_EQ(helper.DrawThemeBackground(spin, nullptr, dc, win::SPNP_UP, 99, &up, nullptr),
              win::E_INVALIDARG);

    const win::HTHEME edit = helper.OpenThemeData(nullptr, u"edit");
    ASSERT_NE(edit, nullptr);
    const win::RECT text = {1, 1, 84, 19};
    EXPECT_EQ(helper.DrawThemeText(edit, dc, win::EP_EDITTEXT, win::ETS_NORMAL, u"0.010", -1,
                                   win::DT_SINGLELINE | win::DT_RIGHT, 0, &text),
              win::S_OK);

    const std::vector<win::DrawRecord> records = win::GetDrawRecords(dc);
    // Three draw calls but two records: the one with state 99 was refused and must leave no trace.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, win::DrawKind::ThemeBackground);
    EXPECT_EQ(records[0].themeClass, u"spin");
    EXPECT_EQ(records[0].part, win::SPNP_UP);
    EXPECT_EQ(records[0].state, win::UINT(win::UPS_HOT));
    EXPECT_EQ(records[1].kind, win::DrawKind::ThemeText);
    EXPECT_EQ(records[1].text, u"0.010");
    EXPECT_EQ(records[1].flags, win::DT_SINGLELINE | win::DT_RIGHT);

    // The handles are closed while the helper still holds the library. Closing spin a second time
    // shows that the library's E_HANDLE is passed on rather than turned into a general failure.
    EXPECT_EQ(helper.CloseThemeData(spin), win::S_OK);
    EXPECT_EQ(helper.CloseThemeData(edit), win::S_OK);
    EXPECT_EQ(helper.CloseThemeData(spin), win::E_HANDLE);
    EXPECT_EQ(helper.OpenThemeData(nullptr, u"no such class"), nullptr);
    win::DeleteDC(dc);
}

TEST(ThemeHelper, EachHelperHoldsOneReferenceUntilItGoes)
{
    // The reference counting below can be judged only from an unloaded start. GetModuleHandle
    // merely looks a module up and adds no reference, so asking doesn't disturb the count.
    ASSERT_EQ(win::GetModuleHandle(u"UxTheme.dll"), nullptr) << "a helper of another test lives on";
    // Held by pointers so that each helper can be destroyed at a chosen moment.
    auto first = std::make_unique<CThemeHelperST>();
    auto second = std::make_unique<CThemeHelperST>();
    ASSERT_NE(first->Module(), nullptr);
    EXPECT_EQ(first->Module(), second->Module());

    // The first helper gives up its own reference; the second must keep the library loaded and
    // working.
    first.reset();
    EXPECT_NE(win::GetModuleHandle(u"UxTheme.dll"), nullptr);
    EXPECT_EQ(second->IsThemeActive(), win::TRUE) << "the library went with the first helper";
    second.reset();
    EXPECT_EQ(win::GetModuleHandle(u"UxTheme.dll"), nullptr) << "the library stays loaded";
}

} // namespace
