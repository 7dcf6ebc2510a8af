#pragma once
// The number edit for real numbers within +-1e300: a fixed number of decimals or the general
// format, optionally shown as a percentage (the value times 100 with a "%").
#include "ulx/controls/NumberEdit.h"

class CUlxRealNumberEdit : public CUlxNumberEdit
{
public:
    CUlxRealNumberEdit();

    bool IsPercent() override;
    void FormatNumber(double x, win::CString& text) override;
    double ParseNumber(win::LPCTSTR text) override;
    bool IsCharAllowed(win::UINT ch) override;
    double UnboundedLimit() override;
    double StepSize() override;
    void NormalizeRange() override;
    virtual void SetPercent(bool on);

    double GetDouble();
    void SetDouble(double x, bool clearVaries);
    // Digits after the decimal point; below 0 the general format.
    void SetDecimals(int n);
    int GetDecimals() const { return m_decimals; }
    void SetOptions(double minimum, double maximum, double step, int decimals, win::LPCTSTR suffix,
                    bool percent);

private:
    int m_decimals = -1;
    bool m_percent = false;
};
