// The number edit's window, value model, typing, keys and reports. The mouse and the
// painting are in NumberEditMouse.cpp.
#include "ulx/controls/NumberEdit.h"

#include "host/win/Clock.h"
#include "host/win/Cursor.h"
#include "host/win/Input.h"
#include "ulx/controls/NumberRules.h"
#include "ulx/controls/ResourcesModule.h"

#include <cmath>
#include <string>

namespace
{

constexpr const char16_t* kClassName = u"QjUlxNumberEdit";
constexpr const char16_t* kChangedMessageName = u"Ulx number edit changed message";

// The factor of the shown percentage is a little above 100: in binary 0.29 * 100 is
// 28.999999999999996, which whole-number formats would cut to 28.
constexpr double kPercentShown = 100.0001;

// The styles of the inner edit taken from the control: centred, right-aligned, automatic
// horizontal scroll.
constexpr win::DWORD kInnerEditStyles = 0x83;

} // namespace

// ---------------------------------------------------------------------------------------
// CQjEdit

BEGIN_MESSAGE_MAP(CQjEdit, win::CEdit)
ON_WM_GETDLGCODE()
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CQjEdit::CQjEdit(CUlxNumberEdit* owner) : m_owner(owner) {}

win::UINT CQjEdit::OnGetDlgCode()
{
    // All keys, the arrows and the characters: a dialog must not take Enter, Tab or the
    // arrows away from the edit.
    return win::DLGC_WANTALLKEYS | win::DLGC_WANTARROWS | win::DLGC_WANTCHARS;
}

void CQjEdit::OnKeyDown(win::UINT nChar, win::UINT nRepCnt, win::UINT nFlags)
{
    if (nChar == win::VK_TAB)
    {
        // The edit wants every key, so it passes Tab on itself: to the first of the owner
        // and its ancestors that moves the focus.
        for (win::HWND w = m_owner->GetSafeHwnd(); w; w = win::GetParent(w))
            if (win::SendMessage(w, win::WM_NEXTDLGCTL, 0, 0) != 0)
                break;
        return;
    }
    if (!m_owner->HandleEditKey(nChar))
        win::CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CQjEdit::OnChar(win::UINT nChar, win::UINT nRepCnt, win::UINT nFlags)
{
    if (m_owner->FilterEditChar(nChar))
        win::CEdit::OnChar(nChar, nRepCnt, nFlags);
}

void CQjEdit::OnContextMenu(win::CWnd* pWnd, win::CPoint point)
{
    const win::LRESULT handled = win::SendMessage(
        m_owner->GetSafeHwnd(), win::WM_CONTEXTMENU, reinterpret_cast<win::WPARAM>(GetSafeHwnd()),
        win::MAKELPARAM(win::WORD(point.x), win::WORD(point.y)));
    if (handled == 0)
        win::CEdit::OnContextMenu(pWnd, point);
}

// ---------------------------------------------------------------------------------------
// CUlxNumberEdit: construction and the window

BEGIN_MESSAGE_MAP(CUlxNumberEdit, win::CWnd)
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_LBUTTONUP()
ON_WM_RBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_CAPTURECHANGED()
ON_WM_SETCURSOR()
ON_WM_ENABLE()
ON_WM_SETFOCUS()
ON_WM_SIZE()
ON_WM_CHAR()
ON_WM_GETDLGCODE()
ON_EN_CHANGE(CUlxNumberEdit::kInnerEditId, OnInnerEditChange)
ON_EN_SETFOCUS(CUlxNumberEdit::kInnerEditId, OnInnerEditSetFocus)
ON_EN_KILLFOCUS(CUlxNumberEdit::kInnerEditId, OnInnerEditKillFocus)
END_MESSAGE_MAP()

CUlxNumberEdit::CUlxNumberEdit()
{
    const win::HINSTANCE instance = win::AfxGetInstanceHandle();
    win::WNDCLASS wc;
    if (!win::GetClassInfo(instance, kClassName, &wc))
    {
        wc = win::WNDCLASS{};
        wc.style = win::CS_VREDRAW | win::CS_HREDRAW;
        wc.lpfnWndProc = win::DefWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = kClassName;
        win::AfxRegisterClass(&wc);
    }
    m_theme = new CThemeHelperST;
}

CUlxNumberEdit::~CUlxNumberEdit()
{
    // The subclass is gone by now, so nothing that the windows' destruction sends may reach
    // the pure operations: no inner edit to evaluate (nor a new one, when the focus falls
    // back to this window), no press to end with a step.
    m_destroying = true;
    m_upPressed = false;
    m_downPressed = false;
    CQjEdit* edit = m_edit;
    m_edit = nullptr;
    delete edit;
    if (GetSafeHwnd())
        DestroyWindow();
    delete m_theme;
    m_theme = nullptr;
}

win::UINT CUlxNumberEdit::ChangedMessage()
{
    return win::RegisterWindowMessage(kChangedMessageName);
}

bool CUlxNumberEdit::HasWindow() const
{
    return GetSafeHwnd() != nullptr && win::IsWindow(GetSafeHwnd());
}

void CUlxNumberEdit::PreSubclassWindow()
{
    win::CWnd::PreSubclassWindow();
    // The template edit's border gives way to the sunken edge; the frame change makes the
    // client area follow at once.
    ModifyStyle(win::WS_BORDER, 0, 0);
    ModifyStyleEx(0, win::WS_EX_CLIENTEDGE, win::SWP_FRAMECHANGED);
    // The template's edit behaviour goes: subclassing chains to the default procedure, and
    // the typing happens in the inner edit.
    win::SetWindowLongPtr(GetSafeHwnd(), win::GWLP_WNDPROC,
                          reinterpret_cast<win::LONG_PTR>(&win::DefWindowProc));
    CreateInnerEdit();
    CopyTextToInnerEdit();
}

win::RECT CUlxNumberEdit::InnerEditRect()
{
    win::RECT client;
    win::GetClientRect(GetSafeHwnd(), &client);
    win::RECT r = client;
    r.left += 1;
    r.right -= 1;
    if (client.bottom - client.top > 14)
    {
        r.top += 1;
        r.bottom -= 1;
    }
    r.right = (client.right - 1) - m_spinWidth;
    return r;
}

win::HFONT CUlxNumberEdit::ControlFont()
{
    auto font =
        reinterpret_cast<win::HFONT>(win::SendMessage(GetSafeHwnd(), win::WM_GETFONT, 0, 0));
    if (!font)
    {
        const win::HWND parent = win::GetParent(GetSafeHwnd());
        if (parent)
            font = reinterpret_cast<win::HFONT>(win::SendMessage(parent, win::WM_GETFONT, 0, 0));
    }
    if (!font)
        font = reinterpret_cast<win::HFONT>(win::GetStockObject(win::DEFAULT_GUI_FONT));
    return font;
}

void CUlxNumberEdit::CreateInnerEdit()
{
    if (m_edit || m_destroying || !HasWindow() || !win::IsWindowEnabled(GetSafeHwnd()))
        return;
    win::RECT client;
    win::GetClientRect(GetSafeHwnd(), &client);
    if (client.right == 0)
        return;
    const win::RECT r = InnerEditRect();
    const win::DWORD style = (GetStyle() & kInnerEditStyles) | win::WS_CHILD | win::WS_VISIBLE;
    auto* edit = new CQjEdit(this);
    if (!edit->Create(style, r, this, kInnerEditId))
    {
        delete edit;
        return;
    }
    m_edit = edit;
    win::SendMessage(m_edit->GetSafeHwnd(), win::WM_SETFONT,
                     reinterpret_cast<win::WPARAM>(ControlFont()), 0);
}

void CUlxNumberEdit::CopyTextToInnerEdit()
{
    if (!m_edit || !HasWindow())
        return;
    const std::u16string text = win::GetWindowTextString(GetSafeHwnd());
    win::SetWindowText(m_edit->GetSafeHwnd(), text.c_str());
    win::RedrawWindow(m_edit->GetSafeHwnd(), nullptr, nullptr,
                      win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW);
}

void CUlxNumberEdit::NotifyParent(win::WORD code)
{
    if (!HasWindow())
        return;
    const win::HWND parent = win::GetParent(GetSafeHwnd());
    if (!parent)
        return;
    win::SendMessage(parent, win::WM_COMMAND,
                     win::MAKEWPARAM(win::WORD(win::GetDlgCtrlID(GetSafeHwnd())), code),
                     reinterpret_cast<win::LPARAM>(GetSafeHwnd()));
}

void CUlxNumberEdit::SelectAllText()
{
    if (!m_edit)
        return;
    m_focusByCode = true;
    const win::HWND edit = m_edit->GetSafeHwnd();
    win::SetFocus(edit);
    win::SendMessage(edit, win::EM_SETSEL, 0, -1);
    win::SendMessage(edit, win::EM_SCROLLCARET, 0, 0);
    m_focusByCode = false;
}

void CUlxNumberEdit::Flash()
{
    if (!m_edit || !HasWindow())
        return;
    const win::HWND edit = m_edit->GetSafeHwnd();
    const std::u16string text = win::GetWindowTextString(edit);
    win::SetWindowText(GetSafeHwnd(), text.c_str());
    win::RECT place;
    win::GetWindowRect(edit, &place);
    win::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<win::POINT*>(&place), 2);
    win::MoveWindow(edit, place.left, place.top, 0, 0, win::TRUE);

    const win::UINT now = win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_UPDATENOW;
    m_flash = true;
    win::RedrawWindow(GetSafeHwnd(), nullptr, nullptr, now);
    win::Sleep(50);
    m_flash = false;
    win::RedrawWindow(GetSafeHwnd(), nullptr, nullptr, now);
    win::Sleep(50);
    if (m_edit && win::IsWindow(edit))
    {
        win::MoveWindow(edit, place.left, place.top, place.right - place.left,
                        place.bottom - place.top, win::TRUE);
        win::RedrawWindow(edit, nullptr, nullptr, now);
    }
}

// ---------------------------------------------------------------------------------------
// The value model

void CUlxNumberEdit::SetSuffix(win::LPCTSTR text)
{
    m_suffix = text ? text : u"";
    if (HasWindow())
        UpdateText();
}

void CUlxNumberEdit::SetRange(double minimum, double maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    NormalizeRange();
    m_value = ulx::ClampToRange(m_value, m_minimum, m_maximum);
    UpdateText();
}

void CUlxNumberEdit::SetStep(double step)
{
    m_step = step;
}

void CUlxNumberEdit::SetVaries(bool on)
{
    m_varies = on;
    if (HasWindow())
        UpdateText();
}

void CUlxNumberEdit::SetNotifyWhileTracking(bool on)
{
    m_notifyWhileTracking = on;
}

void CUlxNumberEdit::SetNumber(double x, bool clearVaries)
{
    ApplyValue(x, clearVaries);
    m_lastReported = m_textValue;
}

win::CString CUlxNumberEdit::NumberText()
{
    win::CString text;
    FormatNumber(IsPercent() ? m_value * kPercentShown : m_value, text);
    // Zero shows no minus, even a negative zero; a small negative number that only rounds
    // to zero keeps it (-0.000).
    if (m_value == 0 && text.GetLength() > 0 && text[0] == u'-')
        text = text.Mid(1);
    return text;
}

double CUlxNumberEdit::TextValueOf(const win::CString& shown)
{
    win::CString text = shown;
    text.Trim();
    text.Replace(u",", u".");
    const double x = ParseNumber(text);
    return IsPercent() ? x / 100 : x;
}

void CUlxNumberEdit::UpdateText()
{
    win::CString text;
    if (!m_varies)
    {
        text = NumberText();
        text += IsPercent() ? win::CString(u"%") : m_suffix;
    }
    if (!HasWindow())
        return;
    win::SetWindowText(GetSafeHwnd(), text);
    win::InvalidateRect(GetSafeHwnd(), nullptr, win::TRUE);
    CopyTextToInnerEdit();
}

bool CUlxNumberEdit::ApplyValue(double x, bool clearVaries)
{
    if (m_inNotification)
        return true;
    // Not a number is no value: taking it would show "nan" and poison every later step.
    if (std::isnan(x))
        return false;
    if (clearVaries)
        m_varies = false;
    const bool changed = std::fabs(m_value - x) > m_tolerance;
    m_value = x;
    const bool inRange = IsInRange();
    if (!inRange)
        m_value = ulx::ClampToRange(m_value, m_minimum, m_maximum);
    UpdateText();
    m_textValue = TextValueOf(NumberText());
    if (changed)
        OnChangeApplied();
    return inRange;
}

void CUlxNumberEdit::Step(double factor)
{
    const bool shift = win::GetKeyState(win::VK_SHIFT) < 0;
    const bool control = win::GetKeyState(win::VK_CONTROL) < 0;
    const double delta =
        ulx::StepDelta(StepSize(), factor, shift, control, m_shiftFactor, m_controlFactor);
    ApplyValue(m_value + delta, true);
}

void CUlxNumberEdit::Evaluate()
{
    if (m_focusByCode || !m_edit || m_destroying)
        return;
    win::CString text;
    m_edit->GetWindowText(text);
    // Leaving a varies field without typing changes nothing.
    if (m_varies && text.IsEmpty())
        return;
    text.Trim();
    // A comma is always a decimal separator.
    text.Replace(u",", u".");

    if (ulx::IsRelativeEntry(std::u16string_view(text, text.GetLength())))
    {
        double operand = ParseNumber(text.Mid(2));
        if (IsPercent())
            operand /= 100;
        m_pending.operation = ulx::RelativeOperationOf(text[0], operand);
        m_pending.operand = operand;
        if (m_varies)
        {
            // An operand too large for a double would reach every object as infinity.
            if (!std::isfinite(operand))
            {
                m_pending = PendingOperation{};
                UpdateText();
                Flash();
                return;
            }
            // "/=0" changes no value; reported, the owner would take the report for the
            // control's hidden number and write that to every object.
            if (m_pending.operation == ulx::kNoOperation)
            {
                m_pending = PendingOperation{};
                UpdateText();
                return;
            }
            // The owner applies the operation to each object's own value; the control keeps
            // showing no number and nothing is committed.
            const bool was = m_inNotification;
            m_inNotification = true;
            OnValueChanged();
            m_inNotification = was;
            // Delivered: a later plain entry or step must not carry this operation along.
            m_pending = PendingOperation{};
            UpdateText();
            return;
        }
        const double result =
            ulx::ApplyRelativeOperation(m_value, m_pending.operation, m_pending.operand);
        if (!std::isfinite(result))
        {
            // 0 *= 1e999 is not a number and 1e300 *= 1e300 no finite one: the entry is
            // refused and the value stays.
            m_pending = PendingOperation{};
            UpdateText();
            Flash();
            return;
        }
        m_pending.operation = ulx::kNoOperation;
        m_textValue = result;
        m_value = result;
    }
    else
    {
        double x = ParseNumber(text);
        if (IsPercent())
            x /= 100;
        m_textValue = x;
        m_varies = false;
        m_value = x;
    }
    if (IsInRange())
        UpdateText();
    else
        OnOutOfRange(text);
    OnChangeApplied();
    CommitChange();
}

void CUlxNumberEdit::CommitChange()
{
    const bool was = m_inNotification;
    m_inNotification = true;
    if (std::fabs(m_textValue - m_lastReported) > m_tolerance)
    {
        m_lastReported = m_textValue;
        OnValueChanged();
    }
    AfterCommit();
    NotifyParent(kFocusLost);
    m_inNotification = was;
}

void CUlxNumberEdit::OnValueChanged()
{
    if (!HasWindow())
        return;
    const win::HWND parent = win::GetParent(GetSafeHwnd());
    const win::LRESULT handled =
        parent
            ? win::SendMessage(parent, ChangedMessage(), reinterpret_cast<win::WPARAM>(&m_pending),
                               reinterpret_cast<win::LPARAM>(GetSafeHwnd()))
            : 0;
    if (handled == 0 && m_pending.operation != ulx::kNoOperation)
        Flash();
}

void CUlxNumberEdit::OnChangeApplied() {}

void CUlxNumberEdit::OnTrackingBegin() {}

void CUlxNumberEdit::OnTrackingEnd() {}

void CUlxNumberEdit::OnOutOfRange(win::LPCTSTR)
{
    m_value = ulx::ClampToRange(m_value, m_minimum, m_maximum);
    UpdateText();
}

bool CUlxNumberEdit::IsCharAllowed(win::UINT ch)
{
    return (ch >= u'0' && ch <= u'9') || ch == 8 || ch == 9 || ch == 13 || ch == 27 || ch == u'-';
}

void CUlxNumberEdit::SetDragCursor()
{
    // Without the resources module there is no drag cursor to show.
    const win::HMODULE resources = LoadResourcesModule();
    win::SetCursor(resources ? win::LoadCursor(resources, win::MAKEINTRESOURCE(kDragCursorResource))
                             : nullptr);
}

bool CUlxNumberEdit::AfterCommit()
{
    return true;
}

bool CUlxNumberEdit::IsInRange()
{
    return m_minimum <= m_value && m_value <= m_maximum;
}

// ---------------------------------------------------------------------------------------
// Keys and characters of the inner edit

bool CUlxNumberEdit::HandleEditKey(win::UINT key)
{
    double factor = 0;
    switch (key)
    {
    case win::VK_RETURN:
        Evaluate();
        SelectAllText();
        return true;
    case win::VK_UP:
        factor = m_arrowFactor;
        break;
    case win::VK_DOWN:
        factor = -m_arrowFactor;
        break;
    case win::VK_PRIOR:
        factor = m_pageFactor;
        break;
    case win::VK_NEXT:
        factor = -m_pageFactor;
        break;
    default:
        return false;
    }
    if (factor == 0)
        return false;
    Step(factor);
    CommitChange();
    SelectAllText();
    return true;
}

bool CUlxNumberEdit::FilterEditChar(win::UINT ch)
{
    if (!HasWindow() || (GetStyle() & win::ES_NUMBER) == 0)
        return true;
    if (IsCharAllowed(ch))
        return true;
    Flash();
    return false;
}

// ---------------------------------------------------------------------------------------
// Messages other than the mouse and painting

void CUlxNumberEdit::OnSetFocus(win::CWnd* pOldWnd)
{
    win::CWnd::OnSetFocus(pOldWnd);
    if (!m_edit)
    {
        CreateInnerEdit();
        CopyTextToInnerEdit();
    }
    if (m_edit)
        win::SetFocus(m_edit->GetSafeHwnd());
}

void CUlxNumberEdit::OnSize(win::UINT nType, int cx, int cy)
{
    win::CWnd::OnSize(nType, cx, cy);
    if (!HasWindow())
        return;
    if (m_edit)
    {
        // Its window goes first, while the object is whole: losing the focus evaluates what
        // was typed into it.
        m_edit->DestroyWindow();
        CQjEdit* edit = m_edit;
        m_edit = nullptr;
        delete edit;
    }
    CreateInnerEdit();
    CopyTextToInnerEdit();
    win::InvalidateRect(GetSafeHwnd(), nullptr, win::TRUE);
}

void CUlxNumberEdit::OnChar(win::UINT nChar, win::UINT nRepCnt, win::UINT nFlags)
{
    win::CWnd::OnChar(nChar, nRepCnt, nFlags);
}

win::UINT CUlxNumberEdit::OnGetDlgCode()
{
    return win::CWnd::OnGetDlgCode();
}

void CUlxNumberEdit::OnInnerEditChange()
{
    NotifyParent(kEditChanged);
}

void CUlxNumberEdit::OnInnerEditSetFocus()
{
    if (m_edit)
    {
        win::SendMessage(m_edit->GetSafeHwnd(), win::EM_SETSEL, 0, -1);
        win::SendMessage(m_edit->GetSafeHwnd(), win::EM_SCROLLCARET, 0, 0);
    }
    NotifyParent(kFocusGained);
}

void CUlxNumberEdit::OnInnerEditKillFocus()
{
    Evaluate();
}
