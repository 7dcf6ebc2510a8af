/*
 * Opens a themed-drawing shared library by path and resolves its five functions into public
 * pointers that tests call directly. The path helpers start from the running program's own
 * directory, so the working directory does not matter. A pointer stays null when the library or
 * the symbol is missing, so a caller checks Loaded() first and then the pointer it needs.
 */
#pragma once
// The themed-drawing modules of the build, opened by path beside the test program: the full
// one in the program's directory and the one lacking a function in theme-lacking/.
#include "host/win/Theme.h"

#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace test
{

inline std::string ProgramDirectory()
{
    char path[4096];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return ".";
    std::string program(path, size_t(length));
    return program.substr(0, program.rfind('/'));
}

class ThemeModule
{
public:
    explicit ThemeModule(const std::string& path)
        : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (!m_handle)
            return;
        Open = reinterpret_cast<win::OpenThemeDataFn>(dlsym(m_handle, "OpenThemeData"));
        Close = reinterpret_cast<win::CloseThemeDataFn>(dlsym(m_handle, "CloseThemeData"));
        Background =
            reinterpret_cast<win::DrawThemeBackgroundFn>(dlsym(m_handle, "DrawThemeBackground"));
        // dlsym answers null for a symbol the library lacks, which leaves that one pointer null
        // and the others usable.
        Text = reinterpret_cast<win::DrawThemeTextFn>(dlsym(m_handle, "DrawThemeText"));
        Active = reinterpret_cast<win::IsThemeActiveFn>(dlsym(m_handle, "IsThemeActive"));
    }
    ~ThemeModule()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    // A copy would close the same handle a second time.
    ThemeModule(const ThemeModule&) = delete;
    ThemeModule& operator=(const ThemeModule&) = delete;

    static std::string FullPath() { return ProgramDirectory() + "/UxTheme.dll"; }
    static std::string LackingPath() { return ProgramDirectory() + "/theme-lacking/UxTheme.dll"; }

    bool Loaded() const { return m_handle != nullptr; }

    win::OpenThemeDataFn Open = nullptr;
    win::CloseThemeDataFn Close = nullptr;
    win::DrawThemeBackgroundFn Background = nullptr;
    win::DrawThemeTextFn Text = nullptr;
    win::IsThemeActiveFn Active = nullptr;

private:
    void* m_handle = nullptr;
};

} // namespace test
