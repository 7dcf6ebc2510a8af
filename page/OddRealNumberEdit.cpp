/*
 * Exchanges a real number with the selected objects and chooses how a committed entry is written
 * to them.
 */
#include "page/OddRealNumberEdit.h"

COddRealNumberEdit::COddRealNumberEdit(CCalvoraPropDlg* page) : COddNumberEdit(page) {}

COddRealNumberEdit::~COddRealNumberEdit() = default;

CVxMoxVariant COddRealNumberEdit::GetVariant()
{
    return CVxMoxVariant(GetDouble());
}

void COddRealNumberEdit::SetVariant(const CVxMoxVariant& value)
{
    if (value.Varies())
        SetVaries(true);
    else
        SetDouble(value.AsDouble(), true);
}

void COddRealNumberEdit::OnValueChanged()
{
    const PendingOperation& pending = GetPendingOperation();
    // Both conditions count: with operation 0, or when the objects agree, the edit's own number
    // goes to all of them alike.
    if (IsVaries() && pending.operation != 0)
        WriteRelativeToObjects(pending.operation, pending.operand, GetMinimum(), GetMaximum(),
                               false);
    else
        WriteToObjects();
}
