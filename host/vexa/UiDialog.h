#pragma once
// The host's dialog bases. Plug-ins derive their panels and pages from them (through
// CVexaStackedDialogPage and CVexaObjectPropertiesDialogPage) rather than from the class
// library's dialog directly, so that the host can place and size them.
//
//   CVexaUiDialog    the class library's dialog plus the host's size handling: it knows the
//                    client size its template gave it, which the host takes as the size
//                    below which the dialog is never laid out.
//   CVexaDialog      a dialog the host can make as a child of one of its own windows from a
//                    template written for a free-standing dialog (popup, caption, frame).
#include "host/win/afx/Dialog.h"

class CVexaUiDialog : public win::CDialog
{
public:
    explicit CVexaUiDialog(win::UINT templateId, win::CWnd* parent = nullptr);
    ~CVexaUiDialog() override;

    // The client size in pixels when the dialog was initialised, before anyone resized it:
    // what its template asks for. (0, 0) until the window has been made.
    win::SIZE TemplateClientSize() const { return m_templateClientSize; }

protected:
    // Remembers the template's client size the first time, then the class library's own
    // handling. Derived dialogs call it first from their own OnSize.
    afx_msg void OnSize(win::UINT type, int cx, int cy);
    // Takes the template's client size if no size message came yet, then the base's.
    win::BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()

private:
    win::SIZE m_templateClientSize{0, 0};
    bool m_initialised = false;
};

class CVexaDialog : public CVexaUiDialog
{
public:
    explicit CVexaDialog(win::UINT templateId, win::CWnd* parent = nullptr);
    ~CVexaDialog() override;

    // Makes the dialog's window from its template as a hidden child of parent: the popup,
    // caption, frame and visible styles of the template are replaced by a child's, and the
    // dialog becomes a control parent, so that Tab moves through its controls and on to the
    // host's. False (with a debug message) when the template is missing, parent has no
    // window, or the window cannot be made.
    win::BOOL CreateAsChild(win::CWnd* parent);
    // The same under a host window that has no class-library object.
    win::BOOL CreateAsChild(win::HWND parent);
};
