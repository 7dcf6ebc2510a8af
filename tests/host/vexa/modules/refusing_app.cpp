// A module whose application object refuses to start, as one that cannot find what it needs
// would: the host must refuse it before loading its plug-in.
#include "TestModule.h"

#include "host/win/afx/WinApp.h"

namespace
{

constexpr QX_UUID kPlugInId = {
    0x11111111, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x41}};

CReportingPlugIn thePlugIn(u"refusing_app", kPlugInId);
win::AFX_MODULE_STATE* const theModuleState = win::AfxGetStaticModuleState();

class CRefusingApp : public win::CWinApp
{
public:
    win::BOOL InitInstance() override { return win::FALSE; }
} theApp;

} // namespace

VEXA_TEST_MODULE_EXPORTS(VEXA_SDK_VERSION)
