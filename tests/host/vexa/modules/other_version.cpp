// A module built for an older host SDK.
#include "TestModule.h"

namespace
{
CReportingPlugIn
    thePlugIn(u"other_version",
              {0x11111111, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x11}});
} // namespace

VEXA_TEST_MODULE_EXPORTS(200512010)
