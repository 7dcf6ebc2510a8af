/*
 * Creates dialogs from templates, runs them, and moves values between their controls and
 * variables. Create and DoModal both look up a template and pass it to CreateIndirect, which ties
 * the new window to this object so that its messages, WM_INITDIALOG first, reach the message map.
 * Controls are filled on the way in by OnInitDialog and read back by OnOK, both through
 * UpdateData. DoModal and EndDialog share m_modal and m_modalResult: the first loops while the
 * flag is set, the second stores the result and clears it.
 */
#include "host/win/afx/Dialog.h"

#include "host/win/Debug.h"
#include "host/win/Input.h"
#include "host/win/afx/WinApp.h"

#include <string>

namespace win
{
namespace
{

void Report(const std::u16string& text)
{
    OutputDebugString((text + u"\n").c_str());
}

std::u16string Number(long long value)
{
    std::string s = std::to_string(value);
    return std::u16string(s.begin(), s.end());
}

std::u16string NameOf(LPCTSTR name)
{
    // Null also passes the IS_INTRESOURCE test, so it is sorted out first. A numeric name such as
    // MAKEINTRESOURCE(130) is a number inside a pointer and must be printed as "130", not read as
    // text.
    if (!name)
        return u"(none)";
    if (IS_INTRESOURCE(name))
        return Number(reinterpret_cast<uintptr_t>(name));
    return name;
}

// The dialog procedure of class-library dialogs: everything goes through the object's own
// window procedure, so the dialog manager's defaults apply to what it leaves.
INT_PTR AfxDlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Data exchange

HWND CDataExchange::PrepareCtrl(int id)
{
    HWND control = m_pDlgWnd ? ::win::GetDlgItem(m_pDlgWnd->m_hWnd, id) : nullptr;
    if (!control)
    {
        Report(u"DDX: the dialog has no control with id " + Number(id));
        // Fail throws, so callers can use the returned handle without a null test.
        Fail("no such control");
    }
    return control;
}

void CDataExchange::Fail(const char* why)
{
    throw CDataExchangeFailure(why);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // The same exchange runs again on later UpdateData calls, when the control is already
    // attached; subclassing it a second time would end in the failure below.
    if (control.m_hWnd)
        return;
    HWND window = dx->PrepareCtrl(id);
    if (!control.SubclassWindow(window))
    {
        Report(u"DDX_Control: control " + Number(id) + u" is attached to another object already");
        dx->Fail("control attached twice");
    }
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND control = dx->PrepareEditCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = CString(GetWindowTextString(control));
    else
        ::win::SetWindowText(control, value);
}

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND control = dx->PrepareCtrl(id);
    if (dx->m_bSaveAndValidate)
        value = int(::win::SendMessage(control, BM_GETCHECK, 0, 0));
    else
        ::win::SendMessage(control, BM_SETCHECK, WPARAM(value), 0);
}

// ---------------------------------------------------------------------------------------
// Dialogs

CDialog::CDialog() : m_constructionResources(AfxGetResourceHandle()) {}

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCE(WORD(templateId))), m_pParentWnd(parent),
      m_constructionResources(AfxGetResourceHandle())
{
}

CDialog::CDialog(LPCTSTR templateName, CWnd* parent)
    : m_lpszTemplateName(templateName), m_pParentWnd(parent),
      m_constructionResources(AfxGetResourceHandle())
{
}

const DialogTemplate* CDialog::FindTemplate(HINSTANCE* instance) const
{
    if (!m_lpszTemplateName)
        return nullptr;
    // The resource context of the construction counts first: a module constructs its
    // dialogs with its own context switched in, and the window may be made later.
    if (const DialogTemplate* t = FindDialogTemplate(m_constructionResources, m_lpszTemplateName))
    {
        *instance = m_constructionResources;
        return t;
    }
    HINSTANCE found = AfxFindResourceHandle(m_lpszTemplateName, RT_DIALOG);
    if (const DialogTemplate* t = FindDialogTemplate(found, m_lpszTemplateName))
    {
        *instance = found;
        return t;
    }
    return nullptr;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    return Create(MAKEINTRESOURCE(WORD(templateId)), parent);
}

BOOL CDialog::Create(LPCTSTR templateName, CWnd* parent)
{
    // Only the pointer is kept, so a textual name must stay valid as long as the dialog may look
    // its template up again.
    m_lpszTemplateName = templateName;
    if (parent)
        m_pParentWnd = parent;
    HINSTANCE instance = nullptr;
    const DialogTemplate* t = FindTemplate(&instance);
    if (!t)
    {
        Report(u"CDialog: no dialog template " + NameOf(templateName) +
               u" in the resources of the module or the program");
        return FALSE;
    }
    return CreateIndirect(t, m_pParentWnd, instance);
}

BOOL CDialog::CreateIndirect(const DialogTemplate* dialog, CWnd* parent, HINSTANCE instance)
{
    // One object stands for one window; a second creation would lose the first handle.
    if (m_hWnd)
    {
        Report(u"CDialog: the object already has a window");
        return FALSE;
    }
    if (parent)
        m_pParentWnd = parent;
    if (!instance)
        instance = AfxGetInstanceHandle();
    // The hook surrounds just this one call. WM_INITDIALOG is sent before the call returns, so the
    // object must be bound by then, and a hook left in place could catch an unrelated window.
    AfxHookWindowCreate(this);
    HWND hwnd = CreateDialogIndirectParam(instance, dialog, SafeHwnd(m_pParentWnd), &AfxDlgProc, 0);
    AfxUnhookWindowCreate();
    if (!hwnd)
    {
        // A window that died during creation can leave its handle behind, and the check at the top
        // would then refuse another attempt.
        if (m_hWnd && !::win::IsWindow(m_hWnd))
            Detach();
        return FALSE;
    }
    return m_hWnd == hwnd;
}

INT_PTR CDialog::DoModal()
{
    HINSTANCE instance = nullptr;
    const DialogTemplate* t = FindTemplate(&instance);
    if (!t)
    {
        Report(u"CDialog::DoModal: no dialog template " + NameOf(m_lpszTemplateName));
        return -1;
    }
    // The style is changed in a copy, because the template found belongs to the resources.
    // Dropping WS_VISIBLE keeps the window hidden until its owner is disabled.
    DialogTemplate modal = *t;
    modal.style = (modal.style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    HWND parent = SafeHwnd(m_pParentWnd);
    if (!parent)
        if (CWinApp* app = AfxGetApp())
            parent = SafeHwnd(app->m_pMainWnd);
    // A child window given as parent is replaced by its top-level window, so that disabling it
    // blocks the whole window.
    HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    CWnd* keepParent = m_pParentWnd;
    m_pParentWnd = FromHandle(owner);
    // Set before creation because OnInitDialog may already call EndDialog. The flag is then false
    // again afterwards, the loop is skipped and that result is returned.
    m_modal = true;
    m_modalResult = -1;
    const BOOL made = CreateIndirect(&modal, m_pParentWnd, instance);
    m_pParentWnd = keepParent;
    if (!made)
    {
        m_modal = false;
        return -1;
    }
    // An owner that was disabled beforehand, perhaps by another modal dialog, must stay disabled
    // when this one closes.
    const bool ownerEnabled = owner && ::win::IsWindowEnabled(owner);
    if (ownerEnabled)
        ::win::EnableWindow(owner, FALSE);
    if (m_modal && m_hWnd && !(GetStyle() & WS_VISIBLE))
        ShowWindow(SW_SHOWNORMAL);
    MSG msg;
    while (m_modal && m_hWnd)
    {
        const BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == 0)
        {
            // This loop has consumed WM_QUIT, so it is posted again for the message loop outside.
            PostQuitMessage(int(msg.wParam));
            break;
        }
        if (got == -1)
            break;
        if (!AfxPreTranslateMessage(&msg))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    m_modal = false;
    // The owner is enabled before the dialog is destroyed; otherwise the system would have to pass
    // activation to some other window.
    if (ownerEnabled && ::win::IsWindow(owner))
    {
        ::win::EnableWindow(owner, TRUE);
        SetActiveWindow(owner);
    }
    DestroyWindow();
    return m_modalResult;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // When the exchange fails the dialog stays open for the user to correct the input.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result)
{
    // Once the flag is cleared, a second call no longer changes the result. A modeless dialog
    // skips this block.
    if (m_modal)
    {
        m_modalResult = result;
        m_modal = false;
    }
    if (m_hWnd)
        ::win::EndDialog(m_hWnd, result);
}

void CDialog::NextDlgCtrl() const
{
    ::win::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0);
}

void CDialog::PrevDlgCtrl() const
{
    ::win::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0);
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    // TRUE marks the first parameter as a window handle; with 0, as in NextDlgCtrl, it is a
    // direction.
    if (control)
        ::win::SendMessage(m_hWnd, WM_NEXTDLGCTL, WPARAM(control->m_hWnd), TRUE);
}

void CDialog::SetDefID(UINT id)
{
    ::win::SendMessage(m_hWnd, DM_SETDEFID, id, 0);
}

DWORD CDialog::GetDefID() const
{
    // The reply holds the id in its low word and DC_HASDEFID in its high word, or is 0 without a
    // default button.
    return DWORD(::win::SendMessage(m_hWnd, DM_GETDEFID, 0, 0));
}

void CDialog::MapDialogRect(RECT* rect) const
{
    ::win::MapDialogRect(m_hWnd, rect);
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // Other messages are left to normal dispatch. The parent walk below tests this dialog's own
    // style, so a popup handles its keys even when a dialog owns it.
    if (!m_hWnd || !msg || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST)
        return FALSE;
    // A dialog inside another dialog leaves the keyboard to the outer one.
    for (HWND h = ::win::GetParent(m_hWnd); h && (GetStyle() & WS_CHILD); h = ::win::GetParent(h))
        if (dynamic_cast<CDialog*>(FromHandlePermanent(h)))
            return FALSE;
    return ::win::IsDialogMessage(m_hWnd, msg);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM)
{
    return OnInitDialog();
}

// The handlers are virtual, so an override of OnOK or OnCancel is reached without a map entry of
// its own.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

} // namespace win
