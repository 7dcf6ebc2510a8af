#pragma once
// A page of the host's object properties panel (CVexaObjectPropertiesPanel). Plug-ins hand
// their pages to the host from CVexaPlugIn::AddPagesToObjectPropertiesDialog and keep owning
// them. The panel tells each page the objects selected in the active document, asks it
// whether it applies to them, shows the pages that do, makes a page's window the first
// time it shows, and sends the shown page a refresh request whenever the selection or an
// object of the document changes.
//
// The page's selection is kept as object identifiers and looked up in its document at each
// GetSelectedObject, so it stays valid across the replacements that editing an object
// makes (a replacement keeps the identifier) and answers null for an object that went.
#include "host/quxel/Uuid.h"
#include "host/vexa/StackedDialogPage.h"

#include <cstdint>
#include <vector>

class CVexaDoc;
class CVexaObject;

class CVexaObjectPropertiesDialogPage : public CVexaStackedDialogPage
{
public:
    // How the panel sizes a page (PageSizing()).
    enum Sizing : int
    {
        keep_template_size = 0, // the page keeps the size its template gives it
        follow_panel_width = 1, // its width follows the panel's page area
        follow_panel_size = 2,  // its width and height follow the page area
    };

    explicit CVexaObjectPropertiesDialogPage(win::UINT templateId, win::CWnd* parent = nullptr);
    ~CVexaObjectPropertiesDialogPage() override;

    // Virtual operations in slot order (after the class library's).

    // The page's title in English, which scripts name the page by, and in the user's
    // language, which the panel shows on the page's tab.
    virtual const char16_t* EnglishPageTitle() const = 0;
    virtual const char16_t* LocalPageTitle() const = 0;
    // The selection or an object of the document changed; object is the object that
    // changed, or null when the change concerns the selection as a whole. The page reads
    // its controls again when it sees fit. The base does nothing.
    virtual void OnRefreshRequest(const CVexaObject* object);
    // Whether the page has anything to show for its selected objects: the panel shows only
    // the pages that apply. The base applies whenever something is selected.
    virtual bool AppliesToSelection() const;
    // The least height in pixels the page needs at a width: the panel never makes the page
    // lower, and shows its top part when the page area is lower. 0: the height of its
    // template. The base answers 0.
    virtual int MinimumPageHeight(int width) const;
    // One of Sizing. The base answers keep_template_size.
    virtual int PageSizing() const;
    // The text the panel shows when the pointer rests on the page's tab. The base answers
    // LocalPageTitle().
    virtual const char16_t* PageToolTip() const;

    // The objects selected in the page's document, in the order they were selected. An
    // entry is null when the object went from the document (or the document closed) since
    // the panel last told the page its selection.
    int SelectedObjectCount() const { return static_cast<int>(m_selection.size()); }
    const CVexaObject* GetSelectedObject(int index) const;
    // The document the selection is in; null when there is none or it was closed.
    CVexaDoc* SelectionDocument() const;

    // The panel's side: the selection of the page (objects of doc, by identifier).
    void SetSelectedObjects(const CVexaDoc* doc, const std::vector<QX_UUID>& objects);
    const std::vector<QX_UUID>& SelectedObjectIds() const { return m_selection; }

    // Each page gets a number no other page of the process had, so that a panel holding a
    // page can tell whether it is still alive before it touches it: the module that owned
    // it may have been unloaded, and another page may live at its address since.
    uint64_t PageSerial() const { return m_serial; }
    static bool IsLivePage(const CVexaObjectPropertiesDialogPage* page, uint64_t serial);

private:
    uint64_t m_serial = 0;
    uint64_t m_documentSerial = 0;
    std::vector<QX_UUID> m_selection;
};
