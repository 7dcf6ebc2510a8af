// The host's page bases, the item resizer and the object properties panel, with pages of a
// plug-in linked into the test program and a dialog template in the program's resources.
#include "VexaTest.h"

#include "host/vexa/ObjectPropertiesDialogPage.h"
#include "host/vexa/ObjectPropertiesPanel.h"
#include "host/vexa/PlugIn.h"
#include "host/vexa/UiDialogItemResizer.h"
#include "host/win/Clock.h"
#include "host/win/Debug.h"
#include "host/win/Dialog.h"
#include "host/win/Input.h"
#include "host/win/Paint.h"
#include "host/win/afx/Button.h"

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>

namespace
{

// Styles shared by the items of the template, which add only what differs, such as a tab stop or a
// border.
constexpr win::DWORD kChild = win::WS_CHILD | win::WS_VISIBLE;
constexpr int kCheckLeft = 10;
constexpr int kCheckRight = 11;
constexpr int kWideEdit = 12;
constexpr int kButton = 13;
constexpr int kOk = 1; // IDOK: Enter's default button

// A free-standing dialog's template (popup, caption, modal frame), as plug-ins write them.
const win::DialogItemTemplate kItems[] = {
    {0, 0, kChild | win::WS_TABSTOP | win::BS_AUTOCHECKBOX, 4, 4, 50, 10, kCheckLeft, u"Button",
     u"Left"},
    {0, 0, kChild | win::WS_TABSTOP | win::BS_AUTOCHECKBOX, 60, 4, 56, 10, kCheckRight, u"Button",
     u"Right"},
    {0, 0, kChild | win::WS_TABSTOP | win::WS_BORDER, 4, 20, 112, 12, kWideEdit, u"Edit", u""},
    {0, 0, kChild | win::WS_TABSTOP, 4, 40, 40, 14, kButton, u"Button", u"Press"},
    {0, 0, kChild | win::WS_TABSTOP, 70, 40, 40, 14, kOk, u"Button", u"OK"},
};
const win::DialogTemplate kPageTemplate = {
    .style =
        win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME | win::DS_SETFONT,
    .cx = 120,
    .cy = 60,
    .pointSize = 8,
    .typeface = u"MS Sans Serif",
    .items = kItems,
    .itemCount = std::size(kItems),
};
constexpr win::WORD kTemplateId = 4711;
const win::ResourceEntry kResources[] = {win::DialogResource(kTemplateId, &kPageTemplate)};
// Registers the template during static initialisation, so it can be found by its number before the
// first test creates a page.
const win::ResourceRegistration g_resources(kResources);

// A page that applies when a selected object has a type in its mask, and counts the refresh
// requests it gets.
class CTestPage : public CVexaObjectPropertiesDialogPage
{
public:
    // Every page made here uses the same template, so pages differ only in title and mask.
    CTestPage(const char16_t* title, int typeMask)
        : CVexaObjectPropertiesDialogPage(kTemplateId), m_title(title), m_mask(typeMask)
    {
    }
    // The pointer refers to the page's own string and is good only as long as the page lives.
    const char16_t* EnglishPageTitle() const override { return m_title.c_str(); }
    const char16_t* LocalPageTitle() const override { return m_title.c_str(); }
    void OnRefreshRequest(const CVexaObject* object) override
    {
        ++refreshes;
        // The tests only compare this pointer and do not follow it, so it may outlast the object.
        lastObject = object;
    }
    bool AppliesToSelection() const override
    {
        // One matching object is enough. Object types are single bits, 8 for a surface and 32 for
        // a mesh, so a page for surfaces applies to a selection of both. A selected object that
        // has since been deleted comes back as null and has to be skipped.
        for (int i = 0; i < SelectedObjectCount(); ++i)
            if (const CVexaObject* object = GetSelectedObject(i))
                if (object->ObjectType() & m_mask)
                    return true;
        return false;
    }
    int PageSizing() const override { return sizing; }

    int refreshes = 0;
    const CVexaObject* lastObject = nullptr;
    // Public so that a test can switch the sizing while the page is showing.
    int sizing = follow_panel_size;

private:
    std::u16string m_title;
    int m_mask;
};

// Hands out its pages as a plug-in does: made on the first request, kept, deleted at unload.
class CPagePlugIn : public CVexaUtilityPlugIn
{
public:
    QX_UUID PlugInID() const override
    {
        return {0x9A9E0001, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 7}};
    }
    const char16_t* PlugInName() const override { return u"Pages"; }
    const char16_t* PlugInVersion() const override { return u"1"; }
    void OnUnloadPlugIn() override
    {
        // Deletes the pages while a panel may still hold plain pointers to them. The panel has to
        // notice this by itself.
        surfaces.reset();
        meshes.reset();
        CVexaUtilityPlugIn::OnUnloadPlugIn();
    }
    void AddPagesToObjectPropertiesDialog(
        QX_SimpleArray<CVexaObjectPropertiesDialogPage*>& pages) override
    {
        ++requests;
        // The pages are made once and the same pointers are handed out on later requests, so a
        // window or a refresh count lasts from one selection to the next. The plug-in keeps
        // ownership and the array gets plain pointers.
        if (!surfaces)
        {
            surfaces = std::make_unique<CTestPage>(u"Surfaces", QX_SurfaceObject);
            meshes = std::make_unique<CTestPage>(u"Meshes", QX_MeshObject);
        }
        pages.Append(surfaces.get());
        pages.Append(meshes.get());
        pages.Append(surfaces.get()); // handed twice: shown once
    }

    std::unique_ptr<CTestPage> surfaces;
    std::unique_ptr<CTestPage> meshes;
    int requests = 0;
};

// Adds a plug-in linked into the program, a panel and captured debug output to the common fixture.
// Load registers the plug-in and MakePanel creates the window, and neither happens unless a test
// asks for it.
class PropertiesPanelTest : public VexaTest
{
protected:
    void SetUp() override
    {
        VexaTest::SetUp();
        // With a virtual clock, nothing that depends on time is left to the speed of the machine.
        win::UseVirtualClock(1000);
        m_previousDebug =
            win::SetDebugOutputSink([this](const std::u16string& text) { debug += text; });
    }
    void TearDown() override
    {
        // The panel goes first, while the pages it shows still exist. Unloading the plug-in then
        // deletes them.
        panel.reset();
        if (loaded)
        {
            std::string error;
            EXPECT_TRUE(VexaApp().UnloadPlugIn(&plugIn, error)) << error;
        }
        // The sink holds a pointer to this fixture, so the previous one must be back before the
        // fixture is gone.
        win::SetDebugOutputSink(m_previousDebug);
        win::UseRealClock();
        VexaTest::TearDown();
    }

    void Load()
    {
        std::string error;
        // A failed ASSERT leaves only this helper, not the test that called it. The flag then
        // stays false, and TearDown does not unload a plug-in that was never loaded.
        ASSERT_TRUE(VexaApp().LoadPlugIn(plugIn, error)) << error;
        loaded = true;
    }
    void MakePanel()
    {
        panel = std::make_unique<CVexaObjectPropertiesPanel>();
        std::string error;
        ASSERT_TRUE(panel->Create(nullptr, {0, 0, 400, 260}, &error)) << error;
    }
    const CVexaObject* AddSurface(CVexaDoc& doc) { return doc.AddObject(MakeTestSurface()); }
    void Select(CVexaDoc& doc, std::initializer_list<const CVexaObject*> objects)
    {
        // Clears the old selection first, so the selection afterwards is exactly the given objects
        // in the given order.
        doc.UnselectAll();
        for (const CVexaObject* object : objects)
            doc.SelectObject(CVexaObjRef(object));
    }
    static win::RECT PlaceOf(win::HWND control)
    {
        win::RECT rect;
        win::GetWindowRect(control, &rect);
        // Treats the rectangle as two points and maps both from the screen to the client area of
        // the control's parent, the coordinates that MoveWindow takes for a child window.
        win::MapWindowPoints(nullptr, win::GetParent(control), reinterpret_cast<win::POINT*>(&rect),
                             2);
        return rect;
    }

    CPagePlugIn plugIn;
    bool loaded = false;
    std::unique_ptr<CVexaObjectPropertiesPanel> panel;
    std::u16string debug;

private:
    std::function<void(const std::u16string&)> m_previousDebug;
};

TEST_F(PropertiesPanelTest, PageMadeAsChildLosesTheFreeStandingFrameAndKnowsItsTemplateSize)
{
    const win::HWND host = win::CreateWindowEx(0, u"Static", u"", win::WS_POPUP | win::WS_VISIBLE,
                                               0, 0, 500, 300, nullptr, nullptr, nullptr, nullptr);
    CTestPage page(u"Test", QX_MeshObject);
    EXPECT_EQ(page.TemplateClientSize().cx, 0) << "no window yet";
    ASSERT_TRUE(page.CreateAsChild(host));
    const win::DWORD style = page.GetStyle();
    // The template asks for a popup with a caption and a modal frame. Those styles have to go,
    // since the page is now a child inside another window, and it stays hidden until it is shown
    // explicitly.
    EXPECT_TRUE(style & win::WS_CHILD);
    EXPECT_FALSE(style & (win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE | win::DS_MODALFRAME));
    // This style lets the Tab key move from the surrounding window into the controls of the page.
    EXPECT_TRUE(page.GetExStyle() & win::WS_EX_CONTROLPARENT);
    EXPECT_EQ(win::GetParent(page.m_hWnd), host);

    // The template gives its size in dialog units, 120 by 60, whose size in pixels depends on the
    // font. The expected size is therefore converted with the page's own window instead of being
    // written as fixed numbers.
    win::RECT units{0, 0, 120, 60};
    win::MapDialogRect(page.m_hWnd, &units);
    EXPECT_EQ(page.TemplateClientSize().cx, units.right);
    EXPECT_EQ(page.TemplateClientSize().cy, units.bottom);
    page.MoveWindow(0, 0, 400, 200);
    EXPECT_EQ(page.TemplateClientSize().cx, units.right) << "resizing keeps the template's size";

    // Enter and Escape would end a dialog box and hide it: a page stays.
    page.ShowWindow(win::SW_SHOW);
    // Keys go to the window with the focus, so a control of the page must have it before they are
    // injected.
    win::SetFocus(win::GetDlgItem(page.m_hWnd, kCheckLeft));
    for (int key : {win::VK_RETURN, win::VK_ESCAPE})
    {
        win::InjectKey(key, true);
        win::InjectKey(key, false);
        // Injected keys wait in the queue, and without pumping the page would be checked before it
        // had seen them.
        win::PumpMessages();
        EXPECT_TRUE(page.IsWindowVisible()) << "key " << key;
    }
    EXPECT_FALSE(CVexaDialog(9999).CreateAsChild(host)) << "a missing template";
    EXPECT_NE(debug.find(u"no dialog template"), std::u16string::npos);
    EXPECT_FALSE(CVexaDialog(kTemplateId).CreateAsChild(static_cast<win::HWND>(nullptr)));
    // The page is a child of the host window, so it is taken down first.
    page.DestroyWindow();
    win::DestroyWindow(host);
}

TEST_F(PropertiesPanelTest, ResizerModesSayWhichEdgesFollowThePage)
{
    const win::HWND host = win::CreateWindowEx(0, u"Static", u"", win::WS_POPUP | win::WS_VISIBLE,
                                               0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    CTestPage page(u"Test", QX_MeshObject);
    ASSERT_TRUE(page.CreateAsChild(host));
    // The template size is the starting size for each case, and the expected movements are
    // measured from it.
    const win::SIZE own = page.TemplateClientSize();
    const win::HWND control = win::GetDlgItem(page.m_hWnd, kWideEdit);
    const win::RECT before = PlaceOf(control);

    struct Case
    {
        int mode;
        int left, top, right, bottom; // how far each edge moves when the page grows 100 x 50
    };
    // The mode is a sum of bits for the edges that follow: 1 left, 2 right, 4 top, 8 bottom. Mode
    // 7 holds left, right and top, so growing the page by 100 moves only the right edge of the
    // control. Mode 6 lacks left, so the control keeps its width and moves by 100. With neither
    // side held, as in mode 0, it moves by half the growth, 50 and 25.
    const Case cases[] = {
        {5, 0, 0, 0, 0},     {6, 100, 0, 100, 0},    {7, 0, 0, 100, 0},     {0, 50, 25, 50, 25},
        {15, 0, 0, 100, 50}, {10, 100, 50, 100, 50}, {14, 100, 0, 100, 50}, {9, 0, 50, 0, 50},
    };
    for (const Case& c : cases)
    {
        // A new resizer for each case, with page and control put back to their starting places
        // before Add, because the place at the time of Add is what later layouts are reckoned
        // from.
        CVexaUiDialogItemResizer resizer(&page);
        page.MoveWindow(0, 0, own.cx, own.cy);
        win::MoveWindow(control, before.left, before.top, before.right - before.left,
                        before.bottom - before.top, win::TRUE);
        ASSERT_TRUE(resizer.Add(control, c.mode));
        page.MoveWindow(0, 0, own.cx + 100, own.cy + 50);
        // Moving the page does not move its controls. They are laid out when Resize is called.
        resizer.Resize(&page);
        win::RECT after = PlaceOf(control);
        EXPECT_EQ(after.left - before.left, c.left) << "mode " << c.mode;
        EXPECT_EQ(after.right - before.right, c.right) << "mode " << c.mode;
        EXPECT_EQ(after.top - before.top, c.top) << "mode " << c.mode;
        EXPECT_EQ(after.bottom - before.bottom, c.bottom) << "mode " << c.mode;

        // Smaller than when added: laid out as at that size, never squeezed.
        page.MoveWindow(0, 0, own.cx - 30, own.cy - 20);
        resizer.Resize(&page);
        after = PlaceOf(control);
        // At 30 by 20 below the starting size, the control is expected in its original place in
        // every mode.
        EXPECT_EQ(after.left, before.left) << "mode " << c.mode;
        EXPECT_EQ(after.right, before.right) << "mode " << c.mode;
        EXPECT_EQ(after.bottom, before.bottom) << "mode " << c.mode;
    }

    CVexaUiDialogItemResizer resizer(&page);
    EXPECT_FALSE(resizer.Add(control, 16)) << "a bit beyond the four edges";
    EXPECT_FALSE(resizer.Add(host, 5)) << "not a control of the page";
    EXPECT_FALSE(resizer.Add(static_cast<win::HWND>(nullptr), 5));
    EXPECT_TRUE(resizer.Add(control, 7));
    // Adding a control again replaces its entry, so the count below stays at 1.
    EXPECT_TRUE(resizer.Add(control, 5)) << "added again: the new mode";
    EXPECT_EQ(resizer.ItemCount(), 1);
    // Destroyed behind the resizer's back, which still holds the handle.
    win::DestroyWindow(control);
    resizer.Resize(&page); // a control that went is dropped, not touched
    EXPECT_EQ(resizer.ItemCount(), 0);
    page.DestroyWindow();
    win::DestroyWindow(host);
}

TEST_F(PropertiesPanelTest, SelectionIsFollowedByIdentifierAcrossReplacementsAndDeletions)
{
    CVexaDoc& doc = NewDoc();
    const CVexaObject* surface = AddSurface(doc);
    const CVexaObject* mesh = doc.AddMeshObject(SquareMesh());
    CTestPage page(u"Test", QX_SurfaceObject);
    EXPECT_FALSE(page.AppliesToSelection()) << "nothing selected";
    // The page is given identifiers, not pointers, and looks the objects up in the document on
    // each request. That is why it can follow the changes below.
    page.SetSelectedObjects(&doc, {surface->Attributes().id, mesh->Attributes().id});
    ASSERT_EQ(page.SelectedObjectCount(), 2);
    EXPECT_EQ(page.GetSelectedObject(0), surface);
    EXPECT_EQ(page.SelectionDocument(), &doc);
    EXPECT_EQ(page.GetSelectedObject(-1), nullptr);
    EXPECT_EQ(page.GetSelectedObject(2), nullptr);

    std::unique_ptr<CVexaObject> copy(surface->Duplicate());
    // Keeps the address for the comparison, since release empties the unique_ptr when the document
    // takes the copy over.
    CVexaObject* replacement = copy.get();
    // The duplicate carries the attributes of the original, its identifier included, so the
    // document now finds the copy under the same identifier.
    ASSERT_TRUE(doc.ReplaceObject(CVexaObjRef(surface), copy.release(), false));
    EXPECT_EQ(page.GetSelectedObject(0), replacement) << "the object now under the identifier";
    EXPECT_TRUE(page.AppliesToSelection());

    ASSERT_TRUE(doc.DeleteObject(CVexaObjRef(replacement)));
    EXPECT_EQ(page.GetSelectedObject(0), nullptr);
    // The deleted object leaves a gap and the others do not move up: the mesh is still at index 1.
    EXPECT_EQ(page.GetSelectedObject(1), mesh);
    EXPECT_FALSE(page.AppliesToSelection());

    VexaApp().CloseDocument(&doc);
    EXPECT_EQ(page.SelectionDocument(), nullptr);
    EXPECT_EQ(page.GetSelectedObject(1), nullptr) << "the document closed";

    // A page is recognised by address and serial number together. A new page could be created at
    // the address of a deleted one, but its serial number would differ.
    const uint64_t serial = page.PageSerial();
    EXPECT_TRUE(CVexaObjectPropertiesDialogPage::IsLivePage(&page, serial));
    EXPECT_FALSE(CVexaObjectPropertiesDialogPage::IsLivePage(&page, serial + 1));
    {
        CTestPage other(u"Other", QX_MeshObject);
        EXPECT_NE(other.PageSerial(), serial);
    }
    // CTestPage overrides neither of these, so the answers come from the base class: no minimum
    // height, and the title as the tool tip.
    EXPECT_EQ(page.MinimumPageHeight(100), 0);
    EXPECT_EQ(std::u16string(page.PageToolTip()), u"Test");
}

TEST_F(PropertiesPanelTest, ShowsOnlyPagesThatApplyAndMakesTheirWindowsWhenFirstShown)
{
    Load();
    MakePanel();
    CVexaDoc& doc = NewDoc();
    const CVexaObject* surface = AddSurface(doc);
    const CVexaObject* mesh = doc.AddMeshObject(SquareMesh());

    panel->ShowForSelection();
    EXPECT_EQ(panel->PageCount(), 0) << "nothing selected";
    EXPECT_EQ(panel->ActivePage(), nullptr);
    // The plug-in was asked and has made its page objects, although nothing is selected, but no
    // window was created for them.
    ASSERT_TRUE(plugIn.surfaces);
    EXPECT_EQ(plugIn.surfaces->GetSafeHwnd(), nullptr);

    Select(doc, {surface});
    panel->ShowForSelection();
    ASSERT_EQ(panel->PageCount(), 1) << "a page handed twice shows once";
    EXPECT_EQ(panel->ActivePage(), plugIn.surfaces.get());
    ASSERT_NE(plugIn.surfaces->GetSafeHwnd(), nullptr);
    EXPECT_EQ(win::GetParent(plugIn.surfaces->m_hWnd), panel->Window());
    EXPECT_TRUE(plugIn.surfaces->IsWindowVisible());
    EXPECT_EQ(plugIn.meshes->GetSafeHwnd(), nullptr) << "a page that does not apply has none";
    // Showing the page sends one refresh request, and it names no object because no single object
    // has changed.
    EXPECT_EQ(plugIn.surfaces->refreshes, 1);
    EXPECT_EQ(plugIn.surfaces->lastObject, nullptr);

    // The page fills the page area under the tabs.
    win::RECT client;
    win::GetClientRect(panel->Window(), &client);
    const win::RECT place = PlaceOf(plugIn.surfaces->m_hWnd);
    // The top row of the panel belongs to the tabs, so the page starts below it and reaches the
    // other edges.
    EXPECT_EQ(place.top, CVexaObjectPropertiesPanel::TabRowHeight);
    EXPECT_EQ(place.right, client.right);
    EXPECT_EQ(place.bottom, client.bottom);

    Select(doc, {mesh, surface});
    panel->ShowForSelection();
    ASSERT_EQ(panel->PageCount(), 2);
    // The surfaces page still applies to the larger selection, so it stays active, and the meshes
    // page gets a tab but no window yet.
    EXPECT_EQ(panel->ActivePage(), plugIn.surfaces.get()) << "the page shown before stays";
    EXPECT_EQ(plugIn.meshes->GetSafeHwnd(), nullptr);
    EXPECT_EQ(plugIn.surfaces->SelectedObjectCount(), 2);
    EXPECT_EQ(plugIn.surfaces->GetSelectedObject(0), mesh) << "in the order of selecting";

    const int meshRefreshes = plugIn.meshes->refreshes;
    // Page titles are matched without regard to case.
    EXPECT_TRUE(panel->ActivatePage(u"MESHES"));
    EXPECT_EQ(panel->ActivePage(), plugIn.meshes.get());
    ASSERT_NE(plugIn.meshes->GetSafeHwnd(), nullptr);
    EXPECT_EQ(plugIn.meshes->refreshes, meshRefreshes + 1);
    EXPECT_FALSE(plugIn.surfaces->IsWindowVisible());
    EXPECT_FALSE(panel->ActivatePage(u"Nothing"));
    // ShowForSelection has run three times by now, and each time it has to collect the pages anew.
    EXPECT_GE(plugIn.requests, 3) << "the plug-ins are asked each time";

    // Back to a selection the shown page does not apply to: the first that applies shows.
    Select(doc, {surface});
    panel->ShowForSelection();
    EXPECT_EQ(panel->ActivePage(), plugIn.surfaces.get());
    EXPECT_FALSE(plugIn.meshes->IsWindowVisible());
}

TEST_F(PropertiesPanelTest, ClickOnATabShowsItsPage)
{
    Load();
    MakePanel();
    CVexaDoc& doc = NewDoc();
    // The elements in braces are evaluated from left to right, so the surface is added to the
    // document before the mesh.
    Select(doc, {AddSurface(doc), doc.AddMeshObject(SquareMesh())});
    panel->ShowForSelection();
    ASSERT_EQ(panel->PageCount(), 2);
    // The second tab lies right of the first; find it by walking along the tab row.
    int clicked = -1;
    // The width of a tab is not known here, so the loop clicks every 6 pixels until the second
    // page shows. The limit of 390 keeps the clicks inside the panel, which is 400 wide.
    for (int x = 4; x < 390 && panel->ActivePageIndex() == 0; x += 6)
    {
        win::POINT at{x, CVexaObjectPropertiesPanel::TabRowHeight / 2};
        // Injected clicks take screen coordinates, while the tab row is measured from the panel's
        // client area.
        win::ClientToScreen(panel->Window(), &at);
        win::InjectClick(at.x, at.y);
        // The click must be handled before the loop looks at the active page again.
        win::PumpMessages();
        clicked = x;
    }
    EXPECT_EQ(panel->ActivePageIndex(), 1) << "last click at " << clicked;
    // The clicks at 4, 10 and 16 must have left the first page showing, so the second tab is
    // reached at 22 at the earliest.
    EXPECT_GT(clicked, 20) << "the first tab has a width";
}

TEST_F(PropertiesPanelTest, DocumentChangesSendRefreshRequestsAndLostObjectsShowAgain)
{
    Load();
    MakePanel();
    CVexaDoc& doc = NewDoc();
    const CVexaObject* first = AddSurface(doc);
    const CVexaObject* second = AddSurface(doc);
    Select(doc, {first, second});
    panel->ShowForSelection();
    CTestPage& page = *plugIn.surfaces;
    // Showing the page has already sent requests, so the changes are counted from here.
    const int base = page.refreshes;

    QX_ObjectAttributes attributes = first->Attributes();
    attributes.name = u"renamed";
    ASSERT_TRUE(doc.ModifyObjectAttributes(CVexaObjRef(first), attributes));
    // The request arrives during the change itself, without any messages being pumped.
    EXPECT_EQ(page.refreshes, base + 1);
    EXPECT_EQ(page.lastObject, first);

    CVexaDocProperties properties = doc.Properties();
    properties.notes = u"changed";
    ASSERT_TRUE(doc.SetProperties(properties));
    EXPECT_EQ(page.refreshes, base + 2);
    // A change to the document's properties concerns no particular object, so the request carries
    // null.
    EXPECT_EQ(page.lastObject, nullptr);

    // Changes of another document are not the panel's business.
    CVexaDoc& other = NewDoc();
    const CVexaObject* elsewhere = AddSurface(other);
    QX_ObjectAttributes otherAttributes = elsewhere->Attributes();
    otherAttributes.name = u"x";
    other.ModifyObjectAttributes(CVexaObjRef(elsewhere), otherAttributes);
    EXPECT_EQ(page.refreshes, base + 2);
    // Makes the first document the active one again after the second was created, before its
    // objects are deleted.
    ASSERT_TRUE(VexaApp().SetActiveDoc(&doc));

    ASSERT_TRUE(doc.DeleteObject(CVexaObjRef(first)));
    // The deletion sends its request at once, but the panel reads the selection again only when
    // messages are pumped, after the document has finished the change.
    EXPECT_EQ(page.refreshes, base + 3);
    win::PumpMessages(); // the panel looks at the selection once the change is over
    ASSERT_EQ(page.SelectedObjectCount(), 1);
    EXPECT_EQ(page.GetSelectedObject(0), second);

    ASSERT_TRUE(doc.DeleteObject(CVexaObjRef(second)));
    win::PumpMessages();
    EXPECT_EQ(panel->PageCount(), 0) << "nothing left that the page applies to";
    EXPECT_FALSE(page.IsWindowVisible());
}

TEST_F(PropertiesPanelTest, PagesOfAnUnloadedPlugInAreForgottenNotTouched)
{
    Load();
    MakePanel();
    CVexaDoc& doc = NewDoc();
    const CVexaObject* surface = AddSurface(doc);
    Select(doc, {surface});
    panel->ShowForSelection();
    ASSERT_NE(panel->ActivePage(), nullptr);

    std::string error;
    ASSERT_TRUE(VexaApp().UnloadPlugIn(&plugIn, error)) << error;
    // The plug-in is already unloaded, and without this TearDown would try to unload it a second
    // time.
    loaded = false;
    EXPECT_EQ(panel->ActivePage(), nullptr) << "the page was deleted with its plug-in";
    EXPECT_TRUE(panel->Controls().empty());
    // Events and driving after the page went do nothing and fail cleanly.
    QX_ObjectAttributes attributes = surface->Attributes();
    attributes.name = u"after";
    EXPECT_TRUE(doc.ModifyObjectAttributes(CVexaObjRef(surface), attributes));
    // With no page showing, the error speaks of the page and not of the null control.
    EXPECT_FALSE(panel->Click(nullptr, &error));
    EXPECT_NE(error.find("shows no page"), std::string::npos) << error;
    panel->ShowForSelection();
    EXPECT_EQ(panel->PageCount(), 0);
}

TEST_F(PropertiesPanelTest, DrivingActsThroughInputAndListsTheControls)
{
    Load();
    MakePanel();
    CVexaDoc& doc = NewDoc();
    Select(doc, {AddSurface(doc)});
    panel->ShowForSelection();
    ASSERT_NE(panel->ActivePage(), nullptr);

    std::vector<CVexaObjectPropertiesPanel::ControlState> controls = panel->Controls();
    // One entry for each item of the template, in template order. The indexes used below rely on
    // that: 0 and 1 are the check boxes, 2 the edit field and 3 the button.
    ASSERT_EQ(controls.size(), std::size(kItems));
    EXPECT_EQ(controls[0].id, kCheckLeft);
    EXPECT_EQ(controls[0].kind, "check box");
    EXPECT_EQ(controls[0].text, u"Left");
    EXPECT_EQ(controls[0].check, win::BST_UNCHECKED);
    EXPECT_TRUE(controls[0].enabled);
    EXPECT_TRUE(controls[0].visible);
    EXPECT_EQ(controls[2].kind, "edit");
    // A control that cannot be checked reports -1, which keeps it apart from an unchecked box.
    EXPECT_EQ(controls[2].check, -1);
    EXPECT_EQ(controls[3].kind, "button");

    std::string error;
    ASSERT_EQ(panel->FindControl(u"left"), panel->FindControl(kCheckLeft)) << "text without case";
    ASSERT_TRUE(panel->Click(panel->FindControl(u"Left"), &error)) << error;
    // Controls returns a snapshot, so the state has to be fetched again after each action.
    EXPECT_EQ(panel->Controls()[0].check, win::BST_CHECKED);
    EXPECT_TRUE(panel->Controls()[0].focused);

    // Typing takes no target and goes to the control with the focus, so the edit field is clicked
    // first.
    ASSERT_TRUE(panel->Click(panel->FindControl(kWideEdit), &error)) << error;
    ASSERT_TRUE(panel->Type(u"2.5", &error)) << error;
    EXPECT_EQ(panel->Controls()[2].text, u"2.5");
    ASSERT_TRUE(panel->PressKey(win::VK_RETURN, false, false, &error)) << error;
    EXPECT_TRUE(panel->ActivePage()->IsWindowVisible()) << "Enter does not end a page";
    // Virtual key codes fit in one byte, so 0x1FF cannot be a key and is refused.
    EXPECT_FALSE(panel->PressKey(0x1FF, false, false, &error));

    win::EnableWindow(panel->FindControl(kCheckRight), win::FALSE);
    EXPECT_FALSE(panel->Click(panel->FindControl(kCheckRight), &error));
    // The message gives both the number and the text of the control, to tell a driver which one it
    // could not use.
    EXPECT_EQ(error, "cannot click: control 11 (\"Right\") is disabled");
    EXPECT_FALSE(panel->Controls()[1].enabled);
    // FindControl finds nothing under 999, and Click turns that into an error naming the page
    // instead of acting on it.
    EXPECT_FALSE(panel->Click(panel->FindControl(999), &error));
    EXPECT_NE(error.find("no such control on the page \"Surfaces\""), std::string::npos) << error;
    EXPECT_FALSE(panel->DragSpin(panel->FindControl(kCheckRight), -10, 4, true, &error))
        << "disabled";

    const std::string path =
        (std::filesystem::temp_directory_path() / "vexa-panel-test.png").string();
    ASSERT_TRUE(panel->WritePng(path, &error)) << error;
    EXPECT_GT(std::filesystem::file_size(path), 100u);
    std::remove(path.c_str());

    // Hidden with the focus on one of its controls, a page hands the focus back.
    win::SetFocus(panel->FindControl(kCheckLeft));
    // With nothing selected no page applies, so the next ShowForSelection hides the page that
    // holds the focus.
    doc.UnselectAll();
    panel->ShowForSelection();
    EXPECT_FALSE(plugIn.surfaces->IsWindowVisible());
    EXPECT_EQ(win::GetFocus(), panel->Window());
}

TEST_F(PropertiesPanelTest, FitToPageShowsThePageAtItsTemplateSize)
{
    Load();
    panel = std::make_unique<CVexaObjectPropertiesPanel>();
    std::string error;
    // Created with an empty rectangle, since FitToPage sets the size once a page is showing.
    ASSERT_TRUE(panel->Create(nullptr, {}, &error)) << error;
    EXPECT_FALSE(panel->Create(nullptr, {}, &error)) << "a second window";
    CVexaDoc& doc = NewDoc();
    Select(doc, {AddSurface(doc)});
    panel->ShowForSelection();
    panel->FitToPage();
    const win::SIZE own = plugIn.surfaces->TemplateClientSize();
    win::RECT client;
    win::GetClientRect(panel->Window(), &client);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height. The height
    // is that of the page plus the tab row.
    EXPECT_EQ(client.right, own.cx);
    EXPECT_EQ(client.bottom, own.cy + CVexaObjectPropertiesPanel::TabRowHeight);

    // A page that keeps its template size stays so in a larger panel.
    plugIn.surfaces->sizing = CVexaObjectPropertiesDialogPage::keep_template_size;
    // Resizing makes the panel lay out its page again, which is when the changed sizing takes
    // effect. The flags leave the position and the stacking order alone, so only the size changes.
    win::SetWindowPos(panel->Window(), nullptr, 0, 0, 600, 400,
                      win::SWP_NOMOVE | win::SWP_NOZORDER);
    const win::RECT place = PlaceOf(plugIn.surfaces->m_hWnd);
    EXPECT_EQ(place.right - place.left, own.cx);
    EXPECT_EQ(place.bottom - place.top, own.cy);

    // Closing a top-level panel puts it away.
    win::SendMessage(panel->Window(), win::WM_CLOSE, 0, 0);
    // The window survives closing and is merely hidden, so the panel can be shown again with its
    // pages.
    EXPECT_TRUE(win::IsWindow(panel->Window()));
    EXPECT_FALSE(win::IsWindowVisible(panel->Window()));
}

} // namespace
