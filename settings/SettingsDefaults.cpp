/*
 * Publishes the most recently constructed defaults record through one file-local pointer.
 */
#include "settings/SettingsDefaults.h"

namespace
{

CCalvoraSettingsDefaults* theCurrent = nullptr;

} // namespace

CCalvoraSettingsDefaults::CCalvoraSettingsDefaults()
{
    theCurrent = this;
}

CCalvoraSettingsDefaults::~CCalvoraSettingsDefaults()
{
    // A later record may have taken over; its pointer stays.
    if (theCurrent == this)
        theCurrent = nullptr;
}

CCalvoraObjectUserData* CCalvoraSettingsDefaults::Current()
{
    return theCurrent;
}
