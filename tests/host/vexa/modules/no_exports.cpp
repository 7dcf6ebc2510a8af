// A module with a plug-in object but none of the information exports.
#include "TestModule.h"

namespace
{
CReportingPlugIn
    thePlugIn(u"no_exports",
              {0x11111111, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x21}});
} // namespace
