#pragma once
// Lays out the controls of a dialog again when the dialog changes size. Each control is
// added with a mode that says which of its edges follow the dialog's edges:
//
//   left_edge   (1)  the left edge keeps its distance from the dialog's left edge
//   right_edge  (2)  the right edge keeps its distance from the dialog's right edge
//   top_edge    (4)  the top edge keeps its distance from the dialog's top edge
//   bottom_edge (8)  the bottom edge keeps its distance from the dialog's bottom edge
//
// With both edges of a direction the control stretches; with one it moves with that edge
// and keeps its size; with neither it keeps its size and its centre stays at the same share
// of the dialog. So mode 5 (left and top) keeps a control where it is, mode 6 (right and
// top) moves it with the right edge, and mode 7 (left, right and top) widens it with the
// dialog. Distances are taken when the control is added; a dialog smaller than it was then
// lays its controls out as at that size, so controls are clipped, never squeezed to nothing.
#include "host/win/afx/Wnd.h"

#include <vector>

class CVexaUiDialogItemResizer
{
public:
    enum Edges : int
    {
        left_edge = 1,
        right_edge = 2,
        top_edge = 4,
        bottom_edge = 8,
    };

    // The dialog whose client area the controls follow (not owned).
    explicit CVexaUiDialogItemResizer(win::CWnd* dialog);
    virtual ~CVexaUiDialogItemResizer();
    CVexaUiDialogItemResizer(const CVexaUiDialogItemResizer&) = delete;
    CVexaUiDialogItemResizer& operator=(const CVexaUiDialogItemResizer&) = delete;

    // Takes the control's place in the dialog now. A control added again gets the new mode
    // and place. False for a control without a window, or one that is not a child of the
    // dialog, or a mode with bits beyond the four edges.
    bool Add(win::CWnd* control, int mode);
    bool Add(win::HWND control, int mode);
    // Lays the controls out for the client area of window (normally the dialog itself);
    // controls whose windows went since they were added are dropped.
    void Resize(win::CWnd* window);
    void Resize(win::HWND window);
    // Forgets every control (their windows stay where they are).
    void Clear() { m_items.clear(); }
    int ItemCount() const { return static_cast<int>(m_items.size()); }

private:
    struct Item
    {
        win::HWND control = nullptr;
        int mode = 0;
        win::RECT place; // in the dialog's client coordinates when added
        win::SIZE area;  // the dialog's client size when added
    };

    win::CWnd* m_dialog;
    std::vector<Item> m_items;
};
