/*
 * Exchanges a whole number with the selected objects and chooses how a committed entry is written
 * to them.
 */
#include "page/OddIntegerNumberEdit.h"

COddIntegerNumberEdit::COddIntegerNumberEdit(CCalvoraPropDlg* page) : COddNumberEdit(page) {}

COddIntegerNumberEdit::~COddIntegerNumberEdit() = default;

CVxMoxVariant COddIntegerNumberEdit::GetVariant()
{
    return CVxMoxVariant(GetInt());
}

void COddIntegerNumberEdit::SetVariant(const CVxMoxVariant& value)
{
    if (value.Varies())
        SetVaries(true);
    else
        SetInt(value.AsInteger(), true);
}

void COddIntegerNumberEdit::OnValueChanged()
{
    const PendingOperation& pending = GetPendingOperation();
    // With objects holding 3 and 5, the entry "*=2" gives 6 and 10, within the limits, where
    // WriteToObjects would give both the same number.
    if (IsVaries() && pending.operation != 0)
        WriteRelativeToObjects(pending.operation, pending.operand, GetMinimum(), GetMaximum(),
                               true);
    else
        WriteToObjects();
}
