// Attaching objects to windows, the class library's window procedure, message dispatch
// through the maps, reflection, and the wrappers of the system's window calls.
#include "host/win/afx/Wnd.h"

#include "host/win/Debug.h"
#include "host/win/Dialog.h"
#include "host/win/LastError.h"
#include "host/win/afx/Dialog.h"
#include "host/win/afx/WinApp.h"

#include <map>
#include <memory>
#include <unordered_map>

namespace win
{

// ---------------------------------------------------------------------------------------
// Message maps

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The root of every chain: the single entry has no function, which ends a search of the
    // entries, and the null base ends the walk through the maps.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void*, void*)
{
    // The code carries two values: the notification in the low word and the message in the high
    // word, where 0 stands for WM_COMMAND. A plain 0x0300 is therefore notification 0x0300 of
    // WM_COMMAND, while ReflectChildNotify fills the high word to reach the reflected entries.
    UINT message = HIWORD(DWORD(code));
    const UINT notification = LOWORD(DWORD(code));
    if (message == 0)
        message = WM_COMMAND;
    // Maps are walked from the object's own class towards its bases, so a derived entry wins over
    // a base entry for the same command.
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfn; ++e)
            if (!e->pnRegisteredMessage && e->nMessage == message && e->nCode == notification &&
                id >= e->nID && id <= e->nLastID)
            {
                LRESULT result = 0;
                // The first match ends the search even when its function answers false; later
                // entries and base maps are not tried. The handler's result value is dropped.
                return e->pfn(this, WPARAM(id), 0, &result) ? TRUE : FALSE;
            }
    return FALSE;
}

// Searches a single map; OnWndMsg does the walk along the bases.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message)
{
    for (const AFX_MSGMAP_ENTRY* e = map ? map->lpEntries : nullptr; e && e->pfn; ++e)
    {
        if (e->pnRegisteredMessage)
        {
            // A registered message gets its number at run time, so it is read through the pointer
            // at each search. A variable still holding 0 must not match message 0.
            if (*e->pnRegisteredMessage == message && message != 0)
                return e;
        }
        else if (e->nMessage == message && e->nCode == 0 && e->nID == 0 &&
                 e->nMessage != WM_COMMAND)
            return e;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// Handle maps

// The parts of CWnd the window procedure and the creation hook reach.
class CWndAccess
{
public:
    // Ties the object to a window that is being created. It takes the same steps as SubclassWindow
    // but stays silent when the window cannot be attached.
    static void Hook(CWnd* wnd, HWND hwnd)
    {
        if (!wnd->Attach(hwnd))
            return;
        wnd->PreSubclassWindow();
        WNDPROC old = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
        // If the class already uses AfxWndProc there is no earlier procedure. Storing it would
        // make DefWindowProc call back into AfxWndProc without end.
        if (old != &AfxWndProc)
            wnd->m_pfnSuper = old;
    }
};

namespace
{

struct HandleMaps
{
    // Attached objects, one per window. The map does not own them; Detach takes an entry out.
    std::unordered_map<HWND, CWnd*> permanent;
    // Wrappers made by FromHandle for windows without an object, owned by this map.
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;
};

HandleMaps& Maps()
{
    // Never destroyed: objects of modules unloaded at exit may still look themselves up.
    static auto* maps = new HandleMaps;
    return *maps;
}

// The message being handled on this thread, from which Default and ReflectLastMsg take their
// arguments.
thread_local MSG t_currentMessage;
// The object waiting for its window; the first window created after AfxHookWindowCreate takes it.
thread_local CWnd* t_windowInit = nullptr;
thread_local HHOOK t_createHook = nullptr;
// Counts the creations in progress, so that nested ones share one hook.
thread_local int t_createDepth = 0;

LRESULT CreateHook(int code, WPARAM wParam, LPARAM lParam)
{
    // This notification comes before the window gets its first creation messages, so the object
    // handles WM_NCCREATE and WM_CREATE as well. Attaching after CreateWindowEx returned would
    // miss them.
    if (code == HCBT_CREATEWND && t_windowInit)
    {
        CWnd* wnd = t_windowInit;
        // Cleared before the hook work, so that a window created from PreSubclassWindow or from a
        // creation handler is not taken for this object's.
        t_windowInit = nullptr;
        HWND hwnd = reinterpret_cast<HWND>(wParam);
        CWndAccess::Hook(wnd, hwnd);
    }
    // The answer of the remaining hooks is passed on, since a nonzero one refuses the window.
    return CallNextHookEx(t_createHook, code, wParam, lParam);
}

void Report(const std::u16string& text)
{
    OutputDebugString((text + u"\n").c_str());
}

} // namespace

// Makes no wrapper, so null tells that no object is attached. Dispatch and reflection depend on
// that difference.
CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    auto& permanent = Maps().permanent;
    auto it = permanent.find(hwnd);
    return it == permanent.end() ? nullptr : it->second;
}

// Prefers the attached object and otherwise answers a wrapper, the same one for as long as the
// window lives. Callers should not store a wrapper: Attach and later FromHandle calls can delete
// it.
CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    if (CWnd* wnd = FromHandlePermanent(hwnd))
        return wnd;
    auto& temporary = Maps().temporary;
    auto it = temporary.find(hwnd);
    if (it != temporary.end())
    {
        // A handle left over from a destroyed window must not bring back its old wrapper.
        if (::win::IsWindow(hwnd))
            return it->second.get();
        temporary.erase(it);
    }
    if (!::win::IsWindow(hwnd))
        return nullptr;
    // Wrappers of windows that are gone are dropped before a new one is made.
    for (auto t = temporary.begin(); t != temporary.end();)
    {
        if (!::win::IsWindow(t->first))
        {
            t->second->m_hWnd = nullptr;
            // erase answers the next position, as the erased iterator can no longer be advanced.
            t = temporary.erase(t);
        }
        else
            ++t;
    }
    auto wrapper = std::make_unique<CWnd>();
    wrapper->m_hWnd = hwnd;
    // Marks the object so that its destructor leaves the window alone; otherwise dropping a
    // wrapper would destroy a window it does not own.
    wrapper->m_temporary = true;
    // Taken before the move, which empties the unique_ptr.
    CWnd* result = wrapper.get();
    temporary[hwnd] = std::move(wrapper);
    return result;
}

// Keeps windows and objects paired one to one: it refuses a null handle, an object that has a
// window, and a window that has an object. The window procedure is not touched, so Attach alone
// brings the object no messages.
BOOL CWnd::Attach(HWND hwnd)
{
    if (!hwnd || m_hWnd || FromHandlePermanent(hwnd))
        return FALSE;
    m_hWnd = hwnd;
    Maps().permanent[hwnd] = this;
    // A temporary wrapper of the same window is no longer needed.
    auto& temporary = Maps().temporary;
    if (auto it = temporary.find(hwnd); it != temporary.end())
    {
        it->second->m_hWnd = nullptr;
        // Deletes the wrapper, so pointers that FromHandle gave out for this window earlier are no
        // longer valid.
        temporary.erase(it);
    }
    return TRUE;
}

// Separates the two without destroying the window or putting back its procedure; UnsubclassWindow
// does the latter first.
HWND CWnd::Detach()
{
    HWND hwnd = m_hWnd;
    if (hwnd)
    {
        auto& permanent = Maps().permanent;
        auto it = permanent.find(hwnd);
        // Only this object's own entry is removed, not one that another object holds for the same
        // handle.
        if (it != permanent.end() && it->second == this)
            permanent.erase(it);
    }
    m_hWnd = nullptr;
    return hwnd;
}

CWnd::~CWnd()
{
    if (m_temporary)
        return;
    // The window is destroyed only if it still exists and is still mapped to this object; a handle
    // whose window has gone needs only the Detach below.
    if (m_hWnd && ::win::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this)
    {
        // Only CWnd's own handling runs now: the derived parts are gone.
        ::win::DestroyWindow(m_hWnd);
    }
    Detach();
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!Attach(hwnd))
    {
        Report(u"CWnd::SubclassWindow: the window is null or belongs to another object");
        return FALSE;
    }
    // Runs while the old procedure is still in place, but with m_hWnd already set, so an override
    // can use the window.
    PreSubclassWindow();
    WNDPROC old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    if (old != &AfxWndProc)
        m_pfnSuper = old;
    return TRUE;
}

// Answers FALSE for a missing parent or control without the report that SubclassWindow makes.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    HWND control = parent ? ::win::GetDlgItem(parent->m_hWnd, int(id)) : nullptr;
    return control ? SubclassWindow(control) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd)
        return nullptr;
    // Without a stored procedure the window keeps AfxWndProc, which passes its messages to the
    // system default once no object is found.
    if (m_pfnSuper)
        SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

// ---------------------------------------------------------------------------------------
// Creation

void AfxHookWindowCreate(CWnd* wnd)
{
    // The hook is there only while a window is being made (creations may nest).
    if (t_createDepth++ == 0)
        t_createHook = SetWindowsHookEx(WH_CBT, &CreateHook, nullptr, GetCurrentThreadId());
    // Each call needs a matching AfxUnhookWindowCreate. If a WM_CREATE handler makes a child,
    // depth goes 1, 2, 1, 0 and the hook is removed only at the end; the outer object was taken
    // before the child's is set here.
    t_windowInit = wnd;
}

// Answers true when no window took the object, which means that creation failed before the hook
// was reached.
bool AfxUnhookWindowCreate()
{
    const bool pending = t_windowInit != nullptr;
    // An object left here would be attached to the next window created on this thread under a
    // hook.
    t_windowInit = nullptr;
    if (t_createDepth > 0 && --t_createDepth == 0)
    {
        UnhookWindowsHookEx(t_createHook);
        t_createHook = nullptr;
    }
    return pending;
}

// An override may change the structure, and CreateEx creates the window from the changed values;
// FALSE cancels the creation.
BOOL CWnd::PreCreateWindow(CREATESTRUCT&)
{
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU idOrMenu, LPVOID param)
{
    if (m_hWnd)
    {
        Report(u"CWnd::CreateEx: the object already has a window");
        return FALSE;
    }
    CREATESTRUCT cs;
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = LONG(style);
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.hwndParent = parent;
    cs.hMenu = idOrMenu;
    // The current module state decides the instance, so a module must have switched to its own
    // state for its classes to be found.
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = param;
    if (!PreCreateWindow(cs))
    {
        // An object that deletes itself in PostNcDestroy is released on this path too, so nothing
        // of it may be used afterwards.
        PostNcDestroy();
        return FALSE;
    }
    // The hook surrounds only the system call, after PreCreateWindow, so windows made by an
    // override of that are not taken for this one.
    AfxHookWindowCreate(this);
    HWND hwnd = ::win::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, DWORD(cs.style),
                                      cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent, cs.hMenu,
                                      cs.hInstance, cs.lpCreateParams);
    AfxUnhookWindowCreate();
    if (!hwnd)
    {
        // A window refused during its creation has been detached by its WM_NCDESTROY.
        if (m_hWnd && !::win::IsWindow(m_hWnd))
            Detach();
        return FALSE;
    }
    // A created window counts as success only if the hook attached it to this object and it is
    // still attached.
    return m_hWnd == hwnd;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, LPVOID param)
{
    // Converts edges to a size and passes a child's id in the menu argument, as the system expects
    // for child windows. A rect of 10, 20, 110, 50 becomes position 10, 20 and size 100 by 30.
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, SafeHwnd(parent),
                    reinterpret_cast<HMENU>(uintptr_t(id)), param);
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, void*)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, nullptr);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd)
        return FALSE;
    // WM_NCDESTROY arrives during this call and leads to AfterNcDestroy, where the object may
    // delete itself; members must not be touched after it.
    return ::win::DestroyWindow(m_hWnd);
}

void CWnd::PreSubclassWindow() {}

// The last call an object gets for its window, and so the place where an object on the heap can
// delete itself.
void CWnd::PostNcDestroy() {}

// ---------------------------------------------------------------------------------------
// The window procedure

WNDPROC AfxGetAfxWndProc()
{
    return &AfxWndProc;
}

// Valid for the calling thread while a message is handled. The pointer refers to the live record,
// so its contents change during nested messages; copy it to keep it.
const MSG* AfxGetCurrentMessage()
{
    return &t_currentMessage;
}

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    // A window whose object has been detached can still receive messages and has to be answered.
    if (!wnd)
        return ::win::DefWindowProc(hwnd, message, wParam, lParam);
    return AfxCallWndProc(wnd, hwnd, message, wParam, lParam);
}

LRESULT AfxCallWndProc(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handlers often send further messages, which come through here again. Without saving and
    // restoring, a Default called after such a nested message would forward the wrong one.
    const MSG previous = t_currentMessage;
    t_currentMessage = MSG{};
    t_currentMessage.hwnd = hwnd;
    t_currentMessage.message = message;
    t_currentMessage.wParam = wParam;
    t_currentMessage.lParam = lParam;
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // The last message: the object lets go of the window (the handler may have deleted the
    // object, so it is looked up again).
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd)
        wnd->AfterNcDestroy();
    t_currentMessage = previous;
    return result;
}

// Lets go of the window in a fixed order: procedure, map entry, then PostNcDestroy last, because
// the object may not exist after it.
void CWnd::AfterNcDestroy()
{
    HWND hwnd = m_hWnd;
    // The old procedure is put back only while AfxWndProc is on top. If other code subclassed the
    // window later, writing here would cut that code out.
    if (m_pfnSuper &&
        reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd, GWLP_WNDPROC)) == &AfxWndProc)
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    Detach();
    PostNcDestroy();
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // FALSE covers both a missing handler and one that declined, and in either case the previous
    // procedure decides the result.
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window subclassed from another class, such as a system control, keeps its own behaviour
    // through this call; other windows go to the system default.
    if (m_pfnSuper)
        return CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::win::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Repeats the message with its original parameters, so a handler that changes its own arguments
// does not affect what the previous procedure sees.
LRESULT CWnd::Default()
{
    return DefWindowProc(t_currentMessage.message, t_currentMessage.wParam,
                         t_currentMessage.lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT answer = 0;
    // Commands are matched by id and notification and take their own path through OnCommand; the
    // walk below never sees them.
    if (message == WM_COMMAND)
    {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        if (result)
            *result = 1;
        return TRUE;
    }
    for (const AFX_MSGMAP* map = GetMessageMap(); map;
         map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        if (const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(map, message))
        {
            // A handler that declines ends the search: base class maps are skipped and default
            // handling follows.
            if (!e->pfn(this, wParam, lParam, &answer))
                return FALSE;
            if (result)
                *result = answer;
            return TRUE;
        }
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // For wParam 0x03000065 the id is 0x65, or 101, and the notification is 0x0300. lParam holds
    // the control's window, or null when the command comes from a menu.
    const UINT id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control)
    {
        // The control's own object has the first chance at its notification; the parent's maps are
        // tried only if it declines.
        if (ReflectLastMsg(control))
            return TRUE;
        // Notifications of a control without an id are not looked up in the maps, where id 0 would
        // be ambiguous.
        if (id == 0)
            return FALSE;
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

// Offers the parent's message to the child that caused it. It uses the thread's current message,
// so it must be called while that message is being handled, before the record changes.
BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* result)
{
    CWnd* wnd = FromHandlePermanent(child);
    // Only a control with an attached object can answer; no temporary wrapper is made for one.
    if (!wnd)
        return FALSE;
    const MSG& m = t_currentMessage;
    return wnd->OnChildNotify(m.message, m.wParam, m.lParam, result);
}

// The child's side of reflection; an override sees the parent's original message before it is
// translated to the reflected form.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    switch (message)
    {
    case WM_COMMAND:
    {
        const int code = HIWORD(wParam);
        // Packs the notification low and the reflected message high, which is how OnCmdMsg unpacks
        // them. The id is 0 because the control is answering for itself. The qualified call goes
        // straight to the map search and bypasses an override of OnCmdMsg.
        if (CCmdTarget::OnCmdMsg(0, int(MAKELPARAM(WORD(code), WORD(WM_REFLECT_BASE + WM_COMMAND))),
                                 nullptr, nullptr))
        {
            if (result)
                *result = 1;
            return TRUE;
        }
        return FALSE;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        return OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, result);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    {
        // The colour messages share one reflected message, and their distance from
        // WM_CTLCOLORMSGBOX becomes the type: WM_CTLCOLOREDIT, 0x0133 minus 0x0132, gives 1. The
        // structure is on the stack, so a handler must not keep its address.
        AFX_CTLCOLOR colour{m_hWnd, reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
        return OnWndMsg(WM_REFLECT_BASE + 0x0019, 0, LPARAM(&colour), result);
    }
    default:
        return FALSE;
    }
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

// Offers a message to the objects from its target window up through the parents, until one uses
// it.
BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg)
{
    for (HWND h = msg ? msg->hwnd : nullptr; h; h = ::win::GetAncestor(h, GA_PARENT))
    {
        if (h == ::win::GetDesktopWindow())
            break;
        if (CWnd* wnd = FromHandlePermanent(h))
            if (wnd->PreTranslateMessage(msg))
                return TRUE;
        // Checked after the window had its turn, so stop itself is still asked. A null stop lets
        // the walk run to the top.
        if (h == stop)
            break;
    }
    return FALSE;
}

bool AfxPreTranslateMessage(MSG* msg)
{
    if (CWnd::WalkPreTranslateTree(nullptr, msg))
        return true;
    // Windows of plain dialogs still get their keyboard navigation.
    bool objectDialog = false;
    for (HWND h = msg->hwnd; h && h != ::win::GetDesktopWindow();
         h = ::win::GetAncestor(h, GA_PARENT))
        if (dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(h)))
            objectDialog = true;
    return !objectDialog && DialogPreTranslate(msg);
}

void CWnd::DoDataExchange(CDataExchange*) {}

// Runs the exchange in one direction, chosen by saveAndValidate. A failing item ends it by an
// exception, which becomes FALSE here; values exchanged before that item are not rolled back.
BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    try
    {
        DoDataExchange(&dx);
    }
    catch (const CDataExchangeFailure&)
    {
        return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Default handlers: the message goes on to the previous procedure.

int CWnd::OnCreate(LPCREATESTRUCT)
{
    // The answer matters: -1 from WM_CREATE makes the window's creation fail.
    return int(Default());
}
void CWnd::OnDestroy()
{
    Default();
}
void CWnd::OnNcDestroy()
{
    Default();
}
void CWnd::OnPaint()
{
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*)
{
    // Nonzero tells the system that the background has been erased.
    return BOOL(Default());
}
void CWnd::OnTimer(UINT_PTR)
{
    Default();
}
void CWnd::OnSize(UINT, int, int)
{
    Default();
}
void CWnd::OnMove(int, int)
{
    Default();
}
void CWnd::OnSetFocus(CWnd*)
{
    Default();
}
void CWnd::OnKillFocus(CWnd*)
{
    Default();
}
void CWnd::OnEnable(BOOL)
{
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT)
{
    Default();
}
void CWnd::OnClose()
{
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint)
{
    Default();
}
void CWnd::OnMButtonDown(UINT, CPoint)
{
    Default();
}
void CWnd::OnMButtonUp(UINT, CPoint)
{
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint)
{
    Default();
}
void CWnd::OnMouseHover(UINT, CPoint)
{
    Default();
}
void CWnd::OnMouseLeave()
{
    Default();
}
void CWnd::OnCaptureChanged(CWnd*)
{
    Default();
}
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT)
{
    // TRUE means that the cursor has been set and stops further processing by parent windows.
    return BOOL(Default());
}
void CWnd::OnChar(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSysKeyDown(UINT, UINT, UINT)
{
    Default();
}
void CWnd::OnSysChar(UINT, UINT, UINT)
{
    Default();
}
UINT CWnd::OnGetDlgCode()
{
    return UINT(Default());
}
void CWnd::OnContextMenu(CWnd*, CPoint)
{
    Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar* scrollBar)
{
    // A null scrollBar means the window's own bars, which have no child to reflect to. The cast
    // does not adjust the pointer, so it relies on the CWnd part lying at the start of CScrollBar.
    if (scrollBar && ReflectLastMsg(reinterpret_cast<CWnd*>(scrollBar)->m_hWnd))
        return;
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar* scrollBar)
{
    if (scrollBar && ReflectLastMsg(reinterpret_cast<CWnd*>(scrollBar)->m_hWnd))
        return;
    Default();
}
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* wnd, UINT)
{
    LRESULT result = 0;
    // The control may choose its own brush; only when it declines does the previous procedure
    // choose one.
    if (wnd && ReflectLastMsg(wnd->m_hWnd, &result))
        return reinterpret_cast<HBRUSH>(result);
    return reinterpret_cast<HBRUSH>(Default());
}
LRESULT CWnd::OnNcHitTest(CPoint)
{
    return Default();
}
void CWnd::OnWindowPosChanging(WINDOWPOS*)
{
    Default();
}
void CWnd::OnWindowPosChanged(WINDOWPOS*)
{
    Default();
}
void CWnd::OnGetMinMaxInfo(MINMAXINFO*)
{
    Default();
}
void CWnd::OnCancelMode()
{
    Default();
}
void CWnd::OnNcPaint()
{
    Default();
}
void CWnd::OnStyleChanged(int, LPSTYLESTRUCT)
{
    Default();
}

// The window's own map: the messages whose default handling reflects them first.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------
// The system's calls on this window

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::win::SendMessage(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::win::PostMessage(m_hWnd, message, wParam, lParam);
}

void CWnd::SetWindowText(LPCTSTR text)
{
    ::win::SetWindowText(m_hWnd, text);
}

int CWnd::GetWindowText(LPTSTR buffer, int size) const
{
    return ::win::GetWindowText(m_hWnd, buffer, size);
}

void CWnd::GetWindowText(CString& text) const
{
    text = CString(GetWindowTextString(m_hWnd));
}

int CWnd::GetWindowTextLength() const
{
    return ::win::GetWindowTextLength(m_hWnd);
}

// As with the other methods here that answer a CWnd, the result may be a temporary wrapper and is
// null when there is no such window.
CWnd* CWnd::GetDlgItem(int id) const
{
    return FromHandle(::win::GetDlgItem(m_hWnd, id));
}

int CWnd::GetDlgCtrlID() const
{
    return ::win::GetDlgCtrlID(m_hWnd);
}

// Answers the previous id, as SetWindowLongPtr does.
int CWnd::SetDlgCtrlID(int id)
{
    return int(SetWindowLongPtr(m_hWnd, GWLP_ID, id));
}

CWnd* CWnd::GetParent() const
{
    // For a popup window the system answers the owner here, whereas GA_ROOT in GetTopLevelParent
    // follows real parents only.
    return FromHandle(::win::GetParent(m_hWnd));
}

CWnd* CWnd::GetTopLevelParent() const
{
    return FromHandle(::win::GetAncestor(m_hWnd, GA_ROOT));
}

DWORD CWnd::GetStyle() const
{
    return DWORD(GetWindowLong(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const
{
    return DWORD(GetWindowLong(m_hWnd, GWL_EXSTYLE));
}

namespace
{

// Shared by the two style methods, with index choosing the normal or the extended style. FALSE
// means that nothing had to change.
BOOL Modify(HWND hwnd, int index, DWORD remove, DWORD add, UINT flags)
{
    const DWORD style = DWORD(GetWindowLong(hwnd, index));
    // Removal comes first, so a bit in both masks ends up set: style 0x6 with remove 0x3 and add
    // 0x1 becomes 0x4, then 0x5.
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return FALSE;
    SetWindowLong(hwnd, index, LONG(changed));
    // The system keeps frame data cached, and SWP_FRAMECHANGED makes it recalculate. With flags 0
    // the style bits change but the frame is not refreshed.
    if (flags)
        ::win::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                            SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                                SWP_FRAMECHANGED | flags);
    return TRUE;
}

} // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    return Modify(m_hWnd, GWL_STYLE, remove, add, flags);
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    return Modify(m_hWnd, GWL_EXSTYLE, remove, add, flags);
}

void CWnd::GetClientRect(RECT* rect) const
{
    ::win::GetClientRect(m_hWnd, rect);
}

void CWnd::GetWindowRect(RECT* rect) const
{
    ::win::GetWindowRect(m_hWnd, rect);
}

void CWnd::ClientToScreen(POINT* point) const
{
    ::win::ClientToScreen(m_hWnd, point);
}

// A RECT is laid out as two points, left-top and right-bottom, so both corners are mapped in one
// call; the null window stands for the screen.
void CWnd::ClientToScreen(RECT* rect) const
{
    ::win::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(rect), 2);
}

void CWnd::ScreenToClient(POINT* point) const
{
    ::win::ScreenToClient(m_hWnd, point);
}

void CWnd::ScreenToClient(RECT* rect) const
{
    ::win::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
}

void CWnd::MapWindowPoints(CWnd* to, POINT* points, UINT count) const
{
    ::win::MapWindowPoints(m_hWnd, SafeHwnd(to), points, count);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint)
{
    ::win::MoveWindow(m_hWnd, x, y, width, height, repaint);
}

// A null rect leaves the window where it is.
void CWnd::MoveWindow(const RECT* rect, BOOL repaint)
{
    if (rect)
        MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                   repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return ::win::SetWindowPos(m_hWnd, SafeHwnd(insertAfter), x, y, cx, cy, flags);
}

// Answers whether the window was visible before, not whether the call succeeded.
BOOL CWnd::ShowWindow(int cmd)
{
    return ::win::ShowWindow(m_hWnd, cmd);
}

BOOL CWnd::IsWindowVisible() const
{
    return ::win::IsWindowVisible(m_hWnd);
}

// Answers whether the window was disabled before, not whether the call succeeded.
BOOL CWnd::EnableWindow(BOOL enable)
{
    return ::win::EnableWindow(m_hWnd, enable);
}

BOOL CWnd::IsWindowEnabled() const
{
    return ::win::IsWindowEnabled(m_hWnd);
}

// Answers the window that had the focus before, which may be null.
CWnd* CWnd::SetFocus()
{
    return FromHandle(::win::SetFocus(m_hWnd));
}

CWnd* CWnd::GetFocus()
{
    return FromHandle(::win::GetFocus());
}

CWnd* CWnd::SetCapture()
{
    return FromHandle(::win::SetCapture(m_hWnd));
}

CWnd* CWnd::GetCapture()
{
    return FromHandle(::win::GetCapture());
}

void CWnd::Invalidate(BOOL erase)
{
    ::win::InvalidateRect(m_hWnd, nullptr, erase);
}

void CWnd::InvalidateRect(const RECT* rect, BOOL erase)
{
    ::win::InvalidateRect(m_hWnd, rect, erase);
}

void CWnd::ValidateRect(const RECT* rect)
{
    ::win::ValidateRect(m_hWnd, rect);
}

void CWnd::UpdateWindow()
{
    ::win::UpdateWindow(m_hWnd);
}

BOOL CWnd::RedrawWindow(const RECT* rect, HRGN region, UINT flags)
{
    return ::win::RedrawWindow(m_hWnd, rect, region, flags);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    return ::win::SetTimer(m_hWnd, id, elapse, proc);
}

BOOL CWnd::KillTimer(UINT_PTR id)
{
    return ::win::KillTimer(m_hWnd, id);
}

// The window does not take over the font, which must outlive its use there. A null font selects
// the system font.
void CWnd::SetFont(CFont* font, BOOL redraw)
{
    SendMessage(WM_SETFONT, WPARAM(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const
{
    // The window answers a null handle while it uses the system font.
    return CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
}

BOOL CWnd::IsChild(const CWnd* wnd) const
{
    return ::win::IsChild(m_hWnd, SafeHwnd(wnd));
}

CWnd* CWnd::GetWindow(UINT cmd) const
{
    return FromHandle(::win::GetWindow(m_hWnd, cmd));
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const
{
    return FromHandle(::win::GetNextDlgTabItem(m_hWnd, SafeHwnd(control), previous));
}

void CWnd::CheckDlgButton(int id, UINT check)
{
    ::win::CheckDlgButton(m_hWnd, id, check);
}

UINT CWnd::IsDlgButtonChecked(int id) const
{
    return ::win::IsDlgButtonChecked(m_hWnd, id);
}

void CWnd::SetDlgItemText(int id, LPCTSTR text)
{
    ::win::SetDlgItemText(m_hWnd, id, text);
}

int CWnd::GetDlgItemText(int id, CString& text) const
{
    text = CString(GetWindowTextString(::win::GetDlgItem(m_hWnd, id)));
    return text.GetLength();
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::win::SendDlgItemMessage(m_hWnd, id, message, wParam, lParam);
}

// Each call needs a ReleaseDC on the same window once drawing is done; this applies to GetWindowDC
// too.
CDC* CWnd::GetDC()
{
    return CDC::FromHandle(::win::GetDC(m_hWnd));
}

CDC* CWnd::GetWindowDC()
{
    return CDC::FromHandle(::win::GetWindowDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* dc)
{
    return dc ? ::win::ReleaseDC(m_hWnd, dc->m_hDC) : 0;
}

CWnd* CWnd::SetParent(CWnd* parent)
{
    return FromHandle(::win::SetParent(m_hWnd, SafeHwnd(parent)));
}

// Turning drawing on again does not repaint what changed meanwhile; the caller invalidates the
// window for that.
void CWnd::SetRedraw(BOOL redraw)
{
    SendMessage(WM_SETREDRAW, WPARAM(redraw));
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    RECT mine;
    GetWindowRect(&mine);
    // Without an alternate owner, the parent or owner is the frame of reference; a window with
    // neither is centred on the primary screen.
    HWND around = alternateOwner ? alternateOwner->m_hWnd : ::win::GetParent(m_hWnd);
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (around)
        ::win::GetWindowRect(around, &area);
    // Half the spare width is added to the left edge: an area from 100 to 500 and a window 200
    // wide give 100 + (400 - 200) / 2 = 200. A window wider than the area sticks out equally on
    // both sides.
    int x = area.left + (area.right - area.left - (mine.right - mine.left)) / 2;
    int y = area.top + (area.bottom - area.top - (mine.bottom - mine.top)) / 2;
    if (GetStyle() & WS_CHILD)
    {
        // The position so far is in screen coordinates, but a child is placed relative to its
        // parent's client area.
        POINT p{x, y};
        ::win::ScreenToClient(::win::GetParent(m_hWnd), &p);
        x = p.x;
        y = p.y;
    }
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace win
