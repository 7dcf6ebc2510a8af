/*
 * Keeps one process-wide list of cursor records and uses each record's address as its handle.
 * LoadCursor looks for a matching record and adds one only when there is none, so the list grows
 * at its end and nothing is removed; that keeps handles valid. SetCursor and DescribeCursor accept
 * only handles found by walking the list. DefaultSetCursor uses both halves: it picks a shape from
 * the hit-test code, loads it and sets it.
 */
#include "host/win/Cursor.h"

#include "host/win/LastError.h"
#include "host/win/Messages.h"
#include "host/win/WindowSystem.h"

#include <deque>
#include <vector>

namespace win
{
namespace
{

struct CursorRecord
{
    CursorDescription description;
    WORD systemId = 0;
    // The module's template, compared by address to recognise a repeated load; null for system
    // cursors.
    const CursorTemplate* source = nullptr;
    std::u16string resourceName;
    std::vector<uint32_t> pixels;
};

struct Cursors
{
    std::deque<CursorRecord> records; // a deque keeps the records where they are
    HCURSOR current = nullptr;
};

Cursors& C()
{
    // Allocated and not freed, so handles still work in code that runs during process exit.
    static Cursors* c = new Cursors;
    return *c;
}

HCURSOR HandleOf(CursorRecord& r)
{
    return reinterpret_cast<HCURSOR>(&r);
}

CursorRecord* RecordOf(HCURSOR cursor)
{
    for (auto& r : C().records)
        if (HandleOf(r) == cursor)
            return &r;
    return nullptr;
}

struct SystemCursor
{
    WORD id;
    const char16_t* name;
    POINT hotSpot;
};

const SystemCursor kSystemCursors[] = {
    {32512, u"arrow", {0, 0}},       {32513, u"ibeam", {16, 16}},  {32514, u"wait", {16, 16}},
    {32515, u"cross", {16, 16}},     {32516, u"uparrow", {16, 0}}, {32642, u"sizenwse", {16, 16}},
    {32643, u"sizenesw", {16, 16}},  {32644, u"sizewe", {16, 16}}, {32645, u"sizens", {16, 16}},
    {32646, u"sizeall", {16, 16}},   {32648, u"no", {16, 16}},     {32649, u"hand", {6, 0}},
    {32650, u"appstarting", {0, 0}}, {32651, u"help", {0, 0}},
};

std::u16string NameOf(LPCWSTR name)
{
    // An integer resource carries its number in the pointer itself and must not be read as text:
    // 101 becomes "#101".
    if (IS_INTRESOURCE(name))
    {
        std::string digits = std::to_string(reinterpret_cast<uintptr_t>(name));
        return u"#" + std::u16string(digits.begin(), digits.end());
    }
    return name;
}

} // namespace

HCURSOR LoadCursor(HINSTANCE module, LPCWSTR name)
{
    if (!name)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Cursors& c = C();
    if (!module)
    {
        if (!IS_INTRESOURCE(name))
        {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
        const WORD id = WORD(reinterpret_cast<uintptr_t>(name));
        for (auto& r : c.records)
            if (r.systemId == id)
                return HandleOf(r);
        for (const auto& sc : kSystemCursors)
            if (sc.id == id)
            {
                CursorRecord r;
                r.systemId = id;
                r.description.name = sc.name;
                r.description.hotSpot = sc.hotSpot;
                r.description.size = SIZE{32, 32};
                c.records.push_back(r);
                return HandleOf(c.records.back());
            }
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const CursorTemplate* found = FindCursorTemplate(module, name);
    if (!found)
    {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The module's data is copied: the handle outlives the module.
    for (auto& r : c.records)
        if (r.source == found && r.description.module == module)
            return HandleOf(r);
    CursorRecord r;
    r.source = found;
    r.description.name = NameOf(name);
    r.description.module = module;
    r.description.hotSpot = found->hotSpot;
    r.description.size = found->size;
    // Without pixel data or with an empty size the vector stays empty. A 32 by 32 cursor copies
    // 1024 values.
    if (found->pixels && found->size.cx > 0 && found->size.cy > 0)
        r.pixels.assign(found->pixels,
                        found->pixels + size_t(found->size.cx) * size_t(found->size.cy));
    c.records.push_back(std::move(r));
    return HandleOf(c.records.back());
}

HCURSOR SetCursor(HCURSOR cursor)
{
    Cursors& c = C();
    // Null passes this test and is stored, which means that no cursor is set.
    if (cursor && !RecordOf(cursor))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HCURSOR previous = c.current;
    c.current = cursor;
    return previous;
}

HCURSOR GetCursor()
{
    return C().current;
}

BOOL DestroyCursor(HCURSOR cursor)
{
    return RecordOf(cursor) ? TRUE : FALSE;
}

bool DescribeCursor(HCURSOR cursor, CursorDescription* description)
{
    CursorRecord* r = RecordOf(cursor);
    if (!r || !description)
        return false;
    *description = r->description;
    return true;
}

namespace detail
{

// The outermost ancestor gets the first say: the message goes up before this window acts, and a
// nonzero answer from the parent ends it with the cursor left as the parent set it.
LRESULT DefaultSetCursor(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(hwnd);
    if (!w)
        return FALSE;
    if (w->parent && SendMessage(w->parent->handle, WM_SETCURSOR, wParam, lParam))
        return TRUE;
    // The hit code is signed: going through SHORT turns a low word of 0xFFFE into -2, which is
    // HTERROR.
    const LRESULT hit = LRESULT(SHORT(LOWORD(uintptr_t(lParam))));
    LPCWSTR shape = IDC_ARROW;
    switch (hit)
    {
    case HTCLIENT:
        // The parent's handler ran above and may have destroyed the window, so it is looked up
        // again before w is used.
        if (!Find(hwnd) || !w->cls->wc.hCursor)
            return FALSE;
        SetCursor(w->cls->wc.hCursor);
        return TRUE;
    case HTERROR:
    case HTNOWHERE:
        return FALSE;
    case HTLEFT:
    case HTRIGHT:
        shape = IDC_SIZEWE;
        break;
    case HTTOP:
    case HTBOTTOM:
        shape = IDC_SIZENS;
        break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        shape = IDC_SIZENWSE;
        break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        shape = IDC_SIZENESW;
        break;
    // Other parts of the frame, such as the caption, keep the arrow.
    default:
        break;
    }
    SetCursor(LoadCursor(nullptr, shape));
    return TRUE;
}

} // namespace detail

} // namespace win
