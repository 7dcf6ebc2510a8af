#pragma once
// The module's application object of the Windows class library. It only overrides the
// instance initialisation, which runs the base's and answers success.
#include "host/win/afx/WinApp.h"

class CCalvoraApp : public win::CWinApp
{
public:
    win::BOOL InitInstance() override;
};
