/*
 * Keeps a list of the resource tables that loaded modules register, and looks up entries in it by
 * module, type and name. Constructing a ResourceRegistration adds a table and destroying it takes
 * the table out again, both under the registry's mutex. FindResource answers a pointer into the
 * module's own entry array, which LoadResource, SizeofResource and the template finders read
 * without copying.
 */
#include "host/win/Resources.h"

#include "host/win/LastError.h"
#include "host/win/Messages.h"
#include "host/win/Module.h"
#include "host/win/WideText.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace win
{
namespace
{

struct Table
{
    HINSTANCE module;
    // Identifies the registration that added the table, so its destructor removes only that one.
    const ResourceRegistration* owner;
    std::span<const ResourceEntry> entries;
};

// Modules register from their static initialisers, which may run on any thread that loads
// them.
struct Registry
{
    std::mutex mutex;
    std::vector<Table> tables;
};

Registry& R()
{
    // Allocated once and not deleted, so registrations destroyed during program exit can still
    // lock it.
    static Registry* r = new Registry;
    return *r;
}

// "#123" stands for the number 123.
bool NumberOf(LPCWSTR name, WORD* number)
{
    if (IS_INTRESOURCE(name))
    {
        *number = WORD(reinterpret_cast<uintptr_t>(name));
        return true;
    }
    if (name[0] != u'#' || name[1] == 0)
        return false;
    unsigned value = 0;
    for (const char16_t* p = name + 1; *p; ++p)
    {
        // The check on value comes before the multiplication, so long digit strings are refused
        // before they can overflow; "#70000" gets through the loop and is refused after it.
        if (*p < u'0' || *p > u'9' || value > 0xFFFF)
            return false;
        value = value * 10 + unsigned(*p - u'0');
    }
    if (value > 0xFFFF)
        return false;
    *number = WORD(value);
    return true;
}

bool SameResourceName(LPCWSTR a, LPCWSTR b)
{
    if (!a || !b)
        return false;
    WORD na = 0;
    WORD nb = 0;
    const bool numberA = NumberOf(a, &na);
    const bool numberB = NumberOf(b, &nb);
    // Once either name is a number, only numbers are compared: "#12" matches the number 12, but
    // not the text "12".
    if (numberA || numberB)
        return numberA && numberB && na == nb;
    return WcsICmp(a, b) == 0;
}

} // namespace

ResourceRegistration::ResourceRegistration(std::span<const ResourceEntry> entries)
    : m_module(ModuleFromAddress(entries.data())), m_entries(entries)
{
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    r.tables.push_back(Table{m_module, this, m_entries});
}

ResourceRegistration::~ResourceRegistration()
{
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    r.tables.erase(std::remove_if(r.tables.begin(), r.tables.end(),
                                  [this](const Table& t) { return t.owner == this; }),
                   r.tables.end());
}

HRSRC FindResource(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    if (!name || !type)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!module)
        module = GetModuleHandle(nullptr);
    Registry& r = R();
    std::lock_guard lock(r.mutex);
    bool typeFound = false;
    for (const Table& t : r.tables)
    {
        if (t.module != module)
            continue;
        for (const ResourceEntry& e : t.entries)
        {
            if (!SameResourceName(e.type, type))
                continue;
            typeFound = true;
            if (SameResourceName(e.name, name))
                return &e;
        }
    }
    // The error tells whether the type was seen in a table of this module, even though no name
    // matched.
    SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    return resource ? resource->data : nullptr;
}

const void* LockResource(HGLOBAL data)
{
    return data;
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    return resource ? DWORD(resource->size) : 0;
}

const DialogTemplate* FindDialogTemplate(HINSTANCE module, LPCWSTR name)
{
    HRSRC found = FindResource(module, name, RT_DIALOG);
    return found ? static_cast<const DialogTemplate*>(found->data) : nullptr;
}

const CursorTemplate* FindCursorTemplate(HINSTANCE module, LPCWSTR name)
{
    HRSRC found = FindResource(module, name, RT_GROUP_CURSOR);
    return found ? static_cast<const CursorTemplate*>(found->data) : nullptr;
}

} // namespace win
