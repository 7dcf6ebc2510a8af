/*
 * Supplies a test module with its exported information functions, through one macro, and with a
 * plug-in object whose calls can be followed from outside. A module's source defines a static
 * CReportingPlugIn with its label and id, and expands the macro with the SDK version it is to
 * claim. The plug-in's load, unload, register and destruction each pass through Report, so the
 * order of the printed lines is the order in which they happened. Commands in a module can call
 * Report as well, under the same label.
 */
#pragma once
// What the loader's test modules share: their exports (the SDK version given) and a way to
// tell the test what happened inside them, through the application's command-line output.
#include "host/vexa/App.h"
#include "host/vexa/PlugInExports.h"

#include <string>

// Expands to function definitions, so a module uses it once, outside its unnamed namespace. The
// argument is the claimed SDK version, while the service release stays that of the headers, so a
// module given 200512010 differs in the version alone. The fax export returns null where its
// neighbours return text, so a reader of these strings has to cope with an absent value. The
// address holds two lines parted by \r\n, and the update URL is the website's, taken by calling
// that export.
#define VEXA_TEST_MODULE_EXPORTS(version)                                                          \
    VEXA_PLUGIN_EXPORT int VexaPlugInSdkVersion()                                                  \
    {                                                                                              \
        return version;                                                                            \
    }                                                                                              \
    VEXA_PLUGIN_EXPORT int VexaPlugInSdkServiceRelease()                                           \
    {                                                                                              \
        return VEXA_SDK_SERVICE_RELEASE;                                                           \
    }                                                                                              \
    VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperOrganization()                           \
    {                                                                                              \
        return u"Tests";                                                                           \
    }                                                                                              \
    VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperAddress()                                \
    {                                                                                              \
        return u"1 Test Street\r\nTest Town";                                                      \
    }                                                                                              \
    VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperCountry()                                \
    {                                                                                              \
        return u"Testland";                                                                        \
    }                                                                                              \
    VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperPhone()                                  \
    {                                                                                              \
        return u"+1 555 0100";                                                                     \
    }                                                                                              \
    VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperFax()                                    \
    {                                                                                              \
        return nullptr;                                                                            \
    }                                                                                              \
    VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperEmail()                                  \
    {                                                                                              \
        return u"tests@example.org";                                                               \
    }                                                                                              \
    VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInDeveloperWebsite()                                \
    {                                                                                              \
        return u"https://example.org";                                                             \
    }                                                                                              \
    VEXA_PLUGIN_EXPORT const char16_t* VexaPlugInUpdateURL()                                       \
    {                                                                                              \
        return VexaPlugInDeveloperWebsite();                                                       \
    }

// Both arguments must be non-null, null-terminated strings. Report(u"good", u"TestHello ran")
// prints exactly "good: TestHello ran", which is the form a captured line has.
inline void Report(const char16_t* module, const char16_t* what)
{
    // The first operand is made a string because two character pointers cannot be joined with +.
    VexaApp().Print(std::u16string(module) + u": " + what);
}

// A minimal plug-in object that reports its life.
class CReportingPlugIn : public CVexaUtilityPlugIn
{
public:
    // Prints nothing itself, so a module's first line comes from a later call. The label is kept
    // as a pointer, not copied.
    CReportingPlugIn(const char16_t* module, const QX_UUID& id) : m_module(module), m_id(id) {}
    // For a static object in a module this runs when the module's statics are destroyed, so the
    // application must still be able to print then. The report comes before the members and the
    // base are gone.
    ~CReportingPlugIn() override { Report(m_module, u"~plug-in"); }

    QX_UUID PlugInID() const override { return m_id; }
    // The plug-in's name is the label of its reports, so one string identifies it in both places.
    const char16_t* PlugInName() const override { return m_module; }
    const char16_t* PlugInVersion() const override { return u"1.0"; }
    int OnLoadPlugIn() override
    {
        // Reported before the base is asked, so the line appears whatever the base answers; that
        // answer is then returned unchanged.
        Report(m_module, u"OnLoadPlugIn");
        return CVexaUtilityPlugIn::OnLoadPlugIn();
    }
    void OnUnloadPlugIn() override
    {
        // Reported first, so the line precedes anything the base does on unloading.
        Report(m_module, u"OnUnloadPlugIn");
        CVexaUtilityPlugIn::OnUnloadPlugIn();
    }
    // Unlike loading and unloading, this does not go on to the base class.
    void OnRegisterPlugIn() override { Report(m_module, u"OnRegisterPlugIn"); }

private:
    // Not owned. It has to outlive the object, since the destructor still prints it; a string
    // literal of the same module does.
    const char16_t* m_module;
    QX_UUID m_id;
};
