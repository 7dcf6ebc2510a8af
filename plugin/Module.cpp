// The module Calvora.vxp: its exports and its module-level objects.
//
// The objects are defined here, in one translation unit, because their order matters: the
// language constructs them in the order of their definitions when the module is loaded and
// destroys them in the reverse order when it is unloaded.
#include "commands/CalvoraSettingsCommand.h"
#include "commands/ExtractDisplacedMeshes.h"
#include "commands/SoftenMeshEdgesCommand.h"
#include "host/vexa/PlugInExports.h"
#include "plugin/App.h"
#include "plugin/PlugIn.h"
#include "settings/ObjectUserData.h"
#include "settings/SettingsDefaults.h"

namespace
{

// First: the host takes the commands and records made while a module loads as its plug-in's,
// and the settings defaults record carries the plug-in's identifier.
CCalvoraPlugIn thePlugIn;
// The class library's state of this module: its instance, its resources and, once made, its
// application object.
win::AFX_MODULE_STATE* const theModuleState = win::AfxGetStaticModuleState();
CExtractDisplacedMeshes theExtractCommand;
// Never attached to an object: what objects without settings read. The XML block allocator
// is first used here, so it outlives every object defined below.
CCalvoraSettingsDefaults theSettingsDefaults;
CSoftenMeshEdgesCommand theSoftenCommand;
CCalvoraApp theApp;

} // namespace

// The class record goes first at unload, so that no document can make a settings record
// once the module's code is on its way out.
const QX_ClassId CCalvoraObjectUserData::ClassRecord(ClassName, BaseClassName, ClassUuid,
                                                     CreateRecord, CopyRecord);

namespace
{

// Beyond the system's own objects, registered last.
CCalvoraSettingsCommand theSettingsCommand;

} // namespace

CCalvoraPlugIn& CalvoraPlugIn()
{
    return thePlugIn;
}

VEXA_PLUGIN_EXPORT int VexaPlugInSdkVersion()
{
    return VEXA_SDK_VERSION;
}

VEXA_PLUGIN_EXPORT int VexaPlugInSdkServiceRelease()
{
    return VEXA_SDK_SERVICE_RELEASE;
}

VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperOrganization()
{
    return u"The Calvora developers";
}

VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperAddress()
{
    return u"The Calvora developers\r\nhttps://calvora.example.org/contact";
}

VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperCountry()
{
    return u"International";
}

VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperPhone()
{
    return u"none";
}

VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperFax()
{
    return u"none";
}

VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperEmail()
{
    return u"calvora@example.org";
}

VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperWebsite()
{
    return u"https://calvora.example.org";
}

// The same function under a second name: the host finds one address for both.
VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInUpdateURL()
    __attribute__((alias("VexaPlugInDeveloperWebsite")));
