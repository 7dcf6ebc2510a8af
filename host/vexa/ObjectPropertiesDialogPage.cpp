/*
 * Keeps a page's selection as a document serial plus object identifiers, and a process-wide table
 * of the pages that exist. SetSelectedObjects stores the selection; GetSelectedObject resolves it
 * at each call, through the application to the document and from there to the object. The
 * constructor enters the page in the table under a new serial and the destructor takes it out,
 * which is what IsLivePage relies on.
 */
#include "host/vexa/ObjectPropertiesDialogPage.h"

#include "host/vexa/App.h"
#include "host/vexa/Doc.h"

#include <unordered_map>

namespace
{

// Counting starts at 1, so a serial of 0 matches no page in the table.
struct LivePages
{
    std::unordered_map<const CVexaObjectPropertiesDialogPage*, uint64_t> serials;
    uint64_t next = 1;
};

LivePages& Pages()
{
    // Never destroyed: pages of modules still loaded at exit go after the host's statics.
    static auto* pages = new LivePages;
    return *pages;
}

} // namespace

CVexaObjectPropertiesDialogPage::CVexaObjectPropertiesDialogPage(win::UINT templateId,
                                                                 win::CWnd* parent)
    : CVexaStackedDialogPage(templateId, parent)
{
    LivePages& pages = Pages();
    m_serial = pages.next++;
    pages.serials[this] = m_serial;
}

CVexaObjectPropertiesDialogPage::~CVexaObjectPropertiesDialogPage()
{
    Pages().serials.erase(this);
}

// The pointer serves only as a lookup key and is not read through, so one to a destroyed page may
// be passed.
bool CVexaObjectPropertiesDialogPage::IsLivePage(const CVexaObjectPropertiesDialogPage* page,
                                                 uint64_t serial)
{
    const LivePages& pages = Pages();
    auto found = pages.serials.find(page);
    return found != pages.serials.end() && found->second == serial;
}

void CVexaObjectPropertiesDialogPage::OnRefreshRequest(const CVexaObject*) {}

// One object that can still be looked up is enough; a selection whose objects all went answers
// false.
bool CVexaObjectPropertiesDialogPage::AppliesToSelection() const
{
    for (int i = 0; i < SelectedObjectCount(); ++i)
        if (GetSelectedObject(i) != nullptr)
            return true;
    return false;
}

int CVexaObjectPropertiesDialogPage::MinimumPageHeight(int) const
{
    return 0;
}

int CVexaObjectPropertiesDialogPage::PageSizing() const
{
    return keep_template_size;
}

const char16_t* CVexaObjectPropertiesDialogPage::PageToolTip() const
{
    return LocalPageTitle();
}

CVexaDoc* CVexaObjectPropertiesDialogPage::SelectionDocument() const
{
    return m_documentSerial != 0 ? VexaApp().DocumentBySerial(m_documentSerial) : nullptr;
}

const CVexaObject* CVexaObjectPropertiesDialogPage::GetSelectedObject(int index) const
{
    if (index < 0 || index >= SelectedObjectCount())
        return nullptr;
    const CVexaDoc* doc = SelectionDocument();
    return doc != nullptr ? doc->LookupObject(m_selection[static_cast<size_t>(index)]) : nullptr;
}

// Without a document the identifiers could not be looked up, so a null doc empties the selection
// whatever objects holds.
void CVexaObjectPropertiesDialogPage::SetSelectedObjects(const CVexaDoc* doc,
                                                         const std::vector<QX_UUID>& objects)
{
    m_documentSerial = doc != nullptr ? doc->Serial() : 0;
    m_selection = doc != nullptr ? objects : std::vector<QX_UUID>();
}
