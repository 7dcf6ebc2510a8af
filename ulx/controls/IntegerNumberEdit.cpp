/*
 * Gives the number edit its whole-number behaviour: the base class calls these overrides to write,
 * read, step and limit its value, and they leave the arithmetic to the shared number rules.
 */
#include "ulx/controls/IntegerNumberEdit.h"

#include "ulx/controls/NumberRules.h"

CUlxIntegerNumberEdit::CUlxIntegerNumberEdit()
{
    SetStep(1);
    SetLimits(-ulx::kIntegerUnboundedLimit, ulx::kIntegerUnboundedLimit);
}

bool CUlxIntegerNumberEdit::IsPercent()
{
    return false;
}

void CUlxIntegerNumberEdit::FormatNumber(double x, win::CString& text)
{
    text = ulx::FormatIntegerNumber(x).c_str();
}

double CUlxIntegerNumberEdit::ParseNumber(win::LPCTSTR text)
{
    return ulx::ParseIntegerNumber(text ? text : u"");
}

double CUlxIntegerNumberEdit::UnboundedLimit()
{
    return ulx::kIntegerUnboundedLimit;
}

double CUlxIntegerNumberEdit::StepSize()
{
    return ulx::IntegerStepSize(GetStep());
}

void CUlxIntegerNumberEdit::NormalizeRange()
{
    double minimum = GetMinimum();
    double maximum = GetMaximum();
    ulx::NormalizeIntegerRange(minimum, maximum);
    // SetRange must not be used here: it calls NormalizeRange itself and would recurse without
    // end.
    SetLimits(minimum, maximum);
}

int CUlxIntegerNumberEdit::GetInt()
{
    return TruncateToInt(GetNumber(), false);
}

void CUlxIntegerNumberEdit::SetInt(int n, bool clearVaries)
{
    SetNumber(n, clearVaries);
}

void CUlxIntegerNumberEdit::SetOptions(int minimum, int maximum, int step, win::LPCTSTR suffix)
{
    // The range goes first and clamps the current value to the new limits.
    SetRange(minimum, maximum);
    SetStep(step);
    SetSuffix(suffix);
}
