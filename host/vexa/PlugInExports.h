#pragma once
// The functions a plug-in module exports by name (C linkage, no arguments) and the host asks
// before it accepts the module. Every one of them must be there; VexaPlugInSdkVersion must
// answer VEXA_SDK_VERSION. The texts are the module's own, alive while it is loaded; a null
// text counts as empty.
#include "host/vexa/PlugIn.h"

#define VEXA_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

VEXA_PLUGIN_EXPORT int VexaPlugInSdkVersion();
VEXA_PLUGIN_EXPORT int VexaPlugInSdkServiceRelease();
VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperOrganization();
// Two lines separated by "\r\n".
VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperAddress();
VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperCountry();
VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperPhone();
VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperFax();
VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperEmail();
VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperWebsite();
VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInUpdateURL();
