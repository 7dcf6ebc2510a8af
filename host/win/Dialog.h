#pragma once
// The dialog manager: dialogs made from templates (Resources.h), their default procedure,
// keyboard navigation (IsDialogMessage), dialog units and the item helpers.
//
// Creating a dialog: the window of the template's class (the system's dialog class when
// none), WM_SETFONT with the template's font (DS_SETFONT), the controls in template order
// (each a child with WS_EX_NOPARENTNOTIFY, sent WM_SETFONT), then WM_INITDIALOG with the
// first tab stop; when that answers TRUE the first tab stop gets the focus (its text
// selected when it has DLGC_HASSETSEL). A dialog procedure sees none of the creation
// messages before WM_INITDIALOG. Dialog units are converted with the base units of the
// dialog's font: x and widths times the average character width / 4, y and heights times
// the font height / 8.
#include "host/win/Debug.h"
#include "host/win/Resources.h"
#include "host/win/Window.h"

namespace win
{

using INT_PTR = intptr_t;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND parent,
                               DLGPROC proc, LPARAM initParam);
// The template found in instance's resources (ERROR_RESOURCE_NAME_NOT_FOUND when missing).
HWND CreateDialogParam(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                       LPARAM initParam);
inline HWND CreateDialog(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc)
{
    return CreateDialogParam(instance, templateName, parent, proc, 0);
}
// A modal dialog: the owner's top-level window is disabled, a message loop runs until
// EndDialog, and the dialog is destroyed. Answers EndDialog's result, or -1 when the dialog
// could not be made or the loop could not go on (no message could ever come).
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND parent,
                               DLGPROC proc, LPARAM initParam);
INT_PTR DialogBoxParam(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                       LPARAM initParam);
// Ends a modal dialog's loop with result; hides a modeless dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);

// Calls the dialog procedure (DWLP_DLGPROC); for messages it does not handle: tab and
// arrow navigation (WM_NEXTDLGCTL answers nonzero), the default button (DM_GETDEFID,
// DM_SETDEFID), the font (WM_SETFONT, WM_GETFONT), saving and restoring the focus control
// on activation, the background, and WM_CLOSE as a click on IDCANCEL.
LRESULT DefDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// For a keyboard message to dialog or one of its descendants: Tab, Shift+Tab and the arrows
// move the focus unless WM_GETDLGCODE asks for them, Enter clicks the focused push button
// or the default one (IDOK when there is none), Escape sends IDCANCEL. Every message for
// the dialog is then translated and dispatched; answers FALSE for messages of other
// windows, which are left alone.
BOOL IsDialogMessage(HWND dialog, MSG* msg);

// Tab stops are visible, enabled children with WS_TABSTOP, in z-order (creation order),
// looking into children with WS_EX_CONTROLPARENT; control may be a descendant of a tab stop.
// Null control: the first (or with previous, the last).
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
// Within control's group (from a WS_GROUP control to the one before the next WS_GROUP).
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Dialog units to pixels with the dialog's base units (the system font's for a window that
// is not a dialog).
BOOL MapDialogRect(HWND dialog, RECT* rect);
// The base units a dialog converts with (the stand-in's own call).
SIZE GetDialogBaseUnitsOf(HWND dialog);

BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// Reads a decimal number between optional white space; *translated is FALSE for anything
// else and for numbers out of range.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace win
