#pragma once
// Modules: shared objects loaded with dlopen and known by their base address, which is
// their HMODULE (and HINSTANCE), as on the system.
//
// A module named without an absolute path is looked for only in the directory of the
// module asking for it (the caller of LoadLibrary, found from its return address, or the
// module given to LoadLibraryFrom) and then in the configured module path, never in the
// working directory and never through the dynamic loader's own search: a file planted in
// the working directory is not loaded. The name is the file's exact name ("UxTheme.dll");
// nothing is appended to it. Loading the same file again answers the same module and counts
// one more reference; FreeLibrary drops one, and the last unloads it.
#include "host/win/Types.h"

#include <string>
#include <vector>

namespace win
{

// A pointer to any exported function, cast to its real type by the caller; void() is the
// type compilers let such casts go from without a warning.
using FARPROC = void (*)();

// Sets ERROR_MOD_NOT_FOUND when no such file is found, ERROR_BAD_EXE_FORMAT when the file
// cannot be loaded (the loader's message goes to the debug output), ERROR_DLL_INIT_FAILED
// when the module's application object refuses its instance initialisation.
HMODULE LoadLibrary(LPCWSTR fileName);
HMODULE LoadLibraryA(const char* fileName);
// The same with the directory of requester (null: the program) in place of the caller's.
HMODULE LoadLibraryFrom(HMODULE requester, LPCWSTR fileName);
BOOL FreeLibrary(HMODULE module);
// A function or variable the module itself exports (not one of the modules it depends on);
// null with ERROR_PROC_NOT_FOUND otherwise.
FARPROC GetProcAddress(HMODULE module, const char* name);
// Null: the program. Otherwise a loaded module by file name.
HMODULE GetModuleHandle(LPCWSTR name);

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x1;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;
// With FROM_ADDRESS, name is an address inside the module. Reference counts are never
// changed here.
BOOL GetModuleHandleEx(DWORD flags, LPCWSTR name, HMODULE* module);
// The module's full path; answers its length, or size with ERROR_INSUFFICIENT_BUFFER when
// it was cut short (still terminated).
DWORD GetModuleFileName(HMODULE module, LPWSTR buffer, DWORD size);
// The module containing an address (null for an address in no module).
HMODULE ModuleFromAddress(const void* address);
// The module's path and directory in the file system's narrow form ("" when unknown).
std::string ModulePath(HMODULE module);
std::string ModuleDirectory(HMODULE module);

// Directories searched after the requesting module's own. Each must be absolute (relative
// entries would mean the working directory); false, with a message naming the entry, and
// no change otherwise.
bool SetModuleSearchPath(const std::vector<std::string>& directories, std::string* error);
std::vector<std::string> GetModuleSearchPath();

// What happens to a module after it is mapped and before it is unmapped: the class library
// runs its application object's instance initialisation and exit there. An attach hook
// answering false makes the load fail.
using ModuleAttachHook = bool (*)(HMODULE module);
using ModuleDetachHook = void (*)(HMODULE module);
void SetModuleHooks(ModuleAttachHook attach, ModuleDetachHook detach);

} // namespace win
