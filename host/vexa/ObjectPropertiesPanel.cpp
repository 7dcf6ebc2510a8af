/*
 * Runs a window that shows plug-in pages as tabs for the active document's selection, and lets
 * scripts drive the controls on them with injected input. ShowForSelection copies the selection,
 * collects the plug-ins' pages, keeps those that apply and has ShowActive create, place and
 * refresh the active one. Document events refresh that page, and a deletion also posts a message
 * that runs ShowForSelection again if the selection differs by then. Pages can go at any time, so
 * each stored pointer has a serial beside it that Alive checks. The driving methods act on the
 * active page and pump messages around their input.
 */
#include "host/vexa/ObjectPropertiesPanel.h"

#include "host/quxel/Array.h"
#include "host/vexa/App.h"
#include "host/vexa/Doc.h"
#include "host/vexa/ObjectPropertiesDialogPage.h"
#include "host/vexa/PlugIn.h"
#include "host/win/Cursor.h"
#include "host/win/Debug.h"
#include "host/win/Gdi.h"
#include "host/win/Input.h"
#include "host/win/Module.h"
#include "host/win/Paint.h"

#include <algorithm>

namespace
{

// Posted to the panel after a change that may have taken a selected object away.
constexpr win::UINT kCheckSelection = win::WM_APP + 0x51;
// What a number edit's spin halves measure across at its right edge.
constexpr int kSpinWidth = 15;
// Pixels on each side of a tab's title: a title 40 wide gives a tab 60 wide.
constexpr int kTabPadding = 10;

// Meant for messages and control kinds only, as it loses text: each code unit outside ASCII
// becomes one question mark, so a surrogate pair becomes two.
std::string Narrow(std::u16string_view text)
{
    std::string narrow;
    for (char16_t c : text)
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return narrow;
}

// Only A to Z are folded. Accented and other letters have to match exactly wherever SameText
// compares titles, class names or control texts.
char16_t Fold(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// The sizes are compared first because std::equal reads as many characters from b as a has.
bool SameText(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return Fold(x) == Fold(y); });
}

// Callers may pass a null error when they only want the bool answer.
void Fail(std::string* error, const std::string& message)
{
    if (error != nullptr)
        *error = message;
}

// Empty when the class name cannot be read; names longer than 63 characters are cut.
std::u16string ClassOf(win::HWND hwnd)
{
    char16_t name[64] = {};
    const int length = win::GetClassName(hwnd, name, 64);
    return std::u16string(name, static_cast<size_t>(std::max(0, length)));
}

// How scripts and messages name a control: its id and, when it has one, its text.
std::string Describe(win::HWND control)
{
    std::string name = "control " + std::to_string(win::GetDlgCtrlID(control));
    const std::u16string text = win::GetWindowTextString(control);
    if (!text.empty())
        name += " (\"" + Narrow(text) + "\")";
    return name;
}

// The function's own address finds the module this code is in. Registration and window creation
// both use it, because a window class is looked up by name and module together.
win::HINSTANCE PanelModule()
{
    return win::ModuleFromAddress(reinterpret_cast<const void*>(&PanelModule));
}

// Registering the same name twice in a module fails, so a class left by an earlier panel counts as
// success.
bool RegisterPanelClass(win::WNDPROC proc)
{
    const win::HINSTANCE instance = PanelModule();
    win::WNDCLASS existing;
    if (win::GetClassInfo(instance, CVexaObjectPropertiesPanel::WindowClass, &existing))
        return true;
    win::WNDCLASS wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = win::LoadCursor(nullptr, win::IDC_ARROW);
    // A window class takes a system colour in place of a brush handle as the colour's index plus
    // one, which keeps index 0 apart from a null brush.
    wc.hbrBackground = reinterpret_cast<win::HBRUSH>(uintptr_t(win::COLOR_BTNFACE + 1));
    wc.lpszClassName = CVexaObjectPropertiesPanel::WindowClass;
    return win::RegisterClass(&wc) != 0;
}

// A hidden window of the host that keeps the windows of pages no panel shows.
win::HWND PageParking()
{
    // Made at first need and again if the window has gone since. The answer is null when creation
    // fails, so callers check it.
    static win::HWND parking = nullptr;
    if (parking == nullptr || !win::IsWindow(parking))
        parking = win::CreateWindowEx(0, u"Static", u"", win::WS_POPUP, 0, 0, 0, 0, nullptr,
                                      nullptr, nullptr, nullptr);
    return parking;
}

} // namespace

CVexaObjectPropertiesPanel::CVexaObjectPropertiesPanel()
{
    Register();
    Enable(true);
}

CVexaObjectPropertiesPanel::~CVexaObjectPropertiesPanel()
{
    Destroy();
}

// A null parent makes a top-level window with a caption, any other parent a child window. Each
// failure fills error and leaves the panel without a new window. Pages are chosen by
// ShowForSelection, not here.
bool CVexaObjectPropertiesPanel::Create(win::HWND parent, const win::RECT& rect, std::string* error)
{
    if (m_hwnd != nullptr)
    {
        Fail(error, "the properties panel has a window already");
        return false;
    }
    if (parent != nullptr && !win::IsWindow(parent))
    {
        Fail(error, "the properties panel's parent window does not exist");
        return false;
    }
    if (!RegisterPanelClass(&WindowProc))
    {
        Fail(error, "the window class of the properties panel cannot be registered");
        return false;
    }
    const win::DWORD style = parent != nullptr
                                 ? win::WS_CHILD | win::WS_CLIPCHILDREN | win::WS_VISIBLE
                                 : win::WS_OVERLAPPED | win::WS_CAPTION | win::WS_SYSMENU |
                                       win::WS_CLIPCHILDREN | win::WS_VISIBLE;
    // An empty rectangle still gives the position. Its size of 200 by 120 is only a start, which
    // FitToPage replaces once the window exists.
    const bool empty = rect.right <= rect.left || rect.bottom <= rect.top;
    const int width = empty ? 200 : rect.right - rect.left;
    const int height = empty ? 120 : rect.bottom - rect.top;
    // m_hwnd is known from the first message on, through the creation parameter.
    const win::HWND made =
        win::CreateWindowEx(win::WS_EX_CONTROLPARENT, WindowClass, u"Properties", style, rect.left,
                            rect.top, width, height, parent, nullptr, PanelModule(), this);
    if (made == nullptr)
    {
        // WM_NCCREATE may have set m_hwnd before the creation failed.
        m_hwnd = nullptr;
        Fail(error, "the window system refused the properties panel's window");
        return false;
    }
    if (empty)
        FitToPage();
    return true;
}

// Does nothing without a window, so the destructor can call it after an explicit Destroy.
void CVexaObjectPropertiesPanel::Destroy()
{
    if (m_hwnd == nullptr)
        return;
    const win::HWND hwnd = m_hwnd;
    // A page's window is made once and kept with what its controls hold: the next panel
    // takes it over.
    for (const PageEntry& entry : m_pages)
    {
        const win::HWND pageWindow = Alive(entry) ? entry.page->GetSafeHwnd() : nullptr;
        // ShowActive of another panel may have taken the page's window over; only windows still
        // inside this panel are moved out.
        if (pageWindow == nullptr || win::GetParent(pageWindow) != hwnd)
            continue;
        win::ShowWindow(pageWindow, win::SW_HIDE);
        if (const win::HWND parking = PageParking())
            win::SetParent(pageWindow, parking);
    }
    // Destroying a window destroys its children too, which is why the page windows had to leave
    // first. WM_NCDESTROY arrives during this call and already clears m_hwnd.
    win::DestroyWindow(hwnd);
    m_hwnd = nullptr;
}

// Looked up by serial at each call, so no pointer to a closed document is kept.
CVexaDoc* CVexaObjectPropertiesPanel::Document() const
{
    return m_documentSerial != 0 ? VexaApp().DocumentBySerial(m_documentSerial) : nullptr;
}

bool CVexaObjectPropertiesPanel::Alive(const PageEntry& entry) const
{
    return CVexaObjectPropertiesDialogPage::IsLivePage(entry.page, entry.serial);
}

// Null both for an index out of range and for a page that is gone. ActivePage relies on the first
// case when m_active is -1, and callers test for null instead of testing the index.
CVexaObjectPropertiesDialogPage* CVexaObjectPropertiesPanel::Page(int index) const
{
    if (index < 0 || index >= PageCount())
        return nullptr;
    const PageEntry& entry = m_shown[static_cast<size_t>(index)];
    return Alive(entry) ? entry.page : nullptr;
}

CVexaObjectPropertiesDialogPage* CVexaObjectPropertiesPanel::ActivePage() const
{
    return Page(m_active);
}

// Asks every plug-in anew, so pages that are no longer handed over drop out and new ones come in.
// The order of plug-ins, then the order in which each hands its pages, becomes the order of the
// tabs. The new list replaces m_pages only when it is complete.
void CVexaObjectPropertiesPanel::CollectPages()
{
    std::vector<PageEntry> pages;
    CVexaApp& app = VexaApp();
    for (int i = 0; i < app.PlugInCount(); ++i)
    {
        CVexaPlugIn* plugIn = app.PlugIn(i);
        if (plugIn == nullptr)
            continue;
        QX_SimpleArray<CVexaObjectPropertiesDialogPage*> handed;
        plugIn->AddPagesToObjectPropertiesDialog(handed);
        for (int k = 0; k < handed.Count(); ++k)
        {
            CVexaObjectPropertiesDialogPage* page = handed[k];
            if (page == nullptr)
                continue;
            const PageEntry entry{page, page->PageSerial()};
            // A plug-in may hand the same page more than once; it shows once.
            const bool known = std::any_of(pages.begin(), pages.end(),
                                           [&](const PageEntry& e)
                                           { return e.page == page && e.serial == entry.serial; });
            if (!known && Alive(entry))
                pages.push_back(entry);
        }
    }
    m_pages = std::move(pages);
}

// Takes the selection from the active document, rebuilds the tabs for it and shows one page. The
// selection is copied as identifiers, which SelectionChanged later compares with the document's.
void CVexaObjectPropertiesPanel::ShowForSelection()
{
    CVexaDoc* doc = VexaApp().ActiveDoc();
    m_documentSerial = doc != nullptr ? doc->Serial() : 0;
    m_selection.clear();
    for (int i = 0; doc != nullptr && i < doc->SelectedObjectCount(); ++i)
        if (const CVexaObject* object = doc->SelectedObject(i))
            m_selection.push_back(object->Attributes().id);

    // The shown page is remembered by pointer and serial because its index can shift. If it was
    // tab 2 and the page at tab 0 no longer applies, the loop below finds it again at 1. It has to
    // be read before m_shown is cleared.
    const PageEntry previous = m_active >= 0 && m_active < PageCount()
                                   ? m_shown[static_cast<size_t>(m_active)]
                                   : PageEntry{};
    CollectPages();
    m_shown.clear();
    for (const PageEntry& entry : m_pages)
    {
        // The page needs the new selection before it is asked, since AppliesToSelection judges by
        // it. Pages that turn out not to apply get it as well, so none keeps an old one.
        entry.page->SetSelectedObjects(doc, m_selection);
        if (entry.page->AppliesToSelection())
            m_shown.push_back(entry);
    }
    // The first tab is the fallback, and -1 stands for no tab at all. The loop overrides it when
    // the page shown before still applies.
    m_active = m_shown.empty() ? -1 : 0;
    for (size_t i = 0; i < m_shown.size(); ++i)
        if (m_shown[i].page == previous.page && m_shown[i].serial == previous.serial)
            m_active = static_cast<int>(i);
    // The same page may stay in front with other objects behind it, so it is refreshed in either
    // case.
    ShowActive(true);
}

// Searches only the pages that have a tab now. The first match in tab order wins, by English or
// local title, ignoring the case of ASCII letters.
bool CVexaObjectPropertiesPanel::ActivatePage(std::u16string_view title)
{
    for (int i = 0; i < PageCount(); ++i)
    {
        const CVexaObjectPropertiesDialogPage* page = Page(i);
        if (page != nullptr &&
            (SameText(title, page->EnglishPageTitle()) || SameText(title, page->LocalPageTitle())))
            return ActivatePage(i);
    }
    return false;
}

// Fails for a bad index or a page that is gone. Choosing the tab that is already active succeeds
// without a refresh.
bool CVexaObjectPropertiesPanel::ActivatePage(int index)
{
    if (Page(index) == nullptr)
        return false;
    if (index != m_active)
    {
        m_active = index;
        ShowActive(true);
    }
    return true;
}

// Hides the other pages, then makes or fetches the active page's window, places it, shows it and
// refreshes it, in that order. Without a panel window no page window is touched.
void CVexaObjectPropertiesPanel::ShowActive(bool refresh)
{
    CVexaObjectPropertiesDialogPage* active = ActivePage();
    // Pages that do not show any more leave the page area.
    for (const PageEntry& entry : m_pages)
    {
        if (entry.page == active || !Alive(entry))
            continue;
        const win::HWND pageWindow = entry.page->GetSafeHwnd();
        // A page whose window sits in another panel or in the parking window is left as it is.
        if (pageWindow != nullptr && m_hwnd != nullptr && win::GetParent(pageWindow) == m_hwnd)
            win::ShowWindow(pageWindow, win::SW_HIDE);
    }
    if (active != nullptr && m_hwnd != nullptr)
    {
        // Windows are made only when a page first shows. If that fails, the tab stays with an
        // empty page area, and the next ShowActive tries again.
        if (active->GetSafeHwnd() == nullptr && !active->CreateAsChild(m_hwnd))
            win::OutputDebugString((u"Properties panel: the page \"" +
                                    std::u16string(active->EnglishPageTitle()) +
                                    u"\" could not make its window\n")
                                       .c_str());
        const win::HWND pageWindow = active->GetSafeHwnd();
        if (pageWindow != nullptr)
        {
            // A window made earlier may still be in the parking window or in another panel.
            if (win::GetParent(pageWindow) != m_hwnd)
                win::SetParent(pageWindow, m_hwnd);
            // Placed while still hidden, so it does not flash up at its old place. SW_SHOWNA shows
            // it without activating it, and the refresh comes last, when the page has its
            // controls.
            LayoutActive();
            win::ShowWindow(pageWindow, win::SW_SHOWNA);
            if (refresh)
                active->OnRefreshRequest(nullptr);
        }
    }
    // The tabs or the note are drawn by the panel itself and have to be painted again even when no
    // page shows.
    if (m_hwnd != nullptr)
        win::InvalidateRect(m_hwnd, nullptr, win::TRUE);
}

win::RECT CVexaObjectPropertiesPanel::PageArea() const
{
    win::RECT area;
    if (m_hwnd != nullptr)
        win::GetClientRect(m_hwnd, &area);
    // Without tabs the whole client area is free. In a panel lower than the tab row the top stops
    // at the bottom edge, so the height is 0 and not negative.
    if (!m_shown.empty())
        area.top = std::min(area.bottom, static_cast<win::LONG>(TabRowHeight));
    return area;
}

// Sizes the active page by its template, its sizing and its minimum height. With a template of 180
// by 100 in an area of 240 by 80 and no minimum of its own, keep_template_size gives 180 by 100,
// and both other sizings give 240 by 100. What does not fit is clipped by the panel.
void CVexaObjectPropertiesPanel::LayoutActive()
{
    CVexaObjectPropertiesDialogPage* page = ActivePage();
    const win::HWND pageWindow = page != nullptr ? page->GetSafeHwnd() : nullptr;
    if (pageWindow == nullptr)
        return;
    const win::RECT area = PageArea();
    const win::SIZE own = page->TemplateClientSize();
    const int areaWidth = area.right - area.left;
    const int areaHeight = area.bottom - area.top;
    int width = own.cx;
    int height = own.cy;
    const int sizing = page->PageSizing();
    // A page is never made narrower than its template, even in a narrower panel.
    if (sizing == CVexaObjectPropertiesDialogPage::follow_panel_width ||
        sizing == CVexaObjectPropertiesDialogPage::follow_panel_size)
        width = std::max<int>(areaWidth, own.cx);
    // Asked only now, with the final width, because the height a page needs can depend on it. An
    // answer of 0 or less means the template's height.
    const int asked = page->MinimumPageHeight(width);
    const int minimum = asked > 0 ? asked : own.cy;
    // Only follow_panel_size grows with the area. The others keep the template's height unless the
    // minimum is greater: 100 with a minimum of 130 gives 130.
    height = sizing == CVexaObjectPropertiesDialogPage::follow_panel_size
                 ? std::max(areaHeight, minimum)
                 : std::max<int>(own.cy, minimum);
    win::SetWindowPos(pageWindow, nullptr, area.left, area.top, width, height,
                      win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

// Makes the client area just large enough for the active page's template and for all tabs, or 200
// by 96 when there is no page.
void CVexaObjectPropertiesPanel::FitToPage()
{
    if (m_hwnd == nullptr)
        return;
    const CVexaObjectPropertiesDialogPage* page = ActivePage();
    win::SIZE own = page != nullptr ? page->TemplateClientSize() : win::SIZE{200, 96};
    int width = own.cx;
    // The last tab reaches furthest right. With a template 180 wide and tabs ending at 210, the
    // client width becomes 212.
    for (int i = 0; i < PageCount(); ++i)
        width = std::max<int>(width, TabRect(i).right + 2);
    const int height = own.cy + (m_shown.empty() ? 0 : TabRowHeight);
    win::RECT outer{0, 0, width, height};
    const win::DWORD style = static_cast<win::DWORD>(win::GetWindowLong(m_hwnd, win::GWL_STYLE));
    const win::DWORD exStyle =
        static_cast<win::DWORD>(win::GetWindowLong(m_hwnd, win::GWL_EXSTYLE));
    // Turns the wanted client size into the outer size with caption and borders; SetWindowPos
    // takes the outer one.
    win::AdjustWindowRectEx(&outer, style, win::FALSE, exStyle);
    win::SetWindowPos(m_hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                      win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

// Adds up the tab widths from the left until it reaches the index. Titles 30 and 50 wide give tabs
// from 2 to 52 and from 52 to 122. Painting, hit testing and FitToPage all use this, so they agree
// on where a tab is.
win::RECT CVexaObjectPropertiesPanel::TabRect(int index) const
{
    win::RECT rect;
    if (m_hwnd == nullptr || index < 0 || index >= PageCount())
        return rect;
    const win::HDC dc = win::GetDC(m_hwnd);
    // This has to be the font Paint draws with, or titles would not fit their tabs.
    const win::HGDIOBJ font = win::SelectObject(dc, win::GetStockObject(win::DEFAULT_GUI_FONT));
    int x = 2;
    for (int i = 0; i <= index; ++i)
    {
        const CVexaObjectPropertiesDialogPage* page = Page(i);
        // A page that is gone keeps a narrow, empty tab, so the later tabs still match their
        // indices in m_shown.
        const std::u16string title = page != nullptr ? page->LocalPageTitle() : u"";
        win::SIZE extent;
        win::GetTextExtentPoint32(dc, title.c_str(), static_cast<int>(title.size()), &extent);
        const int width = extent.cx + 2 * kTabPadding;
        if (i == index)
            rect = {x, 2, x + width, TabRowHeight};
        x += width;
    }
    // A font must not stay selected in a device context that is given back, so the earlier one
    // returns first.
    win::SelectObject(dc, font);
    win::ReleaseDC(m_hwnd, dc);
    return rect;
}

void CVexaObjectPropertiesPanel::Paint()
{
    win::PAINTSTRUCT paint;
    // BeginPaint also marks the window as painted; without it WM_PAINT would come again and again.
    // EndPaint has to follow on every path.
    const win::HDC dc = win::BeginPaint(m_hwnd, &paint);
    const win::HGDIOBJ font = win::SelectObject(dc, win::GetStockObject(win::DEFAULT_GUI_FONT));
    win::SetBkMode(dc, win::TRANSPARENT);
    win::RECT client;
    win::GetClientRect(m_hwnd, &client);
    if (m_shown.empty())
    {
        win::SetTextColor(dc, win::GetSysColor(win::COLOR_GRAYTEXT));
        // An empty selection and a selection that no page applies to are told apart for the user.
        const char16_t* note = m_selection.empty() ? u"Nothing is selected."
                                                   : u"No properties for the selected objects.";
        win::RECT text = client;
        win::DrawText(dc, note, -1, &text, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE);
    }
    else
    {
        // The page area's raised top edge, which the active tab opens into.
        win::RECT line{client.left, TabRowHeight - 2, client.right, TabRowHeight};
        win::DrawEdge(dc, &line, win::EDGE_RAISED, win::BF_TOP);
        win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNTEXT));
        for (int i = 0; i < PageCount(); ++i)
        {
            // Tabs are filled after the edge line is drawn and so cover it. Inactive ones start
            // two pixels lower, which makes the active tab stand out; clicks still count over the
            // full TabRect.
            win::RECT tab = TabRect(i);
            const bool active = i == m_active;
            if (!active)
                tab.top += 2;
            win::FillRect(dc, &tab, win::GetSysColorBrush(win::COLOR_BTNFACE));
            win::DrawEdge(dc, &tab, win::EDGE_RAISED, win::BF_LEFT | win::BF_TOP | win::BF_RIGHT);
            const CVexaObjectPropertiesDialogPage* page = Page(i);
            win::RECT text = tab;
            text.bottom -= 2;
            if (page != nullptr)
                win::DrawText(dc, page->LocalPageTitle(), -1, &text,
                              win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE);
        }
    }
    win::SelectObject(dc, font);
    win::EndPaint(m_hwnd, &paint);
}

// The right and bottom edges do not belong to a tab, so a point on the border of two tabs hits
// only the right-hand one. A click beside the tabs does nothing.
void CVexaObjectPropertiesPanel::OnClickAt(win::POINT point)
{
    for (int i = 0; i < PageCount(); ++i)
    {
        const win::RECT tab = TabRect(i);
        if (point.x >= tab.left && point.x < tab.right && point.y >= tab.top &&
            point.y < tab.bottom)
        {
            ActivatePage(i);
            return;
        }
    }
}

// A page without a window is passed over; ShowActive refreshes it when its window is first made.
void CVexaObjectPropertiesPanel::RefreshShown(const CVexaObject* object)
{
    CVexaObjectPropertiesDialogPage* page = ActivePage();
    if (page != nullptr && page->GetSafeHwnd() != nullptr)
        page->OnRefreshRequest(object);
}

// m_checkPosted lets only one message wait at a time, so deleting many objects leads to one check.
// It is set only when posting worked, so after a failure the next deletion tries again.
void CVexaObjectPropertiesPanel::CheckSelectionLater(CVexaDoc&)
{
    // The document is in the middle of a change: the selection is looked at once it is over.
    if (m_hwnd != nullptr && !m_checkPosted)
        m_checkPosted = win::PostMessage(m_hwnd, kCheckSelection, 0, 0) != win::FALSE;
}

// Compares the active document and its selected identifiers, in order, with what ShowForSelection
// stored. The same objects selected in another order count as a change; an object replaced under
// the same identifier does not.
bool CVexaObjectPropertiesPanel::SelectionChanged() const
{
    const CVexaDoc* doc = VexaApp().ActiveDoc();
    if ((doc != nullptr ? doc->Serial() : 0) != m_documentSerial)
        return true;
    std::vector<QX_UUID> now;
    // Null entries are skipped just as in ShowForSelection, or the two lists would differ without
    // a real change.
    for (int i = 0; doc != nullptr && i < doc->SelectedObjectCount(); ++i)
        if (const CVexaObject* object = doc->SelectedObject(i))
            now.push_back(object->Attributes().id);
    return now != m_selection;
}

// A null object tells the page that the change is not about one object. Events of other documents
// are ignored here and in the handlers below.
void CVexaObjectPropertiesPanel::OnDocumentPropertiesChanged(CVexaDoc& doc)
{
    if (doc.Serial() == m_documentSerial)
        RefreshShown(nullptr);
}

// The page is told at once, while the object can still be passed to it. Whether the tabs must
// change is decided later by the posted check.
void CVexaObjectPropertiesPanel::OnDeleteObject(CVexaDoc& doc, const CVexaObject& object)
{
    if (doc.Serial() != m_documentSerial)
        return;
    RefreshShown(&object);
    CheckSelectionLater(doc);
}

void CVexaObjectPropertiesPanel::OnModifyObjectAttributes(CVexaDoc& doc, const CVexaObject& object,
                                                          const QX_ObjectAttributes&)
{
    if (doc.Serial() == m_documentSerial)
        RefreshShown(&object);
}

// Passed on for every object of the document, selected or not, and for every kind of change, new
// render meshes included. The page decides what concerns it.
void CVexaObjectPropertiesPanel::OnObjectChanged(CVexaDoc& doc, const CVexaObject& object, int)
{
    if (doc.Serial() == m_documentSerial)
        RefreshShown(&object);
}

// Links the window to its panel through the window's user data, which WM_NCCREATE fills from the
// creation parameter. Messages that come before that, or after WM_NCDESTROY has cut the link, get
// the default handling.
win::LRESULT CVexaObjectPropertiesPanel::WindowProc(win::HWND hwnd, win::UINT message,
                                                    win::WPARAM wParam, win::LPARAM lParam)
{
    if (message == win::WM_NCCREATE)
    {
        const auto* create = reinterpret_cast<const win::CREATESTRUCT*>(lParam);
        auto* made = static_cast<CVexaObjectPropertiesPanel*>(create->lpCreateParams);
        win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(made));
        if (made != nullptr)
            made->m_hwnd = hwnd;
    }
    auto* panel = reinterpret_cast<CVexaObjectPropertiesPanel*>(
        win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    // WM_NCCREATE itself passes this test and reaches DefWindowProc through HandleMessage, whose
    // answer lets the creation go on.
    if (panel == nullptr || panel->m_hwnd != hwnd)
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    return panel->HandleMessage(message, wParam, lParam);
}

win::LRESULT CVexaObjectPropertiesPanel::HandleMessage(win::UINT message, win::WPARAM wParam,
                                                       win::LPARAM lParam)
{
    // Copied because WM_NCDESTROY clears m_hwnd and still needs the handle afterwards.
    const win::HWND hwnd = m_hwnd;
    switch (message)
    {
    case win::WM_PAINT:
        Paint();
        return 0;
    case win::WM_SIZE:
        // WM_SIZE also comes while the window is being created; LayoutActive returns at once when
        // no page has a window.
        LayoutActive();
        win::InvalidateRect(hwnd, nullptr, win::TRUE);
        return 0;
    case win::WM_LBUTTONDOWN:
        OnClickAt({win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)});
        return 0;
    case win::WM_CLOSE:
        // A top-level panel is put away, not destroyed: its owner decides when it goes.
        win::ShowWindow(hwnd, win::SW_HIDE);
        return 0;
    case kCheckSelection:
        // Cleared before the check, so a deletion that happens during ShowForSelection can post a
        // new one.
        m_checkPosted = false;
        if (SelectionChanged())
            ShowForSelection();
        return 0;
    // The last message a window gets. A check still waiting is lost with the window, so the flag
    // must be reset, or a later window of this panel would never have one posted.
    case win::WM_NCDESTROY:
        m_hwnd = nullptr;
        m_checkPosted = false;
        win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, 0);
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    default:
        return win::DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------------------
// Driving

std::vector<CVexaObjectPropertiesPanel::ControlState> CVexaObjectPropertiesPanel::Controls() const
{
    // Takes a snapshot of the page window's direct children in their window order. The list is
    // empty when no page with a window is active.
    std::vector<ControlState> controls;
    const CVexaObjectPropertiesDialogPage* page = ActivePage();
    const win::HWND pageWindow = page != nullptr ? page->GetSafeHwnd() : nullptr;
    if (pageWindow == nullptr)
        return controls;
    const win::HWND focus = win::GetFocus();
    for (win::HWND child = win::GetWindow(pageWindow, win::GW_CHILD); child != nullptr;
         child = win::GetWindow(child, win::GW_HWNDNEXT))
    {
        ControlState state;
        state.id = win::GetDlgCtrlID(child);
        state.className = ClassOf(child);
        state.text = win::GetWindowTextString(child);
        state.enabled = win::IsWindowEnabled(child) != win::FALSE;
        state.visible = win::IsWindowVisible(child) != win::FALSE;
        // The focus may be in a window inside the control, as with the edit of a combo box.
        state.focused = focus != nullptr && (focus == child || win::IsChild(child, focus));
        win::GetWindowRect(child, &state.rect);
        // The rectangle is passed as two points and goes from screen coordinates to those of the
        // page's client area.
        win::MapWindowPoints(nullptr, pageWindow, reinterpret_cast<win::POINT*>(&state.rect), 2);
        const win::DWORD type =
            static_cast<win::DWORD>(win::GetWindowLong(child, win::GWL_STYLE)) & win::BS_TYPEMASK;
        // The low style bits name a button type only for the Button class; other classes use them
        // for other things, so the class is compared first.
        if (SameText(state.className, u"Button"))
        {
            switch (type)
            {
            case win::BS_CHECKBOX:
            case win::BS_AUTOCHECKBOX:
            case win::BS_3STATE:
            case win::BS_AUTO3STATE:
                state.kind = "check box";
                break;
            case win::BS_RADIOBUTTON:
            case win::BS_AUTORADIOBUTTON:
                state.kind = "radio button";
                break;
            case win::BS_GROUPBOX:
                state.kind = "group box";
                break;
            // Push buttons of every sort end up here, default and owner-drawn ones too.
            default:
                state.kind = "button";
            }
            // The answer is 0 for unchecked, 1 for checked and 2 for the undetermined state of a
            // three-state box.
            if (state.kind == "check box" || state.kind == "radio button")
                state.check = static_cast<int>(win::SendMessage(child, win::BM_GETCHECK, 0, 0));
        }
        else if (SameText(state.className, u"Static"))
            state.kind = "label";
        else if (SameText(state.className, u"Edit"))
            state.kind = "edit";
        else
            state.kind = Narrow(state.className);
        controls.push_back(std::move(state));
    }
    return controls;
}

win::HWND CVexaObjectPropertiesPanel::FindControl(int id) const
{
    const CVexaObjectPropertiesDialogPage* page = ActivePage();
    const win::HWND pageWindow = page != nullptr ? page->GetSafeHwnd() : nullptr;
    return pageWindow != nullptr ? win::GetDlgItem(pageWindow, id) : nullptr;
}

// An exact match anywhere on the page beats an earlier one that differs in case. With controls OK
// and then ok, asking for ok gives the second and asking for Ok gives the first. Empty text finds
// nothing, since it would match any control without text.
win::HWND CVexaObjectPropertiesPanel::FindControl(std::u16string_view text) const
{
    const CVexaObjectPropertiesDialogPage* page = ActivePage();
    const win::HWND pageWindow = page != nullptr ? page->GetSafeHwnd() : nullptr;
    if (pageWindow == nullptr || text.empty())
        return nullptr;
    win::HWND folded = nullptr;
    for (win::HWND child = win::GetWindow(pageWindow, win::GW_CHILD); child != nullptr;
         child = win::GetWindow(child, win::GW_HWNDNEXT))
    {
        const std::u16string own = win::GetWindowTextString(child);
        if (own == text)
            return child;
        if (folded == nullptr && SameText(own, text))
            folded = child;
    }
    return folded;
}

// Checks from the outside in: page, control, visibility, enabled state. The message therefore
// names the first obstacle, and what completes its opening words, as in "cannot click".
bool CVexaObjectPropertiesPanel::CanAct(win::HWND control, const char* what,
                                        std::string* error) const
{
    const CVexaObjectPropertiesDialogPage* page = ActivePage();
    const win::HWND pageWindow = page != nullptr ? page->GetSafeHwnd() : nullptr;
    if (m_hwnd == nullptr || pageWindow == nullptr)
    {
        Fail(error, std::string("cannot ") + what + ": the properties panel shows no page");
        return false;
    }
    // IsChild also accepts windows nested deeper, so a control inside another control can be
    // driven.
    if (control == nullptr || !win::IsWindow(control) || !win::IsChild(pageWindow, control))
    {
        Fail(error, std::string("cannot ") + what + ": no such control on the page \"" +
                        Narrow(page->EnglishPageTitle()) + "\"");
        return false;
    }
    // A control also counts as not visible when a window above it is hidden, hence the hint about
    // the panel.
    if (!win::IsWindowVisible(control))
    {
        Fail(error, std::string("cannot ") + what + ": " + Describe(control) +
                        " is not visible (is the panel shown?)");
        return false;
    }
    if (!win::IsWindowEnabled(control))
    {
        Fail(error, std::string("cannot ") + what + ": " + Describe(control) + " is disabled");
        return false;
    }
    return true;
}

// Sends a real mouse click to the middle of the control on the screen. True says the click was
// sent, not that the control acted on it.
bool CVexaObjectPropertiesPanel::Click(win::HWND control, std::string* error)
{
    if (!CanAct(control, "click", error))
        return false;
    win::RECT rect;
    win::GetWindowRect(control, &rect);
    win::PumpMessages();
    win::InjectClick((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    // Lets the click be handled before the caller looks at its result.
    win::PumpMessages();
    return true;
}

// The message goes to the control's parent; its TRUE says that the first parameter is a window
// handle and not a direction.
bool CVexaObjectPropertiesPanel::Focus(win::HWND control, std::string* error)
{
    if (!CanAct(control, "focus", error))
        return false;
    win::PumpMessages();
    // The dialog manager's own move, as Tab makes it: it selects an edit's text.
    win::SendMessage(win::GetParent(control), win::WM_NEXTDLGCTL,
                     reinterpret_cast<win::WPARAM>(control), win::TRUE);
    win::PumpMessages();
    return true;
}

// The text goes to whatever window has the focus, which need not be on the page. Call Click or
// Focus first to choose the target.
bool CVexaObjectPropertiesPanel::Type(std::u16string_view text, std::string* error)
{
    const win::HWND focus = win::GetFocus();
    if (focus == nullptr)
    {
        Fail(error, "cannot type: no window has the keyboard focus (click an edit first)");
        return false;
    }
    win::InjectText(text);
    win::PumpMessages();
    return true;
}

// Both checks come before any key goes down, so a failure leaves no modifier held.
bool CVexaObjectPropertiesPanel::PressKey(int virtualKey, bool shift, bool control,
                                          std::string* error)
{
    // Virtual key codes run from 1 to 254.
    if (virtualKey <= 0 || virtualKey > 0xFE)
    {
        Fail(error, "cannot press key " + std::to_string(virtualKey) + ": not a virtual key");
        return false;
    }
    if (win::GetFocus() == nullptr)
    {
        Fail(error, "cannot press a key: no window has the keyboard focus");
        return false;
    }
    // The modifiers go down before the key and come up after it in reverse order. One left down
    // would change all later input.
    if (shift)
        win::InjectKey(win::VK_SHIFT, true);
    if (control)
        win::InjectKey(win::VK_CONTROL, true);
    win::InjectKey(virtualKey, true);
    win::InjectKey(virtualKey, false);
    if (control)
        win::InjectKey(win::VK_CONTROL, false);
    if (shift)
        win::InjectKey(win::VK_SHIFT, false);
    win::PumpMessages();
    return true;
}

// Finds the middle of one spin half, in screen coordinates. In a client area of 100 by 20, x is
// 100 - 1 - 7 = 92 and y is 5 for the upper half or 15 for the lower. On failure the point is left
// unset.
bool CVexaObjectPropertiesPanel::PointOnSpin(win::HWND control, bool upperHalf, win::POINT* point,
                                             std::string* error) const
{
    if (!CanAct(control, "use the spin", error))
        return false;
    win::RECT client;
    win::GetClientRect(control, &client);
    // There must be room to the left of the spin, and at least four rows so that the halves get
    // different points: a height of 4 gives 1 and 3.
    if (client.right <= kSpinWidth || client.bottom < 4)
    {
        Fail(error, "cannot use the spin: " + Describe(control) + " is too small to have one");
        return false;
    }
    point->x = client.right - 1 - kSpinWidth / 2;
    point->y = upperHalf ? client.bottom / 4 : client.bottom * 3 / 4;
    win::ClientToScreen(control, point);
    return true;
}

// Presses the button on the spin, moves it vertically by dy pixels in the given number of steps
// and lets go. A negative dy moves up, and fewer than one step counts as one.
bool CVexaObjectPropertiesPanel::DragSpin(win::HWND control, int dy, int steps, bool upperHalf,
                                          std::string* error)
{
    win::POINT start;
    if (!PointOnSpin(control, upperHalf, &start, error))
        return false;
    steps = std::max(1, steps);
    win::PumpMessages();
    win::InjectMouseMove(start.x, start.y);
    win::InjectMouseButton(win::VK_LBUTTON, true);
    win::PumpMessages();
    for (int s = 1; s <= steps; ++s)
    {
        // Each position is counted from the start, so rounding does not add up and the last step
        // lands exactly on dy. A dy of 10 in 4 steps gives 2, 5, 7 and 10. The wider type keeps
        // the product from overflowing.
        win::InjectMouseMove(start.x,
                             start.y + static_cast<int>(static_cast<long long>(dy) * s / steps));
        // Without this, Windows could merge waiting mouse moves into one and the control would see
        // a single jump.
        win::PumpMessages();
    }
    win::InjectMouseButton(win::VK_LBUTTON, false);
    win::PumpMessages();
    return true;
}

// Keeps the button down on one spin half for ms while messages run, so a control that repeats by
// timer can do so. The button is released on the same spot.
bool CVexaObjectPropertiesPanel::PressSpin(win::HWND control, bool upperHalf, win::DWORD ms,
                                           std::string* error)
{
    win::POINT point;
    if (!PointOnSpin(control, upperHalf, &point, error))
        return false;
    win::PumpMessages();
    win::InjectMouseMove(point.x, point.y);
    win::InjectMouseButton(win::VK_LBUTTON, true);
    win::PumpMessages();
    win::RunMessagesFor(ms);
    win::InjectMouseButton(win::VK_LBUTTON, false);
    win::PumpMessages();
    return true;
}

// Handles what is already waiting, then keeps messages running for ms, which gives timers of the
// page's controls time to fire.
void CVexaObjectPropertiesPanel::Advance(win::DWORD ms)
{
    win::PumpMessages();
    win::RunMessagesFor(ms);
}

// Needs only the panel's window, not an active page. Once there is one, WriteWindowPng decides the
// answer and gets error, which may be null, passed on.
bool CVexaObjectPropertiesPanel::WritePng(const std::string& path, std::string* error) const
{
    if (m_hwnd == nullptr)
    {
        Fail(error, "cannot write " + path + ": the properties panel has no window");
        return false;
    }
    return win::WriteWindowPng(m_hwnd, path, error);
}
