#pragma once
// The settings defaults record: the one settings record of the module that hangs on no
// object. Reads of an object that carries no settings record are answered from it, so such an
// object reads the defaults. The module holds it among its module-level objects; while it
// lives, it is the record that wrappers fall back to.
#include "settings/ObjectUserData.h"

class CCalvoraSettingsDefaults : public CCalvoraObjectUserData
{
public:
    // Becomes the current defaults record.
    CCalvoraSettingsDefaults();
    CCalvoraSettingsDefaults(const CCalvoraSettingsDefaults&) = delete;
    CCalvoraSettingsDefaults& operator=(const CCalvoraSettingsDefaults&) = delete;
    ~CCalvoraSettingsDefaults() override;

    // The record alive now; null before the module made it and after it went.
    static CCalvoraObjectUserData* Current();
};
