/*
 * Translates between the three states of a check box and a bool variant, and passes a user's click
 * on to the selected objects through WriteToObjects.
 */
#include "page/OddCheckBox.h"

COddCheckBox::COddCheckBox(CCalvoraPropDlg* page) : COddControl(page) {}

COddCheckBox::~COddCheckBox() = default;

CVxMoxVariant COddCheckBox::GetVariant()
{
    const int state = GetCheck();
    if (state == win::BST_INDETERMINATE)
    {
        CVxMoxVariant varying(false);
        varying.SetVaries();
        return varying;
    }
    return CVxMoxVariant(state != win::BST_UNCHECKED);
}

void COddCheckBox::SetVariant(const CVxMoxVariant& value)
{
    if (value.Varies())
        SetCheck(win::BST_INDETERMINATE);
    else
        SetCheck(value.AsSmartBool(false, true) ? win::BST_CHECKED : win::BST_UNCHECKED);
}

void COddCheckBox::OnClicked()
{
    // WriteToObjects drops a varying value, so a click that left the box indeterminate would
    // change no object.
    if (GetCheck() == win::BST_INDETERMINATE)
        SetCheck(win::BST_UNCHECKED);
    WriteToObjects();
}

BEGIN_MESSAGE_MAP(COddCheckBox, win::CButton)
ON_CONTROL_REFLECT(win::BN_CLICKED, OnClicked)
END_MESSAGE_MAP()
