#pragma once
// Module resources: dialog templates (the DIALOGEX form, as data) and cursors. A module
// describes its resources in a static table and registers it from its static initialiser
// with a ResourceRegistration object, which also takes it away again when the module is
// unloaded:
//
//   const win::DialogItemTemplate kItems[] = {{...}, ...};
//   const win::DialogTemplate kDialog = {.style = ..., .cx = 142, .cy = 111, ...,
//                                        .items = kItems, .itemCount = std::size(kItems)};
//   const win::ResourceEntry kResources[] = {win::DialogResource(1000, &kDialog)};
//   win::ResourceRegistration g_resources(kResources);
//
// The registration finds the module from the table's address, so the table must live in
// the module's own static data. Lookups go by module (HINSTANCE) and resource name.
#include "host/win/Types.h"

#include <cstddef>
#include <span>

namespace win
{

using HRSRC = const struct ResourceEntry*;
using HGLOBAL = const void*;

// A resource name is a number (MAKEINTRESOURCE) or a text; "#123" names the number 123.
inline LPCWSTR MAKEINTRESOURCE(WORD id)
{
    return reinterpret_cast<LPCWSTR>(uintptr_t(id));
}
inline bool IS_INTRESOURCE(LPCWSTR name)
{
    return (reinterpret_cast<uintptr_t>(name) >> 16) == 0;
}
// Class atoms are given the same way.
inline LPCWSTR MAKEINTATOM(ATOM atom)
{
    return reinterpret_cast<LPCWSTR>(uintptr_t(atom));
}

inline const LPCWSTR RT_CURSOR = MAKEINTRESOURCE(1);
inline const LPCWSTR RT_DIALOG = MAKEINTRESOURCE(5);
inline const LPCWSTR RT_GROUP_CURSOR = MAKEINTRESOURCE(12);

// Languages of resources (MAKELANGID values); lookups take any language.
constexpr WORD LANG_NEUTRAL_DEFAULT = 0x0000;
constexpr WORD LANG_ENGLISH_US = 0x0409;
constexpr WORD LANG_ENGLISH_UK = 0x0809;

// One control of a dialog template. Coordinates are dialog units. The class is a name
// ("Button", "Edit", "Static" or a registered class); title may be null for no text.
struct DialogItemTemplate
{
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    DWORD id = 0;
    LPCWSTR windowClass = nullptr;
    LPCWSTR title = nullptr;
};

// A dialog template. The font fields count only with DS_SETFONT in style. A null class is
// the system's dialog class.
struct DialogTemplate
{
    DWORD helpId = 0;
    DWORD exStyle = 0;
    DWORD style = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    LPCWSTR windowClass = nullptr;
    LPCWSTR title = nullptr;
    WORD pointSize = 0;
    WORD weight = 0;
    BYTE italic = 0;
    BYTE charset = 0;
    LPCWSTR typeface = nullptr;
    const DialogItemTemplate* items = nullptr;
    size_t itemCount = 0;
};

// A cursor: its hot spot and size, and optionally its picture (width * height words
// 0xAARRGGBB, unpremultiplied, row after row).
struct CursorTemplate
{
    POINT hotSpot;
    SIZE size{32, 32};
    const uint32_t* pixels = nullptr;
};

struct ResourceEntry
{
    LPCWSTR type = nullptr;
    LPCWSTR name = nullptr;
    WORD language = 0;
    const void* data = nullptr;
    size_t size = 0;
};

inline ResourceEntry DialogResource(WORD id, const DialogTemplate* dialog,
                                    WORD language = LANG_ENGLISH_US)
{
    return ResourceEntry{RT_DIALOG, MAKEINTRESOURCE(id), language, dialog, sizeof(DialogTemplate)};
}
inline ResourceEntry CursorResource(WORD id, const CursorTemplate* cursor,
                                    WORD language = LANG_NEUTRAL_DEFAULT)
{
    return ResourceEntry{RT_GROUP_CURSOR, MAKEINTRESOURCE(id), language, cursor,
                         sizeof(CursorTemplate)};
}

// Registers a module's table for as long as the object lives (a static object of the
// module: from its load to its unload). The entries are not copied.
class ResourceRegistration
{
public:
    explicit ResourceRegistration(std::span<const ResourceEntry> entries);
    ~ResourceRegistration();
    ResourceRegistration(const ResourceRegistration&) = delete;
    ResourceRegistration& operator=(const ResourceRegistration&) = delete;

    HINSTANCE Module() const { return m_module; }

private:
    HINSTANCE m_module = nullptr;
    std::span<const ResourceEntry> m_entries;
};

// The system's lookup: FindResource answers the entry (null with ERROR_RESOURCE_NAME_NOT_FOUND
// or ERROR_RESOURCE_TYPE_NOT_FOUND), LoadResource and LockResource its data, which for
// RT_DIALOG is a DialogTemplate and for RT_GROUP_CURSOR a CursorTemplate.
HRSRC FindResource(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);

// Typed shortcuts; null when the module has no such resource.
const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCWSTR name);
const CursorTemplate* FindCursorTemplate(HINSTANCE module, LPCWSTR name);

} // namespace win
