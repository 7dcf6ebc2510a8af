/*
 * Wraps drawing handles in objects that own them: a handle goes in through Attach, and the
 * destructor frees it unless the wrapper is marked temporary. Drawing calls pass the held handle
 * on to the window system's own functions. FromHandle and the SelectObject overloads return shared
 * wrappers from CGdiTemporaries, which do not free their handles when destroyed. The paint, client
 * and window contexts take their handle from a window when built and must give it back before the
 * base destructor runs.
 */
#include "host/win/afx/DC.h"

#include "host/win/afx/Wnd.h"

#include <map>
#include <memory>

namespace win
{

// Wrappers handed out for handles that no object owns: one per handle, kept while the
// handle's object exists (stale ones are dropped when the next one is made).
class CGdiTemporaries
{
public:
    // Returns the same wrapper for a handle as long as it stays in the table. Each T has its own
    // table, so a handle asked for as two classes gets two wrappers. alive is asked on a miss; a
    // hit comes back unchecked.
    template <class T, class H> static T* Get(H handle, bool (*alive)(H))
    {
        if (!handle)
            return nullptr;
        auto& table = Table<T>();
        const uintptr_t key = reinterpret_cast<uintptr_t>(handle);
        auto found = table.find(key);
        if (found != table.end())
            return found->second.get();
        // Erasing destroys the wrapper and yields the next iterator, so a pointer kept from an
        // earlier FromHandle call may dangle from here on once its handle is gone.
        for (auto it = table.begin(); it != table.end();)
        {
            if (!alive(reinterpret_cast<H>(it->first)))
                it = table.erase(it);
            else
                ++it;
        }
        auto wrapper = std::make_unique<T>();
        // Marks the wrapper as not owning, so that dropping it from the table leaves the handle
        // alone.
        wrapper->m_temporary = true;
        Set(*wrapper, handle);
        T* result = wrapper.get();
        table[key] = std::move(wrapper);
        return result;
    }

private:
    template <class T> static std::map<uintptr_t, std::unique_ptr<T>>& Table()
    {
        // Never destroyed: wrappers may be asked for during the exit of loaded modules.
        static auto* table = new std::map<uintptr_t, std::unique_ptr<T>>;
        return *table;
    }
    static void Set(CDC& dc, HDC handle) { dc.m_hDC = handle; }
    template <class H> static void Set(CGdiObject& object, H handle)
    {
        object.m_hObject = reinterpret_cast<HGDIOBJ>(handle);
    }
};

namespace
{

template <class H> bool ObjectAlive(H handle)
{
    return GetObjectType(reinterpret_cast<HGDIOBJ>(handle)) != 0;
}

// A live context reports a non-zero vertical resolution, so 0 is taken to mean that the handle is
// gone.
bool DcAlive(HDC dc)
{
    return GetDeviceCaps(dc, LOGPIXELSY) != 0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Objects

CGdiObject::~CGdiObject()
{
    if (!m_temporary)
        DeleteObject();
}

// Holds one handle at a time: null, or a second handle while one is held, is refused with FALSE.
// The Create methods end here, so a failed creation gives FALSE too, and an object must be emptied
// with DeleteObject or Detach before it is created again.
BOOL CGdiObject::Attach(HGDIOBJ object)
{
    if (!object || m_hObject)
        return FALSE;
    m_hObject = object;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ object = m_hObject;
    m_hObject = nullptr;
    return object;
}

// Detach clears the member before the delete, so the destructor or a second call finds nothing to
// free. m_temporary is not looked at here: called on a wrapper from FromHandle, this deletes the
// real object.
BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    return win::DeleteObject(Detach());
}

int CGdiObject::GetObject(int size, void* buffer) const
{
    return win::GetObject(m_hObject, size, buffer);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* font)
{
    return Attach(reinterpret_cast<HGDIOBJ>(win::CreateFontIndirect(font)));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight,
                       BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                       BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName)
{
    return Attach(reinterpret_cast<HGDIOBJ>(win::CreateFont(
        height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
        outPrecision, clipPrecision, quality, pitchAndFamily, faceName)));
}

BOOL CFont::CreatePointFont(int pointSize, LPCTSTR faceName)
{
    LOGFONT lf;
    // pointSize is in tenths of a point, at a fixed 96 dots per inch: 120 gives 120 * 96 / 720 =
    // 16, stored as -16. The minus sign asks for character height rather than cell height.
    lf.lfHeight = -MulDiv(pointSize, 96, 720);
    for (int i = 0; faceName && faceName[i] && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = faceName[i];
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT* font) const
{
    return GetObject(sizeof(LOGFONT), font);
}

CFont* CFont::FromHandle(HFONT font)
{
    return CGdiTemporaries::Get<CFont>(font, &ObjectAlive<HFONT>);
}

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    return Attach(reinterpret_cast<HGDIOBJ>(win::CreateSolidBrush(color)));
}

BOOL CBrush::CreateSysColorBrush(int index)
{
    return Attach(reinterpret_cast<HGDIOBJ>(GetSysColorBrush(index)));
}

CBrush* CBrush::FromHandle(HBRUSH brush)
{
    return CGdiTemporaries::Get<CBrush>(brush, &ObjectAlive<HBRUSH>);
}

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    return Attach(reinterpret_cast<HGDIOBJ>(win::CreatePen(style, width, color)));
}

CPen* CPen::FromHandle(HPEN pen)
{
    return CGdiTemporaries::Get<CPen>(pen, &ObjectAlive<HPEN>);
}

// ---------------------------------------------------------------------------------------
// Device contexts

CDC::~CDC()
{
    if (!m_temporary && m_hDC)
        win::DeleteDC(Detach());
}

BOOL CDC::Attach(HDC dc)
{
    if (!dc || m_hDC)
        return FALSE;
    m_hDC = dc;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC dc = m_hDC;
    m_hDC = nullptr;
    return dc;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    return win::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC dc)
{
    return CGdiTemporaries::Get<CDC>(dc, &DcAlive);
}

// The previous font comes back as a temporary wrapper even when some CFont owns its handle, so
// compare handles, not pointers. A null font passes a null handle on.
CFont* CDC::SelectObject(CFont* font)
{
    HGDIOBJ old = win::SelectObject(m_hDC, font ? font->m_hObject : nullptr);
    return CFont::FromHandle(reinterpret_cast<HFONT>(old));
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    HGDIOBJ old = win::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr);
    return CBrush::FromHandle(reinterpret_cast<HBRUSH>(old));
}

CPen* CDC::SelectObject(CPen* pen)
{
    HGDIOBJ old = win::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr);
    return CPen::FromHandle(reinterpret_cast<HPEN>(old));
}

HGDIOBJ CDC::SelectStockObject(int index)
{
    return win::SelectObject(m_hDC, GetStockObject(index));
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    return win::SetTextColor(m_hDC, color);
}

COLORREF CDC::GetTextColor() const
{
    return win::GetTextColor(m_hDC);
}

COLORREF CDC::SetBkColor(COLORREF color)
{
    return win::SetBkColor(m_hDC, color);
}

COLORREF CDC::GetBkColor() const
{
    return win::GetBkColor(m_hDC);
}

int CDC::SetBkMode(int mode)
{
    return win::SetBkMode(m_hDC, mode);
}

int CDC::SaveDC()
{
    return win::SaveDC(m_hDC);
}

BOOL CDC::RestoreDC(int saved)
{
    return win::RestoreDC(m_hDC, saved);
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    // Starts at 0, 0 so that the returned point is defined even if the call writes nothing.
    POINT old{0, 0};
    SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
}

CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    POINT old{0, 0};
    OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    return old;
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    return win::IntersectClipRect(m_hDC, left, top, right, bottom);
}

int CDC::IntersectClipRect(const RECT* rect)
{
    return rect ? IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom) : ERROR;
}

int CDC::GetDeviceCaps(int index) const
{
    return win::GetDeviceCaps(m_hDC, index);
}

void CDC::FillRect(const RECT* rect, CBrush* brush)
{
    if (brush)
        win::FillRect(m_hDC, rect, *brush);
}

void CDC::FillSolidRect(const RECT* rect, COLORREF color)
{
    // As the original does it: the background colour fills the rectangle.
    COLORREF old = win::SetBkColor(m_hDC, color);
    // With ETO_OPAQUE and a count of 0, no glyphs are drawn and the rectangle alone is filled; the
    // previous background colour is then put back.
    win::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, rect, u"", 0, nullptr);
    win::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // Turns a size into right and bottom edges: 10, 20 with size 30 by 40 becomes 10, 20, 40, 60.
    RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
}

void CDC::FrameRect(const RECT* rect, CBrush* brush)
{
    if (brush)
        win::FrameRect(m_hDC, rect, *brush);
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    return win::Rectangle(m_hDC, left, top, right, bottom);
}

BOOL CDC::Rectangle(const RECT* rect)
{
    return rect ? Rectangle(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

CPoint CDC::MoveTo(int x, int y)
{
    POINT old{0, 0};
    MoveToEx(m_hDC, x, y, &old);
    return old;
}

BOOL CDC::LineTo(int x, int y)
{
    return win::LineTo(m_hDC, x, y);
}

BOOL CDC::DrawEdge(RECT* rect, UINT edge, UINT flags)
{
    return win::DrawEdge(m_hDC, rect, edge, flags);
}

BOOL CDC::DrawFrameControl(RECT* rect, UINT type, UINT state)
{
    return win::DrawFrameControl(m_hDC, rect, type, state);
}

void CDC::DrawFocusRect(const RECT* rect)
{
    win::DrawFocusRect(m_hDC, rect);
}

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count)
{
    return win::TextOut(m_hDC, x, y, text, count);
}

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return TextOut(x, y, text.GetString(), text.GetLength());
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, const RECT* rect, LPCTSTR text, UINT count,
                     const INT* dx)
{
    return win::ExtTextOut(m_hDC, x, y, options, rect, text, count, dx);
}

int CDC::DrawText(LPCTSTR text, int count, RECT* rect, UINT format)
{
    return win::DrawText(m_hDC, text, count, rect, format);
}

int CDC::DrawText(const CString& text, RECT* rect, UINT format)
{
    return DrawText(text.GetString(), text.GetLength(), rect, format);
}

CSize CDC::GetTextExtent(LPCTSTR text, int count) const
{
    SIZE size{0, 0};
    GetTextExtentPoint32(m_hDC, text, count, &size);
    return size;
}

CSize CDC::GetTextExtent(const CString& text) const
{
    return GetTextExtent(text.GetString(), text.GetLength());
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* metrics) const
{
    return win::GetTextMetrics(m_hDC, metrics);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(CWnd::SafeHwnd(wnd))
{
    // BeginPaint fills m_ps, which the destructor hands to EndPaint with the same window.
    Attach(BeginPaint(m_hWnd, &m_ps));
}

CPaintDC::~CPaintDC()
{
    // EndPaint frees the device context.
    EndPaint(m_hWnd, &m_ps);
    // Clears the handle so that ~CDC, which runs next, does not call DeleteDC on a context already
    // freed.
    Detach();
}

CClientDC::CClientDC(CWnd* wnd) : m_hWnd(CWnd::SafeHwnd(wnd))
{
    Attach(win::GetDC(m_hWnd));
}

CClientDC::~CClientDC()
{
    // Detach both supplies the handle and empties the member, so ~CDC has nothing left to delete;
    // a context from GetDC is released, not deleted.
    win::ReleaseDC(m_hWnd, Detach());
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hWnd(CWnd::SafeHwnd(wnd))
{
    // Unlike GetDC, this context covers the whole window, frame and caption included, with its
    // origin at the window's top left corner.
    Attach(win::GetWindowDC(m_hWnd));
}

CWindowDC::~CWindowDC()
{
    win::ReleaseDC(m_hWnd, Detach());
}

} // namespace win
