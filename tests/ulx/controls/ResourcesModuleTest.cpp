/*
 * Loads the resources module, checks that it lies in the program's own directory, then examines
 * its drag cursor twice: as the stored template with its pixels, and as a loaded handle that must
 * lead back to the same module and hot spot.
 */
#include "ulx/controls/ResourcesModule.h"

#include "host/win/Cursor.h"
#include "host/win/Module.h"
#include "host/win/Resources.h"

#include <gtest/gtest.h>

namespace
{

TEST(ResourcesModule, IsFoundBesideTheProgramAndHoldsTheDragCursor)
{
    const win::HMODULE module = LoadResourcesModule();
    ASSERT_NE(module, nullptr) << "UlxLibResources.dll beside the test program was not loaded";
    // A repeated call must hand back the same module.
    EXPECT_EQ(LoadResourcesModule(), module);
    EXPECT_EQ(win::ModuleDirectory(module), win::ModuleDirectory(nullptr));

    const win::CursorTemplate* cursor =
        win::FindCursorTemplate(module, win::MAKEINTRESOURCE(kDragCursorResource));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->size.cx, 32);
    EXPECT_EQ(cursor->size.cy, 32);
    EXPECT_EQ(cursor->hotSpot.x, 15);
    EXPECT_EQ(cursor->hotSpot.y, 15);
    ASSERT_NE(cursor->pixels, nullptr);
    // Pixels lie row by row, 32 to a row, so (15, 2) is index 2 * 32 + 15 = 79. The top byte is
    // the opacity: 0xFF000000 is solid black, 0 is fully transparent.
    auto pixel = [&](int x, int y) { return cursor->pixels[y * 32 + x]; };
    EXPECT_EQ(pixel(15, 15), 0xFF000000u) << "the hot spot lies on the black arrow";
    EXPECT_EQ(pixel(15, 2), 0xFF000000u) << "tip of the upper head";
    EXPECT_EQ(pixel(15, 29), 0xFF000000u) << "tip of the lower head";
    EXPECT_EQ(pixel(15, 1), 0xFFFFFFFFu) << "the outline is white";
    EXPECT_EQ(pixel(0, 0), 0u) << "the rest is transparent";

    const win::HCURSOR handle = win::LoadCursor(module, win::MAKEINTRESOURCE(kDragCursorResource));
    ASSERT_NE(handle, nullptr);
    win::CursorDescription description;
    ASSERT_TRUE(win::DescribeCursor(handle, &description));
    EXPECT_EQ(description.module, module);
    EXPECT_EQ(description.hotSpot.x, 15);
    // An identifier without a cursor in this module must give null, not some substitute.
    EXPECT_EQ(win::LoadCursor(module, win::MAKEINTRESOURCE(6024)), nullptr);
}

} // namespace
