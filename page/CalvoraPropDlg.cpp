/*
 * Turns refresh requests from the host into one delayed read of the selected objects, and keeps
 * the enabled state of the controls in step with two of the settings. OnInitDialog attaches the
 * controls, gives each its key and asks for the first refresh; when the timer fires, OnTimer calls
 * ReadControls and then UpdateEnabling. User edits take another path: the controls write to the
 * objects themselves, raise g_calvoraPageUpdateDepth while they do so, and call UpdateEnabling at
 * the end.
 */
#include "page/CalvoraPropDlg.h"

#include "host/vexa/Object.h"
#include "page/SelectedObjectIterator.h"

// A depth and not a flag, so that with nested writes the requests stay ignored until the outermost
// write ends.
int32_t g_calvoraPageUpdateDepth = 0;

CCalvoraPropDlg::CCalvoraPropDlg()
    : CVexaObjectPropertiesDialogPage(CalvoraPropDlgTemplateId, nullptr), m_softening(this),
      m_on(this), m_chamfer(this), m_faceted(this), m_autoAlign(this), m_thresholdDecimals(this),
      m_resizer(this)
{
}

CCalvoraPropDlg::~CCalvoraPropDlg() = default;

const char16_t* CCalvoraPropDlg::EnglishPageTitle() const
{
    return u"Calvora";
}

const char16_t* CCalvoraPropDlg::LocalPageTitle() const
{
    return u"Calvora";
}

const char16_t* CCalvoraPropDlg::PageToolTip() const
{
    return LocalPageTitle();
}

void CCalvoraPropDlg::OnRefreshRequest(const CVexaObject*)
{
    if (g_calvoraPageUpdateDepth > 0 || GetSafeHwnd() == nullptr)
        return;
    // The wait starts over with each request: requests at 0, 4 and 8 ms lead to one read, no
    // earlier than 18 ms.
    KillTimer(CalvoraRefreshTimerId);
    SetTimer(CalvoraRefreshTimerId, CalvoraRefreshDelay);
}

bool CCalvoraPropDlg::AppliesToSelection() const
{
    for (int i = 0; i < SelectedObjectCount(); ++i)
    {
        const CVexaObject* object = GetSelectedObject(i);
        // The mask 24 is 8 | 16, so a type of 16 gives 16 and passes, while a type of 4 gives 0
        // and does not.
        if (object != nullptr && (object->ObjectType() & CalvoraPageTypeMask) != 0)
            return true;
    }
    return false;
}

int CCalvoraPropDlg::MinimumPageHeight(int) const
{
    return 0;
}

int CCalvoraPropDlg::PageSizing() const
{
    return follow_panel_size;
}

CObjectIdArray CCalvoraPropDlg::SelectedObjects() const
{
    // The array can be shorter than the selection: it ends at the first identifier that the active
    // document cannot find.
    CSelectedObjectIterator iterator(this, CalvoraPageTypeMask);
    CObjectIdArray ids;
    ids.Fill(iterator);
    return ids;
}

void CCalvoraPropDlg::ReadControls()
{
    if (GetSafeHwnd() == nullptr || !win::IsWindow(m_hWnd))
        return;
    // One list serves all six controls, so they describe the same objects. When it is empty, each
    // control keeps what it shows.
    const CObjectIdArray ids = SelectedObjects();
    m_on.ReadFromObjects(ids);
    m_chamfer.ReadFromObjects(ids);
    m_softening.ReadFromObjects(ids);
    m_faceted.ReadFromObjects(ids);
    m_autoAlign.ReadFromObjects(ids);
    m_thresholdDecimals.ReadFromObjects(ids);
}

void CCalvoraPropDlg::UpdateEnabling()
{
    // A size message can arrive before DoDataExchange has attached the controls; the label's
    // missing window then stands for all of them.
    if (m_softeningLabel.GetSafeHwnd() == nullptr)
        return;
    const CObjectIdArray ids = SelectedObjects();
    // Both states come from the objects and not from the check boxes, so a write has to be
    // finished before this runs.
    const bool on = m_on.MergedValue(ids).AsSmartBool(false, true);
    const bool align = m_autoAlign.MergedValue(ids).AsSmartBool(false, true);
    // The "on" box stays enabled in every case, since it is the way to switch the others on again.
    m_on.EnableWindow(win::TRUE);
    m_settingsGroup.EnableWindow(win::TRUE);
    m_chamfer.EnableWindow(on);
    m_faceted.EnableWindow(on);
    m_autoAlign.EnableWindow(on);
    m_softening.EnableWindow(on);
    m_softeningLabel.EnableWindow(on);
    // The threshold needs both: with on true and align false the softening edit is enabled and the
    // threshold is not.
    m_thresholdDecimals.EnableWindow(on && align);
    m_thresholdLabel.EnableWindow(on && align);
}

void CCalvoraPropDlg::DoDataExchange(win::CDataExchange* dx)
{
    CVexaObjectPropertiesDialogPage::DoDataExchange(dx);
    win::DDX_Control(dx, IDC_CALVORA_SOFTENING_LABEL, m_softeningLabel);
    win::DDX_Control(dx, IDC_CALVORA_SOFTENING, m_softening);
    win::DDX_Control(dx, IDC_CALVORA_ON, m_on);
    win::DDX_Control(dx, IDC_CALVORA_CHAMFER, m_chamfer);
    win::DDX_Control(dx, IDC_CALVORA_FACETED, m_faceted);
    win::DDX_Control(dx, IDC_CALVORA_AUTO_ALIGN, m_autoAlign);
    win::DDX_Control(dx, IDC_CALVORA_THRESHOLD_LABEL, m_thresholdLabel);
    win::DDX_Control(dx, IDC_CALVORA_THRESHOLD_DECIMALS, m_thresholdDecimals);
    win::DDX_Control(dx, IDC_CALVORA_SETTINGS_GROUP, m_settingsGroup);
}

win::BOOL CCalvoraPropDlg::OnInitDialog()
{
    // Attaches the controls through DoDataExchange.
    CVexaObjectPropertiesDialogPage::OnInitDialog();

    // The keys must be set before the timer fires, because a control reads and writes the objects
    // under its key.
    m_on.SetKey(u"on");
    m_faceted.SetKey(u"unweld");
    m_chamfer.SetKey(u"chamfer");
    m_softening.SetKey(u"softening");
    m_autoAlign.SetKey(u"auto-align-on");
    m_thresholdDecimals.SetKey(u"auto-align-threshold-decimals");

    // Every softening change rebuilds the softened meshes: a drag or a held spin half is
    // written once, when it ends.
    m_softening.SetNotifyWhileTracking(false);
    m_softening.SetOptions(0.01, 1e300, 0.01, 3, u"", false);
    m_thresholdDecimals.SetOptions(-100, 100, 1, u"");

    // The values appear when the timer fires.
    OnRefreshRequest(nullptr);

    m_resizer.Add(&m_on, 5);
    m_resizer.Add(&m_chamfer, 6);
    m_resizer.Add(&m_faceted, 6);
    m_resizer.Add(&m_softening, 7);
    m_resizer.Add(&m_autoAlign, 5);
    m_resizer.Add(&m_thresholdDecimals, 7);
    m_resizer.Add(&m_settingsGroup, 7);
    return win::TRUE;
}

void CCalvoraPropDlg::OnSize(win::UINT type, int cx, int cy)
{
    CVexaObjectPropertiesDialogPage::OnSize(type, cx, cy);
    UpdateEnabling();
    m_resizer.Resize(this);
    Invalidate(win::TRUE);
}

void CCalvoraPropDlg::OnTimer(win::UINT_PTR id)
{
    if (id == CalvoraRefreshTimerId)
    {
        // A window timer repeats until it is killed, so this makes each request lead to a single
        // read.
        KillTimer(CalvoraRefreshTimerId);
        ReadControls();
        UpdateEnabling();
    }
    CVexaObjectPropertiesDialogPage::OnTimer(id);
}

void CCalvoraPropDlg::OnHScroll(win::UINT, win::UINT, win::CScrollBar*) {}

BEGIN_MESSAGE_MAP(CCalvoraPropDlg, CVexaStackedDialogPage)
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_HSCROLL()
END_MESSAGE_MAP()
