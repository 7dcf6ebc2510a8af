#include "plugin/App.h"

win::BOOL CCalvoraApp::InitInstance()
{
    CCalvoraAppBase::InitInstance();
    return win::TRUE;
}
