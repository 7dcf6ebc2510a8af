#pragma once
// Plug-in objects. A plug-in module constructs exactly one plug-in object, as a module-level
// object, while the host loads it: the base's constructor makes the object known to the host,
// which finds the module's plug-in through it (not through an export), and the destructor
// makes the host forget it. Once the module passed its checks the host calls OnRegisterPlugIn
// and then OnLoadPlugIn; before it closes the module, OnUnloadPlugIn.
//
// Overrides of a plug-in end by calling the base's OnLoadPlugIn and OnUnloadPlugIn.
#include "host/quxel/Array.h"
#include "host/quxel/Object.h"
#include "host/quxel/Uuid.h"

class CVexaObjectPropertiesDialogPage;

// The host SDK version that modules must be built for (their VexaPlugInSdkVersion), and the
// service release this host was made with.
inline constexpr int VEXA_SDK_VERSION = 200612060;
inline constexpr int VEXA_SDK_SERVICE_RELEASE = 200802224;

class CVexaPlugIn : public QX_Object
{
public:
    CVexaPlugIn();
    CVexaPlugIn(const CVexaPlugIn&) = delete;
    CVexaPlugIn& operator=(const CVexaPlugIn&) = delete;
    ~CVexaPlugIn() override;

    // Virtual operations in slot order.
    virtual QX_UUID PlugInID() const = 0;
    virtual const char16_t* PlugInName() const = 0;
    virtual const char16_t* PlugInVersion() const = 0;
    // 1 when the plug-in is ready, 0 when it failed: the host then closes the module without
    // calling OnUnloadPlugIn. The base answers 1.
    virtual int OnLoadPlugIn();
    // The plug-in's last call before its module is closed. The base does nothing.
    virtual void OnUnloadPlugIn();
    // The host accepted the module and is about to call OnLoadPlugIn. The base does nothing.
    virtual void OnRegisterPlugIn();
    // 1 when the host should load the plug-in again whenever it starts; the base answers 0.
    virtual int LoadAtStartup() const;
    // Appends the plug-in's pages for the object properties panel; the plug-in keeps owning
    // them. Asked each time the panel is built. The base appends none.
    virtual void
    AddPagesToObjectPropertiesDialog(QX_SimpleArray<CVexaObjectPropertiesDialogPage*>& pages);

    const QX_ClassId* ClassId() const override;
    static const QX_ClassId ClassRecord;
};

// The base of plug-ins that add commands and pages rather than file formats or renderers.
class CVexaUtilityPlugIn : public CVexaPlugIn
{
public:
    CVexaUtilityPlugIn() = default;
    ~CVexaUtilityPlugIn() override;

    const QX_ClassId* ClassId() const override;
    static const QX_ClassId ClassRecord;
};
