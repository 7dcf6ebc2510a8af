// A module the window-system tests load: it says where it was built for, carries a dialog
// template and a cursor in its resources, registers a window class from its application
// object's initialisation, and reports its application object's life to the debug output.
#include "host/win/Debug.h"
#include "host/win/Resources.h"
#include "host/win/afx/Afx.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace
{

const win::DialogItemTemplate kItems[] = {
    {0, 0, win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | win::BS_AUTOCHECKBOX, 4, 4, 60, 10,
     10, u"Button", u"Check"},
};
const win::DialogTemplate kDialog = {.style = win::WS_CHILD | win::DS_SETFONT,
                                     .cx = 80,
                                     .cy = 40,
                                     .pointSize = 8,
                                     .typeface = u"MS Sans Serif",
                                     .items = kItems,
                                     .itemCount = std::size(kItems)};
const win::CursorTemplate kCursor = {.hotSpot = {3, 4}, .size = {16, 16}};
const win::ResourceEntry kResources[] = {
    win::DialogResource(200, &kDialog, win::LANG_ENGLISH_UK),
    win::CursorResource(6023, &kCursor),
};
win::ResourceRegistration g_resources(kResources);

void Say(const char16_t* what)
{
    win::OutputDebugString((std::u16string(u"" WHERE_WIDE ": ") + what + u"\n").c_str());
}

class CTestModuleApp : public win::CWinApp
{
public:
    win::BOOL InitInstance() override
    {
        win::CWinApp::InitInstance();
        Say(u"InitInstance");
        win::WNDCLASS wc;
        wc.lpfnWndProc = win::DefWindowProc;
        wc.hInstance = win::AfxGetInstanceHandle();
        wc.lpszClassName = u"WinTestModuleClass";
        win::AfxRegisterClass(&wc);
#ifdef REFUSE_INIT
        return win::FALSE;
#else
        return win::TRUE;
#endif
    }
    int ExitInstance() override
    {
        Say(u"ExitInstance");
        return win::CWinApp::ExitInstance();
    }
};

CTestModuleApp g_app;

} // namespace

EXPORT const char* WinTestModuleWhere()
{
    return WHERE;
}

// The resource context with the module's own state switched in, and as the caller left it.
EXPORT win::HINSTANCE WinTestModuleOwnResources()
{
    AFX_MANAGE_STATE(win::AfxGetStaticModuleState());
    return win::AfxGetResourceHandle();
}

EXPORT win::HINSTANCE WinTestModuleCallersResources()
{
    return win::AfxGetResourceHandle();
}

// A dialog of the module's template, constructed with the module's context switched in
// (its window is made later, by the caller, in the caller's context).
EXPORT win::CDialog* WinTestModuleMakeDialog()
{
    AFX_MANAGE_STATE(win::AfxGetStaticModuleState());
    return new win::CDialog(200);
}

EXPORT void WinTestModuleDeleteDialog(win::CDialog* dialog)
{
    delete dialog;
}
