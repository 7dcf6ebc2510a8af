#pragma once
// The host plug-in object "Calvora". It is the module's first module-level object; the host
// finds the module's plug-in through it. Loading the plug-in creates and initialises the
// render kit plug-in, which registers the custom render mesh provider; unloading ends both.
#include "host/quxel/String.h"
#include "host/vexa/PlugIn.h"

class CCalvoraMoxPlugIn;
class CCalvoraPropDlg;

class CCalvoraPlugIn : public CVexaUtilityPlugIn
{
public:
    // The version text is the module's build date and time as the compiler gives them:
    // "Aug  1 2008  15:19:59".
    CCalvoraPlugIn();
    // Deletes the properties page, and ends a render kit plug-in still held (a host that
    // closed the module without unloading the plug-in).
    ~CCalvoraPlugIn() override;

    QX_UUID PlugInID() const override;
    const char16_t* PlugInName() const override;
    const char16_t* PlugInVersion() const override;
    // Creates and initialises the render kit plug-in (a failed initialisation leaves the
    // plug-in loaded without render-time softening) and answers the base's result.
    int OnLoadPlugIn() override;
    // Uninitialises and deletes the render kit plug-in, when there is one.
    void OnUnloadPlugIn() override;
    // 1: loaded whenever the host starts.
    int LoadAtStartup() const override;
    // Appends the properties page "Calvora", made on the first request (in the module's
    // resource context, where its dialog template is) and kept until the plug-in goes.
    void AddPagesToObjectPropertiesDialog(
        QX_SimpleArray<CVexaObjectPropertiesDialogPage*>& pages) override;

    // Null before OnLoadPlugIn and after OnUnloadPlugIn.
    CCalvoraMoxPlugIn* MoxPlugIn() const { return m_moxPlugIn; }

private:
    void EndMoxPlugIn();

    QX_wString m_version;
    CCalvoraMoxPlugIn* m_moxPlugIn = nullptr; // owned
    CCalvoraPropDlg* m_page = nullptr;        // owned
};

// The module's plug-in object.
CCalvoraPlugIn& CalvoraPlugIn();
