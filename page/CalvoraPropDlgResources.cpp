// The module's resources: the properties page's dialog template 1000 (English, United
// Kingdom), registered while the module is loaded.
#include "host/win/Resources.h"
#include "page/CalvoraPropDlg.h"

#include <iterator>

namespace
{

// The ids must match those that DoDataExchange binds, or a control member gets no window. The
// order of the entries is also the tab order of the dialog. The settings group starts at 4, 17 and
// is 134 by 89, so it ends at 138, 106, inside the 142 by 111 of the template.
const win::DialogItemTemplate kPageItems[] = {
    {0, 0, 0x50010006, 4, 6, 134, 8, IDC_CALVORA_ON, u"Button", u"On"},
    {0, 0, 0x50020000, 9, 28, 38, 10, IDC_CALVORA_SOFTENING_LABEL, u"Static", u"Softening:"},
    {0, 0, 0x50810080, 56, 27, 76, 12, IDC_CALVORA_SOFTENING, u"Edit", u""},
    {0, 0x1000, 0x50010003, 9, 58, 123, 10, IDC_CALVORA_FACETED, u"Button", u"Faceted"},
    {0, 0, 0x50000007, 4, 17, 134, 89, IDC_CALVORA_SETTINGS_GROUP, u"Button", u"Settings"},
    {0, 0, 0x50020000, 18, 90, 67, 10, IDC_CALVORA_THRESHOLD_LABEL, u"Static",
     u"Threshold decimals:"},
    {0, 0, 0x50810080, 89, 89, 43, 12, IDC_CALVORA_THRESHOLD_DECIMALS, u"Edit", u""},
    {0, 0x1000, 0x50010103, 9, 74, 47, 10, IDC_CALVORA_AUTO_ALIGN, u"Button", u"Auto align"},
    {0, 0x1000, 0x50010003, 9, 44, 123, 10, IDC_CALVORA_CHAMFER, u"Button", u"Chamfer"},
};

// The item count follows the array, so a new entry above needs no change here.
const win::DialogTemplate kPageTemplate = {
    .style = 0x80C800C0,
    .cx = 142,
    .cy = 111,
    .pointSize = 8,
    .typeface = u"MS Sans Serif",
    .items = kPageItems,
    .itemCount = std::size(kPageItems),
};

const win::ResourceEntry kResources[] = {
    win::DialogResource(CalvoraPropDlgTemplateId, &kPageTemplate, win::LANG_ENGLISH_UK),
};

// Defined after kResources, since objects in one translation unit are initialised in the order of
// their definitions.
const win::ResourceRegistration g_resources(kResources);

} // namespace
