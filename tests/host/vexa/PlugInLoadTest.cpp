/*
 * Loads and unloads plug-in modules that are separate shared objects, and checks what the
 * application keeps of them at each stage. The modules report their callbacks as printed text,
 * which the tests read back from printed to see what ran and in what order. A loaded module stays
 * with the application object until UnloadPlugIn, so the tests that load one successfully also
 * unload it. The path passed in is quoted in load errors, while the stored information uses the
 * canonical path.
 */
#include "VexaTest.h"

#include "host/quxel/UnknownUserData.h"
#include "host/vexa/Command.h"
#include "host/vexa/Object.h"
#include "host/vexa/PlugIn.h"

#include <dlfcn.h>
#include <filesystem>
#include <unistd.h>

namespace
{

namespace vexa_test
{
// Widens byte by byte, which is right for ASCII only. The module directory therefore needs an
// ASCII path for the messages compared further down.
std::u16string Utf16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}
} // namespace vexa_test

std::string ModulePath(const char* name)
{
    return std::string(VEXA_TEST_MODULE_DIR) + "/vexa_test_" + name + ".vxp";
}

bool IsMapped(const std::string& path)
{
    // RTLD_NOLOAD gives a handle only if the module is already in the process, so asking does not
    // load it. A handle found this way adds a reference, and without the dlclose the module would
    // stay mapped after its unloading.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

using PlugInLoadTest = VexaTest;

// This test verifies that every kind of unfit module is refused with a message naming the
// file and the reason, and that the module is closed again (its objects destroyed, its
// commands forgotten).
TEST_F(PlugInLoadTest, UnfitModulesAreRefusedAndClosed)
{
    struct Case
    {
        const char* module;
        std::string reason;
        // Whether closing the module prints a destructor line. It is false only for the module
        // that constructs no plug-in object.
        bool destroysPlugIn;
    };
    const Case cases[] = {
        {"no_exports",
         "it does not export VexaPlugInSdkVersion, VexaPlugInSdkServiceRelease, "
         "VexaPlugInDeveloperOrganization, VexaPlugInDeveloperAddress, "
         "VexaPlugInDeveloperCountry, VexaPlugInDeveloperPhone, VexaPlugInDeveloperFax, "
         "VexaPlugInDeveloperEmail, VexaPlugInDeveloperWebsite, VexaPlugInUpdateURL",
         true},
        {"other_version",
         "it was built for host SDK version 200512010, this host takes version 200612060", true},
        {"no_plugin", "it constructs no plug-in object", false},
        {"two_plugins", "it constructs 2 plug-in objects, not one", true},
    };
    for (const Case& c : cases)
    {
        // Emptied for each case, or the destructor line of the previous module would count for
        // this one.
        printed.clear();
        const std::string path = ModulePath(c.module);
        std::string error;
        EXPECT_EQ(VexaApp().LoadPlugIn(path, error), nullptr) << c.module;
        EXPECT_EQ(error, "Cannot load the plug-in \"" + path + "\": " + c.reason + ".");
        EXPECT_FALSE(IsMapped(path)) << c.module << " was left open";
        EXPECT_EQ(VexaApp().PlugInCount(), 0);
        EXPECT_EQ(VexaApp().FindCommand(u"TestOrphan"), nullptr) << "a refused module's command";
        bool destroyed = false;
        for (const std::u16string& line : printed)
        {
            EXPECT_EQ(line.find(u"OnLoadPlugIn"), std::u16string::npos) << "refused but loaded";
            // Compares the end of the line only, because the text before it differs from module to
            // module.
            destroyed = destroyed || line.ends_with(u"~plug-in");
        }
        EXPECT_EQ(destroyed, c.destroysPlugIn) << c.module;
    }
}

TEST_F(PlugInLoadTest, PathsThatCannotBeOpenedAreRefused)
{
    std::string error;
    EXPECT_EQ(VexaApp().LoadPlugIn("vexa_test_good.vxp", error), nullptr);
    EXPECT_EQ(error, "Cannot load the plug-in \"vexa_test_good.vxp\": the path is not absolute.");
    EXPECT_EQ(VexaApp().LoadPlugIn("/no/such/dir/x.vxp", error), nullptr);
    EXPECT_EQ(error, "Cannot load the plug-in \"/no/such/dir/x.vxp\": the file cannot be opened "
                     "(No such file or directory).");

    // A file that is no module at all.
    const std::string notModule = testing::TempDir() + "not_a_module.vxp";
    // The file exists and can be read, so it gets past the check that refused the path above and
    // fails as a module instead, with a different message.
    FILE* f = std::fopen(notModule.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("text", f);
    std::fclose(f);
    EXPECT_EQ(VexaApp().LoadPlugIn(notModule, error), nullptr);
    // Only the beginning is compared, since the reason in parentheses is worded by the system's
    // loader. Searching backwards from position 0 can match at the start alone.
    EXPECT_EQ(
        error.rfind("Cannot load the plug-in \"" + notModule + "\": the module cannot be opened (",
                    0),
        0u)
        << error;
    std::remove(notModule.c_str());
}

TEST_F(PlugInLoadTest, GoodModuleLoadsRunsAndUnloads)
{
    const std::string path = ModulePath("good");
    std::string error;
    CVexaPlugIn* plugIn = VexaApp().LoadPlugIn(path, error);
    ASSERT_NE(plugIn, nullptr) << error;
    // The whole list is compared, so registering has to come before loading and nothing else may
    // be printed.
    EXPECT_EQ(printed,
              (std::vector<std::u16string>{u"good: OnRegisterPlugIn", u"good: OnLoadPlugIn"}));
    EXPECT_EQ(VexaApp().PlugInCount(), 1);
    EXPECT_EQ(VexaApp().FindPlugIn(plugIn->PlugInID()), plugIn);

    const CVexaPlugInInfo* info = VexaApp().PlugInInfo(plugIn);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->path, std::filesystem::canonical(path).string());
    EXPECT_EQ(info->sdkVersion, VEXA_SDK_VERSION);
    EXPECT_EQ(info->sdkServiceRelease, VEXA_SDK_SERVICE_RELEASE);
    EXPECT_EQ(info->organization, u"Tests");
    EXPECT_EQ(info->address, u"1 Test Street\r\nTest Town");
    EXPECT_EQ(info->fax, u"") << "a null text is empty";
    EXPECT_EQ(info->updateUrl, info->website);

    // Its commands are its plug-in's and run by name.
    CVexaCommand* hello = VexaApp().FindCommand(u"testhello");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->PlugIn(), plugIn);
    printed.clear();
    EXPECT_EQ(VexaApp().RunCommand(u"TestHello"), 0);
    EXPECT_EQ(printed, std::vector<std::u16string>{u"good: TestHello ran"});

    // Once only, also through another path to the same file.
    EXPECT_EQ(VexaApp().LoadPlugIn(path, error), nullptr);
    EXPECT_EQ(error, "Cannot load the plug-in \"" + path + "\": it is already loaded.");
    const std::string link = testing::TempDir() + "vexa_good_link.vxp";
    // A link left by an earlier run would make symlink fail, because it does not replace an
    // existing name.
    std::remove(link.c_str());
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(VexaApp().LoadPlugIn(link, error), nullptr);
    EXPECT_EQ(error, "Cannot load the plug-in \"" + link + "\": it is already loaded.");
    std::remove(link.c_str());

    printed.clear();
    // OnUnloadPlugIn runs before the object is destroyed. After this call plugIn points to nothing
    // usable until the next load assigns it again.
    ASSERT_TRUE(VexaApp().UnloadPlugIn(plugIn, error)) << error;
    EXPECT_EQ(printed, (std::vector<std::u16string>{u"good: OnUnloadPlugIn", u"good: ~plug-in"}));
    EXPECT_EQ(VexaApp().PlugInCount(), 0);
    EXPECT_EQ(VexaApp().FindCommand(u"TestHello"), nullptr);
    EXPECT_FALSE(IsMapped(path));

    // Unloaded means gone: it loads again from scratch.
    plugIn = VexaApp().LoadPlugIn(path, error);
    ASSERT_NE(plugIn, nullptr) << error;
    EXPECT_TRUE(VexaApp().UnloadPlugIn(plugIn, error)) << error;
}

// This test verifies that what a module leaves behind in documents and in the watcher list
// does not outlive its code: its user data records become unknown records holding what they
// save, and its watcher is no longer called.
TEST_F(PlugInLoadTest, UnloadingKeepsTheModulesRecordsAsBytesAndDropsItsWatchers)
{
    const std::string path = ModulePath("good");
    std::string error;
    CVexaPlugIn* plugIn = VexaApp().LoadPlugIn(path, error);
    ASSERT_NE(plugIn, nullptr) << error;
    CVexaDoc& doc = NewDoc();
    ASSERT_NE(doc.AddMeshObject(SquareMesh()), nullptr);
    // Queued before the command runs, as the answer to its prompt for an object: the first object
    // of the document.
    Input().PushIndex(0);
    ASSERT_EQ(VexaApp().RunCommand(u"TestTagObject"), 0);
    ASSERT_EQ(VexaApp().RunCommand(u"TestLeaveWatcher"), 0);
    // Counted after the command has left its watcher, so the unloading must bring the number down
    // by exactly one, whatever other watchers are registered.
    const int watchers = VexaApp().WatcherCount();
    ASSERT_EQ(doc.ObjectAt(0)->Geometry()->UserDataCount(), 1);

    printed.clear();
    ASSERT_TRUE(VexaApp().UnloadPlugIn(plugIn, error)) << error;
    EXPECT_EQ(VexaApp().WatcherCount(), watchers - 1);
    ASSERT_EQ(doc.ObjectAt(0)->Geometry()->UserDataCount(), 1);
    // The record stays at index 0 of the same geometry, but its type is now one of the host's own.
    const auto* kept =
        dynamic_cast<const QX_UnknownUserData*>(doc.ObjectAt(0)->Geometry()->UserDataAt(0));
    ASSERT_NE(kept, nullptr) << "the record still runs the closed module's code";
    const QX_UUID recordClass = {
        0x11111111, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x03}};
    // The unknown record still gives the id of the module's class, so the bytes remain tied to the
    // class that wrote them.
    EXPECT_EQ(kept->StoredClassId(), recordClass);
    EXPECT_EQ(kept->CopyCount(), 1);
    const std::vector<uint8_t> body = {42, 0, 0, 0, 4, 0, 0, 0, 'k', 0, 'e', 0, 'p', 0, 't', 0};
    // Writing these bytes takes the module's own code, so they have to be collected before the
    // module is closed.
    EXPECT_EQ(kept->Body(), body);
    const std::u16string file = vexa_test::Utf16(std::filesystem::canonical(path).string());
    // The host's two reports follow the destructor line, and they name the module by its canonical
    // path.
    EXPECT_EQ(printed, (std::vector<std::u16string>{
                           u"good: OnUnloadPlugIn", u"good: ~plug-in",
                           u"1 user data record(s) of " + file +
                               u" are kept as unknown records until the document is opened again.",
                           u"1 event watcher(s) of " + file +
                               u" were still registered when it was unloaded and are dropped."}));

    // Deleting would call the module's watcher if it were still listed.
    EXPECT_TRUE(doc.DeleteObject(CVexaObjRef(doc.ObjectAt(0))));
    for (const std::u16string& line : printed)
        EXPECT_EQ(line.find(u"watcher heard"), std::u16string::npos);
}

} // namespace
