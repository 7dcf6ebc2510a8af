// The module as the host sees it: exports, plug-in object, module-level objects, the render
// kit plug-in and its provider, loading and unloading.
#include "tests/plugin/CalvoraFixture.h"

#include "host/mox/CustomRenderMeshManager.h"
#include "host/mox/PlugIn.h"
#include "host/vexa/Command.h"
#include "host/win/Debug.h"
#include "host/win/Module.h"
#include "host/win/afx/WinApp.h"

#include <dlfcn.h>
#include <elf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace
{

using namespace calvoratest;

constexpr const char* Exports[] = {
    "VexaPlugInSdkVersion",       "VexaPlugInSdkServiceRelease", "VexaPlugInDeveloperOrganization",
    "VexaPlugInDeveloperAddress", "VexaPlugInDeveloperCountry",  "VexaPlugInDeveloperPhone",
    "VexaPlugInDeveloperFax",     "VexaPlugInDeveloperEmail",    "VexaPlugInDeveloperWebsite",
    "VexaPlugInUpdateURL",
};

// The names of the module's defined dynamic symbols, read from its ELF file.
std::set<std::string> DefinedDynamicSymbols(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> names;
    if (file.size() < sizeof(Elf64_Ehdr))
        return names;
    Elf64_Ehdr header;
    std::memcpy(&header, file.data(), sizeof header);
    auto sectionAt = [&](int index)
    {
        Elf64_Shdr section;
        std::memcpy(&section, file.data() + header.e_shoff + index * sizeof(Elf64_Shdr),
                    sizeof section);
        return section;
    };
    for (int i = 0; i < header.e_shnum; ++i)
    {
        const Elf64_Shdr symbols = sectionAt(i);
        if (symbols.sh_type != SHT_DYNSYM)
            continue;
        const Elf64_Shdr strings = sectionAt(static_cast<int>(symbols.sh_link));
        for (size_t at = 0; at + sizeof(Elf64_Sym) <= symbols.sh_size; at += sizeof(Elf64_Sym))
        {
            Elf64_Sym symbol;
            std::memcpy(&symbol, file.data() + symbols.sh_offset + at, sizeof symbol);
            if (symbol.st_shndx != SHN_UNDEF && symbol.st_name != 0)
                names.insert(file.data() + strings.sh_offset + symbol.st_name);
        }
    }
    return names;
}

// This test verifies that the module exports exactly its ten functions, that the update
// address is the web site function itself, and what the host read from them.
TEST_F(CalvoraTest, ExportsExactlyTheTenFunctions)
{
    const std::set<std::string> expected(std::begin(Exports), std::end(Exports));
    EXPECT_EQ(DefinedDynamicSymbols(modulePath), expected)
        << "the module's own classes must stay its own";

    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr) << "the host keeps the module open";
    using Text = const char16_t* (*)();
    const auto website = reinterpret_cast<Text>(dlsym(module, "VexaPlugInDeveloperWebsite"));
    const auto update = reinterpret_cast<Text>(dlsym(module, "VexaPlugInUpdateURL"));
    ASSERT_NE(website, nullptr);
    EXPECT_EQ(website, update) << "one function under two names";
    EXPECT_EQ(website(), update()) << "the same text, not an equal one";
    const auto version = reinterpret_cast<int (*)()>(dlsym(module, "VexaPlugInSdkVersion"));
    const auto release = reinterpret_cast<int (*)()>(dlsym(module, "VexaPlugInSdkServiceRelease"));
    EXPECT_EQ(version(), 200612060);
    EXPECT_EQ(release(), 200802224);
    dlclose(module);

    const CVexaPlugInInfo* info = VexaApp().PlugInInfo(plugIn);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->sdkVersion, 200612060);
    EXPECT_EQ(info->address.find(u"\r\n") != std::u16string::npos, true) << "two lines";
    for (const std::u16string* text : {&info->organization, &info->country, &info->phone,
                                       &info->fax, &info->email, &info->website})
        EXPECT_FALSE(text->empty());
    EXPECT_EQ(info->updateUrl, info->website);
}

// This test verifies the plug-in object's identity and that its version text is the build
// date and time in the compiler's form ("Aug  1 2008  15:19:59"), of this build.
TEST_F(CalvoraTest, PlugInIdentityAndBuildDate)
{
    EXPECT_EQ(plugIn->PlugInID(), PlugInId);
    EXPECT_EQ(std::u16string(plugIn->PlugInName()), u"Calvora");
    EXPECT_EQ(plugIn->LoadAtStartup(), 1);
    EXPECT_EQ(VexaApp().FindPlugIn(PlugInId), plugIn);

    std::string version;
    for (const char16_t* c = plugIn->PlugInVersion(); *c; ++c)
        version.push_back(static_cast<char>(*c));
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(
        version, parts, std::regex(R"(([A-Z][a-z]{2}) ([ 1-3]\d) (\d{4})  (\d\d):(\d\d):(\d\d))")))
        << version;
    const std::string months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const size_t month = months.find(parts[1].str());
    ASSERT_TRUE(month != std::string::npos && month % 3 == 0) << version;
    std::tm built = {};
    built.tm_year = std::stoi(parts[3]) - 1900;
    built.tm_mon = static_cast<int>(month / 3);
    built.tm_mday = std::stoi(parts[2]);
    built.tm_hour = std::stoi(parts[4]);
    built.tm_min = std::stoi(parts[5]);
    built.tm_sec = std::stoi(parts[6]);
    const time_t buildTime = timegm(&built);
    struct stat module = {};
    ASSERT_EQ(stat(modulePath.c_str(), &module), 0);
    // The compiler's clock is local time; a day either way covers every time zone.
    EXPECT_LE(buildTime, module.st_mtime + 86400) << version << ": later than the module file";
    EXPECT_GE(buildTime, module.st_mtime - 365 * 86400) << version << ": not this build's";
}

// This test verifies that the module-level objects came in their order: the commands known
// to the host in the order they were constructed, each the plug-in's, and the settings
// record's class registered while the module is loaded and forgotten when it goes.
TEST_F(CalvoraTest, ModuleObjectsComeInOrderAndGoAtUnload)
{
    std::vector<std::u16string> names;
    for (int i = 0; i < VexaApp().CommandCount(); ++i)
    {
        const CVexaCommand* command = VexaApp().Command(i);
        if (command->PlugIn() == plugIn)
            names.push_back(command->CommandName());
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"ExtractSoftenedEdgeMesh", u"SoftenMeshEdges",
                                                  u"CalvoraSettings"}));
    struct Case
    {
        const char16_t* name;
        QX_UUID id;
    };
    for (const Case& c :
         {Case{u"SoftenMeshEdges",
               {0xF109447E, 0xBB46, 0x40AF, {0x9F, 0x69, 0x0F, 0xAD, 0x24, 0x79, 0x45, 0xDB}}},
          Case{u"extractsoftenededgemesh",
               {0x6329FE1B, 0xBD57, 0x46DB, {0x9B, 0x9A, 0xAC, 0x45, 0x65, 0xE2, 0x8F, 0x03}}}})
    {
        const CVexaCommand* command = VexaApp().FindCommand(c.name);
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->CommandUUID(), c.id);
    }

    const QX_ClassId* record = QX_ClassId::ClassId("CCalvoraObjectUserData");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(
        record->Uuid(),
        (QX_UUID{0xCB5EB395, 0xBF1B, 0x4112, {0x8F, 0x2F, 0xF7, 0x28, 0xFC, 0xE8, 0x16, 0x9C}}));
    EXPECT_STREQ(record->BaseClassName(), "QX_UserData");

    // The block allocator lets go of its memory right after the last of its users, the
    // settings defaults record, is destroyed at unload.
    std::vector<std::u16string> debug;
    const win::DebugOutputSink previous =
        win::SetDebugOutputSink([&](const std::u16string& text) { debug.push_back(text); });
    std::string error;
    ASSERT_TRUE(VexaApp().UnloadPlugIn(plugIn, error)) << error;
    plugIn = nullptr;
    win::SetDebugOutputSink(previous);
    EXPECT_EQ(QX_ClassId::ClassId("CCalvoraObjectUserData"), nullptr);
    EXPECT_EQ(VexaApp().FindCommand(u"SoftenMeshEdges"), nullptr);
    EXPECT_EQ(VexaApp().FindCommand(u"CalvoraSettings"), nullptr);
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_NE(debug[0].find(u"Destroying PlexChain"), std::u16string::npos);
}

// This test verifies that the module has its class library state with its application
// object while it is loaded.
TEST_F(CalvoraTest, ModuleHasItsApplicationObject)
{
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr);
    const void* code = dlsym(module, "VexaPlugInSdkVersion");
    const win::AFX_MODULE_STATE* state = win::AfxGetModuleStateOf(code);
    dlclose(module);
    ASSERT_NE(state, nullptr);
    EXPECT_NE(state->m_pCurrentWinApp, nullptr);
    EXPECT_EQ(state->m_hCurrentInstanceHandle, win::GetModuleHandle(u"Calvora.vxp"));
    EXPECT_NE(state, win::AfxGetAppModuleState()) << "its own, not the program's";
}

// This test verifies that loading the plug-in gives the render kit one provider, "Calvora",
// owned by the plug-in, and that unloading ends it with the render kit plug-in.
TEST_F(CalvoraTest, LoadingRegistersTheProviderAndUnloadingEndsIt)
{
    IVxMoxCustomRenderMeshManager& manager = VxMoxCustomRenderMeshManager();
    std::vector<IVxMoxCustomRenderMeshProvider*> ours;
    for (int i = 0; i < manager.ProviderCount(); ++i)
    {
        if (manager.Provider(i)->OwnerPlugInId() == PlugInId)
            ours.push_back(manager.Provider(i));
    }
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(
        ours[0]->ProviderId(),
        (QX_UUID{0x2C2EDEDA, 0x0BDA, 0x4D84, {0xB3, 0x45, 0x81, 0xF7, 0xE6, 0x22, 0xAF, 0x69}}));
    EXPECT_EQ(std::u16string(ours[0]->Name().Array()), u"Calvora");
    EXPECT_EQ(ours[0]->Query(u"anything", nullptr), nullptr);

    std::string error;
    ASSERT_TRUE(VexaApp().UnloadPlugIn(plugIn, error)) << error;
    plugIn = nullptr;
    for (int i = 0; i < manager.ProviderCount(); ++i)
        EXPECT_NE(manager.Provider(i)->OwnerPlugInId(), PlugInId);
}

// This test verifies that the plug-in offers one properties page, made on the first
// request and handed out again on every later one.
TEST_F(CalvoraTest, OffersOnePropertiesPageHowEverOftenAsked)
{
    QX_SimpleArray<CVexaObjectPropertiesDialogPage*> pages;
    plugIn->AddPagesToObjectPropertiesDialog(pages);
    plugIn->AddPagesToObjectPropertiesDialog(pages);
    ASSERT_EQ(pages.Count(), 2);
    EXPECT_NE(pages[0], nullptr);
    EXPECT_EQ(pages[0], pages[1]);
}

// This test verifies that unloading a plug-in whose render kit plug-in is already gone (a
// load that stopped half-way) does not crash, and that the module loads again afterwards.
TEST_F(CalvoraTest, UnloadWithoutRenderKitPlugInAndLoadAgain)
{
    plugIn->OnUnloadPlugIn(); // the render kit plug-in goes here
    std::string error;
    ASSERT_TRUE(VexaApp().UnloadPlugIn(plugIn, error)) << error; // and is missing here
    plugIn = VexaApp().LoadPlugIn(modulePath, error);
    ASSERT_NE(plugIn, nullptr) << error;
    EXPECT_NE(VexaApp().FindCommand(u"SoftenMeshEdges"), nullptr);
}

// A render kit plug-in that takes the Calvora identifier before the module loads.
class CSquatter : public CVxMoxPlugIn
{
public:
    explicit CSquatter(CVexaPlugIn& host) : m_host(host) {}
    QX_UUID PlugInId() const override { return calvoratest::PlugInId; }
    void GetRenderKitVersion(int& major, int& minor, int& revision) const override
    {
        major = 4;
        minor = revision = 0;
    }
    CVexaPlugIn& HostPlugIn() const override { return m_host; }
    void RegisterCustomRenderMeshProviders(CVxMoxCustomRenderMeshProviderList&) override {}

private:
    CVexaPlugIn& m_host;
};

class CHostStandIn : public CVexaUtilityPlugIn
{
public:
    QX_UUID PlugInID() const override { return calvoratest::PlugInId; }
    const char16_t* PlugInName() const override { return u"stand-in"; }
    const char16_t* PlugInVersion() const override { return u"0"; }
};

// This test verifies that a render kit that refuses the plug-in's registration leaves the
// plug-in loaded: its commands run, its objects are drawn with their own meshes.
TEST_F(CalvoraTest, RefusedRenderKitRegistrationLeavesThePlugInLoaded)
{
    std::string error;
    ASSERT_TRUE(VexaApp().UnloadPlugIn(plugIn, error)) << error;
    plugIn = nullptr;
    CHostStandIn host;
    CSquatter* squatter = new CSquatter(host);
    ASSERT_TRUE(squatter->Initialize());

    plugIn = VexaApp().LoadPlugIn(modulePath, error);
    ASSERT_NE(plugIn, nullptr) << error;
    const CVexaObject* brep = AddShape();
    EXPECT_EQ(Settings({brep}, u"on=yes"), CVexaCommand::success);
    brep = Doc().ObjectAt(0);
    Render();
    EXPECT_FALSE(DrawnByPlugIn(brep));
    EXPECT_EQ(DrawnMeshes(brep).size(), 6u) << "its own render meshes";

    ASSERT_TRUE(VexaApp().UnloadPlugIn(plugIn, error)) << error;
    plugIn = nullptr;
    squatter->Uninitialize();
    delete squatter;
}

} // namespace
