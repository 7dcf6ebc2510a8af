/*
 * Owns two long-lived objects through raw pointers: the render kit plug-in, made at load, and the
 * properties page, made on the first request for pages. EndMoxPlugIn runs at unload and again in
 * the destructor, where its null test lets the second call do nothing.
 */
#include "plugin/PlugIn.h"

#include "host/win/afx/WinApp.h"
#include "page/CalvoraPropDlg.h"
#include "plugin/MoxPlugIn.h"
#include "settings/PlugInId.h"

#include <new>

// The leading u"" makes the whole joined literal char16_t, since the date and time macros are
// plain strings.
CCalvoraPlugIn::CCalvoraPlugIn() : m_version(u"" __DATE__ "  " __TIME__) {}

CCalvoraPlugIn::~CCalvoraPlugIn()
{
    delete m_page;
    m_page = nullptr;
    EndMoxPlugIn();
}

QX_UUID CCalvoraPlugIn::PlugInID() const
{
    return CalvoraPlugInId;
}

const char16_t* CCalvoraPlugIn::PlugInName() const
{
    return u"Calvora";
}

const char16_t* CCalvoraPlugIn::PlugInVersion() const
{
    return m_version;
}

int CCalvoraPlugIn::OnLoadPlugIn()
{
    m_moxPlugIn = new (std::nothrow) CCalvoraMoxPlugIn;
    if (m_moxPlugIn != nullptr)
        m_moxPlugIn->Initialize();
    return CVexaUtilityPlugIn::OnLoadPlugIn();
}

void CCalvoraPlugIn::OnUnloadPlugIn()
{
    EndMoxPlugIn();
    CVexaUtilityPlugIn::OnUnloadPlugIn();
}

void CCalvoraPlugIn::EndMoxPlugIn()
{
    // Loading may have stopped before the render kit plug-in was made.
    if (m_moxPlugIn == nullptr)
        return;
    m_moxPlugIn->Uninitialize();
    delete m_moxPlugIn;
    m_moxPlugIn = nullptr;
}

int CCalvoraPlugIn::LoadAtStartup() const
{
    return 1;
}

void CCalvoraPlugIn::AddPagesToObjectPropertiesDialog(
    QX_SimpleArray<CVexaObjectPropertiesDialogPage*>& pages)
{
    if (m_page == nullptr)
    {
        // The page's constructor needs this module's resources in effect to find its dialog
        // template.
        AFX_MANAGE_STATE(win::AfxGetStaticModuleState());
        m_page = new (std::nothrow) CCalvoraPropDlg;
    }
    // The page stays owned here although it is in the list; the destructor deletes it.
    if (m_page != nullptr)
        pages.Append(m_page);
}
