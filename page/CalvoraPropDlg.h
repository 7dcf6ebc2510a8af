#pragma once
// The object properties page "Calvora": the six softening settings of every selected
// surface and brep at once. A control shows the value the objects agree on, or the varies
// state when they disagree; every change the user makes is written to all of them at once
// (there is no Apply step).
//
// The plug-in makes the page on the host's first request and keeps it; the host owns the
// page's window and asks it to refresh when the selection or the document changes. A
// refresh waits 10 milliseconds for more requests, so that a burst is read once.
#include "host/mox/EventSink.h"
#include "host/vexa/ObjectPropertiesDialogPage.h"
#include "host/vexa/UiDialogItemResizer.h"
#include "host/win/afx/Static.h"
#include "page/OddCheckBox.h"
#include "page/OddIntegerNumberEdit.h"
#include "page/OddRealNumberEdit.h"
#include "settings/ObjectIdArray.h"

#include <cstdint>

// Above 0 while the page writes a value to the objects: refresh requests are ignored then,
// since the value written is already on display.
extern int32_t g_calvoraPageUpdateDepth;
// The page's one window timer: the refresh that follows the last request.
inline constexpr win::UINT_PTR CalvoraRefreshTimerId = 8172;
inline constexpr win::UINT CalvoraRefreshDelay = 10;
// The dialog template of the page in the module's resources, and its control ids.
inline constexpr win::UINT CalvoraPropDlgTemplateId = 1000;
enum CalvoraPropDlgControl : int
{
    IDC_CALVORA_ON = 1000,
    IDC_CALVORA_SOFTENING = 1002,
    IDC_CALVORA_THRESHOLD_DECIMALS = 1003,
    IDC_CALVORA_SOFTENING_LABEL = 1004,
    IDC_CALVORA_THRESHOLD_LABEL = 1005,
    IDC_CALVORA_SETTINGS_GROUP = 1025,
    IDC_CALVORA_FACETED = 1026,
    IDC_CALVORA_AUTO_ALIGN = 1027,
    IDC_CALVORA_CHAMFER = 1028,
};
// Surfaces (8) and breps (16): the objects the page edits.
inline constexpr int CalvoraPageTypeMask = 24;

class CCalvoraPropDlg : public CVexaObjectPropertiesDialogPage, public CVxMoxEventSink
{
public:
    // With the template 1000 of the resource context in effect (the plug-in switches to its
    // module's) and no parent: the host makes the window later.
    CCalvoraPropDlg();
    ~CCalvoraPropDlg() override;

    // "Calvora".
    const char16_t* EnglishPageTitle() const override;
    const char16_t* LocalPageTitle() const override;
    // Unless the page is writing: the refresh timer starts again, so that the objects are
    // read 10 milliseconds after the last request. Nothing before the page has a window (its
    // initialisation reads them).
    void OnRefreshRequest(const CVexaObject* object) override;
    // A selected surface or brep.
    bool AppliesToSelection() const override;
    int MinimumPageHeight(int width) const override;
    // The page follows the panel's size; its resizer lays the controls out.
    int PageSizing() const override;
    const char16_t* PageToolTip() const override;

    // Each control shows what the selected objects hold (if the window exists).
    void ReadControls();
    // Enables the controls by the merged "on" and "auto-align-on" (if the window exists).
    void UpdateEnabling();
    // The identifiers of the selected surfaces and breps that the active document has.
    CObjectIdArray SelectedObjects() const;

protected:
    void DoDataExchange(win::CDataExchange* dx) override;
    win::BOOL OnInitDialog() override;
    afx_msg void OnSize(win::UINT type, int cx, int cy);
    afx_msg void OnTimer(win::UINT_PTR id);
    // Horizontal scroll messages reaching the page go no further.
    afx_msg void OnHScroll(win::UINT code, win::UINT position, win::CScrollBar* scrollBar);

    DECLARE_MESSAGE_MAP()

private:
    win::CStatic m_settingsGroup;
    win::CStatic m_softeningLabel;
    win::CStatic m_thresholdLabel;
    COddRealNumberEdit m_softening;
    COddCheckBox m_on;
    COddCheckBox m_chamfer;
    // Labelled "Faceted"; it edits the key "unweld".
    COddCheckBox m_faceted;
    COddCheckBox m_autoAlign;
    COddIntegerNumberEdit m_thresholdDecimals;
    CVexaUiDialogItemResizer m_resizer;
};
