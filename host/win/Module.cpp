/*
 * Keeps a process-wide list of shared objects opened through dlopen and answers module queries by
 * base address. Loading turns a name into absolute candidate paths, opens the first regular file
 * among them, records it and runs the attach hook; freeing counts references down, then runs the
 * detach hook and closes the handle. Lookups consult the list first and fall back to the dynamic
 * loader's own tables, so objects mapped by other means can be found too. One recursive mutex
 * guards the list, search path and hooks, and stays held while hooks run. Hooks and search path
 * affect later calls, so they need setting before the loads that depend on them.
 */
#include "host/win/Module.h"

#include "host/win/Debug.h"
#include "host/win/LastError.h"
#include "host/win/Messages.h"
#include "host/win/Utf8.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>

namespace win
{
namespace
{

constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

// One entry per mapped object. The handle holds a single dlopen reference however high references
// climbs, and path is the resolved path, which is what makes repeated loads comparable.
struct LoadedModule
{
    HMODULE base = nullptr;
    void* handle = nullptr;
    std::string path;
    int references = 0;
};

struct Modules
{
    // Recursive: a module's initialisation may load further modules.
    std::recursive_mutex mutex;
    std::vector<LoadedModule> loaded;
    std::vector<std::string> searchPath;
    ModuleAttachHook attach = nullptr;
    ModuleDetachHook detach = nullptr;
};

Modules& M()
{
    // Allocated once and never deleted, so calls made during static destruction still find a live
    // mutex and list.
    static Modules* m = new Modules;
    return *m;
}

void Debug(const std::string& text)
{
    std::u16string wide = FromUtf8(text + "\n");
    OutputDebugString(wide.c_str());
}

std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer))
        return {};
    return buffer;
}

std::string DirectoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // A file directly under the root keeps "/" as its directory: "/a.so" gives "/", while
    // "/lib/a.so" gives "/lib".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

HMODULE BaseOfHandle(void* handle)
{
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return nullptr;
    // l_ld points at the dynamic section, which lies inside the mapped object, so dladdr yields
    // the same base as for any other address in it. The map's l_addr would not do: it is a load
    // offset, and is 0 for a program linked at a fixed address.
    return ModuleFromAddress(reinterpret_cast<const void*>(map->l_ld));
}

// The program's own base, found as every other module's is: from an address inside it.
HMODULE ProgramBase()
{
    // Worked out on the first call and kept. The handle can be closed straight away because the
    // program itself stays mapped.
    static HMODULE base = []
    {
        void* self = dlopen(nullptr, RTLD_NOW);
        HMODULE found = self ? BaseOfHandle(self) : nullptr;
        if (self)
            dlclose(self);
        return found;
    }();
    return base;
}

// The caller must hold the mutex. The pointer goes into a vector, so it is good only until the
// next load or removal.
LoadedModule* FindLoaded(HMODULE base)
{
    for (auto& m : M().loaded)
        if (m.base == base)
            return &m;
    return nullptr;
}

} // namespace

HMODULE ModuleFromAddress(const void* address)
{
    Dl_info info;
    if (!address || !dladdr(address, &info) || !info.dli_fbase)
        return nullptr;
    return reinterpret_cast<HMODULE>(info.dli_fbase);
}

std::string ModulePath(HMODULE module)
{
    // The loader may know the program by the name it was started with, which can be relative, so
    // its path comes from /proc instead.
    if (!module || module == ProgramBase())
        return RealPath("/proc/self/exe");
    {
        std::lock_guard lock(M().mutex);
        if (LoadedModule* m = FindLoaded(module))
            return m->path;
    }
    Dl_info info;
    // The base check accepts a module's exact base and rejects an address that merely falls
    // somewhere inside one.
    if (!dladdr(module, &info) || !info.dli_fname || info.dli_fbase != module)
        return {};
    std::string path = info.dli_fname;
    // A relative name would be resolved against the current working directory, which may have
    // changed since the module was mapped.
    if (path.empty() || path[0] != '/')
        return {};
    return RealPath(path);
}

std::string ModuleDirectory(HMODULE module)
{
    return DirectoryOf(ModulePath(module));
}

// Must stay out of line: inlined, the return address would belong to the caller's caller, and the
// wrong module's directory would be searched.
__attribute__((noinline)) HMODULE LoadLibrary(LPCWSTR fileName)
{
    HMODULE requester = ModuleFromAddress(__builtin_return_address(0));
    return LoadLibraryFrom(requester, fileName);
}

__attribute__((noinline)) HMODULE LoadLibraryA(const char* fileName)
{
    HMODULE requester = ModuleFromAddress(__builtin_return_address(0));
    if (!fileName)
        return LoadLibraryFrom(requester, nullptr);
    return LoadLibraryFrom(requester, FromUtf8(fileName).c_str());
}

HMODULE LoadLibraryFrom(HMODULE requester, LPCWSTR fileName)
{
    if (!fileName || !*fileName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string file = ToUtf8(fileName);
    std::replace(file.begin(), file.end(), '\\', '/');

    Modules& m = M();
    // Held through dlopen and the attach hook, so other threads wait until a load has fully
    // succeeded or been undone.
    std::lock_guard lock(m.mutex);
    std::vector<std::string> candidates;
    if (file[0] == '/')
        candidates.push_back(file);
    else
    {
        // An unknown directory is skipped; joining an empty one would turn "a.dll" into "/a.dll"
        // and search the root.
        std::string own = ModuleDirectory(requester);
        if (!own.empty())
            candidates.push_back(own + "/" + file);
        for (const auto& dir : m.searchPath)
            candidates.push_back(dir + "/" + file);
    }
    for (const auto& candidate : candidates)
    {
        // A missing file moves on to the next candidate, but once a file exists its failure to
        // load ends the search.
        if (!IsRegularFile(candidate))
            continue;
        std::string path = RealPath(candidate);
        if (path.empty())
            continue;
        for (auto& loaded : m.loaded)
            if (loaded.path == path)
            {
                ++loaded.references;
                return loaded.base;
            }
        // Only ever an absolute path: the dynamic loader does no searching of its own.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
        {
            const char* why = dlerror();
            Debug("LoadLibrary: " + path + ": " + (why ? why : "cannot be loaded"));
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        HMODULE base = BaseOfHandle(handle);
        // Path comparison misses a hard link, for instance, yet the loader recognises the same
        // file and hands back the object already mapped.
        if (LoadedModule* same = FindLoaded(base))
        {
            // The same object under another name: one dlopen reference is enough.
            dlclose(handle);
            ++same->references;
            return base;
        }
        // Recorded before the hook runs, so that lookups and nested loads made from the hook
        // already find this module.
        m.loaded.push_back(LoadedModule{base, handle, path, 1});
        if (m.attach && !m.attach(base))
        {
            Debug("LoadLibrary: " + path + ": the module's initialisation failed");
            // Removed by base rather than from the end, since nested loads in the hook may have
            // added entries after it.
            m.loaded.erase(std::remove_if(m.loaded.begin(), m.loaded.end(),
                                          [base](const LoadedModule& l) { return l.base == base; }),
                           m.loaded.end());
            // Detach runs even though attach refused, so a detach hook must cope with a module
            // that was only partly set up.
            if (m.detach)
                m.detach(base);
            dlclose(handle);
            SetLastError(ERROR_DLL_INIT_FAILED);
            return nullptr;
        }
        return base;
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module)
{
    Modules& m = M();
    std::lock_guard lock(m.mutex);
    LoadedModule* loaded = FindLoaded(module);
    if (!loaded)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // After two loads the first call goes from 2 to 1 and stops here; the second reaches 0 and
    // unloads.
    if (--loaded->references > 0)
        return TRUE;
    // Copied out first: the hook may load or free other modules, which can move the entries and
    // leave the pointer stale.
    void* handle = loaded->handle;
    // Runs while the module is still mapped and listed, so its code can execute and be looked up
    // during its own exit.
    if (m.detach)
        m.detach(module);
    m.loaded.erase(std::remove_if(m.loaded.begin(), m.loaded.end(),
                                  [module](const LoadedModule& l) { return l.base == module; }),
                   m.loaded.end());
    dlclose(handle);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, const char* name)
{
    // A pointer value below 65536 is an ordinal, not a string, and must not be read: 5 >> 16 is 0,
    // while 0x10000 >> 16 is 1.
    if (!name || (reinterpret_cast<uintptr_t>(name) >> 16) == 0)
    {
        // Exports by ordinal do not exist here.
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (!module)
        module = ProgramBase();
    void* handle = nullptr;
    // True when the handle was opened here and must be closed again; a handle from the list
    // belongs to its entry.
    bool own = false;
    {
        std::lock_guard lock(M().mutex);
        if (LoadedModule* loaded = FindLoaded(module))
            handle = loaded->handle;
    }
    if (!handle)
    {
        if (module == ProgramBase())
            handle = dlopen(nullptr, RTLD_NOW);
        else
        {
            std::string path = ModulePath(module);
            if (path.empty())
            {
                SetLastError(ERROR_INVALID_HANDLE);
                return nullptr;
            }
            // RTLD_NOLOAD maps nothing new, but a successful call still adds a reference, which
            // the dlclose below gives back.
            handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        }
        own = true;
        if (!handle)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
    }
    void* symbol = dlsym(handle, name);
    if (own)
        dlclose(handle);
    // dlsym also looks through the module's dependencies; only the module's own count.
    if (!symbol || ModuleFromAddress(symbol) != module)
    {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandle(LPCWSTR name)
{
    if (!name)
        return ProgramBase();
    std::string wanted = ToUtf8(name);
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    // A name with a slash is compared as a resolved path, any other by exact, case-sensitive file
    // name.
    const bool byPath = wanted.find('/') != std::string::npos;
    {
        std::lock_guard lock(M().mutex);
        for (const auto& loaded : M().loaded)
            if (byPath ? loaded.path == RealPath(wanted) : BaseNameOf(loaded.path) == wanted)
                return loaded.base;
    }
    struct Search
    {
        std::string wanted;
        bool byPath;
        HMODULE found = nullptr;
    } search{byPath ? RealPath(wanted) : wanted, byPath};
    // Covers objects not in the list, such as libraries the program was linked with. Returning 0
    // continues the walk and 1 stops it; no reference is taken on the match.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int
        {
            auto* s = static_cast<Search*>(data);
            // The main program is typically reported with an empty name; it is reached by passing
            // null instead.
            if (!info->dlpi_name || !info->dlpi_name[0])
                return 0;
            std::string path = info->dlpi_name;
            if (s->byPath ? RealPath(path) == s->wanted : BaseNameOf(path) == s->wanted)
            {
                for (int i = 0; i < info->dlpi_phnum; ++i)
                    if (info->dlpi_phdr[i].p_type == PT_LOAD)
                    {
                        // Load offset plus the segment's address gives a place inside the object,
                        // which is then turned into the same base used everywhere else.
                        s->found = ModuleFromAddress(reinterpret_cast<const void*>(
                            info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
                        return 1;
                    }
            }
            return 0;
        },
        &search);
    if (!search.found)
        SetLastError(ERROR_MOD_NOT_FOUND);
    return search.found;
}

// Only the from-address flag is examined; the pin and unchanged-count flags have no effect.
BOOL GetModuleHandleEx(DWORD flags, LPCWSTR name, HMODULE* module)
{
    if (!module)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)
                  ? ModuleFromAddress(reinterpret_cast<const void*>(name))
                  : GetModuleHandle(name);
    if (!*module)
    {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

DWORD GetModuleFileName(HMODULE module, LPWSTR buffer, DWORD size)
{
    if (!buffer || size == 0)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::string path = ModulePath(module);
    if (path.empty())
    {
        buffer[0] = 0;
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    std::u16string wide = FromUtf8(path);
    // size counts UTF-16 units including the terminator. With size 4, "abc" fits and answers 3;
    // "abcd" is cut to "abc" and answers 4.
    if (wide.size() >= size)
    {
        std::copy_n(wide.data(), size - 1, buffer);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(wide.begin(), wide.end(), buffer);
    buffer[wide.size()] = 0;
    return DWORD(wide.size());
}

bool SetModuleSearchPath(const std::vector<std::string>& directories, std::string* error)
{
    // Every entry is checked before anything is stored, so one bad entry leaves the previous path
    // in force. An empty list is accepted and clears it.
    for (const auto& dir : directories)
        if (dir.empty() || dir[0] != '/')
        {
            if (error)
                *error = "module path entry '" + dir +
                         "' is not an absolute directory; modules are never looked for "
                         "relative to the working directory";
            return false;
        }
    std::lock_guard lock(M().mutex);
    M().searchPath = directories;
    return true;
}

std::vector<std::string> GetModuleSearchPath()
{
    std::lock_guard lock(M().mutex);
    return M().searchPath;
}

void SetModuleHooks(ModuleAttachHook attach, ModuleDetachHook detach)
{
    // Both hooks change under one lock, so a load cannot see a mixed pair. Modules already loaded
    // are not attached retroactively.
    std::lock_guard lock(M().mutex);
    M().attach = attach;
    M().detach = detach;
}

// For a handle the caller opened with dlopen itself. It runs the hook without adding a list entry,
// so closing the handle remains the caller's job; with no hook set it succeeds.
bool AttachOpenedModule(void* dlopenHandle)
{
    Modules& m = M();
    std::lock_guard lock(m.mutex);
    if (!dlopenHandle || !m.attach)
        return true;
    return m.attach(BaseOfHandle(dlopenHandle));
}

// Must be called before the caller's dlclose, because the base is read from the still open handle.
void DetachOpenedModule(void* dlopenHandle)
{
    Modules& m = M();
    std::lock_guard lock(m.mutex);
    if (dlopenHandle && m.detach)
        m.detach(BaseOfHandle(dlopenHandle));
}

} // namespace win
