#pragma once
// The properties page's real edit: the softening amount.
#include "page/OddControl.h"
#include "ulx/controls/RealNumberEdit.h"

class COddRealNumberEdit : public CUlxRealNumberEdit, public COddNumberEdit
{
public:
    explicit COddRealNumberEdit(CCalvoraPropDlg* page);
    ~COddRealNumberEdit() override;

    // The edit's number, also while it shows the varies state.
    CVxMoxVariant GetVariant() override;
    // Varying: the varies state; otherwise the number, leaving the varies state.
    void SetVariant(const CVxMoxVariant& value) override;

protected:
    // A committed change goes to the selected objects instead of to the parent window.
    void OnValueChanged() override;
};
