#pragma once
// Painting windows into pictures. Every top-level window has a picture of its own, as large
// as its window rectangle; the device contexts of BeginPaint, GetDC and GetWindowDC draw
// into it at the window's place, clipped to the window and its ancestors' client areas.
// Windows paint parents first and siblings from the bottom of the z-order up, so what lies
// above shows above.
#include "host/win/Gdi.h"
#include "host/win/Image.h"
#include "host/win/Window.h"

#include <memory>
#include <string>
#include <vector>

namespace win
{

// Validates the update region (after WM_NCPAINT and, when the erase flag is set,
// WM_ERASEBKGND with the new device context) and answers a device context clipped to it.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
// The client area (null: a device context of the screen that only records).
HDC GetDC(HWND hwnd);
// The whole window, frame included.
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);

// Paints the window and its descendants now, frame included, and answers the picture of its
// window rectangle with the caret on it; an empty picture for a window that is not visible.
Image SnapshotWindow(HWND hwnd);
// The same written as a PNG file; false with a message naming the file or the window.
bool WriteWindowPng(HWND hwnd, const std::string& path, std::string* error = nullptr);

// Collects what one window draws (through any of its device contexts, client and frame)
// for as long as the recorder lives.
class PaintRecorder
{
public:
    explicit PaintRecorder(HWND hwnd);
    ~PaintRecorder();
    PaintRecorder(const PaintRecorder&) = delete;
    PaintRecorder& operator=(const PaintRecorder&) = delete;

    const std::vector<DrawRecord>& Records() const { return *m_records; }
    void Clear() { m_records->clear(); }
    // Invalidates the whole window (erasing, frame included) and paints it now, so that
    // Records() holds one full paint.
    const std::vector<DrawRecord>& Repaint();

private:
    HWND m_hwnd;
    std::shared_ptr<std::vector<DrawRecord>> m_records;
};

} // namespace win
