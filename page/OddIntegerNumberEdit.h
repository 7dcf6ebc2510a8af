#pragma once
// The properties page's integer edit: the threshold decimals of the auto-align weld.
#include "page/OddControl.h"
#include "ulx/controls/IntegerNumberEdit.h"

class COddIntegerNumberEdit : public CUlxIntegerNumberEdit, public COddNumberEdit
{
public:
    explicit COddIntegerNumberEdit(CCalvoraPropDlg* page);
    ~COddIntegerNumberEdit() override;

    // The edit's whole number, also while it shows the varies state.
    CVxMoxVariant GetVariant() override;
    // Varying: the varies state; otherwise the number, leaving the varies state.
    void SetVariant(const CVxMoxVariant& value) override;

protected:
    // A committed change goes to the selected objects instead of to the parent window.
    void OnValueChanged() override;
};
