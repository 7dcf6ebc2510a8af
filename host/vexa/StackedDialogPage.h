#pragma once
// A page that the host stacks with others in one of its panels: one page shows at a time,
// in the panel's page area, made as a child window when the panel first shows it. A page
// lives as long as its owner keeps it (a plug-in, typically from its first request to its
// unload); its window may come and go with the panel.
#include "host/vexa/UiDialog.h"

class CVexaStackedDialogPage : public CVexaDialog
{
public:
    explicit CVexaStackedDialogPage(win::UINT templateId, win::CWnd* parent = nullptr);
    ~CVexaStackedDialogPage() override;

protected:
    // A page is not a dialog box: Enter and Escape (and a control with the id IDOK or
    // IDCANCEL) must not end it, which would hide it in the panel with nothing to bring it
    // back. The panel decides when a page shows.
    void OnOK() override;
    void OnCancel() override;
    // A page put away while one of its controls has the focus hands the focus to the panel,
    // so that keys do not go on reaching a control nobody sees.
    afx_msg void OnShowWindow(win::BOOL show, win::UINT status);

    DECLARE_MESSAGE_MAP()
};
