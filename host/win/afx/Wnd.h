/*
 * Wraps a window handle in a C++ object and turns its raw messages into typed handler calls. A
 * message reaches the object through WindowProc and OnWndMsg, is matched against the message maps,
 * and falls to DefWindowProc when no entry takes it. The macros in the second half build those map
 * entries: each unpacks wParam and lParam, calls one handler on self and stores a result where the
 * message has one. CWnd declares a default for most of these handlers, and the reflection entries
 * call handlers that the control class supplies itself. A handler can pass its message on with
 * Default, which works from the message being handled rather than from arguments.
 */
#pragma once
// The class library's window: a C++ object attached to a window handle. Attached windows
// (created through Create, or subclassed) have their messages routed to WindowProc and
// through the message maps; what no entry handles goes to the procedure the window had
// before (DefWindowProc for windows of the object's own classes).
//
// Notifications a control sends its parent (WM_COMMAND, WM_HSCROLL, WM_VSCROLL, WM_CTLCOLOR*)
// are first offered back to the control's own object (reflection): an ON_CONTROL_REFLECT
// entry there takes them, and the parent does not see them.
#include "host/win/Paint.h"
#include "host/win/Window.h"
#include "host/win/afx/CmdTarget.h"
#include "host/win/afx/DC.h"
#include "host/win/afx/Rect.h"
#include "host/win/afx/String.h"

namespace win
{

// Only pointers to these two are needed here, so the declarations suffice and their headers stay
// out of this one. The scroll entries use reinterpret_cast because a static_cast down to
// CScrollBar would need its full definition wherever a map is written.
class CScrollBar;
class CDataExchange;
using LPSTYLESTRUCT = STYLESTRUCT*;

// What a reflected WM_CTLCOLOR* carries (lParam of the reflected message).
struct AFX_CTLCOLOR
{
    HWND hWnd;
    // Borrowed for the length of the message. ON_WM_CTLCOLOR_REFLECT lends it to a CDC on the
    // stack while CtlColor runs, then clears the wrapper. A null brush from CtlColor makes that
    // entry return false, so the request counts as not taken and can still go to the parent.
    HDC hDC;
    // One of the CTLCOLOR_ values. All kinds of control share a single reflected message number,
    // so this field is what tells them apart.
    UINT nCtlType;
};

// The object and its window have separate lifetimes: the object exists first with a null handle,
// gains a window by creating, attaching or subclassing, and can lose it again while the object
// lives on.
class CWnd : public CCmdTarget
{
public:
    CWnd() = default;
    // Destroys a window still attached (the derived parts are gone by then, so only CWnd's
    // handling runs).
    ~CWnd() override;

    // Null while no window is attached. Assigning it directly does none of the work of Attach or
    // SubclassWindow, so messages would not start arriving here.
    HWND m_hWnd = nullptr;
    // Lets a CWnd object stand where the system's calls expect a handle. It applies to objects and
    // references; a CWnd pointer has to be dereferenced first, and so must not be null.
    operator HWND() const { return m_hWnd; }
    // Guards against an object without a window, for which it gives null, but it still reads a
    // member, so the object itself must exist.
    HWND GetSafeHwnd() const { return m_hWnd; }
    // Null-safe form for pointers that may be null.
    static HWND SafeHwnd(const CWnd* wnd) { return wnd ? wnd->m_hWnd : nullptr; }

    // The object attached to a window; FromHandle makes a temporary one for a window
    // without (kept until that window is destroyed), null for a null handle.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromHandlePermanent(HWND hwnd);
    // False for a null handle or one attached to another object already.
    BOOL Attach(HWND hwnd);
    HWND Detach();

    // Attach, PreSubclassWindow, then the window procedure is replaced by the class
    // library's; the one it had (after PreSubclassWindow) gets what no entry handles.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    // Puts the old procedure back and detaches.
    HWND UnsubclassWindow();

    // Default arguments are chosen by the static type at the call, not by the override that runs,
    // so an override should repeat the same default for context.
    virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, void* context = nullptr);
    // As in the system's call, idOrMenu is read by window style: a child window passes its control
    // id cast to HMENU, other windows pass a real menu or null.
    virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x,
                          int y, int width, int height, HWND parent, HMENU idOrMenu,
                          LPVOID param = nullptr);
    // This overload is not virtual. A derived class that overrides the other CreateEx hides this
    // one by name, unless it brings it back with a using declaration.
    BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style,
                  const RECT& rect, CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL DestroyWindow();

    // The structure comes by non-const reference, so an override can change the style, class or
    // size before the window exists.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Because this runs before the old procedure is recorded, an override that installs a
    // procedure of its own here gets that one as the fallback for unhandled messages.
    virtual void PreSubclassWindow();
    // When the window is destroyed by the CWnd destructor, virtual calls resolve to CWnd's own
    // versions, so a derived override is not reached. A class that relies on its override must
    // destroy the window earlier, at the latest in its own destructor.
    virtual void PostNcDestroy();
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The return value says whether the message was taken, and the answer for the sender goes
    // through result. Keeping them apart matters because 0 is a valid answer to many messages.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The low word of wParam is the command or control id, the high word the notification code,
    // and lParam the control's handle, which is 0 for a menu. For example wParam 0x000003E9 with a
    // button's handle is id 1001 with code 0, BN_CLICKED.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Offers the message being handled to the object of the child window it is about.
    static BOOL ReflectLastMsg(HWND child, LRESULT* result = nullptr);
    // This works on messages taken from the queue by the message loop, before they are dispatched.
    // Messages delivered directly by SendMessage do not pass through it.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // PreTranslateMessage of the objects from the message's window up to stop.
    static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);
    virtual void DoDataExchange(CDataExchange* dx);
    // DoDataExchange in a fresh exchange; false when an exchange step failed.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);
    // The message being handled, to the previous procedure.
    LRESULT Default();

    // The system's calls on this window.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // Returns at once; the BOOL says only that the message was queued, not that it was handled.
    // Data that lParam points to must therefore live until the message is processed, so locals are
    // unsuitable.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    void SetWindowText(LPCTSTR text);
    // The size counts characters and includes the terminating null, so a buffer of 10 holds at
    // most 9 characters of text. The CString form below spares the caller that sum.
    int GetWindowText(LPTSTR buffer, int size) const;
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);
    // For a popup the system's GetParent gives the owner window, if there is one, rather than a
    // true parent.
    CWnd* GetParent() const;
    CWnd* GetTopLevelParent() const;
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    // Flags other than 0 are SetWindowPos flags applied afterwards (with SWP_FRAMECHANGED
    // and without moving, sizing or reordering).
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
    void GetClientRect(RECT* rect) const;
    void GetWindowRect(RECT* rect) const;
    // These conversions write the result back through the pointer, so the caller must keep a copy
    // if it still needs the old coordinates.
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;
    void MapWindowPoints(CWnd* to, POINT* points, UINT count) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT* rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    // The result tells whether the window was visible before the call; FALSE is not a failure.
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    // The result tells whether the window was disabled before, so a caller can restore that state
    // afterwards.
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    // Only marks the area as needing paint. WM_PAINT follows when the queue has nothing more
    // pressing, so several calls in a row end in one repaint; UpdateWindow asks for it
    // immediately.
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void ValidateRect(const RECT* rect);
    void UpdateWindow();
    // With the defaults the whole client area is invalidated, its background erased, and the
    // painting done before the call returns.
    BOOL RedrawWindow(const RECT* rect = nullptr, HRGN region = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    // With no proc, each tick arrives as WM_TIMER and reaches OnTimer through ON_WM_TIMER,
    // carrying this id. Reusing an id on the same window replaces the running timer instead of
    // adding one.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    // A WM_TIMER already in the queue is not withdrawn, so OnTimer may still run once after this.
    BOOL KillTimer(UINT_PTR id);
    // The control uses the font without owning it, so the CFont must stay alive as long as the
    // control draws with it.
    void SetFont(CFont* font, BOOL redraw = TRUE);
    CFont* GetFont() const;
    BOOL IsChild(const CWnd* wnd) const;
    CWnd* GetWindow(UINT cmd) const;
    CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;
    // The check value is 0 for clear, 1 for checked and 2 for the undetermined state of a
    // three-state button.
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void SetDlgItemText(int id, LPCTSTR text);
    int GetDlgItemText(int id, CString& text) const;
    LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    // A DC obtained here or from GetWindowDC must be handed back with ReleaseDC on the same window
    // once drawing is done.
    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* dc);
    // The system does not adjust WS_CHILD or WS_POPUP for the new parent, so a window that changes
    // between top-level and child also needs ModifyStyle.
    CWnd* SetParent(CWnd* parent);
    // Changes made while drawing is off are not shown when it is turned on again, so follow the
    // final SetRedraw(TRUE) with an Invalidate.
    void SetRedraw(BOOL redraw = TRUE);
    void CenterWindow(CWnd* alternateOwner = nullptr);

protected:
    // Default handlers: each passes its message on (Default).
    afx_msg int OnCreate(LPCREATESTRUCT cs);
    // These handlers are not virtual. A derived class replaces one by declaring a function of the
    // same name, with arguments the matching ON_WM_ entry can pass, and listing that entry in its
    // own map; without the entry its function is not called.
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* dc);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnSize(UINT type, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg void OnSetFocus(CWnd* oldWnd);
    afx_msg void OnKillFocus(CWnd* newWnd);
    afx_msg void OnEnable(BOOL enable);
    afx_msg void OnShowWindow(BOOL show, UINT status);
    afx_msg void OnClose();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnRButtonDown(UINT flags, CPoint point);
    afx_msg void OnRButtonUp(UINT flags, CPoint point);
    afx_msg void OnRButtonDblClk(UINT flags, CPoint point);
    afx_msg void OnMButtonDown(UINT flags, CPoint point);
    afx_msg void OnMButtonUp(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnMouseHover(UINT flags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnCaptureChanged(CWnd* wnd);
    afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysKeyDown(UINT key, UINT repeat, UINT flags);
    afx_msg void OnSysChar(UINT ch, UINT repeat, UINT flags);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
    // These reflect the message to the control it comes from first.
    afx_msg void OnHScroll(UINT code, UINT position, CScrollBar* scrollBar);
    afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* scrollBar);
    afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
    afx_msg void OnWindowPosChanged(WINDOWPOS* pos);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
    afx_msg void OnCancelMode();
    afx_msg void OnNcPaint();
    afx_msg void OnStyleChanged(int type, LPSTYLESTRUCT style);

    // The previous window procedure of a subclassed or hooked window.
    WNDPROC m_pfnSuper = nullptr;

    // AfxCallWndProc is a free function, so it needs friendship to reach protected and private
    // members such as m_pfnSuper and AfterNcDestroy.
    friend LRESULT AfxCallWndProc(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    friend class CWndAccess;

    DECLARE_MESSAGE_MAP()

private:
    void AfterNcDestroy();
    bool m_temporary = false;
};

// The class library's window procedure, which windows of attached objects carry.
LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
WNDPROC AfxGetAfxWndProc();
LRESULT AfxCallWndProc(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The next window created on this thread is attached to wnd from its first message on
// (as Create does); Unhook withdraws a request that no creation took.
void AfxHookWindowCreate(CWnd* wnd);
// The request applies to whichever window the thread creates next, so no other window may be
// created between the hook and the intended one. Call this after a creation that might have failed
// early; a request left standing would attach wnd to some later, unrelated window.
bool AfxUnhookWindowCreate();
// The message being handled by the innermost class-library window procedure.
const MSG* AfxGetCurrentMessage();

// The class library's message loop filter: the objects' PreTranslateMessage from the
// message's window up, then the dialog navigation of windows without one. Installed in the
// window system's pump while the library is loaded.
bool AfxPreTranslateMessage(MSG* msg);

} // namespace win

// Window message entries, one per message, with the class library's handler signatures.
#define AFX_CWND(h) ::win::CWnd::FromHandle(reinterpret_cast<::win::HWND>(h))
// Reads both halves as signed 16-bit numbers, which matters left of or above the origin, as on a
// second monitor. An lParam of 0xFFF6001E gives x 30 and y -10; unsigned words would give y 65526.
// The argument is expanded twice, so it must have no side effects.
#define AFX_POINT(l) ::win::CPoint(::win::GET_X_LPARAM(l), ::win::GET_Y_LPARAM(l))

// Sets the pattern for the entries below: inside the thunk, self is the object, w and l are the
// message's parameters and r points to the result. Returning true marks the message as taken.
// Names are fully qualified so that maps can be written outside namespace win. For this message a
// result of -1 makes the system abandon the creation, and 0 lets it go on.
#define ON_WM_CREATE()                                                                             \
    {                                                                                              \
        ::win::WM_CREATE, 0, 0, 0, nullptr,                                                        \
            AFX_THUNK(*r = self->OnCreate(reinterpret_cast<::win::LPCREATESTRUCT>(l));             \
                      return true;)                                                                \
    }                                                                                              \
    ,
// Sent while the child windows still exist, so a handler can still read its controls here.
#define ON_WM_DESTROY()                                                                            \
    {                                                                                              \
        ::win::WM_DESTROY, 0, 0, 0, nullptr, AFX_THUNK(self->OnDestroy(); return true;)            \
    }                                                                                              \
    ,
// The last message a window receives; its children are already gone by now.
#define ON_WM_NCDESTROY()                                                                          \
    {                                                                                              \
        ::win::WM_NCDESTROY, 0, 0, 0, nullptr, AFX_THUNK(self->OnNcDestroy(); return true;)        \
    }                                                                                              \
    ,
// A handler without a return value leaves *r untouched, here and in the similar entries. An
// OnPaint that neither begins painting itself nor calls Default leaves the area invalid, and the
// system keeps sending WM_PAINT.
#define ON_WM_PAINT()                                                                              \
    {                                                                                              \
        ::win::WM_PAINT, 0, 0, 0, nullptr, AFX_THUNK(self->OnPaint(); return true;)                \
    }                                                                                              \
    ,
// The DC belongs to the sender, so a CDC on the stack only borrows it. The handle is cleared
// before the wrapper is destroyed, which keeps the destructor from acting on it; a handler must
// not keep the CDC pointer. A nonzero result tells the system the background is done.
#define ON_WM_ERASEBKGND()                                                                         \
    {                                                                                              \
        ::win::WM_ERASEBKGND, 0, 0, 0, nullptr,                                                    \
            AFX_THUNK(::win::CDC dc; dc.m_hDC = reinterpret_cast<::win::HDC>(w);                   \
                      *r = self->OnEraseBkgnd(&dc); dc.m_hDC = nullptr; return true;)              \
    }                                                                                              \
    ,
#define ON_WM_TIMER()                                                                              \
    {                                                                                              \
        ::win::WM_TIMER, 0, 0, 0, nullptr,                                                         \
            AFX_THUNK(self->OnTimer(::win::UINT_PTR(w)); return true;)                             \
    }                                                                                              \
    ,
// The low word of lParam is the client width and the high word the height: 0x01E00280 arrives as
// cx 640 and cy 480. A minimized window reports 0 by 0, so layout code must cope with empty sizes.
#define ON_WM_SIZE()                                                                               \
    {                                                                                              \
        ::win::WM_SIZE, 0, 0, 0, nullptr,                                                          \
            AFX_THUNK(                                                                             \
                self->OnSize(::win::UINT(w), ::win::GET_X_LPARAM(l), ::win::GET_Y_LPARAM(l));      \
                return true;)                                                                      \
    }                                                                                              \
    ,
// The position is that of the client area and is read as signed: 0xFFF8FFF8 arrives as -8, -8.
#define ON_WM_MOVE()                                                                               \
    {                                                                                              \
        ::win::WM_MOVE, 0, 0, 0, nullptr,                                                          \
            AFX_THUNK(self->OnMove(::win::GET_X_LPARAM(l), ::win::GET_Y_LPARAM(l)); return true;)  \
    }                                                                                              \
    ,
// wParam is the window losing the focus. It can be null, in which case the handler gets a null
// pointer.
#define ON_WM_SETFOCUS()                                                                           \
    {                                                                                              \
        ::win::WM_SETFOCUS, 0, 0, 0, nullptr,                                                      \
            AFX_THUNK(self->OnSetFocus(AFX_CWND(w)); return true;)                                 \
    }                                                                                              \
    ,
// Here wParam is the window gaining the focus, again possibly null.
#define ON_WM_KILLFOCUS()                                                                          \
    {                                                                                              \
        ::win::WM_KILLFOCUS, 0, 0, 0, nullptr,                                                     \
            AFX_THUNK(self->OnKillFocus(AFX_CWND(w)); return true;)                                \
    }                                                                                              \
    ,
#define ON_WM_ENABLE()                                                                             \
    {                                                                                              \
        ::win::WM_ENABLE, 0, 0, 0, nullptr,                                                        \
            AFX_THUNK(self->OnEnable(::win::BOOL(w)); return true;)                                \
    }                                                                                              \
    ,
// A status of 0 means that ShowWindow was called; other values name a change in the owner or
// another window as the cause.
#define ON_WM_SHOWWINDOW()                                                                         \
    {                                                                                              \
        ::win::WM_SHOWWINDOW, 0, 0, 0, nullptr,                                                    \
            AFX_THUNK(self->OnShowWindow(::win::BOOL(w), ::win::UINT(l)); return true;)            \
    }                                                                                              \
    ,
// DefWindowProc answers this message by destroying the window, so a handler that returns without
// calling Default keeps it open.
#define ON_WM_CLOSE()                                                                              \
    {                                                                                              \
        ::win::WM_CLOSE, 0, 0, 0, nullptr, AFX_THUNK(self->OnClose(); return true;)                \
    }                                                                                              \
    ,
// Shared by the mouse messages that carry key and button state in wParam and a client-area
// position in lParam.
#define AFX_MOUSE_ENTRY(message, memberFxn)                                                        \
    {                                                                                              \
        message, 0, 0, 0, nullptr,                                                                 \
            AFX_THUNK(self->memberFxn(::win::UINT(w), AFX_POINT(l)); return true;)                 \
    }                                                                                              \
    ,
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(::win::WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(::win::WM_LBUTTONUP, OnLButtonUp)
// Double-clicks are reported only to windows whose class has CS_DBLCLKS; other windows see a
// second button-down instead.
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(::win::WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(::win::WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(::win::WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE_ENTRY(::win::WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_MOUSE_ENTRY(::win::WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_MOUSE_ENTRY(::win::WM_MBUTTONUP, OnMButtonUp)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(::win::WM_MOUSEMOVE, OnMouseMove)
// Like WM_MOUSELEAVE, this comes only after a TrackMouseEvent request, and each request is used up
// by the message it produces, so it must be renewed.
#define ON_WM_MOUSEHOVER() AFX_MOUSE_ENTRY(::win::WM_MOUSEHOVER, OnMouseHover)
#define ON_WM_MOUSELEAVE()                                                                         \
    {                                                                                              \
        ::win::WM_MOUSELEAVE, 0, 0, 0, nullptr, AFX_THUNK(self->OnMouseLeave(); return true;)      \
    }                                                                                              \
    ,
// The window gaining the capture is in lParam, unlike the focus entries, which use wParam. It is
// null when the capture was simply released.
#define ON_WM_CAPTURECHANGED()                                                                     \
    {                                                                                              \
        ::win::WM_CAPTURECHANGED, 0, 0, 0, nullptr,                                                \
            AFX_THUNK(self->OnCaptureChanged(AFX_CWND(l)); return true;)                           \
    }                                                                                              \
    ,
// The low word of lParam is the hit-test code and the high word the mouse message: 0x02000001 is
// HTCLIENT with WM_MOUSEMOVE. A TRUE result stops further processing, so a handler that has set
// its cursor returns TRUE to keep it from being replaced.
#define ON_WM_SETCURSOR()                                                                          \
    {                                                                                              \
        ::win::WM_SETCURSOR, 0, 0, 0, nullptr,                                                     \
            AFX_THUNK(*r = self->OnSetCursor(AFX_CWND(w), ::win::LOWORD(::win::WPARAM(l)),         \
                                             ::win::HIWORD(::win::WPARAM(l)));                     \
                      return true;)                                                                \
    }                                                                                              \
    ,
// Splits lParam into the repeat count and the upper 16 flag bits. For a released A key lParam is
// typically 0xC01E0001: repeat 1 and flags 0xC01E, where 0x1E is the scan code, 0x4000 says the
// key was down before and 0x8000 that it is being released.
#define AFX_KEY_ENTRY(message, memberFxn)                                                          \
    {                                                                                              \
        message, 0, 0, 0, nullptr,                                                                 \
            AFX_THUNK(self->memberFxn(::win::UINT(w), ::win::LOWORD(::win::WPARAM(l)),             \
                                      ::win::HIWORD(::win::WPARAM(l)));                            \
                      return true;)                                                                \
    }                                                                                              \
    ,
// Here wParam is a character code, while the key-down and key-up entries below carry a virtual-key
// code.
#define ON_WM_CHAR() AFX_KEY_ENTRY(::win::WM_CHAR, OnChar)
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY(::win::WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY(::win::WM_KEYUP, OnKeyUp)
// DefWindowProc turns these into system commands such as Alt+F4, so a handler should pass on the
// keys it does not use.
#define ON_WM_SYSKEYDOWN() AFX_KEY_ENTRY(::win::WM_SYSKEYDOWN, OnSysKeyDown)
#define ON_WM_SYSCHAR() AFX_KEY_ENTRY(::win::WM_SYSCHAR, OnSysChar)
// The result is a set of DLGC_ bits telling the dialog navigation which keys the control wants for
// itself, such as arrows or Tab.
#define ON_WM_GETDLGCODE()                                                                         \
    {                                                                                              \
        ::win::WM_GETDLGCODE, 0, 0, 0, nullptr, AFX_THUNK(*r = self->OnGetDlgCode(); return true;) \
    }                                                                                              \
    ,
// The point is in screen coordinates. A menu asked for from the keyboard sends lParam -1, which
// the signed reading turns into the point (-1, -1), so a handler must choose a place itself in
// that case.
#define ON_WM_CONTEXTMENU()                                                                        \
    {                                                                                              \
        ::win::WM_CONTEXTMENU, 0, 0, 0, nullptr,                                                   \
            AFX_THUNK(self->OnContextMenu(AFX_CWND(w), AFX_POINT(l)); return true;)                \
    }                                                                                              \
    ,
// The position has only 16 bits and means something only for the thumb codes: a thumb at 70000
// would arrive as 4464, so larger ranges have to be read from the scroll bar. lParam is 0 for the
// window's own scroll bar, which gives a null scrollBar.
#define ON_WM_HSCROLL()                                                                            \
    {                                                                                              \
        ::win::WM_HSCROLL, 0, 0, 0, nullptr,                                                       \
            AFX_THUNK(self->OnHScroll(::win::LOWORD(w), ::win::HIWORD(w),                          \
                                      reinterpret_cast<::win::CScrollBar*>(AFX_CWND(l)));          \
                      return true;)                                                                \
    }                                                                                              \
    ,
#define ON_WM_VSCROLL()                                                                            \
    {                                                                                              \
        ::win::WM_VSCROLL, 0, 0, 0, nullptr,                                                       \
            AFX_THUNK(self->OnVScroll(::win::LOWORD(w), ::win::HIWORD(w),                          \
                                      reinterpret_cast<::win::CScrollBar*>(AFX_CWND(l)));          \
                      return true;)                                                                \
    }                                                                                              \
    ,
// The DC is borrowed as in ON_WM_ERASEBKGND. The system uses the returned brush after the handler
// has finished and does not delete it, so it must be kept somewhere longer-lived than a local.
#define AFX_CTLCOLOR_ENTRY(message, type)                                                          \
    {                                                                                              \
        message, 0, 0, 0, nullptr,                                                                 \
            AFX_THUNK(                                                                             \
                ::win::CDC dc; dc.m_hDC = reinterpret_cast<::win::HDC>(w);                         \
                *r = reinterpret_cast<::win::LRESULT>(self->OnCtlColor(&dc, AFX_CWND(l), type));   \
                dc.m_hDC = nullptr; return true;)                                                  \
    }                                                                                              \
    ,
// Expands to seven entries that lead to one OnCtlColor, told apart by the type constant. An edit
// control that is disabled or read-only asks through WM_CTLCOLORSTATIC, so it arrives as
// CTLCOLOR_STATIC, not CTLCOLOR_EDIT.
#define ON_WM_CTLCOLOR()                                                                           \
    AFX_CTLCOLOR_ENTRY(::win::WM_CTLCOLORMSGBOX, ::win::CTLCOLOR_MSGBOX)                           \
    AFX_CTLCOLOR_ENTRY(::win::WM_CTLCOLOREDIT, ::win::CTLCOLOR_EDIT)                               \
    AFX_CTLCOLOR_ENTRY(::win::WM_CTLCOLORLISTBOX, ::win::CTLCOLOR_LISTBOX)                         \
    AFX_CTLCOLOR_ENTRY(::win::WM_CTLCOLORBTN, ::win::CTLCOLOR_BTN)                                 \
    AFX_CTLCOLOR_ENTRY(::win::WM_CTLCOLORDLG, ::win::CTLCOLOR_DLG)                                 \
    AFX_CTLCOLOR_ENTRY(::win::WM_CTLCOLORSCROLLBAR, ::win::CTLCOLOR_SCROLLBAR)                     \
    AFX_CTLCOLOR_ENTRY(::win::WM_CTLCOLORSTATIC, ::win::CTLCOLOR_STATIC)
// The control's own colours, asked of it by its parent: HBRUSH CtlColor(CDC*, UINT).
#define ON_WM_CTLCOLOR_REFLECT()                                                                   \
    {                                                                                              \
        ::win::WM_REFLECT_BASE + 0x0019, 0, 0, 0, nullptr,                                         \
            AFX_THUNK(auto* c = reinterpret_cast<::win::AFX_CTLCOLOR*>(l); ::win::CDC dc;          \
                      dc.m_hDC = c->hDC;                                                           \
                      *r = reinterpret_cast<::win::LRESULT>(self->CtlColor(&dc, c->nCtlType));     \
                      dc.m_hDC = nullptr; return *r != 0;)                                         \
    }                                                                                              \
    ,
// Adding WM_REFLECT_BASE keeps a notification the control sent to its parent apart from a
// WM_HSCROLL for the control's own scroll bar. HScroll needs no scroll bar argument because self
// is the control. It returns true unconditionally, so the parent does not get the message.
#define ON_WM_HSCROLL_REFLECT()                                                                    \
    {                                                                                              \
        ::win::WM_REFLECT_BASE + ::win::WM_HSCROLL, 0, 0, 0, nullptr,                              \
            AFX_THUNK(self->HScroll(::win::LOWORD(w), ::win::HIWORD(w)); return true;)             \
    }                                                                                              \
    ,
// The vertical counterpart calls VScroll, which the control class must declare, since CWnd has no
// default for it.
#define ON_WM_VSCROLL_REFLECT()                                                                    \
    {                                                                                              \
        ::win::WM_REFLECT_BASE + ::win::WM_VSCROLL, 0, 0, 0, nullptr,                              \
            AFX_THUNK(self->VScroll(::win::LOWORD(w), ::win::HIWORD(w)); return true;)             \
    }                                                                                              \
    ,
// The point is in screen coordinates, and the HT code returned decides how the system treats the
// mouse there; HTCAPTION, for instance, lets the user drag the window by that spot.
#define ON_WM_NCHITTEST()                                                                          \
    {                                                                                              \
        ::win::WM_NCHITTEST, 0, 0, 0, nullptr,                                                     \
            AFX_THUNK(*r = self->OnNcHitTest(AFX_POINT(l)); return true;)                          \
    }                                                                                              \
    ,
// The handler gets the sender's own structure, so what it writes there changes the move before it
// happens. With SWP_NOMOVE or SWP_NOSIZE in the flags, the position or the size fields are not
// meaningful.
#define ON_WM_WINDOWPOSCHANGING()                                                                  \
    {                                                                                              \
        ::win::WM_WINDOWPOSCHANGING, 0, 0, 0, nullptr,                                             \
            AFX_THUNK(self->OnWindowPosChanging(reinterpret_cast<::win::WINDOWPOS*>(l));           \
                      return true;)                                                                \
    }                                                                                              \
    ,
// DefWindowProc sends WM_SIZE and WM_MOVE while handling this message, so a handler that does not
// pass it on stops OnSize and OnMove from being called.
#define ON_WM_WINDOWPOSCHANGED()                                                                   \
    {                                                                                              \
        ::win::WM_WINDOWPOSCHANGED, 0, 0, 0, nullptr,                                              \
            AFX_THUNK(self->OnWindowPosChanged(reinterpret_cast<::win::WINDOWPOS*>(l));            \
                      return true;)                                                                \
    }                                                                                              \
    ,
// Can arrive during creation, even before WM_CREATE, so a handler must not count on child controls
// or anything else OnCreate sets up.
#define ON_WM_GETMINMAXINFO()                                                                      \
    {                                                                                              \
        ::win::WM_GETMINMAXINFO, 0, 0, 0, nullptr,                                                 \
            AFX_THUNK(self->OnGetMinMaxInfo(reinterpret_cast<::win::MINMAXINFO*>(l));              \
                      return true;)                                                                \
    }                                                                                              \
    ,
// DefWindowProc releases the mouse capture here, so a handler that ends its own drag should still
// call Default.
#define ON_WM_CANCELMODE()                                                                         \
    {                                                                                              \
        ::win::WM_CANCELMODE, 0, 0, 0, nullptr, AFX_THUNK(self->OnCancelMode(); return true;)      \
    }                                                                                              \
    ,
// The update region in wParam is not handed to the handler. Default still passes it on, and
// without that call the standard frame and caption are not drawn.
#define ON_WM_NCPAINT()                                                                            \
    {                                                                                              \
        ::win::WM_NCPAINT, 0, 0, 0, nullptr, AFX_THUNK(self->OnNcPaint(); return true;)            \
    }                                                                                              \
    ,
// The cast to int brings back the negative index in wParam: -16 (GWL_STYLE) or -20 (GWL_EXSTYLE)
// tells which set of styles changed. The structure holds the old and the new value.
#define ON_WM_STYLECHANGED()                                                                       \
    {                                                                                              \
        ::win::WM_STYLECHANGED, 0, 0, 0, nullptr,                                                  \
            AFX_THUNK(self->OnStyleChanged(int(w), reinterpret_cast<::win::STYLESTRUCT*>(l));      \
                      return true;)                                                                \
    }                                                                                              \
    ,
