#pragma once
// The number edit for whole numbers within +-99999999, written with "%d" (halves round away
// from zero) and read as atoi reads them.
#include "ulx/controls/NumberEdit.h"

class CUlxIntegerNumberEdit : public CUlxNumberEdit
{
public:
    CUlxIntegerNumberEdit();

    bool IsPercent() override;
    void FormatNumber(double x, win::CString& text) override;
    double ParseNumber(win::LPCTSTR text) override;
    double UnboundedLimit() override;
    double StepSize() override;
    void NormalizeRange() override;

    // The value as a whole number (2.9999999999 counts as 3).
    int GetInt();
    void SetInt(int n, bool clearVaries);
    void SetOptions(int minimum, int maximum, int step, win::LPCTSTR suffix);
};
