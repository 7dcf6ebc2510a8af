#pragma once
// The class library's dialog: made from a dialog template of the module resources (found
// first in the resource context in effect when the object was constructed, then in the
// current one), its controls attached to member objects by DoDataExchange (DDX_Control)
// during OnInitDialog, modeless (Create) or modal (DoModal).
#include "host/win/Dialog.h"
#include "host/win/Resources.h"
#include "host/win/afx/Wnd.h"

#include <stdexcept>

namespace win
{

// What a failing exchange step throws; UpdateData catches it and answers FALSE.
class CDataExchangeFailure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class CDataExchange
{
public:
    CDataExchange(CWnd* dialog, BOOL saveAndValidate)
        : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
    {
    }
    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;

    // The dialog's control with that id; fails (after a debug message naming the id) when
    // there is none.
    HWND PrepareCtrl(int id);
    HWND PrepareEditCtrl(int id) { return PrepareCtrl(id); }
    // Ends the exchange: the debug output says why.
    [[noreturn]] void Fail(const char* why = "the exchange failed");
};

// Attaches control to the dialog's control id (subclassing it) unless control already has
// a window; fails when the id is missing or the window belongs to another object.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
void DDX_Text(CDataExchange* dx, int id, CString& value);
// A check box's state: 0, 1 or 2.
void DDX_Check(CDataExchange* dx, int id, int& value);

class CDialog : public CWnd
{
public:
    using CWnd::Create;
    CDialog();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    explicit CDialog(LPCTSTR templateName, CWnd* parent = nullptr);

    // A modeless dialog (child or popup, as its template says). False, with a debug message
    // naming the template, when it is not found or cannot be made.
    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    virtual BOOL Create(LPCTSTR templateName, CWnd* parent = nullptr);
    BOOL CreateIndirect(const DialogTemplate* dialog, CWnd* parent = nullptr,
                        HINSTANCE instance = nullptr);
    // Runs the dialog until EndDialog; answers its result, or -1 when it could not be made.
    virtual INT_PTR DoModal();

    // The base attaches the controls (UpdateData(FALSE)) and answers TRUE, so that the
    // first tab stop gets the focus.
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* control);
    void SetDefID(UINT id);
    DWORD GetDefID() const;
    void MapDialogRect(RECT* rect) const;

    BOOL PreTranslateMessage(MSG* msg) override;

    LPCTSTR m_lpszTemplateName = nullptr;
    CWnd* m_pParentWnd = nullptr;

protected:
    afx_msg LRESULT HandleInitDialog(WPARAM wParam, LPARAM lParam);
    const DialogTemplate* FindTemplate(HINSTANCE* instance) const;

    DECLARE_MESSAGE_MAP()

private:
    HINSTANCE m_constructionResources = nullptr;
    bool m_modal = false;
    INT_PTR m_modalResult = -1;
};

} // namespace win
