/*
 * Drives number edits inside a parent window with injected mouse and keyboard input, while the
 * parent's window procedure writes what it is told into one shared log. SetUp switches to the
 * virtual clock, empties the log and opens the windows. A test then calls Create or Attach, which
 * also points the log at the edit to watch. The input helpers inject first and pump messages
 * afterwards, so the control has reacted by the time they return. TearDown lets go of held input,
 * destroys the windows and returns to the real clock.
 */
#include "NumberEditFixture.h"

#include "host/win/LastError.h"

namespace test
{

ParentLog& Log()
{
    static ParentLog log;
    return log;
}

namespace
{

win::LRESULT ParentProc(win::HWND hwnd, win::UINT message, win::WPARAM w, win::LPARAM l)
{
    ParentLog& log = Log();
    if (message == win::WM_COMMAND)
    {
        log.reports.push_back(
            {Report::Command, win::LOWORD(w), win::HIWORD(w), 0, 0, win::GetTickCount()});
        return 0;
    }
    if (message == win::WM_SETFONT)
    {
        log.font = reinterpret_cast<win::HFONT>(w);
        return 0;
    }
    if (message == win::WM_GETFONT)
        return reinterpret_cast<win::LRESULT>(log.font);
    if (message == win::WM_CONTEXTMENU)
    {
        // The coordinates are read as signed values, because screen positions can be negative. The
        // time stays 0 for this kind of report.
        Report r;
        r.kind = Report::ContextMenu;
        r.window = reinterpret_cast<win::HWND>(w);
        r.id = win::GET_X_LPARAM(l);
        r.operand = win::GET_Y_LPARAM(l);
        log.reports.push_back(r);
        return 1;
    }
    if (message == CUlxNumberEdit::ChangedMessage())
    {
        // The message carries a pointer to the sender's record, so the two fields are copied while
        // the message is being handled.
        const auto* pending = reinterpret_cast<const CUlxNumberEdit::PendingOperation*>(w);
        log.reports.push_back({Report::Changed, win::GetDlgCtrlID(reinterpret_cast<win::HWND>(l)),
                               0, pending->operation, pending->operand, win::GetTickCount()});
        // Read before answering, so the log holds the number as it stood when the parent was told.
        if (log.watched)
            log.changedValues.push_back(log.watched->GetNumber());
        return log.changedAnswer;
    }
    return win::DefWindowProc(hwnd, message, w, l);
}

} // namespace

void NumberEditTest::SetUp()
{
    win::UseVirtualClock(1000);
    // Assigning over the static drops the last test's reports, answer and font, while references
    // to the log stay valid.
    Log() = ParentLog{};
    win::WNDCLASS wc;
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = kParentClass;
    wc.hbrBackground = reinterpret_cast<win::HBRUSH>(uintptr_t(win::COLOR_BTNFACE + 1));
    // The window class outlives a single test, and registering the same name twice would fail.
    if (!win::GetClassInfo(nullptr, kParentClass, &wc))
        win::RegisterClass(&wc);
    m_parent = win::CreateWindowEx(0, kParentClass, u"", win::WS_POPUP | win::WS_VISIBLE, kParentX,
                                   kParentY, 240, 120, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(m_parent, nullptr);
    m_other = win::CreateWindowEx(
        0, u"Button", u"Other", win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP, 10, 80, 60, 20,
        m_parent, reinterpret_cast<win::HMENU>(uintptr_t(2000)), nullptr, nullptr);
    win::SetActiveWindow(m_parent);
    // Parks the pointer at screen position (5, 5), outside the parent at (100, 100), so that no
    // spin half starts out hot.
    win::InjectMouseMove(5, 5);
    win::PumpMessages();
}

// The windows go one by one rather than through a reset of the window system, which would
// also take the class library's creation hook away.
void NumberEditTest::TearDown()
{
    // Key and button state belongs to the window system, so whatever a test left down would carry
    // over into the next one.
    for (int vk : {win::VK_SHIFT, win::VK_CONTROL})
        if (win::GetAsyncKeyState(vk) < 0)
            win::InjectKey(vk, false);
    for (int button : {win::VK_LBUTTON, win::VK_RBUTTON})
        if (win::GetAsyncKeyState(button) < 0)
            win::InjectMouseButton(button, false);
    win::PumpMessages();
    // An edit declared in a test body is already destroyed here, so the log must not read its
    // number while the windows go.
    Log().watched = nullptr;
    if (win::GetCapture())
        win::ReleaseCapture();
    win::DestroyWindow(m_parent);
    win::PumpMessages();
    win::UseRealClock();
}

void NumberEditTest::Create(CUlxNumberEdit& edit, win::DWORD extraStyle, win::RECT rect, int id)
{
    win::SetLastError(0);
    ASSERT_TRUE(edit.CreateEx(win::WS_EX_CLIENTEDGE, u"QjUlxNumberEdit", u"",
                              win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP | extraStyle, rect,
                              win::CWnd::FromHandle(m_parent), win::UINT(id)))
        << "error " << win::GetLastError() << " parent " << win::IsWindow(m_parent);
    win::PumpMessages();
    // Set after the pump, so change messages during creation would leave no entry in
    // changedValues.
    Log().watched = &edit;
}

void NumberEditTest::Attach(CUlxNumberEdit& edit, win::RECT rect, int id)
{
    // The window call wants a size, so the far edges of rect become width and height: kEditRect
    // gives 100 by 20.
    const win::HWND item =
        win::CreateWindowEx(0, u"Edit", u"", 0x50810080, rect.left, rect.top,
                            rect.right - rect.left, rect.bottom - rect.top, m_parent,
                            reinterpret_cast<win::HMENU>(uintptr_t(id)), nullptr, nullptr);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(edit.SubclassWindow(item));
    win::PumpMessages();
    Log().watched = &edit;
}

void NumberEditTest::Focus(CUlxNumberEdit& edit)
{
    win::SetFocus(edit.GetSafeHwnd());
    win::PumpMessages();
}

void NumberEditTest::Type(CUlxNumberEdit& edit, const std::u16string& text)
{
    // Focus moves only if it is not inside yet. The typed text stays pending until Enter or Leave
    // is called.
    if (!edit.GetInnerEdit() || win::GetFocus() != edit.GetInnerEdit()->GetSafeHwnd())
        Focus(edit);
    ASSERT_NE(edit.GetInnerEdit(), nullptr);
    // The focus coming in selects the whole text, so typing replaces it.
    win::SendMessage(edit.GetInnerEdit()->GetSafeHwnd(), win::EM_SETSEL, 0, -1);
    win::InjectText(text);
    win::PumpMessages();
}

void NumberEditTest::Enter()
{
    Key(win::VK_RETURN);
}

void NumberEditTest::Leave()
{
    win::SetFocus(m_other);
    win::PumpMessages();
}

// Modifiers go down before the key and come up after it in reverse order, so they enclose both its
// press and its release.
void NumberEditTest::Key(int vk, bool shift, bool control)
{
    if (shift)
        win::InjectKey(win::VK_SHIFT, true);
    if (control)
        win::InjectKey(win::VK_CONTROL, true);
    win::InjectKey(vk, true);
    win::InjectKey(vk, false);
    if (control)
        win::InjectKey(win::VK_CONTROL, false);
    if (shift)
        win::InjectKey(win::VK_SHIFT, false);
    win::PumpMessages();
}

namespace
{

win::POINT ScreenPoint(CUlxNumberEdit& edit, int x, int y)
{
    win::POINT p{x, y};
    win::ClientToScreen(edit.GetSafeHwnd(), &p);
    return p;
}

win::RECT Client(CUlxNumberEdit& edit)
{
    win::RECT r;
    win::GetClientRect(edit.GetSafeHwnd(), &r);
    return r;
}

} // namespace

// In the 96 by 16 client area this is x 89, y 4, and DownHalf gives y 12, each in the middle of
// its half; dy shifts the row.
win::POINT NumberEditTest::UpHalf(CUlxNumberEdit& edit, int dy)
{
    const win::RECT c = Client(edit);
    return ScreenPoint(edit, c.right - 7, c.bottom / 4 + dy);
}

win::POINT NumberEditTest::DownHalf(CUlxNumberEdit& edit, int dy)
{
    const win::RECT c = Client(edit);
    return ScreenPoint(edit, c.right - 7, c.bottom * 3 / 4 + dy);
}

win::POINT NumberEditTest::TextArea(CUlxNumberEdit& edit)
{
    const win::RECT c = Client(edit);
    return ScreenPoint(edit, c.right / 3, c.bottom / 2);
}

void NumberEditTest::MoveTo(win::POINT p)
{
    win::InjectMouseMove(p.x, p.y);
    win::PumpMessages();
}

void NumberEditTest::Press(win::POINT p)
{
    MoveTo(p);
    win::InjectMouseButton(win::VK_LBUTTON, true);
    win::PumpMessages();
}

void NumberEditTest::ReleaseButton()
{
    win::InjectMouseButton(win::VK_LBUTTON, false);
    win::PumpMessages();
}

void NumberEditTest::Click(win::POINT p)
{
    Press(p);
    ReleaseButton();
}

void NumberEditTest::RightClick(win::POINT p)
{
    MoveTo(p);
    win::InjectMouseButton(win::VK_RBUTTON, true);
    win::InjectMouseButton(win::VK_RBUTTON, false);
    win::PumpMessages();
}

std::u16string NumberEditTest::Text(CUlxNumberEdit& edit)
{
    return win::GetWindowTextString(edit.GetSafeHwnd());
}

std::u16string NumberEditTest::InnerText(CUlxNumberEdit& edit)
{
    return edit.GetInnerEdit() ? win::GetWindowTextString(edit.GetInnerEdit()->GetSafeHwnd())
                               : std::u16string();
}

// Looks for a fill in exactly this colour, so the recorder has to exist before the input that is
// rejected.
bool NumberEditTest::Flashed(const win::PaintRecorder& recorder)
{
    for (const win::DrawRecord& r : recorder.Records())
        if (r.kind == win::DrawKind::FillRect && r.color == win::RGB(255, 160, 0))
            return true;
    return false;
}

} // namespace test
