// The class library's dialog made from a template of the properties page's size and items:
// controls attached to members by DoDataExchange in OnInitDialog, default focus, the
// pixel rectangles, failures of the exchange, and the modal run.
#include "host/win/Debug.h"
#include "host/win/Input.h"
#include "host/win/afx/Afx.h"

#include "tests/host/win/MessageLog.h"
#include "tests/host/win/PageTemplate.h"
#include "tests/host/win/TestWindows.h"

#include <gtest/gtest.h>

using namespace win;
using namespace test;

namespace
{

// This object, the resource table and its registration depend on each other in that order: the
// table stores the address of the template, and the registration takes the table. Keep them in
// sequence.
const DialogTemplate kChildPage = PageAsChild();
// Template 1000 is the child form for Create, and 1001 is the page template as it stands, used for
// the modal runs.
const ResourceEntry kResources[] = {DialogResource(1000, &kChildPage, LANG_ENGLISH_UK),
                                    DialogResource(1001, &kPageTemplate, LANG_ENGLISH_UK)};
const ResourceRegistration g_resources(kResources);

// A dialog whose control members are attached by its data exchange. It notes the order of first
// attachment and the number of initialisations, and can be told to fail an exchange.
class CPage : public CDialog
{
public:
    explicit CPage(UINT id = 1000) : CDialog(id) {}

    CButton m_group;
    CStatic m_softeningLabel;
    CStatic m_thresholdLabel;
    CEdit m_softening;
    CButton m_on;
    CButton m_chamfer;
    CButton m_faceted;
    CButton m_autoAlign;
    CEdit m_threshold;
    CButton m_missing;
    std::vector<int> attachOrder;
    bool failExchange = false;
    int initialised = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        CDialog::DoDataExchange(dx);
        // The order of this table is the order recorded in attachOrder, which a test compares item
        // by item. The CWnd pointers let one loop handle buttons, labels and edit fields alike.
        const std::pair<int, CWnd*> controls[] = {
            {1004, &m_softeningLabel}, {1002, &m_softening}, {1000, &m_on},
            {1028, &m_chamfer},        {1026, &m_faceted},   {1027, &m_autoAlign},
            {1005, &m_thresholdLabel}, {1003, &m_threshold}, {1025, &m_group},
        };
        for (const auto& [id, control] : controls)
        {
            // The exchange also runs on UpdateData, when the members already have their windows.
            // Looking before the call means that an id is recorded on its first attachment and not
            // again.
            const bool had = control->m_hWnd != nullptr;
            DDX_Control(dx, id, *control);
            if (!had)
                attachOrder.push_back(id);
        }
        // No item of the template has the id 4242. The real controls are dealt with first, so the
        // failure concerns this one alone.
        if (failExchange)
            DDX_Control(dx, 4242, m_missing);
    }
    BOOL OnInitDialog() override
    {
        // Counted before the base runs the data exchange, so a failing exchange would still be
        // counted.
        ++initialised;
        return CDialog::OnInitDialog();
    }
};

class CDialogTest : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        RegisterTestClass();
        host = MakeWindow(WS_POPUP | WS_VISIBLE, 0, 0, 400, 300);
        // Wraps the raw window in a CWnd, because the dialogs take their parent as one.
        hostWnd.Attach(host);
    }
    void TearDown() override
    {
        // Done before the base fixture cleans up, so that hostWnd no longer holds the handle then
        // or when it is itself destroyed.
        hostWnd.Detach();
        WindowFixture::TearDown();
    }
    HWND host = nullptr;
    CWnd hostWnd;
};

TEST_F(CDialogTest, PageFromTheTemplateWithItsControlsAttached)
{
    // This test verifies a page made from the module's template 1000: OnInitDialog's data
    // exchange attaches every member to its control in the exchange's order, the "On" box
    // has the focus, and the controls sit at their pixel rectangles.
    CPage page;
    ASSERT_TRUE(page.Create(1000, &hostWnd));
    EXPECT_EQ(page.initialised, 1);
    EXPECT_EQ(page.attachOrder,
              (std::vector<int>{1004, 1002, 1000, 1028, 1026, 1027, 1005, 1003, 1025}));
    EXPECT_EQ(page.m_on.GetDlgCtrlID(), 1000);
    // The permanent lookup must give the member itself, not a temporary wrapper round the same
    // handle.
    EXPECT_EQ(CWnd::FromHandlePermanent(page.m_softening.m_hWnd), &page.m_softening);
    EXPECT_EQ(CWnd::GetFocus(), &page.m_on) << "the base answered TRUE: default focus";
    EXPECT_EQ(page.GetParent(), &hostWnd);
    EXPECT_TRUE(page.GetStyle() & WS_CHILD);

    CRect rect;
    // The rectangle comes back in screen coordinates, so it is converted to the page's client area
    // before it is compared.
    page.m_softening.GetWindowRect(&rect);
    page.ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(98, 44, 231, 64));
    page.m_group.GetWindowRect(&rect);
    page.ScreenToClient(&rect);
    EXPECT_EQ(rect, CRect(7, 28, 242, 173));
    // Dialog units are quarters of the font's average width and eighths of its height. The figures
    // fit 7 by 13 pixels: 142 * 7 / 4 = 248.5, rounded to 249, and 111 * 13 / 8 = 180.4, rounded
    // to 180.
    CRect units(0, 0, 142, 111);
    page.MapDialogRect(&units);
    EXPECT_EQ(units, CRect(0, 0, 249, 180));
    CRect client;
    page.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 249, 180)) << "a child page has no frame";
}

TEST_F(CDialogTest, ControlsWorkThroughTheirMembers)
{
    CPage page;
    ASSERT_TRUE(page.Create(1000, &hostWnd));
    page.ShowWindow(SW_SHOW);
    page.m_on.Click();
    EXPECT_EQ(page.m_on.GetCheck(), BST_CHECKED);
    page.m_on.Click();
    EXPECT_EQ(page.m_on.GetCheck(), BST_INDETERMINATE) << "the \"On\" box has three states";
    // The first click checks the box and the second must clear it; a three-state box would be
    // indeterminate here.
    page.m_chamfer.Click();
    page.m_chamfer.Click();
    EXPECT_EQ(page.m_chamfer.GetCheck(), BST_UNCHECKED) << "\"Chamfer\" has two";

    page.m_softening.SetWindowText(u"0.010");
    page.m_softening.SetFocus();
    // 0 to -1 selects the whole text. "0.010" has five characters, so the selection read back is 0
    // to 5.
    page.m_softening.SetSel(0, -1);
    // Starts from values that cannot be right, so a GetSel that wrote nothing would be noticed.
    int start = -1;
    int end = -1;
    page.m_softening.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    // Typing replaces the selection. Without it the old digits would remain beside the new ones.
    InjectText(u"0.25");
    PumpMessages();
    CString text;
    page.m_softening.GetWindowText(text);
    EXPECT_EQ(text, u"0.25");
}

TEST_F(CDialogTest, FailedExchangeIsReportedAndAnsweredFalse)
{
    std::u16string debug;
    DebugOutputSink previous = SetDebugOutputSink([&](const std::u16string& s) { debug += s; });
    CPage page;
    ASSERT_TRUE(page.Create(1000, &hostWnd));
    // Set after Create, whose own exchange in OnInitDialog has to succeed first.
    page.failExchange = true;
    EXPECT_FALSE(page.UpdateData(FALSE));
    EXPECT_NE(debug.find(u"no control with id 4242"), std::u16string::npos);

    CPage twice;
    ASSERT_TRUE(twice.Create(1000, &hostWnd));
    CButton stranger;
    debug.clear();
    // Calling DDX_Control with an exchange built here lets its exception reach the test, whereas
    // UpdateData turns a failure into FALSE.
    CDataExchange dx(&page, FALSE);
    EXPECT_THROW(DDX_Control(&dx, 1000, stranger), CDataExchangeFailure)
        << "the control belongs to page.m_on already";
    EXPECT_NE(debug.find(u"attached to another object"), std::u16string::npos);

    // The id 4000 is not in the resource table, so no window can be made from it.
    CPage missing(4000);
    EXPECT_FALSE(missing.Create(4000, &hostWnd));
    EXPECT_NE(debug.find(u"no dialog template 4000"), std::u16string::npos);
    // The sink refers to the local string, so the previous one is put back while that string still
    // exists.
    SetDebugOutputSink(previous);
}

TEST_F(CDialogTest, ModalRunEndsWithEnterAsOK)
{
    // This test verifies DoModal: the host is disabled meanwhile, Enter goes through the
    // dialog's PreTranslateMessage to IDOK, OnOK exchanges and ends the dialog, the host is
    // enabled again and the dialog's window is gone.
    CPage page(1001);
    // Names the window that DoModal disables while the dialog is open.
    page.m_pParentWnd = &hostWnd;
    bool hostDisabled = false;
    // DoModal does not return until the dialog ends, so the timer is started beforehand; its
    // message arrives inside the modal loop and lets the test act there.
    SetTimer(host, 1, 100, nullptr);
    Handlers()[host] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*)
    {
        if (m == WM_TIMER)
        {
            // Noted at this point because the host is enabled again by the time DoModal returns.
            hostDisabled = !IsWindowEnabled(host);
            // Stopped on its first tick, so that Enter is injected once.
            KillTimer(host, 1);
            InjectKey(VK_RETURN, true);
            InjectKey(VK_RETURN, false);
        }
        return false;
    };
    EXPECT_EQ(page.DoModal(), IDOK);
    EXPECT_TRUE(hostDisabled);
    EXPECT_TRUE(IsWindowEnabled(host));
    EXPECT_EQ(page.m_hWnd, nullptr);
    EXPECT_EQ(page.initialised, 1);

    CPage cancelled(1001);
    cancelled.m_pParentWnd = &hostWnd;
    SetTimer(host, 1, 100, nullptr);
    // Replaces the first handler, so the same timer now sends Escape, which must end the dialog as
    // IDCANCEL.
    Handlers()[host] = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*)
    {
        if (m == WM_TIMER)
        {
            KillTimer(host, 1);
            InjectKey(VK_ESCAPE, true);
            InjectKey(VK_ESCAPE, false);
        }
        return false;
    };
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
}

} // namespace
