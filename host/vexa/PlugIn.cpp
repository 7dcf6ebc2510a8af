/*
 * Ties each plug-in object's lifetime to the application's list of plug-ins and gives the defaults
 * for a plug-in that overrides nothing optional: it loads successfully, is not asked for at
 * startup and adds no pages.
 */
#include "host/vexa/PlugIn.h"

#include "host/vexa/App.h"

const QX_ClassId CVexaPlugIn::ClassRecord(
    "CVexaPlugIn", "QX_Object",
    {0x3E8B6A41, 0x7C0D, 0x4F25, {0xA6, 0x1E, 0x52, 0x9B, 0x0C, 0x7D, 0xE3, 0x84}}, nullptr,
    nullptr);

const QX_ClassId CVexaUtilityPlugIn::ClassRecord(
    "CVexaUtilityPlugIn", "CVexaPlugIn",
    {0x9D4F2C18, 0x35A7, 0x4B9E, {0x8E, 0x60, 0x1F, 0xC2, 0x4A, 0x97, 0x0B, 0x5D}}, nullptr,
    nullptr);

CVexaPlugIn::CVexaPlugIn()
{
    // The derived part is not constructed yet, so PlugInConstructed must not call pure virtuals
    // such as PlugInID on it.
    VexaApp().PlugInConstructed(*this);
}

CVexaPlugIn::~CVexaPlugIn()
{
    VexaApp().PlugInDestroyed(*this);
}

int CVexaPlugIn::OnLoadPlugIn()
{
    return 1;
}

void CVexaPlugIn::OnUnloadPlugIn() {}

void CVexaPlugIn::OnRegisterPlugIn() {}

int CVexaPlugIn::LoadAtStartup() const
{
    return 0;
}

void CVexaPlugIn::AddPagesToObjectPropertiesDialog(
    QX_SimpleArray<CVexaObjectPropertiesDialogPage*>&)
{
}

const QX_ClassId* CVexaPlugIn::ClassId() const
{
    return &ClassRecord;
}

CVexaUtilityPlugIn::~CVexaUtilityPlugIn() = default;

const QX_ClassId* CVexaUtilityPlugIn::ClassId() const
{
    return &ClassRecord;
}
