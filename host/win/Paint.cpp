// Update regions, WM_PAINT scheduling, device contexts over the top-level pictures, the
// default painting messages (background, frames, WM_PRINT, control colours) and snapshots.
#include "host/win/Paint.h"

#include "host/win/Input.h"
#include "host/win/LastError.h"
#include "host/win/WindowSystem.h"

#include <algorithm>
#include <map>

namespace win
{

using namespace detail;

namespace detail
{

// The picture of one top-level window, shared by that window and its descendants. EnsureSurface
// creates it and MakeDC draws into it.
struct Surface
{
    Image image;
    // Counts up in MakeDC when a device context is handed out and in PictureChanged when one is
    // given back, so a caller of SurfacePicture can compare two values to see whether the pixels
    // may have changed.
    uint64_t generation = 0;
};

} // namespace detail

namespace
{

int Width(const RECT& r)
{
    return r.right - r.left;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}

RECT ClientArea(const Window* w)
{
    return RECT{0, 0, Width(w->client), Height(w->client)};
}

// Recorders by window; shared so that a device context may outlive its recorder.
std::map<HWND, std::weak_ptr<std::vector<DrawRecord>>>& Recorders()
{
    // Allocated once and not deleted, so a PaintRecorder destroyed during program exit still finds
    // the map.
    static auto* recorders = new std::map<HWND, std::weak_ptr<std::vector<DrawRecord>>>;
    return *recorders;
}

// A device context may be drawn through until it is given back, so giving it back counts as
// a change of the picture too.
void PictureChanged(HWND hwnd)
{
    if (Window* w = Find(hwnd))
        if (Window* root = Root(w); root->surface)
            ++root->surface->generation;
}

// Answers the top-level window's surface, replacing it with a fully transparent one when the
// window size differs from the image size. The old pixels are not carried over, so after a resize
// the windows have to paint again. A negative size counts as 0.
Surface* EnsureSurface(Window* root)
{
    RECT r = ScreenRect(root);
    const int w = std::max(Width(r), 0);
    const int h = std::max(Height(r), 0);
    if (!root->surface || root->surface->image.Width() != w || root->surface->image.Height() != h)
    {
        root->surface = std::make_shared<Surface>();
        root->surface->image = Image(w, h, RGBA{0, 0, 0, 0});
    }
    return root->surface.get();
}

// A device context for w in its top-level picture: the client area (or the whole window),
// clipped to the ancestors' client areas and to limit (in w's client or window
// coordinates).
HDC MakeDC(Window* w, bool whole, const RECT* limit)
{
    Window* root = Root(w);
    Surface* surface = EnsureSurface(root);
    const RECT rootRect = ScreenRect(root);
    // Everything is worked out in screen coordinates first and moved into the picture at the end.
    // With the root at 100,50 and w's client area at 110,80, the origin in the picture is 10,30.
    RECT area = whole ? ScreenRect(w) : ClientScreenRect(w);
    POINT origin{area.left - rootRect.left, area.top - rootRect.top};
    RECT clip = area;
    if (limit)
    {
        RECT l = *limit;
        OffsetRect(&l, area.left, area.top);
        IntersectRect(&clip, &clip, &l);
    }
    // A child can reach beyond its parent, so each ancestor's client area cuts the clip down
    // further; without this it would paint over the parent's frame or neighbours.
    for (Window* a = w->parent; a; a = a->parent)
    {
        RECT c = ClientScreenRect(a);
        IntersectRect(&clip, &clip, &c);
    }
    OffsetRect(&clip, -rootRect.left, -rootRect.top);
    ++surface->generation;
    HDC dc = CreateImageDC(&surface->image, origin, clip);
    // The sink is attached when the context is made, so a context obtained before its
    // PaintRecorder existed is not recorded.
    auto found = Recorders().find(w->handle);
    if (dc && found != Recorders().end())
        if (auto records = found->second.lock())
        {
            // Capturing the weak pointer keeps the context from prolonging the life of the
            // recorder's list; once the recorder is gone, lock() answers null and the record is
            // dropped.
            std::weak_ptr<std::vector<DrawRecord>> weak = records;
            SetDrawSink(dc,
                        [weak](const DrawRecord& r)
                        {
                            if (auto target = weak.lock())
                                target->push_back(r);
                        });
        }
    return dc;
}

// Decides whether an operation goes on to the children: RDW_ALLCHILDREN wins over RDW_NOCHILDREN,
// and with neither flag the children follow unless the window has WS_CLIPCHILDREN. Invalidate,
// Validate and UpdateNow share this rule.
bool ChildrenFollow(const Window* w, UINT flags)
{
    return (flags & RDW_ALLCHILDREN) ||
           (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
}

bool HasFrame(const Window* w)
{
    RECT in = FrameInsets(w->style, w->exStyle, true);
    return in.left || in.top || in.right || in.bottom;
}

// Adds area, in w's client coordinates, to the pending update and passes it down to the children
// it touches. Only marks and rectangles change here; the painting comes later. An invisible window
// collects nothing, nor do its descendants.
void Invalidate(Window* w, const RECT& area, UINT flags)
{
    if (!IsVisible(w))
        return;
    RECT a;
    RECT client = ClientArea(w);
    if (IntersectRect(&a, &area, &client))
    {
        // w->update means something only while needsPaint is set. The union is one bounding
        // rectangle: {0,0,10,10} and {90,90,100,100} together give {0,0,100,100}, which also
        // covers the space between.
        if (w->needsPaint)
            UnionRect(&w->update, &w->update, &a);
        else
            w->update = a;
        w->needsPaint = true;
        if (flags & RDW_ERASE)
            w->erase = true;
    }
    if ((flags & RDW_FRAME) && HasFrame(w))
        w->frame = true;
    if (flags & RDW_INTERNALPAINT)
        w->internalPaint = true;
    if (!ChildrenFollow(w, flags))
        return;
    for (Window* c : w->children)
    {
        RECT inChild;
        if (!IntersectRect(&inChild, &area, &c->rect))
            continue;
        // The child's frame is under the area too.
        UINT childFlags = flags & ~RDW_NOCHILDREN;
        if (HasFrame(c))
            childFlags |= RDW_FRAME;
        // c->rect and area are both in this window's client coordinates; subtracting the child's
        // client corner converts to the child's own. With a child rect of {10,10,60,40}, a client
        // of {12,12,58,38} and area {0,0,20,20}, the overlap {10,10,20,20} becomes {-2,-2,8,8},
        // which the call clips to {0,0,8,8}.
        OffsetRect(&inChild, -c->client.left, -c->client.top);
        Invalidate(c, inChild, childFlags);
    }
}

// The counterpart of Invalidate: takes area, in client coordinates, out of the pending update of w
// and of the children it touches. What remains has to be one rectangle, so an area that would
// leave a hole or an L shape removes nothing.
void Validate(Window* w, const RECT& area, UINT flags)
{
    if (w->needsPaint)
    {
        RECT& u = w->update;
        if (area.left <= u.left && area.top <= u.top && area.right >= u.right &&
            area.bottom >= u.bottom)
        {
            w->needsPaint = false;
            u = RECT{};
        }
        // A band across the whole width or height shrinks the rectangle; anything else
        // leaves it as it is (painting a little more than needed is harmless).
        else if (area.left <= u.left && area.right >= u.right)
        {
            // With an update of {0,0,100,100}, the band {0,0,100,30} moves its top to 30 and
            // {0,60,100,100} its bottom to 60; {0,20,100,60} lies in the middle and changes
            // nothing.
            if (area.top <= u.top && area.bottom > u.top)
                u.top = area.bottom;
            else if (area.bottom >= u.bottom && area.top < u.bottom)
                u.bottom = area.top;
        }
        else if (area.top <= u.top && area.bottom >= u.bottom)
        {
            if (area.left <= u.left && area.right > u.left)
                u.left = area.right;
            else if (area.right >= u.right && area.left < u.right)
                u.right = area.left;
        }
        if (w->needsPaint && IsRectEmpty(&u))
        {
            w->needsPaint = false;
            u = RECT{};
        }
    }
    // An erase belongs to a pending update, so it goes when the update is gone, even without
    // RDW_NOERASE.
    if (!w->needsPaint || (flags & RDW_NOERASE))
        w->erase = false;
    if (flags & RDW_NOFRAME)
        w->frame = false;
    if (flags & RDW_NOINTERNALPAINT)
        w->internalPaint = false;
    if (!ChildrenFollow(w, flags))
        return;
    for (Window* c : w->children)
    {
        RECT inChild;
        if (!IntersectRect(&inChild, &area, &c->rect))
            continue;
        OffsetRect(&inChild, -c->client.left, -c->client.top);
        Validate(c, inChild, flags & ~RDW_NOCHILDREN);
    }
}

// Sends what is pending for the window at once, then goes through its children. A pending WM_PAINT
// covers frame and background too, since BeginPaint sends both; the other branch serves a window
// with only those marks, or RDW_ERASENOW without painting.
void UpdateNow(HWND hwnd, UINT flags)
{
    Window* w = Find(hwnd);
    if (!w || !IsVisible(w))
        return;
    auto hold = Hold(hwnd);
    if ((flags & RDW_UPDATENOW) && (w->needsPaint || w->internalPaint))
        SendMessage(hwnd, WM_PAINT, 0, 0);
    else if ((flags & (RDW_UPDATENOW | RDW_ERASENOW)) && (w->frame || w->erase))
    {
        if (w->frame)
        {
            // The mark is cleared before sending, so that an invalidation made by the handler sets
            // it anew and is not lost.
            w->frame = false;
            SendMessage(hwnd, WM_NCPAINT, 1, 0);
        }
        // The handler may have destroyed the window, so it is looked up again after a message
        // before going on.
        if (Find(hwnd) && w->erase)
        {
            w->erase = false;
            // While an update is pending, only that part is erased; the update itself stays, and
            // the later BeginPaint finds the erase mark cleared and does not erase twice.
            HDC dc = MakeDC(w, false, w->needsPaint ? &w->update : nullptr);
            SendMessage(hwnd, WM_ERASEBKGND, WPARAM(dc), 0);
            DeleteDC(dc);
        }
    }
    if (!Find(hwnd) || !ChildrenFollow(w, flags))
        return;
    // Handles are copied because painting can create, destroy or reorder children; a handle that
    // no longer resolves ends its call at Find. Walking backwards paints the bottom of the z-order
    // first.
    std::vector<HWND> children;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        children.push_back((*it)->handle);
    for (HWND c : children)
        UpdateNow(c, flags & ~RDW_NOCHILDREN);
}

// Depth-first search for a window that wants painting, parents before children and lower siblings
// before upper ones. Once filter is met, all windows below it qualify too. A window listed in skip
// is passed over, but its children are still searched; a window without WS_VISIBLE hides its whole
// branch.
Window* FindPaint(Window* w, HWND filter, const std::vector<HWND>* skip, bool inFilter)
{
    if (!(w->style & WS_VISIBLE))
        return nullptr;
    inFilter = inFilter || w->handle == filter;
    if ((w->needsPaint || w->internalPaint) && inFilter &&
        (!skip || std::find(skip->begin(), skip->end(), w->handle) == skip->end()))
        return w;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
        if (Window* found = FindPaint(*it, filter, skip, inFilter))
            return found;
    return nullptr;
}

void FillBox(HDC dc, int left, int top, int right, int bottom, int colour)
{
    RECT r{left, top, right, bottom};
    FillRect(dc, &r, GetSysColorBrush(colour));
}

// The classic frame of a window, drawn with the device context's origin at the window's
// top-left corner.
void DrawFrame(Window* w, HDC dc)
{
    // r is the part of the window not yet drawn: each layer shrinks it, from the border inwards,
    // and BF_ADJUST makes DrawEdge do so itself. The order of the steps therefore sets where each
    // layer lands.
    RECT r{0, 0, Width(w->rect), Height(w->rect)};
    if (w->style & WS_THICKFRAME)
    {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        for (int i = 0; i < 2; ++i)
        {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
            InflateRect(&r, -1, -1);
        }
    }
    else if ((w->exStyle & WS_EX_DLGMODALFRAME) || (w->style & WS_DLGFRAME))
    {
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
        FrameRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
        InflateRect(&r, -1, -1);
    }
    else if (w->style & WS_BORDER)
    {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME, so both must be set; one alone
    // only gives a border.
    if ((w->style & WS_CAPTION) == WS_CAPTION)
    {
        const int height = (w->exStyle & WS_EX_TOOLWINDOW) ? 15 : 19;
        const bool active = Root(w)->handle == S().active;
        FillBox(dc, r.left, r.top, r.right, r.top + height - 1,
                active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        FillBox(dc, r.left, r.top + height - 1, r.right, r.top + height, COLOR_3DFACE);
        RECT text{r.left + 3, r.top, r.right - 2, r.top + height - 1};
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        DrawText(dc, w->text.c_str(), int(w->text.size()), &text,
                 DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(dc, old);
        r.top += height;
    }
    if (w->exStyle & WS_EX_CLIENTEDGE)
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (w->exStyle & WS_EX_STATICEDGE)
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    // rect and client share one coordinate system, so their difference is the client area seen
    // from the window's corner. The scroll bars fill the strips left between it and r.
    const RECT client{w->client.left - w->rect.left, w->client.top - w->rect.top,
                      w->client.right - w->rect.left, w->client.bottom - w->rect.top};
    if (w->style & WS_VSCROLL)
        FillBox(dc, client.right, client.top, r.right, client.bottom, COLOR_SCROLLBAR);
    if (w->style & WS_HSCROLL)
        FillBox(dc, client.left, client.bottom, client.right, r.bottom, COLOR_SCROLLBAR);
    if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL))
        FillBox(dc, client.right, client.bottom, r.right, r.bottom, COLOR_3DFACE);
}

// Draws the window through a device context given by the caller, whose origin must be at the
// window's top-left corner, following the PRF_ flags. It sends the messages directly and leaves
// the update marks as they are.
LRESULT Print(Window* w, HDC dc, LPARAM flags)
{
    HWND hwnd = w->handle;
    if ((flags & PRF_CHECKVISIBLE) && !IsVisible(w))
        return 0;
    auto hold = Hold(hwnd);
    const POINT inset{w->client.left - w->rect.left, w->client.top - w->rect.top};
    if (flags & PRF_NONCLIENT)
        DrawFrame(w, dc);
    const int saved = SaveDC(dc);
    OffsetViewportOrgEx(dc, inset.x, inset.y, nullptr);
    IntersectClipRect(dc, 0, 0, Width(w->client), Height(w->client));
    if (flags & PRF_ERASEBKGND)
        SendMessage(hwnd, WM_ERASEBKGND, WPARAM(dc), 0);
    if ((flags & PRF_CLIENT) && Find(hwnd))
        SendMessage(hwnd, WM_PRINTCLIENT, WPARAM(dc), flags);
    if ((flags & PRF_CHILDREN) && Find(hwnd))
    {
        std::vector<HWND> children;
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
            if ((*it)->style & WS_VISIBLE)
                children.push_back((*it)->handle);
        for (HWND ch : children)
        {
            Window* c = Find(ch);
            if (!c)
                continue;
            const int childSaved = SaveDC(dc);
            OffsetViewportOrgEx(dc, c->rect.left, c->rect.top, nullptr);
            IntersectClipRect(dc, 0, 0, Width(c->rect), Height(c->rect));
            // PRF_NONCLIENT is added because the child's frame lies inside the parent's client
            // area, and so belongs to the picture even when the parent's frame was not asked for.
            SendMessage(ch, WM_PRINT, WPARAM(dc), flags | PRF_NONCLIENT);
            RestoreDC(dc, childSaved);
        }
    }
    RestoreDC(dc, saved);
    return 0;
}

LRESULT ControlColour(HDC dc, UINT message)
{
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    if (message == WM_CTLCOLORSCROLLBAR)
    {
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
    }
    if (message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX)
    {
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    SetBkColor(dc, GetSysColor(COLOR_3DFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE));
}

} // namespace

// ---------------------------------------------------------------------------------------
// Internals

namespace detail
{

Window* NextWindowToPaint(HWND filter, const std::vector<HWND>* skip)
{
    State& s = S();
    // Top-level windows each paint into their own picture; their order does not matter.
    for (Window* t : s.topLevel)
        if (Window* w = FindPaint(t, filter, skip, filter == nullptr))
            return w;
    return nullptr;
}

void InvalidateWhole(Window* w, bool erase, bool frame, bool children)
{
    RECT all{0, 0, Width(w->client), Height(w->client)};
    Invalidate(w, all,
               RDW_INVALIDATE | (erase ? RDW_ERASE : 0) | (frame ? RDW_FRAME : 0) |
                   (children ? RDW_ALLCHILDREN : RDW_NOCHILDREN));
}

void ExposeParentArea(Window* w, const RECT& rectInParent)
{
    if (!w->parent)
        return;
    // The window itself is still there (being hidden, moved or sized) and repaints anew.
    Invalidate(w->parent, rectInParent, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void ForgetSurface(Window* w)
{
    w->surface.reset();
}

// The reference points into the root's surface. EnsureSurface replaces that surface when the
// window size changes, so the reference should not be kept across messages. generation may be
// null.
const Image& SurfacePicture(Window* root, uint64_t* generation)
{
    Surface* surface = EnsureSurface(root);
    if (generation)
        *generation = surface->generation;
    return surface->image;
}

void InvertCaret(Image& picture, Window* w)
{
    CaretState caret;
    if (!GetCaretState(&caret) || !caret.visible)
        return;
    Window* owner = Find(caret.owner);
    if (!owner || !IsDescendant(w, owner))
        return;
    // picture covers w's window rectangle, while the caret position counts from its owner's client
    // corner; both go through screen coordinates. With w at 100,50, the owner's client area at
    // 110,80 and the caret at 5,2, x0 and y0 are 15 and 32.
    const RECT r = ScreenRect(w);
    RECT c = ClientScreenRect(owner);
    const int x0 = c.left + caret.position.x - r.left;
    const int y0 = c.top + caret.position.y - r.top;
    RECT clip = c;
    OffsetRect(&clip, -r.left, -r.top);
    // The caret is drawn by inverting what lies under it, as the system does.
    for (int y = y0; y < y0 + caret.size.cy; ++y)
        for (int x = x0; x < x0 + caret.size.cx; ++x)
        {
            if (!PtInRect(&clip, POINT{x, y}))
                continue;
            RGBA p = picture.Pixel(x, y);
            picture.SetPixel(x, y,
                             RGBA{uint8_t(255 - p.r), uint8_t(255 - p.g), uint8_t(255 - p.b), p.a});
        }
}

LRESULT DefaultPaintMessage(Window* w, UINT message, WPARAM wParam, LPARAM lParam, bool* handled)
{
    *handled = true;
    switch (message)
    {
    case WM_PAINT:
    {
        // BeginPaint clears the pending marks. Without this pair NextWindowToPaint would pick the
        // same window again and again.
        PAINTSTRUCT ps;
        BeginPaint(w->handle, &ps);
        EndPaint(w->handle, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
    {
        HBRUSH brush = w->cls->wc.hbrBackground;
        if (!brush || !wParam)
            return 0;
        RECT r = ClientArea(w);
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        return 1;
    }
    case WM_NCPAINT:
    {
        if (!HasFrame(w))
            return 0;
        HDC dc = GetWindowDC(w->handle);
        DrawFrame(w, dc);
        ReleaseDC(w->handle, dc);
        return 0;
    }
    case WM_PRINT:
        return Print(w, reinterpret_cast<HDC>(wParam), lParam);
    case WM_PRINTCLIENT:
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return ControlColour(reinterpret_cast<HDC>(wParam), message);
    default:
        *handled = false;
        return 0;
    }
}

} // namespace detail

// ---------------------------------------------------------------------------------------
// Update regions

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags)
{
    State& s = S();
    if (!hwnd)
    {
        std::vector<HWND> tops;
        for (Window* t : s.topLevel)
            tops.push_back(t->handle);
        for (HWND t : tops)
            RedrawWindow(t, nullptr, nullptr, flags);
        return TRUE;
    }
    Window* w = Find(hwnd);
    if (!w)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!IsVisible(w))
        return TRUE;
    // A rect beside the client area gives an empty area; Invalidate then adds no update but still
    // honours RDW_FRAME and RDW_INTERNALPAINT.
    RECT area = ClientArea(w);
    if (rect)
        IntersectRect(&area, &area, rect);
    if (flags & RDW_INVALIDATE)
        Invalidate(w, area, flags);
    if (flags & RDW_VALIDATE)
        Validate(w, rect ? area : ClientArea(w), flags);
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        UpdateNow(hwnd, flags);
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!Find(hwnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return RedrawWindow(hwnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase)
{
    Window* w = Find(hwnd);
    if (!w)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (rect)
        *rect = w->needsPaint ? w->update : RECT{};
    if (erase && w->needsPaint && w->erase)
    {
        // Unlike BeginPaint, this leaves the update pending; only the erase mark is used up.
        w->erase = false;
        HDC dc = MakeDC(w, false, &w->update);
        SendMessage(hwnd, WM_ERASEBKGND, WPARAM(dc), 0);
        DeleteDC(dc);
    }
    return Find(hwnd) && w->needsPaint;
}

// ---------------------------------------------------------------------------------------
// Device contexts

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    Window* w = Find(hwnd);
    if (!w || !paint)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    auto hold = Hold(hwnd);
    if (w->frame)
    {
        w->frame = false;
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
        if (!Find(hwnd))
            return nullptr;
    }
    // The marks are taken over and cleared before erasing and drawing, so an invalidation made
    // while painting starts a new update instead of being wiped out with this one.
    const RECT update = w->needsPaint ? w->update : RECT{};
    const bool erase = w->erase;
    w->needsPaint = false;
    w->internalPaint = false;
    w->erase = false;
    w->update = RECT{};
    *paint = PAINTSTRUCT{};
    paint->rcPaint = update;
    paint->hdc = MakeDC(w, false, &update);
    if (erase)
        paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, WPARAM(paint->hdc), 0) ? FALSE : TRUE;
    return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    if (!paint)
        return FALSE;
    DeleteDC(paint->hdc);
    PictureChanged(hwnd);
    // Single rectangles cannot leave children out, so a parent that clips its children
    // lets them paint again over what it drew.
    if (Window* w = Find(hwnd); w && (w->style & WS_CLIPCHILDREN) && !IsRectEmpty(&paint->rcPaint))
        for (Window* c : w->children)
        {
            RECT inChild;
            if (!IntersectRect(&inChild, &paint->rcPaint, &c->rect))
                continue;
            OffsetRect(&inChild, -c->client.left, -c->client.top);
            Invalidate(c, inChild, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        }
    return TRUE;
}

HDC GetDC(HWND hwnd)
{
    if (!hwnd)
        return CreateRecordingDC();
    Window* w = Find(hwnd);
    if (!w)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return MakeDC(w, false, nullptr);
}

HDC GetWindowDC(HWND hwnd)
{
    if (!hwnd)
        return CreateRecordingDC();
    Window* w = Find(hwnd);
    if (!w)
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return MakeDC(w, true, nullptr);
}

int ReleaseDC(HWND hwnd, HDC dc)
{
    const bool released = DeleteDC(dc);
    PictureChanged(hwnd);
    return released ? 1 : 0;
}

// ---------------------------------------------------------------------------------------
// Snapshots and recorders

Image SnapshotWindow(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (!w || !IsVisible(w))
        return Image();
    RedrawWindow(hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    w = Find(hwnd);
    if (!w)
        return Image();
    Window* root = Root(w);
    Surface* surface = EnsureSurface(root);
    // With the root at 100,50 and w at 110,80, picture pixel 0,0 comes from 10,30 in the surface.
    const RECT rootRect = ScreenRect(root);
    const RECT r = ScreenRect(w);
    Image picture(Width(r), Height(r));
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            picture.SetPixel(
                x, y, surface->image.Pixel(x + r.left - rootRect.left, y + r.top - rootRect.top));
    InvertCaret(picture, w);
    return picture;
}

bool WriteWindowPng(HWND hwnd, const std::string& path, std::string* error)
{
    Image picture = SnapshotWindow(hwnd);
    if (picture.Empty())
    {
        if (error)
            *error = "cannot take a picture of window " +
                     std::to_string(reinterpret_cast<uintptr_t>(hwnd)) + " for " + path +
                     ": it does not exist, is not visible or has no size";
        return false;
    }
    return picture.WritePng(path, error);
}

PaintRecorder::PaintRecorder(HWND hwnd)
    : m_hwnd(hwnd), m_records(std::make_shared<std::vector<DrawRecord>>())
{
    // A second recorder for the same window takes over; the earlier one then keeps its list but
    // receives nothing from contexts made later.
    Recorders()[hwnd] = m_records;
}

PaintRecorder::~PaintRecorder()
{
    auto found = Recorders().find(m_hwnd);
    // Only an entry that is still this recorder's own is removed, so destroying an older recorder
    // does not cut off a newer one.
    if (found != Recorders().end() && found->second.lock() == m_records)
        Recorders().erase(found);
}

const std::vector<DrawRecord>& PaintRecorder::Repaint()
{
    // The list is cleared in place, because the map and open contexts refer to it by weak pointer.
    // An invisible window paints nothing and leaves it empty.
    m_records->clear();
    RedrawWindow(m_hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_NOCHILDREN | RDW_UPDATENOW);
    return *m_records;
}

} // namespace win
