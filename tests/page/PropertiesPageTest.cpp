// The properties page "Calvora" with its varies-aware controls, driven through the host's
// properties panel as a user drives it.
#include "tests/page/PageFixture.h"

#include "host/vexa/Command.h"
#include "host/vexa/EventWatcher.h"
#include "host/vexa/ObjectPropertiesDialogPage.h"
#include "host/win/Input.h"

namespace
{

using namespace pagetest;
using calvoratest::Narrow;

// Counts the replacements the documents announce.
class CReplacementCounter : public CVexaEventWatcher
{
public:
    CReplacementCounter()
    {
        Register();
        Enable();
    }
    ~CReplacementCounter() override { UnRegister(); }
    void OnDeleteObject(CVexaDoc&, const CVexaObject&) override { ++count; }
    int count = 0;
};

// This test verifies what the page shows from its window's making until its first refresh
// (the template's state: boxes unchecked, 0.010 and 0) and after it (the defaults of
// objects never edited), and that its title and template are the host's to see.
TEST_F(PageTest, BeforeTheFirstRefreshTheTemplateStateShowsThenTheObjectsValues)
{
    const CVexaObject* box = Brep(u"Box");
    Show({box}, false);
    ASSERT_EQ(panel->PageCount(), 1);
    CVexaObjectPropertiesDialogPage* page = panel->ActivePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(std::u16string(page->EnglishPageTitle()), u"Calvora");
    EXPECT_EQ(std::u16string(page->LocalPageTitle()), u"Calvora");
    EXPECT_EQ(std::u16string(page->PageToolTip()), u"Calvora");
    EXPECT_EQ(page->MinimumPageHeight(300), 0);
    EXPECT_EQ(page->PageSizing(), CVexaObjectPropertiesDialogPage::follow_panel_size);

    EXPECT_EQ(Check(On), win::BST_UNCHECKED);
    EXPECT_EQ(Check(Chamfer), win::BST_UNCHECKED);
    EXPECT_EQ(Text(Softening), u"0.010") << "0 clamped to the minimum, three decimals";
    EXPECT_EQ(Text(ThresholdDecimals), u"0");
    Wait(9);
    EXPECT_EQ(Check(AutoAlign), win::BST_UNCHECKED) << "read 10 ms after the request";
    Wait(1);
    EXPECT_EQ(Check(On), win::BST_UNCHECKED);
    EXPECT_EQ(Check(AutoAlign), win::BST_CHECKED);
    EXPECT_EQ(Text(Softening), u"0.100");
    EXPECT_EQ(Text(ThresholdDecimals), u"10");
    EXPECT_EQ(Check(Faceted), win::BST_UNCHECKED);
    EXPECT_FALSE(calvoratest::HasSettingsRecord(Now(box))) << "reading writes nothing";

    // The template's texts, in its order.
    const std::vector<CVexaObjectPropertiesPanel::ControlState> controls = panel->Controls();
    std::vector<std::pair<int, std::u16string>> labels;
    for (const auto& c : controls)
        if (c.kind != "edit")
            labels.emplace_back(c.id, c.text);
    const std::vector<std::pair<int, std::u16string>> expected = {
        {On, u"On"},
        {SofteningLabel, u"Softening:"},
        {Faceted, u"Faceted"},
        {SettingsGroup, u"Settings"},
        {ThresholdLabel, u"Threshold decimals:"},
        {AutoAlign, u"Auto align"},
        {Chamfer, u"Chamfer"}};
    EXPECT_EQ(labels, expected);
}

// This test verifies the merge over the selection: three breps with softening 0.1, 0.1 and
// 0.2 show the varies state (no text), the same value on all three shows it with three
// decimals; booleans that disagree show the indeterminate box.
TEST_F(PageTest, DisagreeingObjectsShowTheVariesState)
{
    const CVexaObject* a = Brep(u"A");
    const CVexaObject* b = Brep(u"B");
    const CVexaObject* c = Brep(u"C");
    Set({Now(c)}, u"softening=0.2 on=yes");
    Set({Now(a), Now(b)}, u"on=yes");
    Show({Now(a), Now(b), Now(c)});
    EXPECT_EQ(Text(Softening), u"") << "0.1, 0.1 and 0.2 differ";
    EXPECT_EQ(Check(On), win::BST_CHECKED) << "all three agree on on";

    Set({Now(c)}, u"softening=0.1 on=no");
    Wait(10);
    EXPECT_EQ(Text(Softening), u"0.100");
    EXPECT_EQ(Check(On), win::BST_INDETERMINATE) << "true, true, false";

    // An object without a record reads the defaults: it agrees with one whose "on" is false.
    const CVexaObject* fresh = Brep(u"Fresh");
    Set({Now(c)}, u"on=no");
    Show({Now(fresh), Now(c)});
    EXPECT_EQ(Check(On), win::BST_UNCHECKED);

    // An int value set on a threshold edit in the varies state shows and leaves that state.
    Set({Now(c)}, u"decimals=20");
    Wait(10);
    EXPECT_EQ(Text(ThresholdDecimals), u"") << "10 and 20";
    Set({Now(fresh), Now(c)}, u"decimals=7");
    Wait(10);
    EXPECT_EQ(Text(ThresholdDecimals), u"7");
}

// This test verifies that a surface selected with a mesh makes the page apply, and that a
// change reaches only the surface.
TEST_F(PageTest, SurfaceAndMeshSelectedEditsOnlyTheSurface)
{
    const CVexaObject* surface = Brep(u"Surface", QX_SurfaceObject);
    const CVexaObject* mesh = AddMesh(calvoratest::BoxMesh(), u"Mesh");
    ASSERT_NE(mesh, nullptr);
    const QX_UUID meshId = mesh->Attributes().id;
    Show({mesh});
    EXPECT_EQ(panel->PageCount(), 0) << "a mesh alone: the page does not apply";
    Show({Now(surface), mesh});
    ASSERT_EQ(panel->PageCount(), 1);

    CReplacementCounter replacements;
    Click(On);
    EXPECT_EQ(Check(On), win::BST_CHECKED);
    EXPECT_EQ(Value(Now(surface), u"on"), u"yes");
    EXPECT_EQ(replacements.count, 1) << "the surface, not the mesh";
    EXPECT_EQ(Lookup(meshId), mesh) << "the mesh stays as it was";
    EXPECT_FALSE(calvoratest::HasSettingsRecord(mesh));
}

// This test verifies that a click on the "On" box in the indeterminate state writes false
// to every selected object and leaves the box unchecked, and that a click on "Faceted"
// writes "unweld" to both objects, each replaced in the document.
TEST_F(PageTest, ClicksWriteToEveryObjectAndNeverLeaveTheBoxIndeterminate)
{
    const CVexaObject* a = Brep(u"A");
    const CVexaObject* b = Brep(u"B");
    Set({Now(a)}, u"on=yes");
    Show({Now(a), Now(b)});
    ASSERT_EQ(Check(On), win::BST_INDETERMINATE);

    CReplacementCounter replacements;
    Click(On);
    EXPECT_EQ(Check(On), win::BST_UNCHECKED);
    EXPECT_EQ(Value(Now(a), u"on"), u"no");
    EXPECT_EQ(Value(Now(b), u"on"), u"no");
    EXPECT_EQ(replacements.count, 2);

    Click(On);
    EXPECT_EQ(Check(On), win::BST_CHECKED);
    Click(On); // checked -> the box's own next state would be indeterminate
    EXPECT_EQ(Check(On), win::BST_UNCHECKED);
    EXPECT_EQ(Value(Now(a), u"on"), u"no");

    Click(On);
    replacements.count = 0;
    Click(Faceted);
    EXPECT_EQ(Check(Faceted), win::BST_CHECKED);
    EXPECT_EQ(Value(Now(a), u"unweld"), u"yes");
    EXPECT_EQ(Value(Now(b), u"unweld"), u"yes");
    EXPECT_EQ(replacements.count, 2) << "each object through its own wrapper";
    EXPECT_NE(Now(a), a);
    EXPECT_NE(Now(b), b);
}

// This test verifies the enabling rule: "On" and the group always; the rest only while
// "on"; the threshold edit and its label only while "auto-align-on" too.
TEST_F(PageTest, EnablingFollowsOnAndAutoAlign)
{
    const std::vector<int> all = {
        On,        SettingsGroup,  Chamfer,           Faceted,       AutoAlign,
        Softening, SofteningLabel, ThresholdDecimals, ThresholdLabel};
    const CVexaObject* a = Brep(u"A");
    Show({Now(a)});
    EXPECT_EQ(EnabledOf(all), "1000 1025") << "on is false by default";

    Click(On);
    EXPECT_EQ(EnabledOf(all), "1000 1025 1028 1026 1027 1002 1004 1003 1005");
    Click(AutoAlign);
    EXPECT_EQ(Check(AutoAlign), win::BST_UNCHECKED);
    EXPECT_EQ(EnabledOf(all), "1000 1025 1028 1026 1027 1002 1004");
    Click(On);
    EXPECT_EQ(EnabledOf(all), "1000 1025");

    // No surface or brep left: the controls keep what they showed, all but two disabled.
    Click(On);
    Enter(Softening, u"0.3");
    const CVexaObject* mesh = AddMesh(calvoratest::BoxMesh(), u"Mesh");
    Show({Now(a), mesh});
    CVexaObjectPropertiesDialogPage* page = panel->ActivePage();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Doc().DeleteObject(CVexaObjRef(Now(a))));
    Wait(10);
    EXPECT_EQ(panel->PageCount(), 0) << "the panel put the page away";
    const win::HWND window = page->GetSafeHwnd();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(win::GetWindowTextString(win::GetDlgItem(window, Softening)), u"0.300");
    EXPECT_EQ(win::SendMessage(win::GetDlgItem(window, On), win::BM_GETCHECK, 0, 0),
              win::BST_CHECKED);
    std::string enabled;
    for (int id : all)
        if (win::IsWindowEnabled(win::GetDlgItem(window, id)))
        {
            // Piece by piece: g++ 12 warns falsely (-Wrestrict) about a joined temporary.
            if (!enabled.empty())
                enabled += ' ';
            enabled += std::to_string(id);
        }
    EXPECT_EQ(enabled, "1000 1025");
}

// This test verifies that typed values are kept within the edits' ranges before they are
// written: 150 decimals are stored as 100, a softening of 0 as 0.01.
TEST_F(PageTest, TypedValuesAreClampedBeforeTheyAreStored)
{
    const CVexaObject* a = Brep(u"A");
    const CVexaObject* b = Brep(u"B");
    Set({Now(a), Now(b)}, u"on=yes");
    Show({Now(a), Now(b)});

    Enter(ThresholdDecimals, u"150");
    EXPECT_EQ(Text(ThresholdDecimals), u"100");
    EXPECT_EQ(Value(Now(a), u"decimals"), u"100");
    EXPECT_EQ(Value(Now(b), u"decimals"), u"100");

    Enter(Softening, u"0");
    EXPECT_EQ(Text(Softening), u"0.010");
    EXPECT_EQ(Value(Now(a), u"softening"), u"0.01");
    EXPECT_EQ(Value(Now(b), u"softening"), u"0.01");

    Enter(Softening, u"2,5");
    EXPECT_EQ(Value(Now(b), u"softening"), u"2.5") << "a comma is a decimal point";
    Enter(ThresholdDecimals, u"-150");
    EXPECT_EQ(Value(Now(a), u"decimals"), u"-100");
}

// This test verifies that a burst of refresh requests within 10 milliseconds reads the
// objects once, 10 milliseconds after the last request.
TEST_F(PageTest, BurstOfRefreshRequestsIsReadOnce)
{
    const CVexaObject* a = Brep(u"A");
    Show({Now(a)});
    ASSERT_EQ(Text(Softening), u"0.100");
    CVexaObjectPropertiesDialogPage* page = panel->ActivePage();

    Set({Now(a)}, u"softening=0.3"); // the replacement is the first request of the burst
    for (int i = 0; i < 4; ++i)
    {
        Wait(6);
        EXPECT_EQ(Text(Softening), u"0.100") << "request " << i << " put the read off";
        page->OnRefreshRequest(nullptr);
    }
    Wait(9);
    EXPECT_EQ(Text(Softening), u"0.100");
    Wait(1);
    EXPECT_EQ(Text(Softening), u"0.300");
}

// This test verifies that the refresh requests the page's own writes cause do not restart
// the refresh timer: one set before the write fires when it was due.
TEST_F(PageTest, RequestsWhileThePageWritesAreIgnored)
{
    const CVexaObject* a = Brep(u"A");
    Set({Now(a)}, u"on=yes");
    Show({Now(a)});
    Set({Now(a)}, u"softening=0.4"); // due in 10 ms
    Wait(5);
    Click(Chamfer); // replaces the object: the host asks for a refresh, which is ignored
    EXPECT_EQ(Value(Now(a), u"chamfer"), u"yes");
    EXPECT_EQ(Text(Softening), u"0.100");
    Wait(5);
    EXPECT_EQ(Text(Softening), u"0.400") << "the timer fired when first due";
    EXPECT_EQ(Check(Chamfer), win::BST_CHECKED);

    // With no request before it, a write is followed by no read at all: a value changed
    // behind the page's back meanwhile stays unseen until the host asks.
    Click(Faceted);
    Wait(50);
    EXPECT_EQ(Check(Faceted), win::BST_CHECKED);
}

// This test verifies that a relative entry typed while the edit shows the varies state
// changes each object's own value, within the edit's range, and does not write the edit's
// hidden number to all of them.
TEST_F(PageTest, RelativeEntryInTheVariesStateAppliesToEachObject)
{
    const CVexaObject* a = Brep(u"A");
    const CVexaObject* b = Brep(u"B");
    const CVexaObject* c = Brep(u"C");
    Set({Now(a), Now(b), Now(c)}, u"on=yes");
    Set({Now(c)}, u"softening=0.2 decimals=60");
    Show({Now(a), Now(b), Now(c)});
    ASSERT_EQ(Text(Softening), u"");

    Enter(Softening, u"*=2");
    EXPECT_EQ(Value(Now(a), u"softening"), u"0.2");
    EXPECT_EQ(Value(Now(b), u"softening"), u"0.2");
    EXPECT_EQ(Value(Now(c), u"softening"), u"0.4");
    EXPECT_EQ(Text(Softening), u"");
    Wait(10);
    EXPECT_EQ(Text(Softening), u"") << "still three values that differ";

    Enter(ThresholdDecimals, u"*=2");
    EXPECT_EQ(Value(Now(a), u"decimals"), u"20");
    EXPECT_EQ(Value(Now(c), u"decimals"), u"100") << "120 kept within the range";
    Enter(ThresholdDecimals, u"-=30");
    EXPECT_EQ(Value(Now(a), u"decimals"), u"-10");
    EXPECT_EQ(Value(Now(c), u"decimals"), u"70");

    // Values that come to agree show as one.
    Set({Now(c)}, u"softening=0.2");
    Wait(10);
    Enter(Softening, u"-=1");
    Wait(10);
    EXPECT_EQ(Text(Softening), u"0.010") << "every value kept at the minimum";
    EXPECT_EQ(Value(Now(b), u"softening"), u"0.01");
}

// This test verifies how spins are reported: a drag on the softening spin is written once,
// when it ends; every step of a drag on the threshold spin is written.
TEST_F(PageTest, SofteningSpinIsWrittenOnceWhileThresholdSpinWritesEachStep)
{
    const CVexaObject* a = Brep(u"A");
    Set({Now(a)}, u"on=yes");
    Show({Now(a)});
    std::string error;

    CReplacementCounter replacements;
    ASSERT_TRUE(panel->DragSpin(panel->FindControl(Softening), -40, 8, true, &error)) << error;
    EXPECT_EQ(replacements.count, 1) << "one write when the drag ended";
    const double dragged = std::stod(Narrow(Text(Softening)));
    EXPECT_GT(dragged, 0.1) << "moving up made the number larger";
    EXPECT_NEAR(std::stod(Narrow(Value(Now(a), u"softening"))), dragged, 5e-4);

    replacements.count = 0;
    ASSERT_TRUE(panel->DragSpin(panel->FindControl(ThresholdDecimals), -40, 8, true, &error))
        << error;
    EXPECT_GT(replacements.count, 1) << "each step written";
    EXPECT_EQ(Value(Now(a), u"decimals"), Text(ThresholdDecimals));

    // A held spin half repeats: the softening is written once when the press ends.
    replacements.count = 0;
    ASSERT_TRUE(panel->PressSpin(panel->FindControl(Softening), true, 1500, &error)) << error;
    EXPECT_EQ(replacements.count, 1);
    // Keys step and write at once.
    replacements.count = 0;
    ASSERT_TRUE(panel->Click(panel->FindControl(ThresholdDecimals), &error));
    ASSERT_TRUE(panel->PressKey(win::VK_UP, false, false, &error));
    EXPECT_EQ(replacements.count, 1);
}

// This test verifies that the page follows the panel's size: the group box and both edits
// widen, "Chamfer" and "Faceted" move with the right edge, "On" and "Auto align" stay.
TEST_F(PageTest, ControlsFollowThePanelsSize)
{
    Show({Now(Brep(u"A"))});
    const auto before = panel->Controls();
    win::RECT outer;
    win::GetWindowRect(panel->Window(), &outer);
    win::SetWindowPos(panel->Window(), nullptr, 0, 0, outer.right - outer.left + 60,
                      outer.bottom - outer.top + 40, win::SWP_NOMOVE | win::SWP_NOZORDER);
    const auto after = panel->Controls();
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        const int id = before[i].id;
        const win::RECT& was = before[i].rect;
        const win::RECT& now = after[i].rect;
        int left = 0, right = 0;
        switch (id)
        {
        case SettingsGroup:
        case Softening:
        case ThresholdDecimals:
            right = 60;
            break;
        case Chamfer:
        case Faceted:
            left = right = 60;
            break;
        default:
            break;
        }
        EXPECT_EQ(now.left - was.left, left) << "control " << id;
        EXPECT_EQ(now.right - was.right, right) << "control " << id;
        EXPECT_EQ(now.top, was.top) << "control " << id;
        EXPECT_EQ(now.bottom, was.bottom) << "control " << id;
    }
}

// This test verifies the plug-in's side: asking twice for pages appends the same page twice
// and makes it once; the page lives until the module goes, and a new load makes a new one.
TEST_F(PageTest, OnePageMadeOnFirstRequestAndDeletedWithTheModule)
{
    QX_SimpleArray<CVexaObjectPropertiesDialogPage*> pages;
    plugIn->AddPagesToObjectPropertiesDialog(pages);
    plugIn->AddPagesToObjectPropertiesDialog(pages);
    ASSERT_EQ(pages.Count(), 2);
    EXPECT_EQ(pages[0], pages[1]);
    CVexaObjectPropertiesDialogPage* page = pages[0];
    const uint64_t serial = page->PageSerial();
    EXPECT_EQ(page->GetSafeHwnd(), nullptr) << "the host makes the window";

    Show({Now(Brep(u"A"))});
    EXPECT_EQ(panel->ActivePage(), page);
    std::string error;
    ASSERT_TRUE(VexaApp().UnloadPlugIn(plugIn, error)) << error;
    EXPECT_FALSE(CVexaObjectPropertiesDialogPage::IsLivePage(page, serial));
    EXPECT_EQ(panel->ActivePage(), nullptr);

    plugIn = VexaApp().LoadPlugIn(modulePath, error);
    ASSERT_NE(plugIn, nullptr) << error;
    panel->ShowForSelection();
    Wait(10);
    ASSERT_NE(panel->ActivePage(), nullptr);
    EXPECT_NE(panel->ActivePage()->PageSerial(), serial);
    EXPECT_EQ(Text(Softening), u"0.100");
}

// This test verifies that the page outlives the panel that showed it: a new panel takes
// over the page's window, whose controls go on working.
TEST_F(PageTest, ANewPanelTakesThePagesWindowOver)
{
    const CVexaObject* a = Brep(u"A");
    Show({Now(a)});
    const win::HWND window = panel->ActivePage()->GetSafeHwnd();
    panel.reset();
    EXPECT_TRUE(win::IsWindow(window));
    EXPECT_FALSE(win::IsWindowVisible(window));
    panel = std::make_unique<CVexaObjectPropertiesPanel>();
    std::string error;
    ASSERT_TRUE(panel->Create(nullptr, {}, &error)) << error;
    Show({Now(a)});
    EXPECT_EQ(panel->ActivePage()->GetSafeHwnd(), window);
    EXPECT_EQ(win::GetParent(window), panel->Window());
    EXPECT_EQ(Text(Softening), u"0.100");
    Click(On);
    EXPECT_EQ(Value(Now(a), u"on"), u"yes");
    Enter(Softening, u"0.25");
    EXPECT_EQ(Value(Now(a), u"softening"), u"0.25");
}

} // namespace
