#pragma once
// The application object, module states and the resource context.
//
// Every module (the program and each loaded module) has a module state: its instance, the
// module whose resources are looked up first (the resource context), its application object
// and the window classes it registered. The calling thread works in one module state at a
// time; AFX_MANAGE_STATE(AfxGetStaticModuleState()) switches to the state of the module the
// code is in for the rest of the scope, as entry points of a module do so that its own
// resources are found.
//
// A module's application object is constructed with the module's other static objects; its
// InitInstance runs when the module has been loaded by LoadLibrary (a refusal fails the
// load), its ExitInstance before the module is unloaded. A program runs its application
// object with AfxWinMain.
#include "host/win/Cursor.h"
#include "host/win/Module.h"
#include "host/win/Window.h"
#include "host/win/afx/CmdTarget.h"

#include <string>
#include <vector>

namespace win
{

class CWinApp;
class CWnd;

struct AFX_MODULE_STATE
{
    HINSTANCE m_hCurrentInstanceHandle = nullptr;
    HINSTANCE m_hCurrentResourceHandle = nullptr;
    CWinApp* m_pCurrentWinApp = nullptr;
    LPCTSTR m_lpszCurrentAppName = nullptr;
    // Classes the module registered through AfxRegisterClass, unregistered as it unloads.
    std::vector<std::u16string> m_registeredClasses;
    bool m_instanceInitialised = false;
};

// The state the calling thread works in (the program's when nothing switched it).
AFX_MODULE_STATE* AfxGetModuleState();
AFX_MODULE_STATE* AfxGetAppModuleState();
// The state of the module that contains an address (made on first use).
AFX_MODULE_STATE* AfxGetModuleStateOf(const void* address);
// Makes state the thread's current one; answers the previous one.
AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

namespace afx_detail
{
// One per translation unit, and so always inside the module that includes this header.
static const char kModuleMarker = 0;
} // namespace afx_detail

// The state of the module this code is compiled into.
static inline AFX_MODULE_STATE* AfxGetStaticModuleState()
{
    return AfxGetModuleStateOf(&afx_detail::kModuleMarker);
}

// Switches the thread's module state for a scope.
class AFX_MAINTAIN_STATE2
{
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : m_previous(AfxSetModuleState(state)) {}
    ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(m_previous); }
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    AFX_MODULE_STATE* m_previous;
};

#define AFX_MANAGE_STATE(state) ::win::AFX_MAINTAIN_STATE2 _ctlState(state)

HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
// The module whose resources hold the name: the resource context first, then the current
// module's instance, then the program; the resource context when none does.
HINSTANCE AfxFindResourceHandle(LPCTSTR name, LPCTSTR type);

// Registers a class unless one of that name is registered for its instance already; the
// class goes when its module unloads.
BOOL AfxRegisterClass(WNDCLASS* wc);

class CWinThread : public CCmdTarget
{
public:
    CWnd* m_pMainWnd = nullptr;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop: until WM_QUIT (its code is the answer, after ExitInstance) or until
    // no message can ever come.
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL OnIdle(LONG count);

protected:
    // The code of the WM_QUIT that ended Run, which ExitInstance answers by default.
    int m_quitCode = 0;
};

class CWinApp : public CWinThread
{
public:
    explicit CWinApp(LPCTSTR appName = nullptr);
    ~CWinApp() override;

    LPCTSTR m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;

    BOOL InitInstance() override;

    HCURSOR LoadCursor(UINT id) const;
    HCURSOR LoadStandardCursor(LPCTSTR name) const;
    // The wait cursor (see CWaitCursor).
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();
    // 1 begins, -1 ends, 0 shows the wait cursor again while waiting.
    virtual void DoWaitCursor(int code);

private:
    AFX_MODULE_STATE* m_moduleState = nullptr;
};

// The application object of the thread's current module state.
CWinApp* AfxGetApp();
LPCTSTR AfxGetAppName();

// A program's start: the application object's InitInstance, then its Run. Answers -1
// without an application object or when InitInstance refuses.
int AfxWinMain();

} // namespace win
