// Modules: where LoadLibrary looks (beside the caller, the module path, never the working
// directory), reference counts, exports, resources registered by a module, and its
// application object's initialisation and exit.
#include "host/win/Module.h"
#include "host/win/Cursor.h"
#include "host/win/Debug.h"
#include "host/win/LastError.h"
#include "host/win/Resources.h"
#include "host/win/Window.h"
#include "host/win/afx/Afx.h"

#include "tests/host/win/MessageLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace win;
namespace fs = std::filesystem;

namespace
{

std::string ProgramDirectory()
{
    return fs::canonical("/proc/self/exe").parent_path().string();
}

using Where = const char* (*)();

std::string WhereOf(HMODULE module)
{
    auto where = reinterpret_cast<Where>(GetProcAddress(module, "WinTestModuleWhere"));
    return where ? where() : "(no export)";
}

// Collects the debug output of a test.
class DebugCapture
{
public:
    DebugCapture()
    {
        m_previous = SetDebugOutputSink([this](const std::u16string& text) { m_text += text; });
    }
    ~DebugCapture() { SetDebugOutputSink(m_previous); }
    const std::u16string& Text() const { return m_text; }
    void Clear() { m_text.clear(); }

private:
    std::u16string m_text;
    DebugOutputSink m_previous;
};

class Module : public test::WindowFixture
{
protected:
    void TearDown() override
    {
        SetModuleSearchPath({}, nullptr);
        test::WindowFixture::TearDown();
    }
};

TEST_F(Module, LoadsTheFileBesideTheCallerAndCountsReferences)
{
    HMODULE module = LoadLibrary(u"WinTestModule.dll");
    ASSERT_TRUE(module);
    EXPECT_EQ(WhereOf(module), "beside");
    char16_t path[1024];
    const DWORD length = GetModuleFileName(module, path, 1024);
    EXPECT_EQ(std::u16string(path, length),
              fs::path(ProgramDirectory() + "/WinTestModule.dll").u16string());
    EXPECT_EQ(GetModuleHandle(u"WinTestModule.dll"), module);
    EXPECT_EQ(LoadLibrary(u"WinTestModule.dll"), module) << "the same module again";
    EXPECT_EQ(ModuleFromAddress(
                  reinterpret_cast<const void*>(GetProcAddress(module, "WinTestModuleWhere"))),
              module)
        << "a module is known by its base address";
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(WhereOf(module), "beside") << "one reference is left";
    EXPECT_TRUE(FreeLibrary(module));
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(Module, ModulePathComesAfterTheCallersDirectory)
{
    EXPECT_EQ(LoadLibrary(u"WinTestPathOnly.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    std::string error;
    ASSERT_TRUE(SetModuleSearchPath({ProgramDirectory() + "/module-path"}, &error)) << error;
    HMODULE only = LoadLibrary(u"WinTestPathOnly.dll");
    ASSERT_TRUE(only);
    EXPECT_EQ(WhereOf(only), "module path only");
    HMODULE both = LoadLibrary(u"WinTestModule.dll");
    ASSERT_TRUE(both);
    EXPECT_EQ(WhereOf(both), "beside") << "the caller's own directory is searched first";
    FreeLibrary(only);
    FreeLibrary(both);
    EXPECT_FALSE(SetModuleSearchPath({"module-path"}, &error));
    EXPECT_NE(error.find("'module-path'"), std::string::npos) << error;
    EXPECT_EQ(GetModuleSearchPath(), std::vector<std::string>{ProgramDirectory() + "/module-path"})
        << "a refused path changes nothing";
}

TEST_F(Module, AModulePlantedInTheWorkingDirectoryIsNotLoaded)
{
    // This test verifies that a file in the working directory is never loaded, neither by a
    // bare name nor by a relative path, and that a same-named module elsewhere wins.
    const fs::path planted = ProgramDirectory() + "/planted/WinTestModule.dll";
    ASSERT_TRUE(fs::exists(planted));
    const fs::path work =
        fs::temp_directory_path() / ("win-module-test-" + std::to_string(getpid()));
    fs::create_directories(work);
    fs::copy_file(planted, work / "WinTestPlanted.dll", fs::copy_options::overwrite_existing);
    fs::copy_file(planted, work / "WinTestModule.dll", fs::copy_options::overwrite_existing);
    fs::copy_file(planted, work / "UlxLibResources.dll", fs::copy_options::overwrite_existing);
    const fs::path before = fs::current_path();
    fs::current_path(work);

    EXPECT_EQ(LoadLibrary(u"WinTestPlanted.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibrary(u"./WinTestPlanted.dll"), nullptr);
    // The project's real resources module lies beside the program and may be found there;
    // the planted copy (a test module, recognisable by its export) must not be.
    if (HMODULE resources = LoadLibrary(u"UlxLibResources.dll"))
    {
        EXPECT_EQ(GetProcAddress(resources, "WinTestModuleWhere"), nullptr);
        FreeLibrary(resources);
    }
    HMODULE module = LoadLibrary(u"WinTestModule.dll");
    ASSERT_TRUE(module);
    EXPECT_EQ(WhereOf(module), "beside");
    FreeLibrary(module);

    fs::current_path(before);
    fs::remove_all(work);
}

TEST_F(Module, ExportsAreTheModulesOwn)
{
    HMODULE module = LoadLibrary(u"WinTestModule.dll");
    ASSERT_TRUE(module);
    EXPECT_TRUE(GetProcAddress(module, "WinTestModuleWhere"));
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, "malloc"), nullptr)
        << "a dependency's symbol is not an export";
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
    FreeLibrary(module);
}

TEST_F(Module, ThemedDrawingModuleBoundByName)
{
    // The controls bind the themed-drawing module by name; its full build exports all five
    // functions, the build lacking one does not export it.
    HMODULE theme = LoadLibrary(u"UxTheme.dll");
    ASSERT_TRUE(theme);
    for (const char* name : {"OpenThemeData", "CloseThemeData", "DrawThemeBackground",
                             "DrawThemeText", "IsThemeActive"})
        EXPECT_TRUE(GetProcAddress(theme, name)) << name;
    const std::u16string lackingPath =
        fs::path(ProgramDirectory() + "/theme-lacking/UxTheme.dll").u16string();
    HMODULE lacking = LoadLibrary(lackingPath.c_str());
    ASSERT_TRUE(lacking);
    EXPECT_NE(lacking, theme);
    EXPECT_TRUE(GetProcAddress(lacking, "OpenThemeData"));
    EXPECT_EQ(GetProcAddress(lacking, "DrawThemeText"), nullptr);
    FreeLibrary(lacking);
    FreeLibrary(theme);
}

TEST_F(Module, ResourcesAndApplicationObjectFollowTheModulesLife)
{
    // This test verifies what a module brings while loaded: its dialog template and cursor
    // resources, its application object initialised (registering a class), and what goes
    // when it unloads (exit, resources, class); a cursor handle stays valid after.
    DebugCapture debug;
    HMODULE module = LoadLibrary(u"WinTestModule.dll");
    ASSERT_TRUE(module);
    EXPECT_NE(debug.Text().find(u"beside: InitInstance"), std::u16string::npos);
    const DialogTemplate* dialog = FindDialogTemplate(module, MAKEINTRESOURCE(200));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->cx, 80);
    EXPECT_TRUE(FindDialogTemplate(module, u"#200")) << "names in #number form";
    EXPECT_EQ(FindDialogTemplate(module, MAKEINTRESOURCE(201)), nullptr);
    EXPECT_EQ(FindDialogTemplate(GetModuleHandle(nullptr), MAKEINTRESOURCE(200)), nullptr)
        << "the program has no such resource";
    HCURSOR cursor = LoadCursor(module, MAKEINTRESOURCE(6023));
    ASSERT_TRUE(cursor);
    EXPECT_EQ(LoadCursor(module, MAKEINTRESOURCE(6023)), cursor);
    WNDCLASS wc;
    EXPECT_TRUE(GetClassInfo(module, u"WinTestModuleClass", &wc));

    debug.Clear();
    ASSERT_TRUE(FreeLibrary(module));
    EXPECT_NE(debug.Text().find(u"beside: ExitInstance"), std::u16string::npos);
    EXPECT_FALSE(GetClassInfo(module, u"WinTestModuleClass", &wc))
        << "unregistered with the module";
    EXPECT_EQ(FindDialogTemplate(module, MAKEINTRESOURCE(200)), nullptr);
    CursorDescription d;
    ASSERT_TRUE(DescribeCursor(cursor, &d));
    EXPECT_EQ(d.name, u"#6023");
    EXPECT_EQ(d.hotSpot, (POINT{3, 4}));
    SetCursor(cursor);
    EXPECT_EQ(GetCursor(), cursor);
    SetCursor(nullptr);
}

TEST_F(Module, RefusedInitialisationFailsTheLoad)
{
    DebugCapture debug;
    EXPECT_EQ(LoadLibrary(u"WinTestRefusing.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    EXPECT_NE(debug.Text().find(u"refusing: InitInstance"), std::u16string::npos);
    EXPECT_NE(debug.Text().find(u"refusing: ExitInstance"), std::u16string::npos);
    EXPECT_EQ(GetModuleHandle(u"WinTestRefusing.dll"), nullptr);
}

TEST_F(Module, ModuleStateSwitchesTheResourceContext)
{
    // This test verifies AFX_MANAGE_STATE: inside, the module's own resources are the
    // context; without it, the caller's context stays.
    HMODULE module = LoadLibrary(u"WinTestModule.dll");
    ASSERT_TRUE(module);
    auto own =
        reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(module, "WinTestModuleOwnResources"));
    auto callers =
        reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(module, "WinTestModuleCallersResources"));
    ASSERT_TRUE(own && callers);
    EXPECT_EQ(own(), module);
    EXPECT_EQ(callers(), GetModuleHandle(nullptr));
    EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandle(nullptr)) << "restored after the call";
    FreeLibrary(module);
}

TEST_F(Module, DialogTemplateFoundThroughTheConstructionContext)
{
    // A module constructs its dialog with its own context switched in; the window is made
    // later from outside, and the template is still found in the module.
    HMODULE module = LoadLibrary(u"WinTestModule.dll");
    ASSERT_TRUE(module);
    auto make = reinterpret_cast<CDialog* (*)()>(GetProcAddress(module, "WinTestModuleMakeDialog"));
    auto remove =
        reinterpret_cast<void (*)(CDialog*)>(GetProcAddress(module, "WinTestModuleDeleteDialog"));
    ASSERT_TRUE(make && remove);
    HWND parent = CreateWindowEx(0, WC_DIALOG, u"", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(parent);
    CWnd parentWnd;
    parentWnd.Attach(parent);
    CDialog* page = make();
    EXPECT_TRUE(page->Create(200, &parentWnd));
    EXPECT_TRUE(page->GetDlgItem(10)) << "the template's check box";
    remove(page);

    DebugCapture debug;
    CDialog local(200);
    EXPECT_FALSE(local.Create(200, &parentWnd)) << "the program's context has no template 200";
    EXPECT_NE(debug.Text().find(u"no dialog template 200"), std::u16string::npos);
    parentWnd.Detach();
    DestroyWindow(parent);
    FreeLibrary(module);
}

} // namespace
