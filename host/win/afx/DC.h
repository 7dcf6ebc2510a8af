#pragma once
// The class library's drawing objects over the drawing calls (Gdi.h): device contexts (the
// paint, client and window ones release themselves) and fonts, brushes and pens (deleted
// with their object unless only attached for a while).
#include "host/win/Gdi.h"
#include "host/win/Window.h"
#include "host/win/afx/Rect.h"
#include "host/win/afx/String.h"

namespace win
{

class CWnd;

class CGdiObject
{
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;
    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int size, void* buffer) const;

protected:
    friend class CGdiTemporaries;
    bool m_temporary = false;
};

class CFont : public CGdiObject
{
public:
    operator HFONT() const { return reinterpret_cast<HFONT>(m_hObject); }
    BOOL CreateFontIndirect(const LOGFONT* font);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                    BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName);
    // pointSize in tenths of a point, at 96 dots per inch.
    BOOL CreatePointFont(int pointSize, LPCTSTR faceName);
    int GetLogFont(LOGFONT* font) const;
    // A wrapper that does not own the font, kept while the font exists; null for null.
    static CFont* FromHandle(HFONT font);
};

class CBrush : public CGdiObject
{
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    operator HBRUSH() const { return reinterpret_cast<HBRUSH>(m_hObject); }
    BOOL CreateSolidBrush(COLORREF color);
    // The system colour's brush, which is never deleted.
    BOOL CreateSysColorBrush(int index);
    static CBrush* FromHandle(HBRUSH brush);
};

class CPen : public CGdiObject
{
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    operator HPEN() const { return reinterpret_cast<HPEN>(m_hObject); }
    BOOL CreatePen(int style, int width, COLORREF color);
    static CPen* FromHandle(HPEN pen);
};

class CDC
{
public:
    CDC() = default;
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    BOOL Attach(HDC dc);
    HDC Detach();
    BOOL DeleteDC();
    // A wrapper that does not own the device context, kept while the context exists.
    static CDC* FromHandle(HDC dc);

    // The previous object of that kind (as a wrapper that does not own it).
    CFont* SelectObject(CFont* font);
    CBrush* SelectObject(CBrush* brush);
    CPen* SelectObject(CPen* pen);
    HGDIOBJ SelectStockObject(int index);
    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int SaveDC();
    BOOL RestoreDC(int saved);
    CPoint SetViewportOrg(int x, int y);
    CPoint OffsetViewportOrg(int dx, int dy);
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(const RECT* rect);
    int GetDeviceCaps(int index) const;

    void FillRect(const RECT* rect, CBrush* brush);
    void FillSolidRect(const RECT* rect, COLORREF color);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
    void FrameRect(const RECT* rect, CBrush* brush);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(const RECT* rect);
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    BOOL DrawEdge(RECT* rect, UINT edge, UINT flags);
    BOOL DrawFrameControl(RECT* rect, UINT type, UINT state);
    void DrawFocusRect(const RECT* rect);
    BOOL TextOut(int x, int y, LPCTSTR text, int count);
    BOOL TextOut(int x, int y, const CString& text);
    BOOL ExtTextOut(int x, int y, UINT options, const RECT* rect, LPCTSTR text, UINT count,
                    const INT* dx = nullptr);
    int DrawText(LPCTSTR text, int count, RECT* rect, UINT format);
    int DrawText(const CString& text, RECT* rect, UINT format);
    CSize GetTextExtent(LPCTSTR text, int count) const;
    CSize GetTextExtent(const CString& text) const;
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;

protected:
    friend class CGdiTemporaries;
    bool m_temporary = false;
};

// BeginPaint and EndPaint of a window.
class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

protected:
    HWND m_hWnd = nullptr;
};

// GetDC and ReleaseDC of a window.
class CClientDC : public CDC
{
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

protected:
    HWND m_hWnd = nullptr;
};

// GetWindowDC and ReleaseDC of a window.
class CWindowDC : public CDC
{
public:
    explicit CWindowDC(CWnd* wnd);
    ~CWindowDC() override;

protected:
    HWND m_hWnd = nullptr;
};

} // namespace win
