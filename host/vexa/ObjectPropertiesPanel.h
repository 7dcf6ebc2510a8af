#pragma once
// The host's object properties panel: a window with a row of tabs, one per page that applies
// to the selection, over the page area where the chosen page shows.
//
// ShowForSelection asks every loaded plug-in for its pages (CVexaPlugIn::
// AddPagesToObjectPropertiesDialog), tells each page the objects selected in the active
// document, keeps the pages that apply (AppliesToSelection), makes the shown page's window
// the first time it shows, and sends it a refresh request. While the panel lives it watches
// the documents: every change of an object of the shown selection's document, and of that
// document's properties, sends the shown page a refresh request with the object; a change
// that took a selected object away makes the panel show for the selection again.
//
// The panel never owns a page. It checks that a page is alive before each use (its plug-in
// may have been unloaded since), and forgets pages that went.
//
// The driving operations (Click, Type, PressKey, DragSpin, PressSpin, Advance, WritePng,
// Controls) act as a user would, through the window system's injected input, so that a
// script or a test sees exactly what a user's hand would cause. They answer false with a
// message naming the control and the problem when they cannot act.
#include "host/quxel/Uuid.h"
#include "host/vexa/EventWatcher.h"
#include "host/win/Window.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CVexaDoc;
class CVexaObject;
class CVexaObjectPropertiesDialogPage;
class CVexaPlugIn;

class CVexaObjectPropertiesPanel : public CVexaEventWatcher
{
public:
    // The panel's window class.
    static constexpr const char16_t* WindowClass = u"VexaObjectPropertiesPanel";
    // Height in pixels of the row of tabs above the page area.
    static constexpr int TabRowHeight = 24;

    CVexaObjectPropertiesPanel();
    // Destroys the panel's window. The pages stay with their plug-ins, and their windows,
    // once made, are kept hidden with what their controls hold until the next panel that
    // shows them takes them over (or their pages go).
    ~CVexaObjectPropertiesPanel() override;

    // Makes the panel's window: a top-level window titled "Properties" when parent is null
    // (rect is then its outer rectangle on the screen), or a child of parent at rect in the
    // parent's client coordinates. An empty rect gives the panel the size that shows pages
    // at their template size (see FitToPage). The window is visible. False with a message
    // when the panel has a window already or the window system refuses.
    bool Create(win::HWND parent, const win::RECT& rect, std::string* error = nullptr);
    void Destroy();
    win::HWND Window() const { return m_hwnd; }

    // Shows the pages that apply to the objects selected now in the active document (none
    // when there is no active document), as described above. The page shown before stays
    // shown when it still applies; otherwise the first that applies is shown.
    void ShowForSelection();
    // The document and selection the panel shows for.
    CVexaDoc* Document() const;
    const std::vector<QX_UUID>& Selection() const { return m_selection; }

    // The pages that apply, in the order of the plug-ins and of their pages; null for an
    // index outside them or a page that is no longer alive.
    int PageCount() const { return static_cast<int>(m_shown.size()); }
    CVexaObjectPropertiesDialogPage* Page(int index) const;
    CVexaObjectPropertiesDialogPage* ActivePage() const;
    int ActivePageIndex() const { return m_active; }
    // Shows the applying page with that title (English or the user's language, without
    // regard to case); false when none has it.
    bool ActivatePage(std::u16string_view title);
    bool ActivatePage(int index);
    // Sizes the panel so that its page area shows the shown page at its template size (at
    // least the width of the tabs); a top-level panel keeps its frame around that.
    void FitToPage();

    // ---------------------------------------------------------------------------------------
    // Driving

    struct ControlState
    {
        int id = 0;
        // "check box", "radio button", "button", "group box", "label", "edit", or the
        // window class name for anything else.
        std::string kind;
        std::u16string className;
        std::u16string text;
        // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE for check boxes and radio
        // buttons, -1 for other controls.
        int check = -1;
        bool enabled = false;
        bool visible = false;
        bool focused = false; // the control or a window inside it has the focus
        win::RECT rect;       // in the page's client coordinates
    };
    // The shown page's controls (its child windows) in their tab order; none without a page.
    std::vector<ControlState> Controls() const;
    // A control of the shown page by id, or by its text (exact, then without regard to
    // case); null when there is none or no page shows.
    win::HWND FindControl(int id) const;
    win::HWND FindControl(std::u16string_view text) const;

    // A left click in the middle of the control (of a check box: on its box), the messages
    // delivered.
    bool Click(win::HWND control, std::string* error = nullptr);
    // Moves the keyboard focus to the control as Tab would (an edit's text is selected, so
    // that typing replaces it).
    bool Focus(win::HWND control, std::string* error = nullptr);
    // Types into the window that has the focus, as key strokes.
    bool Type(std::u16string_view text, std::string* error = nullptr);
    // A key pressed and released with Shift and Control held as asked.
    bool PressKey(int virtualKey, bool shift = false, bool control = false,
                  std::string* error = nullptr);
    // A vertical drag on a number edit's spin halves: pressed on the upper (or lower) half,
    // moved dy pixels (negative: up) in `steps` moves, released.
    bool DragSpin(win::HWND control, int dy, int steps = 4, bool upperHalf = true,
                  std::string* error = nullptr);
    // A press held on the upper (or lower) spin half for ms milliseconds of the clock.
    bool PressSpin(win::HWND control, bool upperHalf, win::DWORD ms, std::string* error = nullptr);
    // Delivers what is pending, then lets ms milliseconds pass on the window system's clock
    // (on the virtual clock at once, timers firing on the way).
    void Advance(win::DWORD ms);
    // The panel as the window system draws it, as a PNG file.
    bool WritePng(const std::string& path, std::string* error = nullptr) const;

    // ---------------------------------------------------------------------------------------
    // Document events (CVexaEventWatcher)

    void OnDocumentPropertiesChanged(CVexaDoc& doc) override;
    void OnDeleteObject(CVexaDoc& doc, const CVexaObject& object) override;
    void OnModifyObjectAttributes(CVexaDoc& doc, const CVexaObject& object,
                                  const QX_ObjectAttributes& previous) override;
    void OnObjectChanged(CVexaDoc& doc, const CVexaObject& object, int reason) override;

private:
    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);
    win::LRESULT HandleMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    struct PageEntry
    {
        CVexaObjectPropertiesDialogPage* page = nullptr;
        uint64_t serial = 0;
    };

    bool Alive(const PageEntry& entry) const;
    void CollectPages();
    void ShowActive(bool refresh);
    void LayoutActive();
    win::RECT PageArea() const;
    win::RECT TabRect(int index) const;
    void Paint();
    void OnClickAt(win::POINT point);
    void RefreshShown(const CVexaObject* object);
    void CheckSelectionLater(CVexaDoc& doc);
    bool SelectionChanged() const;
    bool CanAct(win::HWND control, const char* what, std::string* error) const;
    bool PointOnSpin(win::HWND control, bool upperHalf, win::POINT* point,
                     std::string* error) const;

    win::HWND m_hwnd = nullptr;
    uint64_t m_documentSerial = 0;
    std::vector<QX_UUID> m_selection;
    std::vector<PageEntry> m_pages; // every page the plug-ins handed over
    std::vector<PageEntry> m_shown; // those that apply
    int m_active = -1;
    bool m_checkPosted = false;
};
