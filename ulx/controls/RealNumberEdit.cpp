/*
 * Adapts the general number edit to doubles by overriding its hooks for text, allowed characters,
 * steps and limits. The overrides hand the arithmetic to NumberRules, adding the decimals kept
 * here to the step and limits held by the base class. Changing the decimals or the percent flag
 * rewrites the shown text.
 */
#include "ulx/controls/RealNumberEdit.h"

#include "ulx/controls/NumberRules.h"

CUlxRealNumberEdit::CUlxRealNumberEdit()
{
    SetLimits(-ulx::kRealUnboundedLimit, ulx::kRealUnboundedLimit);
}

bool CUlxRealNumberEdit::IsPercent()
{
    return m_percent;
}

void CUlxRealNumberEdit::FormatNumber(double x, win::CString& text)
{
    text = ulx::FormatRealNumber(x, m_decimals).c_str();
}

double CUlxRealNumberEdit::ParseNumber(win::LPCTSTR text)
{
    // A null pointer is replaced first, because a string view cannot be built from one.
    return ulx::ParseRealNumber(text ? text : u"");
}

bool CUlxRealNumberEdit::IsCharAllowed(win::UINT ch)
{
    return CUlxNumberEdit::IsCharAllowed(ch) || ch == u',' || ch == u'.' || ch == u'E' ||
           ch == u'e';
}

double CUlxRealNumberEdit::UnboundedLimit()
{
    return ulx::kRealUnboundedLimit;
}

double CUlxRealNumberEdit::StepSize()
{
    return ulx::RealStepSize(GetStep(), m_decimals);
}

void CUlxRealNumberEdit::NormalizeRange()
{
    double minimum = GetMinimum();
    double maximum = GetMaximum();
    ulx::NormalizeRealRange(minimum, maximum);
    SetLimits(minimum, maximum);
}

void CUlxRealNumberEdit::SetPercent(bool on)
{
    m_percent = on;
    // Before the window exists only the flag is stored, as there is no text to rewrite yet.
    if (GetSafeHwnd())
        UpdateText();
}

double CUlxRealNumberEdit::GetDouble()
{
    return GetNumber();
}

void CUlxRealNumberEdit::SetDouble(double x, bool clearVaries)
{
    SetNumber(x, clearVaries);
}

void CUlxRealNumberEdit::SetDecimals(int n)
{
    m_decimals = n;
    if (GetSafeHwnd())
        UpdateText();
}

void CUlxRealNumberEdit::SetOptions(double minimum, double maximum, double step, int decimals,
                                    win::LPCTSTR suffix, bool percent)
{
    SetRange(minimum, maximum);
    SetStep(step);
    SetDecimals(decimals);
    SetSuffix(suffix);
    SetPercent(percent);
}
