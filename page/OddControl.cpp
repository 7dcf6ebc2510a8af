#include "page/OddControl.h"

#include "host/win/afx/WaitCursor.h"
#include "page/CalvoraPropDlg.h"
#include "page/SelectedObjectIterator.h"
#include "settings/CalvoraWrapper.h"
#include "settings/ObjectIdArray.h"
#include "ulx/controls/NumberRules.h"

#include <cmath>

namespace
{

QX_wString KeyText(const CUlxString& key)
{
    return QX_wString(key.Text());
}

// Raises the page update depth for a scope, so that refresh requests that the writes cause
// are ignored, and lowers it again however the scope ends.
class CPageUpdate
{
public:
    CPageUpdate() { ++g_calvoraPageUpdateDepth; }
    ~CPageUpdate() { --g_calvoraPageUpdateDepth; }
    CPageUpdate(const CPageUpdate&) = delete;
    CPageUpdate& operator=(const CPageUpdate&) = delete;
};

} // namespace

COddControl::COddControl(CCalvoraPropDlg* page) : m_page(page) {}

COddControl::~COddControl() = default;

CVxMoxVariant COddControl::MergedValue(const CObjectIdArray& ids) const
{
    CVxMoxVariant result;
    if (ids.Count() == 0)
        return result;
    const QX_wString key = KeyText(m_key);
    result = CCalvoraWrapper(ids.Object(0)).GetValue(key);
    if (ids.Count() >= 2)
    {
        win::CWaitCursor wait;
        for (int i = 1; i < ids.Count(); ++i)
        {
            if (CCalvoraWrapper(ids.Object(i)).GetValue(key) != result)
            {
                result.SetVaries();
                break;
            }
        }
    }
    return result;
}

void COddControl::ReadFromObjects(const CObjectIdArray& ids)
{
    const CVxMoxVariant merged = MergedValue(ids);
    if (!merged.IsNull())
        SetVariant(merged);
}

void COddControl::WriteToObjects()
{
    const CVxMoxVariant value = GetVariant();
    if (value.Varies())
        return;
    CPageUpdate update;
    const CObjectIdArray ids = m_page->SelectedObjects();
    const QX_wString key = KeyText(m_key);
    for (int i = 0; i < ids.Count(); ++i)
    {
        // Looked up by identifier each time: objects replaced earlier in the loop are found
        // in their new form.
        CCalvoraWrapper wrapper(ids.Object(i));
        wrapper.SetValue(key, value);
    }
    m_page->UpdateEnabling();
}

COddNumberEdit::~COddNumberEdit() = default;

void COddNumberEdit::WriteRelativeToObjects(int operation, double operand, double minimum,
                                            double maximum, bool integral)
{
    {
        CPageUpdate update;
        const CObjectIdArray ids = m_page->SelectedObjects();
        const QX_wString key = KeyText(m_key);
        for (int i = 0; i < ids.Count(); ++i)
        {
            CCalvoraWrapper wrapper(ids.Object(i));
            const double own = wrapper.GetValue(key).AsDouble();
            const double result = ulx::ApplyRelativeOperation(own, operation, operand);
            // An object whose value the entry would make no number keeps the value it has.
            if (!std::isfinite(result))
                continue;
            const double changed = ulx::ClampToRange(result, minimum, maximum);
            if (integral)
                wrapper.SetValue(key, CVxMoxVariant(TruncateToInt(changed, false)));
            else
                wrapper.SetValue(key, CVxMoxVariant(changed));
        }
        m_page->UpdateEnabling();
    }
    // Each object has a value of its own now; what they share (if anything) shows once the
    // page has read them again.
    m_page->OnRefreshRequest(nullptr);
}
