/*
 * Starts the class library's instance and reports success whatever the base call returns.
 */
#include "plugin/App.h"

win::BOOL CCalvoraApp::InitInstance()
{
    win::CWinApp::InitInstance();
    return win::TRUE;
}
