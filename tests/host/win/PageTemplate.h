#pragma once
// A dialog template of the size and items of the object properties page's: 142 by 111
// dialog units in "MS Sans Serif" 8 point, nine controls.
#include "host/win/Resources.h"

#include <iterator>

namespace test
{

inline const win::DialogItemTemplate kPageItems[] = {
    {0, 0, 0x50010006, 4, 6, 134, 8, 1000, u"Button", u"On"},
    {0, 0, 0x50020000, 9, 28, 38, 10, 1004, u"Static", u"Softening:"},
    {0, 0, 0x50810080, 56, 27, 76, 12, 1002, u"Edit", u""},
    {0, 0x1000, 0x50010003, 9, 58, 123, 10, 1026, u"Button", u"Faceted"},
    {0, 0, 0x50000007, 4, 17, 134, 89, 1025, u"Button", u"Settings"},
    {0, 0, 0x50020000, 18, 90, 67, 10, 1005, u"Static", u"Threshold decimals:"},
    {0, 0, 0x50810080, 89, 89, 43, 12, 1003, u"Edit", u""},
    {0, 0x1000, 0x50010103, 9, 74, 47, 10, 1027, u"Button", u"Auto align"},
    {0, 0x1000, 0x50010003, 9, 44, 123, 10, 1028, u"Button", u"Chamfer"},
};

inline const win::DialogTemplate kPageTemplate = {.style = 0x80C800C0,
                                                  .cx = 142,
                                                  .cy = 111,
                                                  .title = u"",
                                                  .pointSize = 8,
                                                  .typeface = u"MS Sans Serif",
                                                  .items = kPageItems,
                                                  .itemCount = std::size(kPageItems)};

// The same as a child of another window (as a host shows a page inside its panel).
inline win::DialogTemplate PageAsChild()
{
    win::DialogTemplate t = kPageTemplate;
    t.style = (t.style & ~(0x80000000u | 0x00C00000u | 0x00080000u)) | 0x40000000u;
    return t;
}

} // namespace test
