/*
 * Keeps the application's documents, commands, plug-ins and event watchers, runs commands and
 * passes document events to the watchers. While a module loads, m_loading points to a record that
 * notes the plug-ins and commands announcing themselves; LoadPlugIn checks that record and Accept
 * lists the plug-in. Unloading unlists the plug-in, removes its commands, detaches its user data
 * records and then closes the module. Documents are owned here, whereas commands, plug-ins and
 * watchers are plain pointers. Calls into plug-in code can change these lists, so several loops
 * work on copies or search again afterwards.
 */
#include "host/vexa/App.h"

#include "host/vexa/Command.h"
#include "host/vexa/Doc.h"
#include "host/vexa/DocModules.h"
#include "host/vexa/EventWatcher.h"
#include "host/vexa/PlugIn.h"
#include "host/vexa/Utf8.h"
#include "host/win/WideText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

// Collects what a module announces while dlopen runs its constructors and while Accept calls its
// plug-in. It lives on LoadPlugIn's stack, so m_loading must be null again before that function
// returns.
struct CVexaApp::ModuleLoad
{
    std::string path;
    std::vector<CVexaPlugIn*> plugIns;
    std::vector<CVexaCommand*> commands;
};

// One entry of m_plugIns. Entries are allocated singly, so the address of an entry, and of the
// info that PlugInInfo hands out, stays the same while the list grows.
struct CVexaApp::LoadedPlugIn
{
    CVexaPlugIn* plugIn = nullptr;
    void* module = nullptr; // dlopen handle; null for a plug-in linked into the program
    CVexaPlugInInfo info;
};

namespace
{

// The exports every module must have, in the order CVexaPlugInInfo lists their answers.
constexpr const char* kExports[] = {
    "VexaPlugInSdkVersion",       "VexaPlugInSdkServiceRelease", "VexaPlugInDeveloperOrganization",
    "VexaPlugInDeveloperAddress", "VexaPlugInDeveloperCountry",  "VexaPlugInDeveloperPhone",
    "VexaPlugInDeveloperFax",     "VexaPlugInDeveloperEmail",    "VexaPlugInDeveloperWebsite",
    "VexaPlugInUpdateURL",
};
// LoadPlugIn calls the exports by position: 0 and 1 answer numbers, 2 to 9 answer texts. A name
// added or moved above needs the same change there.
constexpr int kExportCount = sizeof kExports / sizeof kExports[0];

using IntExport = int (*)();
using TextExport = const char16_t* (*)();

// The link map of the loaded object that holds the address, or null.
const link_map* ModuleOf(const void* address)
{
    // dladdr1 answers 0 when no loaded object contains the address. A loaded object has one link
    // map, so callers compare these pointers to tell whether two things belong to the same module.
    Dl_info info;
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return nullptr;
    return map;
}

const link_map* ModuleOfHandle(void* handle)
{
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0)
        return nullptr;
    return map;
}

// The address of a polymorphic object's virtual table: the module whose code the object
// runs. (The table pointer leads the object in the ABI of this platform.)
const void* VirtualTableOf(const void* object)
{
    const void* table = nullptr;
    // memcpy reads the pointer without assuming a type for the object. The object must still be
    // alive and have virtual functions, or the bytes read are not a table address.
    std::memcpy(&table, object, sizeof table);
    return table;
}

std::u16string Text(TextExport function)
{
    // The text is copied because the pointer may lead into the module's memory, which is gone
    // after dlclose.
    const char16_t* text = function();
    return text != nullptr ? std::u16string(text) : std::u16string();
}

std::string UuidText(const QX_UUID& id)
{
    return vexa::ToUtf8(QX_UuidToString(id));
}

// Appended piece by piece: g++ 12 warns falsely (-Wrestrict) about "x" + string at -O3.
std::string Quoted(const char16_t* text)
{
    std::string quoted(1, '"');
    quoted += vexa::ToUtf8(text != nullptr ? text : u"");
    quoted += '"';
    return quoted;
}

} // namespace

CVexaApp& VexaApp()
{
    // Never destroyed: module-level objects of plug-ins reach the application from their
    // destructors, which may run after every static object of this library is gone.
    static CVexaApp* const app = new CVexaApp;
    return *app;
}

// Constructor and destructor are defined here, where LoadedPlugIn is a complete type; destroying
// the entries of m_plugIns needs that.
CVexaApp::CVexaApp() = default;
CVexaApp::~CVexaApp() = default;

// Documents

CVexaDoc& CVexaApp::NewDocument()
{
    return AddDocument(std::make_unique<CVexaDoc>());
}

CVexaDoc& CVexaApp::AddDocument(std::unique_ptr<CVexaDoc> document)
{
    // The document must not be null, since the result refers to it. It goes to the end of the
    // list, where CloseDocument looks for the next active document.
    m_documents.push_back(std::move(document));
    m_active = m_documents.back().get();
    return *m_active;
}

bool CVexaApp::SetActiveDoc(CVexaDoc* document)
{
    if (document == nullptr)
    {
        m_active = nullptr;
        return true;
    }
    // The pointer is compared with the list and not followed, so a document that is not open here
    // simply gives false and leaves the active one as it was.
    for (const auto& d : m_documents)
        if (d.get() == document)
        {
            m_active = document;
            return true;
        }
    return false;
}

bool CVexaApp::CloseDocument(CVexaDoc* document)
{
    auto it = std::find_if(m_documents.begin(), m_documents.end(),
                           [&](const auto& d) { return d.get() == document; });
    if (it == m_documents.end())
        return false;
    // Out of the list first: whatever the objects' destructors reach finds it closed.
    std::unique_ptr<CVexaDoc> closing = std::move(*it);
    m_documents.erase(it);
    // The most recently added document takes over: with A, B and C open and B active, closing B
    // makes C active. This happens before the destructor runs, so code called from there does not
    // meet the closing document as the active one.
    if (m_active == document)
        m_active = m_documents.empty() ? nullptr : m_documents.back().get();
    closing.reset();
    return true;
}

void CVexaApp::CloseAllDocuments()
{
    // The list is read afresh on each pass, because destructors run by CloseDocument may change
    // it.
    while (!m_documents.empty())
        CloseDocument(m_documents.back().get());
}

CVexaDoc* CVexaApp::Document(int index) const
{
    return index >= 0 && index < DocumentCount() ? m_documents[static_cast<size_t>(index)].get()
                                                 : nullptr;
}

CVexaDoc* CVexaApp::DocumentBySerial(uint64_t serial) const
{
    for (const auto& d : m_documents)
        if (d->Serial() == serial)
            return d.get();
    return nullptr;
}

// Commands

void CVexaApp::RegisterCommand(CVexaCommand& command)
{
    m_commands.push_back(&command);
    command.m_registered = true;
    // During loading, m_module holds the address of the load record as a provisional mark.
    // LoadPlugIn replaces it with the dlopen handle once the plug-in is accepted.
    if (m_loading != nullptr)
    {
        command.m_module = m_loading;
        m_loading->commands.push_back(&command);
    }
}

void CVexaApp::UnregisterCommand(CVexaCommand& command)
{
    // Removing a command that is not listed changes nothing, so unregistering twice does no harm.
    m_commands.erase(std::remove(m_commands.begin(), m_commands.end(), &command), m_commands.end());
    command.m_registered = false;
    // The load record must forget the command too, or LoadPlugIn would go on to use one that went
    // away while the module was loading.
    if (m_loading != nullptr)
        m_loading->commands.erase(
            std::remove(m_loading->commands.begin(), m_loading->commands.end(), &command),
            m_loading->commands.end());
}

CVexaCommand* CVexaApp::Command(int index) const
{
    return index >= 0 && index < CommandCount() ? m_commands[static_cast<size_t>(index)] : nullptr;
}

CVexaCommand* CVexaApp::FindCommand(const char16_t* name) const
{
    // An empty name matches nothing, even if a command answers an empty name itself.
    if (name == nullptr || *name == 0)
        return nullptr;
    for (CVexaCommand* command : m_commands)
    {
        const char16_t* own = command->CommandName();
        // Case does not matter. Should two commands share a name, the one registered first is
        // found.
        if (own != nullptr && win::WcsICmp(own, name) == 0)
            return command;
    }
    return nullptr;
}

CVexaCommand* CVexaApp::FindCommand(const QX_UUID& id) const
{
    for (CVexaCommand* command : m_commands)
        if (command->CommandUUID() == id)
            return command;
    return nullptr;
}

int CVexaApp::RunCommand(const char16_t* name)
{
    CVexaCommand* command = FindCommand(name);
    if (command == nullptr)
    {
        Print(u"Unknown command: " + std::u16string(name != nullptr ? name : u""));
        return command_not_found;
    }
    return RunCommand(*command);
}

int CVexaApp::RunCommand(CVexaCommand& command)
{
    // m_running is a stack: a transparent command may start on top of a running one, while others
    // are turned away before an undo record is opened.
    if (!m_running.empty() && !command.IsTransparent())
        return command_busy;
    CVexaDoc* doc = m_active;
    // Read before the run, because the document may be destroyed during it. Afterwards doc is
    // followed only if the open document with this serial has the same address.
    const uint64_t serial = doc != nullptr ? doc->Serial() : 0;
    if (doc != nullptr)
        doc->BeginUndoRecord(command.CommandName());
    m_running.push_back(&command);
    int result = CVexaCommand::failure;
    try
    {
        result = command.RunCommand(CVexaCommandContext(doc, &command));
    }
    catch (...)
    {
        // A command's exception must not unwind through the host's command loop, which
        // would leave its undo record open.
        result = CVexaCommand::failure;
    }
    // Reached after an exception as well, since the catch ends it. An entry left behind would make
    // later non-transparent commands answer command_busy.
    m_running.pop_back();
    // The command may have closed its document.
    if (doc != nullptr && DocumentBySerial(serial) == doc)
        doc->EndUndoRecord();
    return result;
}

// Plug-ins

void CVexaApp::PlugInConstructed(CVexaPlugIn& plugIn)
{
    // Outside a module load nothing is noted; a linked plug-in is listed when it is passed to
    // LoadPlugIn.
    if (m_loading != nullptr)
        m_loading->plugIns.push_back(&plugIn);
}

void CVexaApp::PlugInDestroyed(CVexaPlugIn& plugIn)
{
    // A plug-in destroyed while its module is still loading leaves the record, so LoadPlugIn
    // neither counts nor calls a dead object.
    if (m_loading != nullptr)
        m_loading->plugIns.erase(
            std::remove(m_loading->plugIns.begin(), m_loading->plugIns.end(), &plugIn),
            m_loading->plugIns.end());
    // A plug-in that goes without being unloaded (its module closed at process exit, a
    // linked one destroyed) must not stay listed.
    m_plugIns.erase(std::remove_if(m_plugIns.begin(), m_plugIns.end(),
                                   [&](const auto& entry) { return entry->plugIn == &plugIn; }),
                    m_plugIns.end());
}

CVexaPlugIn* CVexaApp::PlugIn(int index) const
{
    return index >= 0 && index < PlugInCount() ? m_plugIns[static_cast<size_t>(index)]->plugIn
                                               : nullptr;
}

CVexaPlugIn* CVexaApp::FindPlugIn(const QX_UUID& id) const
{
    for (const auto& entry : m_plugIns)
        if (entry->plugIn->PlugInID() == id)
            return entry->plugIn;
    return nullptr;
}

const CVexaPlugInInfo* CVexaApp::PlugInInfo(const CVexaPlugIn* plugIn) const
{
    // The pointer returned is good until the plug-in is unlisted.
    for (const auto& entry : m_plugIns)
        if (entry->plugIn == plugIn)
            return &entry->info;
    return nullptr;
}

// The checks every plug-in passes, module or linked, then OnRegisterPlugIn and OnLoadPlugIn.
// On success the entry is listed.
bool CVexaApp::Accept(CVexaPlugIn& plugIn, LoadedPlugIn& entry, std::string& error)
{
    // On refusal, error receives just a clause such as "it is already loaded"; both LoadPlugIn
    // functions build the full sentence around it.
    const QX_UUID id = plugIn.PlugInID();
    for (const auto& other : m_plugIns)
    {
        if (other->plugIn == &plugIn)
        {
            error = "it is already loaded";
            return false;
        }
        if (other->plugIn->PlugInID() == id)
        {
            error = "a plug-in with the identifier " + UuidText(id) + " is already loaded" +
                    (other->info.path.empty() ? std::string() : " from " + other->info.path);
            return false;
        }
    }

    // Listed before the callbacks run, so FindPlugIn and PlugInInfo already know the plug-in
    // inside them. This moves the contents out of entry, and the caller must not rely on them
    // afterwards.
    auto owned = std::make_unique<LoadedPlugIn>(std::move(entry));
    // Kept to recognise the entry if loading fails. It may point to a destroyed entry by then, so
    // it is compared and never followed.
    LoadedPlugIn* listed = owned.get();
    m_plugIns.push_back(std::move(owned));
    int loaded = 0;
    try
    {
        plugIn.OnRegisterPlugIn();
        loaded = plugIn.OnLoadPlugIn();
    }
    catch (...)
    {
        // An exception counts as the answer 0, so a plug-in that throws is unlisted like one that
        // declines.
        loaded = 0;
    }
    if (loaded == 0)
    {
        // The plug-in may have gone meanwhile (PlugInDestroyed unlists it).
        m_plugIns.erase(std::remove_if(m_plugIns.begin(), m_plugIns.end(),
                                       [&](const auto& e) { return e.get() == listed; }),
                        m_plugIns.end());
        error = "its OnLoadPlugIn failed";
        return false;
    }
    return true;
}

CVexaPlugIn* CVexaApp::LoadPlugIn(const std::string& path, std::string& error)
{
    // Wraps the reason in the full message and gives the null result, so a refusal is a single
    // return statement.
    auto refuse = [&](const std::string& reason) -> CVexaPlugIn*
    {
        error = "Cannot load the plug-in \"" + path + "\": " + reason + ".";
        return nullptr;
    };
    // A relative path would mean different files depending on the process's current directory.
    if (path.empty() || path[0] != '/')
        return refuse("the path is not absolute");
    // There is one m_loading pointer. A module that loaded another from its constructors or its
    // OnLoadPlugIn would mix the two records.
    if (m_loading != nullptr)
        return refuse("another plug-in module is being loaded");
    // Resolving links gives a file one spelling to compare. If /a/p.so is a link to /b/p.so,
    // loading both ends with "it is already loaded" for the second.
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr)
        return refuse(std::string("the file cannot be opened (") + std::strerror(errno) + ")");
    for (const auto& entry : m_plugIns)
        if (entry->info.path == resolved)
            return refuse("it is already loaded");
    // Opening a module that is in the process already runs none of its constructors, so it
    // would look like a module without a plug-in object.
    if (void* present = dlopen(resolved, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))
    {
        // The successful RTLD_NOLOAD call raised the module's reference count; this gives it back.
        dlclose(present);
        return refuse("the module is in the process already (loaded before and not unloaded, "
                      "or linked by another module)");
    }

    ModuleLoad load;
    load.path = resolved;
    // Must be set before dlopen, which runs the module's static constructors; that is when its
    // plug-in and commands announce themselves.
    m_loading = &load;
    // Clears any older error text, so that the dlerror call below tells about this dlopen.
    dlerror();
    // RTLD_NOW makes an unresolved function fail here and not at its first call. RTLD_LOCAL keeps
    // the module's symbols from serving modules loaded later.
    void* module = dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        const char* why = dlerror();
        for (CVexaCommand* command : std::vector<CVexaCommand*>(load.commands))
            UnregisterCommand(*command);
        m_loading = nullptr;
        return refuse(std::string("the module cannot be opened (") + (why ? why : "unknown") + ")");
    }

    // Backs out of a load once the module is open. Commands leave the list while their code is
    // still mapped, then m_loading is cleared so that destructors run by dlclose do not touch the
    // record, and the module is closed last.
    auto close = [&](const std::string& reason) -> CVexaPlugIn*
    {
        // Walks a copy, because UnregisterCommand erases from load.commands.
        for (CVexaCommand* command : std::vector<CVexaCommand*>(load.commands))
            UnregisterCommand(*command);
        m_loading = nullptr;
        dlclose(module);
        return refuse(reason);
    };

    // Exports: found in the module itself, not in a library it links.
    const link_map* own = ModuleOfHandle(module);
    void* exports[kExportCount] = {};
    std::string missing;
    for (int i = 0; i < kExportCount; ++i)
    {
        // dlsym also searches the libraries the module depends on, so an address counts only when
        // its link map is the module's own. Without a link map for the module, all exports count
        // as missing. The names are gathered so that one message lists them together.
        exports[i] = dlsym(module, kExports[i]);
        if (exports[i] == nullptr || own == nullptr || ModuleOf(exports[i]) != own)
        {
            exports[i] = nullptr;
            missing += (missing.empty() ? "" : ", ") + std::string(kExports[i]);
        }
    }
    if (!missing.empty())
        return close("it does not export " + missing);

    LoadedPlugIn entry;
    entry.module = module;
    entry.info.path = resolved;
    // The version is checked before the other exports are called, so a module built for another
    // SDK version is asked nothing more.
    entry.info.sdkVersion = reinterpret_cast<IntExport>(exports[0])();
    if (entry.info.sdkVersion != VEXA_SDK_VERSION)
        return close("it was built for host SDK version " + std::to_string(entry.info.sdkVersion) +
                     ", this host takes version " + std::to_string(VEXA_SDK_VERSION));
    entry.info.sdkServiceRelease = reinterpret_cast<IntExport>(exports[1])();
    // In the order of kExports from position 2 on: exports[2] fills texts[0], the organization,
    // and exports[9] fills texts[7], the update URL.
    std::u16string* texts[] = {&entry.info.organization, &entry.info.address,  &entry.info.country,
                               &entry.info.phone,        &entry.info.fax,      &entry.info.email,
                               &entry.info.website,      &entry.info.updateUrl};
    for (int i = 2; i < kExportCount; ++i)
        *texts[i - 2] = Text(reinterpret_cast<TextExport>(exports[i]));

    // By now the static constructors have run and reported through PlugInConstructed. An entry
    // names a single plug-in, so none and several are both refused.
    if (load.plugIns.empty())
        return close("it constructs no plug-in object");
    if (load.plugIns.size() > 1)
        return close("it constructs " + std::to_string(load.plugIns.size()) +
                     " plug-in objects, not one");
    CVexaPlugIn& plugIn = *load.plugIns.front();
    entry.plugIn = &plugIn;

    // Its commands must be reachable by their names and identifiers.
    for (CVexaCommand* command : load.commands)
    {
        const char16_t* name = command->CommandName();
        // m_commands already contains the module's own commands. Skipping just the command itself
        // means that two commands of the same module with equal names or identifiers are caught
        // too. A null name passes the name test, but the identifier is still compared.
        for (CVexaCommand* other : m_commands)
        {
            if (other == command)
                continue;
            const char16_t* otherName = other->CommandName();
            if (name != nullptr && otherName != nullptr && win::WcsICmp(name, otherName) == 0)
                return close("its command " + Quoted(name) + " has the name of another command");
            if (command->CommandUUID() == other->CommandUUID())
                return close("its command " + Quoted(name) +
                             " has the identifier of another command");
        }
    }

    std::string why;
    // m_loading is still set here, so commands that OnLoadPlugIn registers also land in
    // load.commands and get their module and plug-in below.
    if (!Accept(plugIn, entry, why))
        return close(why);

    // Commands constructed while the module loaded are the module's, and its plug-in's
    // unless they named another.
    for (CVexaCommand* command : load.commands)
    {
        // Replaces the provisional mark from RegisterCommand. UnloadPlugIn finds the module's
        // commands by this handle.
        command->m_module = module;
        if (command->m_plugIn == nullptr)
            command->m_plugIn = &plugIn;
    }
    m_loading = nullptr;
    return &plugIn;
}

bool CVexaApp::LoadPlugIn(CVexaPlugIn& plugIn, std::string& error)
{
    // Commands registered by this plug-in's callbacks would otherwise be booked to the module
    // being loaded.
    if (m_loading != nullptr)
    {
        error = "Cannot load a plug-in while a plug-in module is being loaded.";
        return false;
    }
    LoadedPlugIn entry;
    // A linked plug-in has no module to ask: module and path stay empty, and the versions are the
    // host's own.
    entry.plugIn = &plugIn;
    entry.info.sdkVersion = VEXA_SDK_VERSION;
    entry.info.sdkServiceRelease = VEXA_SDK_SERVICE_RELEASE;
    std::string why;
    if (!Accept(plugIn, entry, why))
    {
        const char16_t* name = plugIn.PlugInName();
        error = "Cannot load the plug-in " + Quoted(name) + ": " + why + ".";
        return false;
    }
    return true;
}

bool CVexaApp::UnloadPlugIn(CVexaPlugIn* plugIn, std::string& error)
{
    auto it = std::find_if(m_plugIns.begin(), m_plugIns.end(),
                           [&](const auto& entry) { return entry->plugIn == plugIn; });
    if (plugIn == nullptr || it == m_plugIns.end())
    {
        error = "Cannot unload the plug-in: it is not loaded.";
        return false;
    }
    // Both are copied out because the entry is erased before they are used.
    void* const module = (*it)->module;
    const std::string path = (*it)->info.path;
    // Closing a module under a running command would leave stack frames that return into unmapped
    // code. The outer commands of a nested run count too, so the whole stack is searched.
    for (CVexaCommand* running : m_running)
    {
        // A command on the stack may have been unregistered and destroyed meanwhile, so it is
        // looked up in m_commands before its members are read.
        const bool its =
            std::find(m_commands.begin(), m_commands.end(), running) != m_commands.end() &&
            (running->m_plugIn == plugIn || (module && running->m_module == module));
        if (its)
        {
            error = "Cannot unload the plug-in " + Quoted(plugIn->PlugInName()) + ": its command " +
                    Quoted(running->CommandName()) + " is running.";
            return false;
        }
    }

    try
    {
        plugIn->OnUnloadPlugIn();
    }
    catch (...)
    {
        // It goes all the same: the module is closed below.
    }
    // Searched again instead of using the iterator from above, which OnUnloadPlugIn may have made
    // invalid by changing the list.
    m_plugIns.erase(std::remove_if(m_plugIns.begin(), m_plugIns.end(),
                                   [&](const auto& entry) { return entry->plugIn == plugIn; }),
                    m_plugIns.end());
    // A linked plug-in has no code to unmap, so its commands and watchers stay registered.
    if (module == nullptr)
        return true;

    // Walks a copy, because UnregisterCommand shrinks m_commands. This must come before dlclose,
    // after which the commands may no longer exist.
    for (CVexaCommand* command : std::vector<CVexaCommand*>(m_commands))
        if (command->m_module == module)
            UnregisterCommand(*command);

    // Whatever still runs the module's code after it is closed would jump into unmapped
    // memory: user data records of its classes in documents become unknown records holding
    // their saved bytes, and watchers it left registered are dropped.
    const link_map* own = ModuleOfHandle(module);
    // Goes by the virtual table and so reads the object itself; it can be used only while the
    // module is open and the object alive.
    auto inModule = [own](const void* object)
    { return own != nullptr && ModuleOf(VirtualTableOf(object)) == own; };
    int keptRecords = 0;
    for (const auto& doc : m_documents)
        keptRecords += VexaDetachModuleUserData(*doc, inModule);
    // Collected before dlclose because inModule reads the watchers. Afterwards their addresses are
    // compared and stored but not followed.
    std::vector<CVexaEventWatcher*> stranded;
    for (CVexaEventWatcher* watcher : m_watchers)
        if (inModule(watcher))
            stranded.push_back(watcher);

    // Closing can run the module's destructors, which may unregister things. The plug-in and its
    // commands are already off the lists, so such calls find nothing left to remove. From here on
    // plugIn must not be followed.
    dlclose(module);

    int dropped = 0;
    for (CVexaEventWatcher* watcher : stranded)
    {
        auto at = std::find(m_watchers.begin(), m_watchers.end(), watcher);
        if (at == m_watchers.end())
            continue; // unregistered by the module's own destructors
        m_watchers.erase(at);
        m_strandedWatchers.push_back(watcher);
        ++dropped;
    }
    if (keptRecords > 0)
        Print(vexa::FromUtf8(std::to_string(keptRecords) + " user data record(s) of " + path +
                             " are kept as unknown records until the document is opened again."));
    if (dropped > 0)
        Print(vexa::FromUtf8(std::to_string(dropped) + " event watcher(s) of " + path +
                             " were still registered when it was unloaded and are dropped."));
    return true;
}

void CVexaApp::UnloadAllPlugIns()
{
    // Takes the most recently listed plug-in first and reads the list anew each time, since
    // unloading one may remove others.
    while (!m_plugIns.empty())
    {
        std::string error;
        if (!UnloadPlugIn(m_plugIns.back()->plugIn, error))
        {
            // Only a running command refuses; leave the rest for later.
            Print(vexa::FromUtf8(error));
            return;
        }
    }
}

// Watchers

void CVexaApp::RegisterWatcher(CVexaEventWatcher& watcher)
{
    // Each registration gets a fresh serial, so a watcher that leaves and comes back during a
    // Notify pass is skipped for the event in progress.
    watcher.m_serial = m_nextWatcherSerial++;
    m_watchers.push_back(&watcher);
}

void CVexaApp::UnregisterWatcher(CVexaEventWatcher& watcher)
{
    m_watchers.erase(std::remove(m_watchers.begin(), m_watchers.end(), &watcher), m_watchers.end());
    watcher.m_serial = 0;
}

// Calls event for the enabled watchers that were registered when the pass began. It walks a
// snapshot because handlers may register and unregister watchers, which would upset a loop over
// m_watchers. With A and B listed, if A's handler removes B and adds C, neither B nor C is called
// this time; C hears of the next event.
template <class Event> void CVexaApp::Notify(Event&& event)
{
    struct Listener
    {
        CVexaEventWatcher* watcher;
        uint64_t serial;
    };
    std::vector<Listener> listeners;
    listeners.reserve(m_watchers.size());
    for (CVexaEventWatcher* watcher : m_watchers)
        listeners.push_back({watcher, watcher->m_serial});
    for (const Listener& listener : listeners)
    {
        // Only a watcher that is still registered is known to be alive; its serial tells it
        // from a watcher registered meanwhile at the same address.
        if (std::find(m_watchers.begin(), m_watchers.end(), listener.watcher) == m_watchers.end() ||
            listener.watcher->m_serial != listener.serial || !listener.watcher->m_enabled)
            continue;
        try
        {
            event(*listener.watcher);
        }
        catch (...)
        {
            // The document is in the middle of a change; one watcher's failure must not
            // leave it half done or keep the others from hearing of it.
            Print(u"An event watcher failed while handling a document event.");
        }
    }
}

void CVexaApp::NotifyDeleteObject(CVexaDoc& doc, const CVexaObject& object)
{
    Notify([&](CVexaEventWatcher& w) { w.OnDeleteObject(doc, object); });
}

void CVexaApp::NotifyModifyObjectAttributes(CVexaDoc& doc, const CVexaObject& object,
                                            const QX_ObjectAttributes& previous)
{
    Notify([&](CVexaEventWatcher& w) { w.OnModifyObjectAttributes(doc, object, previous); });
}

void CVexaApp::NotifyObjectChanged(CVexaDoc& doc, const CVexaObject& object, int reason)
{
    Notify([&](CVexaEventWatcher& w) { w.OnObjectChanged(doc, object, reason); });
}

void CVexaApp::NotifyDocumentPropertiesChanged(CVexaDoc& doc)
{
    Notify([&](CVexaEventWatcher& w) { w.OnDocumentPropertiesChanged(doc); });
}

// Output

CVexaApp::PrintFunction CVexaApp::SetPrintFunction(PrintFunction print)
{
    // The previous function is returned so that the caller can put it back. Setting an empty
    // function sends output to stderr again.
    PrintFunction previous = std::move(m_print);
    m_print = std::move(print);
    return previous;
}

void CVexaApp::Print(const std::u16string& text) const
{
    if (m_print)
    {
        m_print(text);
        return;
    }
    // Without a print function the text goes out as UTF-8 with a line end, and it is flushed so
    // that it shows at once.
    const std::string bytes = vexa::ToUtf8(text) + "\n";
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
}
