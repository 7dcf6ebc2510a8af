#include "host/vexa/UiDialog.h"

#include "host/win/Debug.h"

namespace
{

void Report(const std::u16string& text)
{
    win::OutputDebugString((text + u"\n").c_str());
}

// What the template of a free-standing dialog has that a child window must not.
constexpr win::DWORD kFreeStandingStyles = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU |
                                           win::WS_THICKFRAME | win::WS_BORDER | win::WS_DLGFRAME |
                                           win::WS_VISIBLE | win::DS_MODALFRAME |
                                           win::WS_MINIMIZEBOX | win::WS_MAXIMIZEBOX;
constexpr win::DWORD kFreeStandingExStyles = win::WS_EX_DLGMODALFRAME | win::WS_EX_WINDOWEDGE |
                                             win::WS_EX_CLIENTEDGE | win::WS_EX_STATICEDGE |
                                             win::WS_EX_APPWINDOW | win::WS_EX_TOOLWINDOW;

} // namespace

// ---------------------------------------------------------------------------------------
// CVexaUiDialog

CVexaUiDialog::CVexaUiDialog(win::UINT templateId, win::CWnd* parent)
    : win::CDialog(templateId, parent)
{
}

CVexaUiDialog::~CVexaUiDialog() = default;

void CVexaUiDialog::OnSize(win::UINT type, int cx, int cy)
{
    // The dialog manager sizes the window to its template before the controls exist and
    // before anything else can size it, so the first size message carries the template's
    // size; a window made hidden and sized later still gets that one first.
    if (!m_initialised && type == win::SIZE_RESTORED && cx > 0 && cy > 0)
    {
        m_templateClientSize = {cx, cy};
        m_initialised = true;
    }
    win::CDialog::OnSize(type, cx, cy);
}

win::BOOL CVexaUiDialog::OnInitDialog()
{
    if (!m_initialised)
    {
        win::RECT client;
        GetClientRect(&client);
        m_templateClientSize = {client.right - client.left, client.bottom - client.top};
        m_initialised = true;
    }
    return win::CDialog::OnInitDialog();
}

BEGIN_MESSAGE_MAP(CVexaUiDialog, win::CDialog)
ON_WM_SIZE()
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------
// CVexaDialog

CVexaDialog::CVexaDialog(win::UINT templateId, win::CWnd* parent)
    : CVexaUiDialog(templateId, parent)
{
}

CVexaDialog::~CVexaDialog() = default;

win::BOOL CVexaDialog::CreateAsChild(win::CWnd* parent)
{
    return CreateAsChild(win::CWnd::SafeHwnd(parent));
}

win::BOOL CVexaDialog::CreateAsChild(win::HWND parent)
{
    if (parent == nullptr || !win::IsWindow(parent))
    {
        Report(u"CVexaDialog: a dialog made as a child needs a parent window");
        return win::FALSE;
    }
    win::HINSTANCE instance = nullptr;
    const win::DialogTemplate* found = FindTemplate(&instance);
    if (found == nullptr)
    {
        Report(u"CVexaDialog: no dialog template for the page in the resources of its module");
        return win::FALSE;
    }
    win::DialogTemplate child = *found;
    child.style = (child.style & ~kFreeStandingStyles) | win::WS_CHILD;
    child.exStyle = (child.exStyle & ~kFreeStandingExStyles) | win::WS_EX_CONTROLPARENT;
    return CreateIndirect(&child, win::CWnd::FromHandle(parent), instance);
}
