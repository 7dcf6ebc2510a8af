/*
 * Keeps one state record per module, runs application objects from InitInstance to ExitInstance,
 * and counts the nested waits behind the wait cursor. A CWinApp constructor finds its module by
 * its own address and enters itself in that module's state; AfxWinMain for the program, or
 * AttachModule for a loaded module, later picks it up from there. The free functions read the
 * calling thread's current state, or the program's when none is set. DetachModule undoes a
 * module's part: ExitInstance first, then its window classes.
 */
#include "host/win/afx/WinApp.h"

#include "host/win/Cursor.h"
#include "host/win/Debug.h"
#include "host/win/Input.h"
#include "host/win/Resources.h"
#include "host/win/afx/WaitCursor.h"
#include "host/win/afx/Wnd.h"

#include <map>
#include <memory>
#include <mutex>

namespace win
{
namespace
{

struct States
{
    // Guards the map. States are not erased from it, so the pointers handed out remain good after
    // the lock is released.
    std::mutex mutex;
    std::map<HMODULE, std::unique_ptr<AFX_MODULE_STATE>> byModule;
};

States& St()
{
    // Never destroyed: module objects reach their states while the process exits.
    static auto* states = new States;
    return *states;
}

// Null means that this thread has not been switched, which AfxGetModuleState reads as the
// program's state.
thread_local AFX_MODULE_STATE* t_current = nullptr;

// Creates the state on first request, with the module as both its instance and its resource
// context.
AFX_MODULE_STATE* StateOfModule(HMODULE module)
{
    States& s = St();
    std::lock_guard lock(s.mutex);
    auto& state = s.byModule[module];
    if (!state)
    {
        state = std::make_unique<AFX_MODULE_STATE>();
        state->m_hCurrentInstanceHandle = module;
        state->m_hCurrentResourceHandle = module;
    }
    return state.get();
}

// Unlike StateOfModule it creates nothing, so loading or unloading a module that has no state
// leaves no empty record behind.
AFX_MODULE_STATE* KnownState(HMODULE module)
{
    States& s = St();
    std::lock_guard lock(s.mutex);
    auto found = s.byModule.find(module);
    return found == s.byModule.end() ? nullptr : found->second.get();
}

void Report(const std::u16string& text)
{
    OutputDebugString((text + u"\n").c_str());
}

std::u16string Wide(const std::string& narrow)
{
    return std::u16string(narrow.begin(), narrow.end());
}

// A loaded module's application object is initialised once the module is mapped.
bool AttachModule(HMODULE module)
{
    // A module without a state or an application object, or with one already initialised, needs
    // nothing and must not fail its load.
    AFX_MODULE_STATE* state = KnownState(module);
    if (!state || !state->m_pCurrentWinApp || state->m_instanceInitialised)
        return true;
    // InitInstance has to run in the module's own state, or AfxGetApp and the resource lookups
    // would answer for whoever loaded it.
    AFX_MAINTAIN_STATE2 switched(state);
    CWinApp* app = state->m_pCurrentWinApp;
    if (!app->InitInstance())
    {
        app->ExitInstance();
        return false;
    }
    // Set only after success, so DetachModule does not call ExitInstance a second time for a
    // module that refused.
    state->m_instanceInitialised = true;
    return true;
}

void DetachModule(HMODULE module)
{
    AFX_MODULE_STATE* state = KnownState(module);
    if (!state)
        return;
    {
        // The inner scope ends the switch before the classes are unregistered, which uses the
        // module handle directly.
        AFX_MAINTAIN_STATE2 switched(state);
        if (state->m_instanceInitialised && state->m_pCurrentWinApp)
            state->m_pCurrentWinApp->ExitInstance();
        state->m_instanceInitialised = false;
    }
    // This comes after ExitInstance, which may still destroy windows: a class cannot be
    // unregistered while one of its windows exists.
    for (const auto& name : state->m_registeredClasses)
        if (!UnregisterClass(name.c_str(), module))
            Report(u"Module unload: window class " + name + u" of " + Wide(ModulePath(module)) +
                   u" still has windows and stays registered");
    state->m_registeredClasses.clear();
}

// The class library joins the window system and the module loader when it is loaded.
struct Installation
{
    Installation()
    {
        SetModuleHooks(&AttachModule, &DetachModule);
        SetPreTranslateHook(&AfxPreTranslateMessage);
    }
};
const Installation g_installation;

// The restore cursor has a meaning only while depth is above 0.
struct Wait
{
    int depth = 0;
    HCURSOR restore = nullptr;
};

Wait& W()
{
    static auto* wait = new Wait;
    return *wait;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Module states

AFX_MODULE_STATE* AfxGetAppModuleState()
{
    return StateOfModule(GetModuleHandle(nullptr));
}

AFX_MODULE_STATE* AfxGetModuleState()
{
    return t_current ? t_current : AfxGetAppModuleState();
}

AFX_MODULE_STATE* AfxGetModuleStateOf(const void* address)
{
    // An address that belongs to no module falls back to the current state, so a CWinApp made on
    // the heap would join whichever state the thread is in.
    HMODULE module = ModuleFromAddress(address);
    return module ? StateOfModule(module) : AfxGetModuleState();
}

// Null is a valid argument and a valid answer; it puts the thread back to the program's state.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state)
{
    AFX_MODULE_STATE* previous = t_current;
    t_current = state;
    return previous;
}

HINSTANCE AfxGetInstanceHandle()
{
    return AfxGetModuleState()->m_hCurrentInstanceHandle;
}

HINSTANCE AfxGetResourceHandle()
{
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

void AfxSetResourceHandle(HINSTANCE module)
{
    AfxGetModuleState()->m_hCurrentResourceHandle = module;
}

HINSTANCE AfxFindResourceHandle(LPCTSTR name, LPCTSTR type)
{
    AFX_MODULE_STATE* state = AfxGetModuleState();
    AFX_MODULE_STATE* app = AfxGetAppModuleState();
    const HINSTANCE candidates[] = {state->m_hCurrentResourceHandle,
                                    state->m_hCurrentInstanceHandle, app->m_hCurrentResourceHandle,
                                    app->m_hCurrentInstanceHandle};
    for (HINSTANCE candidate : candidates)
        if (candidate && FindResource(candidate, name, type))
            return candidate;
    // A missing resource is not shown by null here; the caller notices it when the load from this
    // handle fails.
    return state->m_hCurrentResourceHandle;
}

BOOL AfxRegisterClass(WNDCLASS* wc)
{
    if (!wc || !wc->lpszClassName)
        return FALSE;
    WNDCLASS existing;
    // An existing class counts as success without comparing its contents, and it is not recorded
    // again for the module.
    if (GetClassInfo(wc->hInstance, wc->lpszClassName, &existing))
        return TRUE;
    if (!RegisterClass(wc))
        return FALSE;
    HMODULE module = wc->hInstance;
    // The program's own classes are not recorded, as it is not unloaded. A class named by an atom
    // has no string to copy.
    if (module && module != GetModuleHandle(nullptr) && !IS_INTRESOURCE(wc->lpszClassName))
        StateOfModule(module)->m_registeredClasses.emplace_back(wc->lpszClassName);
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Application objects

BOOL CWinThread::InitInstance()
{
    return TRUE;
}

int CWinThread::ExitInstance()
{
    return m_quitCode;
}

BOOL CWinThread::PreTranslateMessage(MSG* msg)
{
    return AfxPreTranslateMessage(msg) ? TRUE : FALSE;
}

BOOL CWinThread::OnIdle(LONG)
{
    return FALSE;
}

int CWinThread::Run()
{
    MSG msg;
    LONG idle = 0;
    for (;;)
    {
        // The message is only peeked at, so GetMessage below still receives it. OnIdle gets 0, 1,
        // 2 and so on while the queue stays empty, until it answers FALSE; then GetMessage blocks.
        while (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && OnIdle(idle++))
        {
        }
        idle = 0;
        const BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == 0)
        {
            // Stored before ExitInstance, whose default answer is this code.
            m_quitCode = int(msg.wParam);
            return ExitInstance();
        }
        if (got == -1)
            return ExitInstance();
        // TRUE means that the message has been used up and must not be dispatched as well.
        if (!PreTranslateMessage(&msg))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

CWinApp::CWinApp(LPCTSTR appName) : m_pszAppName(appName), m_moduleState(AfxGetModuleStateOf(this))
{
    // The object lives in its module's static data, which tells the module.
    m_moduleState->m_pCurrentWinApp = this;
    // Only the pointer is kept, so the name must outlive the object.
    m_moduleState->m_lpszCurrentAppName = appName;
    m_moduleState->m_instanceInitialised = false;
    m_hInstance = m_moduleState->m_hCurrentInstanceHandle;
}

CWinApp::~CWinApp()
{
    // If another object has since entered itself in this state, its registration is left alone.
    if (m_moduleState->m_pCurrentWinApp == this)
    {
        m_moduleState->m_pCurrentWinApp = nullptr;
        m_moduleState->m_lpszCurrentAppName = nullptr;
        m_moduleState->m_instanceInitialised = false;
    }
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

HCURSOR CWinApp::LoadCursor(UINT id) const
{
    // Resource identifiers have 16 bits, so higher bits of id are dropped.
    LPCWSTR name = MAKEINTRESOURCE(WORD(id));
    return ::win::LoadCursor(AfxFindResourceHandle(name, RT_GROUP_CURSOR), name);
}

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR name) const
{
    return ::win::LoadCursor(nullptr, name);
}

void CWinApp::BeginWaitCursor()
{
    DoWaitCursor(1);
}

void CWinApp::EndWaitCursor()
{
    DoWaitCursor(-1);
}

void CWinApp::RestoreWaitCursor()
{
    DoWaitCursor(0);
}

// The three calls above meet in this virtual method, so one override sees every wait made through
// the object.
void CWinApp::DoWaitCursor(int code)
{
    AfxDoWaitCursor(code);
}

CWinApp* AfxGetApp()
{
    return AfxGetModuleState()->m_pCurrentWinApp;
}

LPCTSTR AfxGetAppName()
{
    return AfxGetModuleState()->m_lpszCurrentAppName;
}

int AfxWinMain()
{
    // Uses the program's state whatever state the thread is in.
    AFX_MODULE_STATE* state = AfxGetAppModuleState();
    CWinApp* app = state->m_pCurrentWinApp;
    if (!app)
    {
        Report(u"AfxWinMain: the program has no application object");
        return -1;
    }
    if (!app->InitInstance())
    {
        app->ExitInstance();
        return -1;
    }
    state->m_instanceInitialised = true;
    return app->Run();
}

// ---------------------------------------------------------------------------------------
// The wait cursor

void AfxDoWaitCursor(int code)
{
    Wait& w = W();
    HCURSOR wait = ::win::LoadCursor(nullptr, IDC_WAIT);
    if (code > 0)
    {
        // Only the outermost begin saves the cursor. Two begins and two ends take depth through 1,
        // 2, 1, 0, and the saved cursor returns at the last step; saving at the second begin would
        // store the wait cursor itself.
        if (w.depth++ == 0)
            w.restore = SetCursor(wait);
        else
            SetCursor(wait);
    }
    else if (code < 0)
    {
        if (w.depth == 0)
            return;
        if (--w.depth == 0)
            SetCursor(w.restore);
    }
    else if (w.depth > 0)
        SetCursor(wait);
}

int AfxGetWaitCursorDepth()
{
    return W().depth;
}

// The object is remembered, so the end reaches the one that began the wait even if the thread's
// module state changes in between. It must outlive this CWaitCursor.
CWaitCursor::CWaitCursor() : m_app(AfxGetApp())
{
    if (m_app)
        m_app->BeginWaitCursor();
    else
        AfxDoWaitCursor(1);
}

CWaitCursor::~CWaitCursor()
{
    if (m_app)
        m_app->EndWaitCursor();
    else
        AfxDoWaitCursor(-1);
}

void CWaitCursor::Restore()
{
    if (m_app)
        m_app->RestoreWaitCursor();
    else
        AfxDoWaitCursor(0);
}

} // namespace win
