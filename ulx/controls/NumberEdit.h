#pragma once
// The utility library's numeric input control: a window of the class "QjUlxNumberEdit" that
// shows a number (written by its subclass, with an optional suffix), a pair of spin halves at
// its right edge and, while it is enabled, an inner single-line edit (control id 100) in
// which the user types. The user types a number or a relative entry ("*=2" multiplies by 2),
// steps with the arrow and page keys, clicks or holds a spin half, or drags vertically from
// one. The number stays within a range; the control can show a varies state (no number) for
// editing many objects at once, and reports every committed change to its owner once.
//
// Reports go to the parent window: WM_COMMAND with the control's id and a notification code
// (0x300 the text changed, 0x100 the focus came in, 0x200 after every commit), and the
// registered message "Ulx number edit changed message" (ChangedMessage()) with the address
// of the pending-operation record as its first parameter. A parent that answers that message
// with 0 did not handle it.
//
// The subclasses CUlxIntegerNumberEdit and CUlxRealNumberEdit supply the number text, the
// limits and the step.
#include "host/win/afx/Afx.h"
#include "ulx/controls/ThemeHelper.h"

#include <cstdint>

class CUlxNumberEdit;

// The inner edit in which the user types; it hands keys, characters and the context menu
// to its owner first.
class CQjEdit : public win::CEdit
{
public:
    explicit CQjEdit(CUlxNumberEdit* owner);

protected:
    afx_msg win::UINT OnGetDlgCode();
    afx_msg void OnKeyDown(win::UINT nChar, win::UINT nRepCnt, win::UINT nFlags);
    afx_msg void OnChar(win::UINT nChar, win::UINT nRepCnt, win::UINT nFlags);
    afx_msg void OnContextMenu(win::CWnd* pWnd, win::CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    CUlxNumberEdit* m_owner; // not owned
};

class CUlxNumberEdit : public win::CWnd
{
public:
    // What the control passes to its owner with the change message: the operation of the
    // last relative entry (0 none, 1 add, 2 subtract, 3 multiply, 4 divide) and its operand.
    struct PendingOperation
    {
        int32_t operation = 0;
        double operand = 0;
    };

    // The notification codes of WM_COMMAND to the parent.
    static constexpr win::WORD kEditChanged = 0x300;
    static constexpr win::WORD kFocusGained = 0x100;
    static constexpr win::WORD kFocusLost = 0x200;
    // The inner edit's control id and the auto-repeat timer's id.
    static constexpr int kInnerEditId = 100;
    static constexpr win::UINT_PTR kRepeatTimerId = 259;
    // The parts HitTest answers.
    enum Part
    {
        kNowhere = 0,
        kTextArea = 1,
        kUpHalf = 2,
        kDownHalf = 3,
    };

    CUlxNumberEdit();
    ~CUlxNumberEdit() override;

    // The registered change message, the same number in every module of the process.
    static win::UINT ChangedMessage();

    virtual bool IsPercent() = 0;
    virtual void SetSuffix(win::LPCTSTR text);
    virtual void FormatNumber(double x, win::CString& text) = 0;
    virtual double ParseNumber(win::LPCTSTR text) = 0;
    virtual void CommitChange();
    virtual void OnValueChanged();
    virtual void OnChangeApplied();
    virtual void OnTrackingBegin();
    virtual void OnTrackingEnd();
    virtual void OnOutOfRange(win::LPCTSTR text);
    virtual bool IsCharAllowed(win::UINT ch);
    virtual double UnboundedLimit() = 0;
    virtual void SetDragCursor();
    virtual bool AfterCommit();
    virtual bool IsInRange();
    virtual double StepSize() = 0;
    virtual void NormalizeRange() = 0;

    void SetRange(double minimum, double maximum);
    void SetStep(double step);
    void SetVaries(bool on);
    void SetNotifyWhileTracking(bool on);
    // A programmatic set: shown, and never reported later as a change by the user.
    void SetNumber(double x, bool clearVaries);
    // Sets the value, clamped into the range; answers whether x was in range.
    bool ApplyValue(double x, bool clearVaries);
    void Step(double factor);
    // Takes the typed text (as the focus leaves the inner edit, on Enter, and when a drag or
    // an auto-repeat ends).
    void Evaluate();
    void UpdateText();

    // The state, for owners and tests.
    double GetNumber() const { return m_value; }
    double GetMinimum() const { return m_minimum; }
    double GetMaximum() const { return m_maximum; }
    double GetStep() const { return m_step; }
    bool IsVaries() const { return m_varies; }
    bool IsNotifyWhileTracking() const { return m_notifyWhileTracking; }
    const PendingOperation& GetPendingOperation() const { return m_pending; }
    double GetTextValue() const { return m_textValue; }
    double GetLastReported() const { return m_lastReported; }
    const win::CString& GetSuffix() const { return m_suffix; }
    CQjEdit* GetInnerEdit() const { return m_edit; }
    CThemeHelperST* GetThemeHelper() const { return m_theme; }
    bool IsFlashing() const { return m_flash; }
    int HitTest();

    // The inner edit's key handling: answers whether the key was taken.
    bool HandleEditKey(win::UINT key);
    // The character filter of the inner edit: answers whether ch may be typed.
    bool FilterEditChar(win::UINT ch);

protected:
    // Stores limits as they are, for the subclasses' normalisation.
    void SetLimits(double minimum, double maximum)
    {
        m_minimum = minimum;
        m_maximum = maximum;
    }

    void PreSubclassWindow() override;

    afx_msg void OnPaint();
    afx_msg void OnTimer(win::UINT_PTR nIDEvent);
    afx_msg void OnLButtonDown(win::UINT nFlags, win::CPoint point);
    afx_msg void OnLButtonDblClk(win::UINT nFlags, win::CPoint point);
    afx_msg void OnLButtonUp(win::UINT nFlags, win::CPoint point);
    afx_msg void OnRButtonDown(win::UINT nFlags, win::CPoint point);
    afx_msg void OnMouseMove(win::UINT nFlags, win::CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnCaptureChanged(win::CWnd* pWnd);
    afx_msg win::BOOL OnSetCursor(win::CWnd* pWnd, win::UINT nHitTest, win::UINT message);
    afx_msg void OnEnable(win::BOOL bEnable);
    afx_msg void OnSetFocus(win::CWnd* pOldWnd);
    afx_msg void OnSize(win::UINT nType, int cx, int cy);
    afx_msg void OnChar(win::UINT nChar, win::UINT nRepCnt, win::UINT nFlags);
    afx_msg win::UINT OnGetDlgCode();
    afx_msg void OnInnerEditChange();
    afx_msg void OnInnerEditSetFocus();
    afx_msg void OnInnerEditKillFocus();
    DECLARE_MESSAGE_MAP()

private:
    bool HasWindow() const;
    // The text of the value without the suffix ("%" is part of a percentage's text).
    win::CString NumberText();
    // The number that text shown for the value stands for.
    double TextValueOf(const win::CString& shown);
    void NotifyParent(win::WORD code);
    void CreateInnerEdit();
    void CopyTextToInnerEdit();
    win::RECT InnerEditRect();
    win::HFONT ControlFont();
    void SelectAllText();
    void Flash();
    void Press(win::CPoint point, bool startTimer);
    void Release();
    void BeginTracking();
    void Paint(win::HDC dc);

    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 0;
    double m_step = 0.1;
    double m_textValue = 0;
    double m_lastReported = 0;
    double m_tolerance = 1e-6;
    bool m_varies = false;
    win::CString m_suffix;
    PendingOperation m_pending;
    bool m_notifyWhileTracking = true;
    double m_arrowFactor = 1.0;
    double m_pageFactor = 10.0;
    double m_controlFactor = 0.2;
    double m_shiftFactor = 5.0;
    int m_spinWidth = 15;
    int m_repeatDelay = 500;
    int m_firstInterval = 200;
    int m_currentInterval = 200;
    CQjEdit* m_edit = nullptr;
    CThemeHelperST* m_theme = nullptr;

    // Set while the destructor runs: the subclass is gone, so nothing may call its parts.
    bool m_destroying = false;
    bool m_inNotification = false;
    bool m_focusByCode = false;
    bool m_flash = false;

    win::CPoint m_pressPoint;
    win::CPoint m_lastPoint;
    bool m_upPressed = false;
    bool m_downPressed = false;
    bool m_dragging = false;
    bool m_autoRepeated = false;
    bool m_dragCursorShown = false;
    bool m_leaveTracking = false;
    // Whether OnTrackingBegin was called since the press.
    bool m_trackingHook = false;
};
