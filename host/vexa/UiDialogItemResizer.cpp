/*
 * Moves and stretches a dialog's controls from a snapshot taken when each was added. Add records
 * the control's rectangle together with the dialog's client size at that moment, and Resize
 * compares the current client size with that recorded one, handling each direction separately
 * through Follow. Controls added at different dialog sizes therefore each keep their own
 * reference.
 */
#include "host/vexa/UiDialogItemResizer.h"

#include <algorithm>

namespace
{

// One direction of an item: where its two edges go when the dialog grew by `grown` pixels
// in that direction (never negative: smaller dialogs lay out as at the reference size).
void Follow(win::LONG& low, win::LONG& high, bool lowFollows, bool highFollows, win::LONG grown)
{
    const win::LONG size = high - low;
    if (lowFollows && highFollows)
        high += grown;
    else if (highFollows)
    {
        low += grown;
        high += grown;
    }
    else if (!lowFollows)
    {
        // Half the growth goes on each side: growing by 101 pixels moves the control by 50, as the
        // integer division drops the odd pixel.
        low += grown / 2;
        high = low + size;
    }
}

} // namespace

CVexaUiDialogItemResizer::CVexaUiDialogItemResizer(win::CWnd* dialog) : m_dialog(dialog) {}

CVexaUiDialogItemResizer::~CVexaUiDialogItemResizer() = default;

bool CVexaUiDialogItemResizer::Add(win::CWnd* control, int mode)
{
    return Add(win::CWnd::SafeHwnd(control), mode);
}

bool CVexaUiDialogItemResizer::Add(win::HWND control, int mode)
{
    const win::HWND dialog = win::CWnd::SafeHwnd(m_dialog);
    if (control == nullptr || dialog == nullptr || !win::IsChild(dialog, control) ||
        (mode & ~(left_edge | right_edge | top_edge | bottom_edge)) != 0)
        return false;
    Item item;
    item.control = control;
    item.mode = mode;
    win::GetWindowRect(control, &item.place);
    // GetWindowRect answers in screen coordinates, while SetWindowPos in Resize takes those of the
    // control's parent. The rectangle is converted as two points, its top left and bottom right
    // corners.
    win::MapWindowPoints(nullptr, win::GetParent(control),
                         reinterpret_cast<win::POINT*>(&item.place), 2);
    win::RECT client;
    win::GetClientRect(dialog, &client);
    item.area = {client.right, client.bottom};
    auto same = std::find_if(m_items.begin(), m_items.end(),
                             [control](const Item& it) { return it.control == control; });
    if (same != m_items.end())
        *same = item;
    else
        m_items.push_back(item);
    return true;
}

void CVexaUiDialogItemResizer::Resize(win::CWnd* window)
{
    Resize(win::CWnd::SafeHwnd(window));
}

void CVexaUiDialogItemResizer::Resize(win::HWND window)
{
    if (window == nullptr || !win::IsWindow(window))
        return;
    // Windows may have been destroyed since Add, so their entries go before any handle is used for
    // layout.
    std::erase_if(m_items, [](const Item& item) { return !win::IsWindow(item.control); });
    win::RECT client;
    win::GetClientRect(window, &client);
    for (const Item& item : m_items)
    {
        // Starting from the recorded place, not the current one, keeps rounding from adding up
        // over many resizes and brings the control back exactly when the dialog returns to its
        // recorded size.
        win::RECT place = item.place;
        Follow(place.left, place.right, (item.mode & left_edge) != 0, (item.mode & right_edge) != 0,
               std::max<win::LONG>(0, client.right - item.area.cx));
        Follow(place.top, place.bottom, (item.mode & top_edge) != 0, (item.mode & bottom_edge) != 0,
               std::max<win::LONG>(0, client.bottom - item.area.cy));
        win::SetWindowPos(item.control, nullptr, place.left, place.top, place.right - place.left,
                          place.bottom - place.top, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    }
}
