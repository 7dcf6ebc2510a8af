// What the mouse does to the number edit, and how it paints itself. A click on a spin half
// steps once; holding it repeats with an accelerating timer; a vertical drag from it changes
// the number continuously, by factors for large values and by steps near zero, with the
// pointer wrapping at the top and bottom of the screen; a right click jumps to a limit.
#include "ulx/controls/NumberEdit.h"

#include "host/win/Cursor.h"
#include "host/win/Input.h"
#include "ulx/controls/NumberRules.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{

// A drag starts only after this much vertical movement, so that a click with a slightly
// unsteady hand stays a click.
constexpr int kDragThreshold = 6;

const win::COLORREF kFlashColour = win::RGB(255, 160, 0);

bool Contains(const win::RECT& r, const win::POINT& p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

struct SpinRects
{
    win::RECT text;
    win::RECT up;
    win::RECT down;
};

SpinRects PartsOf(const win::RECT& client, int spinWidth)
{
    SpinRects parts;
    parts.text = client;
    parts.text.right -= spinWidth + 1;
    win::RECT spin = client;
    spin.left = client.right - spinWidth;
    const int middle = (spin.top + spin.bottom) / 2;
    parts.up = spin;
    parts.up.bottom = middle;
    parts.down = spin;
    parts.down.top = middle;
    return parts;
}

} // namespace

int CUlxNumberEdit::HitTest()
{
    if (!HasWindow())
        return kNowhere;
    win::POINT p;
    win::GetCursorPos(&p);
    win::ScreenToClient(GetSafeHwnd(), &p);
    win::RECT client;
    win::GetClientRect(GetSafeHwnd(), &client);
    const SpinRects parts = PartsOf(client, m_spinWidth);
    if (Contains(parts.text, p))
        return kTextArea;
    if (Contains(parts.up, p))
        return kUpHalf;
    if (Contains(parts.down, p))
        return kDownHalf;
    return kNowhere;
}

void CUlxNumberEdit::BeginTracking()
{
    if (m_trackingHook)
        return;
    m_trackingHook = true;
    OnTrackingBegin();
}

// ---------------------------------------------------------------------------------------
// Press, repeat, drag, release

void CUlxNumberEdit::Press(win::CPoint point, bool startTimer)
{
    m_pressPoint = point;
    if (!m_edit)
        win::SetFocus(GetSafeHwnd());
    // The spin halves do nothing while the control shows no number.
    if (m_varies)
        return;
    const int part = HitTest();
    if (part == kUpHalf)
        m_upPressed = true;
    else if (part == kDownHalf)
        m_downPressed = true;
    else
        return;
    m_lastPoint = point;
    win::SetCapture(GetSafeHwnd());
    win::InvalidateRect(GetSafeHwnd(), nullptr, win::FALSE);
    if (startTimer)
    {
        m_currentInterval = m_firstInterval;
        win::SetTimer(GetSafeHwnd(), kRepeatTimerId, win::UINT(m_repeatDelay), nullptr);
    }
}

void CUlxNumberEdit::OnLButtonDown(win::UINT nFlags, win::CPoint point)
{
    win::CWnd::OnLButtonDown(nFlags, point);
    Press(point, true);
}

void CUlxNumberEdit::OnLButtonDblClk(win::UINT nFlags, win::CPoint point)
{
    win::CWnd::OnLButtonDblClk(nFlags, point);
    // The second press of a double click steps on its release like any click, without
    // repeating.
    Press(point, false);
}

void CUlxNumberEdit::OnTimer(win::UINT_PTR nIDEvent)
{
    win::CWnd::OnTimer(nIDEvent);
    if (nIDEvent != kRepeatTimerId)
        return;
    if (!m_upPressed && !m_downPressed)
    {
        // A tick left over from a press that has ended must not step the number.
        win::KillTimer(GetSafeHwnd(), kRepeatTimerId);
        return;
    }
    win::KillTimer(GetSafeHwnd(), kRepeatTimerId);
    win::SetTimer(GetSafeHwnd(), kRepeatTimerId, win::UINT(m_currentInterval), nullptr);
    m_currentInterval = ulx::NextRepeatInterval(m_currentInterval);
    Step(m_upPressed ? +1.0 : -1.0);
    BeginTracking();
    if (m_notifyWhileTracking)
        CommitChange();
    m_autoRepeated = true;
}

void CUlxNumberEdit::OnMouseMove(win::UINT nFlags, win::CPoint point)
{
    win::CWnd::OnMouseMove(nFlags, point);

    // Hover: the hot spin half is repainted until the pointer leaves.
    if (m_leaveTracking || HitTest() != kNowhere)
    {
        win::TRACKMOUSEEVENT track;
        track.dwFlags = win::TME_LEAVE;
        track.hwndTrack = GetSafeHwnd();
        track.dwHoverTime = 1;
        m_leaveTracking = win::TrackMouseEvent(&track) != 0;
        win::InvalidateRect(GetSafeHwnd(), nullptr, win::TRUE);
    }
    if (!m_edit)
    {
        CreateInnerEdit();
        CopyTextToInnerEdit();
    }
    if (!m_upPressed && !m_downPressed)
        return;

    const int dy = point.y - m_lastPoint.y;
    m_lastPoint = point;
    if (dy == 0)
        return;
    if (!m_dragging && std::abs(point.y - m_pressPoint.y) < kDragThreshold)
        return;
    m_dragging = true;
    m_dragCursorShown = true;
    SetDragCursor();
    win::KillTimer(GetSafeHwnd(), kRepeatTimerId);

    // At the top or bottom of the screen the pointer jumps to the other edge, so a drag
    // never runs out of room; the last position moves with it, so the jump is no movement.
    win::RECT desktop;
    win::GetClientRect(win::GetDesktopWindow(), &desktop);
    const int h = desktop.bottom - 1;
    win::POINT screen;
    win::GetCursorPos(&screen);
    if (screen.y == 0)
    {
        win::SetCursorPos(screen.x, h);
        m_lastPoint.y += h;
    }
    else if (screen.y == h)
    {
        win::SetCursorPos(screen.x, 0);
        m_lastPoint.y -= h;
    }

    // Near zero a factor alone would do nothing: a step first gets the number away from it.
    if (StepSize() > std::fabs(m_value))
        Step(dy < 0 ? +1.0 : -1.0);
    ApplyValue(m_value * ulx::DragFactor(dy, m_value), true);
    BeginTracking();
    if (m_notifyWhileTracking)
        CommitChange();
    if (!m_edit)
        win::RedrawWindow(GetSafeHwnd(), nullptr, nullptr,
                          win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
}

void CUlxNumberEdit::Release()
{
    if (!m_upPressed && !m_downPressed)
        return;
    if (!m_dragging && !m_autoRepeated)
    {
        Step(m_upPressed ? +1.0 : -1.0);
        CommitChange();
    }
    else if (m_edit)
    {
        Evaluate();
    }
    if (m_trackingHook)
        OnTrackingEnd();
    SelectAllText();
    // Cleared before the capture goes, so that the capture change the release causes finds
    // no press.
    m_upPressed = false;
    m_downPressed = false;
    m_dragging = false;
    m_autoRepeated = false;
    m_dragCursorShown = false;
    m_trackingHook = false;
    if (win::GetCapture() == GetSafeHwnd())
        win::ReleaseCapture();
    win::KillTimer(GetSafeHwnd(), kRepeatTimerId);
    win::InvalidateRect(GetSafeHwnd(), nullptr, win::FALSE);
}

void CUlxNumberEdit::OnLButtonUp(win::UINT nFlags, win::CPoint point)
{
    win::CWnd::OnLButtonUp(nFlags, point);
    Release();
}

void CUlxNumberEdit::OnCaptureChanged(win::CWnd* pWnd)
{
    win::CWnd::OnCaptureChanged(pWnd);
    Release();
}

void CUlxNumberEdit::OnRButtonDown(win::UINT nFlags, win::CPoint point)
{
    win::CWnd::OnRButtonDown(nFlags, point);
    if (m_upPressed || m_downPressed)
        return;
    bool applied = false;
    switch (HitTest())
    {
    case kUpHalf:
        if (m_maximum != UnboundedLimit())
        {
            ApplyValue(m_maximum, true);
            applied = true;
        }
        break;
    case kDownHalf:
        if (m_minimum != -UnboundedLimit())
        {
            ApplyValue(m_minimum, true);
            applied = true;
        }
        break;
    default:
        break;
    }
    if (applied)
    {
        SelectAllText();
        CommitChange();
    }
}

void CUlxNumberEdit::OnEnable(win::BOOL bEnable)
{
    win::CWnd::OnEnable(bEnable);
    if (m_upPressed || m_downPressed)
    {
        m_upPressed = false;
        m_downPressed = false;
        if (win::GetCapture() == GetSafeHwnd())
            win::ReleaseCapture();
    }
    if (m_edit)
        win::EnableWindow(m_edit->GetSafeHwnd(), bEnable);
    win::InvalidateRect(GetSafeHwnd(), nullptr, win::FALSE);
}

void CUlxNumberEdit::OnMouseLeave()
{
    m_leaveTracking = false;
    win::InvalidateRect(GetSafeHwnd(), nullptr, win::TRUE);
}

win::BOOL CUlxNumberEdit::OnSetCursor(win::CWnd*, win::UINT, win::UINT)
{
    if (m_dragCursorShown)
        SetDragCursor();
    else if (m_edit && HitTest() == kTextArea)
        win::SetCursor(win::LoadCursor(nullptr, win::IDC_IBEAM));
    else
        win::SetCursor(win::LoadCursor(nullptr, win::IDC_ARROW));
    return win::TRUE;
}

// ---------------------------------------------------------------------------------------
// Painting

void CUlxNumberEdit::OnPaint()
{
    win::PAINTSTRUCT ps;
    const win::HDC dc = win::BeginPaint(GetSafeHwnd(), &ps);
    if (dc)
        Paint(dc);
    win::EndPaint(GetSafeHwnd(), &ps);
}

void CUlxNumberEdit::Paint(win::HDC dc)
{
    const win::HWND hwnd = GetSafeHwnd();
    const win::RECT edit = InnerEditRect();
    const win::RECT background = {0, 0, edit.right + 1, edit.bottom + 1};
    const bool enabled = win::IsWindowEnabled(hwnd) != 0;
    const bool spinUsable = enabled && !m_varies;

    const win::COLORREF colour =
        m_flash ? kFlashColour : win::GetSysColor(enabled ? win::COLOR_WINDOW : win::COLOR_BTNFACE);
    const win::HBRUSH brush = win::CreateSolidBrush(colour);
    win::FillRect(dc, &background, brush);
    win::DeleteObject(brush);

    win::RECT client;
    win::GetClientRect(hwnd, &client);
    const SpinRects parts = PartsOf(client, m_spinWidth);
    const int hit = HitTest();
    const bool themed = m_theme->IsThemeActive() != 0;
    if (themed)
    {
        if (const win::HTHEME theme = m_theme->OpenThemeData(hwnd, u"spin"))
        {
            auto state = [&](bool pressed, int part)
            {
                if (!spinUsable)
                    return win::UPS_DISABLED;
                if (pressed)
                    return win::UPS_PRESSED;
                return hit == part ? win::UPS_HOT : win::UPS_NORMAL;
            };
            m_theme->DrawThemeBackground(theme, hwnd, dc, win::SPNP_UP, state(m_upPressed, kUpHalf),
                                         &parts.up, nullptr);
            m_theme->DrawThemeBackground(theme, hwnd, dc, win::SPNP_DOWN,
                                         state(m_downPressed, kDownHalf), &parts.down, nullptr);
            m_theme->CloseThemeData(theme);
        }
    }
    else
    {
        const win::UINT inactive = spinUsable ? 0 : win::DFCS_INACTIVE;
        win::RECT up = parts.up;
        win::RECT down = parts.down;
        win::DrawFrameControl(dc, &up, win::DFC_SCROLL,
                              win::DFCS_SCROLLUP | inactive | (m_upPressed ? win::DFCS_PUSHED : 0));
        win::DrawFrameControl(dc, &down, win::DFC_SCROLL,
                              win::DFCS_SCROLLDOWN | inactive |
                                  (m_downPressed ? win::DFCS_PUSHED : 0));
    }

    // The inner edit shows the text while there is one.
    if (m_edit)
        return;
    const win::HGDIOBJ oldFont = win::SelectObject(dc, ControlFont());
    win::SetTextColor(dc, win::GetSysColor(enabled ? win::COLOR_WINDOWTEXT : win::COLOR_GRAYTEXT));
    win::SetBkMode(dc, win::TRANSPARENT);
    const win::DWORD style = GetStyle();
    win::UINT format = win::DT_SINGLELINE;
    if (style & win::ES_RIGHT)
        format |= win::DT_RIGHT;
    if (style & win::ES_CENTER)
        format |= win::DT_CENTER;
    char16_t text[260] = {};
    win::GetWindowText(hwnd, text, 260);
    win::RECT textRect = edit;
    if (themed)
    {
        if (const win::HTHEME theme = m_theme->OpenThemeData(hwnd, u"edit"))
        {
            m_theme->DrawThemeText(theme, dc, win::EP_EDITTEXT, win::ETS_NORMAL, text, -1, format,
                                   0, &textRect);
            m_theme->CloseThemeData(theme);
        }
    }
    else
    {
        win::DrawText(dc, text, -1, &textRect, format);
    }
    win::SelectObject(dc, oldFont);
}
