/*
 * Keeps a stacked page's window alive and its keyboard focus sensible: the two dialog-ending
 * handlers do nothing, and hiding the page passes focus up to the parent window.
 */
#include "host/vexa/StackedDialogPage.h"

CVexaStackedDialogPage::CVexaStackedDialogPage(win::UINT templateId, win::CWnd* parent)
    : CVexaDialog(templateId, parent)
{
}

CVexaStackedDialogPage::~CVexaStackedDialogPage() = default;

void CVexaStackedDialogPage::OnOK() {}

void CVexaStackedDialogPage::OnCancel() {}

void CVexaStackedDialogPage::OnShowWindow(win::BOOL show, win::UINT status)
{
    CVexaDialog::OnShowWindow(show, status);
    const win::HWND focus = win::GetFocus();
    const win::HWND parent = win::GetParent(m_hWnd);
    // IsChild covers descendants but not the window itself, hence the separate comparison. Focus
    // held elsewhere is left alone.
    if (!show && focus != nullptr && (focus == m_hWnd || win::IsChild(m_hWnd, focus)) &&
        parent != nullptr)
        win::SetFocus(parent);
}

BEGIN_MESSAGE_MAP(CVexaStackedDialogPage, CVexaDialog)
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()
