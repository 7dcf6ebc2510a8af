#pragma once
// A check box of the properties page that edits one bool setting of every selected surface
// and brep; its indeterminate state is the varies state.
#include "host/win/afx/Button.h"
#include "page/OddControl.h"

class COddCheckBox : public win::CButton, public COddControl
{
public:
    explicit COddCheckBox(CCalvoraPropDlg* page);
    ~COddCheckBox() override;

    // Indeterminate: false marked varying; otherwise whether the box is checked.
    CVxMoxVariant GetVariant() override;
    // Varying: indeterminate; otherwise checked when the value's truth is true.
    void SetVariant(const CVxMoxVariant& value) override;

protected:
    // The box's own click, reflected back to it: a click never leaves it indeterminate (a
    // three-state box cycles through that state), and the new state is written.
    afx_msg void OnClicked();

    DECLARE_MESSAGE_MAP()
};
