// A module with its exports and a command, but no plug-in object.
#include "TestModule.h"

#include "host/vexa/Command.h"

namespace
{
class COrphanCommand : public CVexaCommand
{
public:
    QX_UUID CommandUUID() const override
    {
        return {0x11111111, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x31}};
    }
    const char16_t* CommandName() const override { return u"TestOrphan"; }
    int RunCommand(const CVexaCommandContext&) override { return success; }
} theOrphanCommand;
} // namespace

VEXA_TEST_MODULE_EXPORTS(VEXA_SDK_VERSION)
