#pragma once
// The host application as plug-ins see it: its documents (one active), the identifier of its
// default renderer, the command table, the loaded plug-ins, the event watchers and the
// user-input channel. There is one, made on first use and alive until the process ends, so
// that module-level objects of plug-ins may reach it while their modules load and unload.
#include "host/quxel/String.h"
#include "host/quxel/Uuid.h"
#include "host/vexa/UserInput.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CVexaCommand;
class CVexaDoc;
class CVexaEventWatcher;
class CVexaObject;
class CVexaPlugIn;
struct QX_ObjectAttributes;

// The render kit's identifier: the default renderer unless the program names another.
inline constexpr QX_UUID VEXA_RENDER_KIT_ID = {
    0x5A1C3E07, 0x4B2D, 0x4E61, {0x9F, 0x13, 0x6C, 0x2A, 0x8D, 0x41, 0x70, 0xB5}};

// What a plug-in module says about itself through its exports.
struct CVexaPlugInInfo
{
    std::string path; // the module file; empty for a plug-in linked into the program
    int sdkVersion = 0;
    int sdkServiceRelease = 0;
    std::u16string organization, address, country, phone, fax, email, website, updateUrl;
};

class CVexaApp
{
public:
    // RunCommand's answer for a name no command has.
    static constexpr int command_not_found = -1;
    // RunCommand's answer when a command that is not transparent is asked to run inside
    // another command.
    static constexpr int command_busy = -2;

    CVexaApp(const CVexaApp&) = delete;
    CVexaApp& operator=(const CVexaApp&) = delete;

    // Documents. A new document becomes the active one; closing the active one makes the
    // most recently opened remaining document active (or none).
    CVexaDoc* ActiveDoc() const { return m_active; }
    CVexaDoc& NewDocument();
    // Takes a document made elsewhere (a document reader's) and makes it active.
    CVexaDoc& AddDocument(std::unique_ptr<CVexaDoc> document);
    // False when the document is not one of the application's.
    bool SetActiveDoc(CVexaDoc* document);
    bool CloseDocument(CVexaDoc* document);
    void CloseAllDocuments();
    int DocumentCount() const { return static_cast<int>(m_documents.size()); }
    CVexaDoc* Document(int index) const;
    // The open document with that serial number, or null.
    CVexaDoc* DocumentBySerial(uint64_t serial) const;

    // The identifier of the renderer that render-time texture mappings belong to: the render
    // kit's.
    QX_UUID GetDefaultRenderApp() const { return m_defaultRenderApp; }
    void SetDefaultRenderApp(const QX_UUID& id) { m_defaultRenderApp = id; }

    // Commands, in the order they became known.
    int CommandCount() const { return static_cast<int>(m_commands.size()); }
    CVexaCommand* Command(int index) const;
    // By name without regard to case; the command known first wins a clash. Null when none.
    CVexaCommand* FindCommand(const char16_t* name) const;
    CVexaCommand* FindCommand(const QX_UUID& id) const;
    // Runs the command in the active document as one undo step and answers its result (0,
    // 1, 3), command_not_found or command_busy. A command that throws counts as failed.
    int RunCommand(const char16_t* name);
    int RunCommand(CVexaCommand& command);
    // The commands running now, innermost last.
    const std::vector<CVexaCommand*>& RunningCommands() const { return m_running; }

    // Loads the plug-in module at an absolute path. Null with a message in `error` naming
    // the file and the reason when it is refused; the module is then closed again.
    CVexaPlugIn* LoadPlugIn(const std::string& path, std::string& error);
    // Takes a plug-in object linked into the program itself (no module to open or close).
    bool LoadPlugIn(CVexaPlugIn& plugIn, std::string& error);
    // OnUnloadPlugIn, the plug-in's commands forgotten, its module closed. False with a
    // message when the plug-in is not loaded or one of its commands is running.
    bool UnloadPlugIn(CVexaPlugIn* plugIn, std::string& error);
    void UnloadAllPlugIns();
    int PlugInCount() const { return static_cast<int>(m_plugIns.size()); }
    CVexaPlugIn* PlugIn(int index) const;
    CVexaPlugIn* FindPlugIn(const QX_UUID& id) const;
    // Null when the plug-in is not loaded.
    const CVexaPlugInInfo* PlugInInfo(const CVexaPlugIn* plugIn) const;

    // Registered watchers, enabled or not.
    int WatcherCount() const { return static_cast<int>(m_watchers.size()); }

    CVexaUserInput& UserInput() { return m_userInput; }

    // Text for the user's command line (results, notes); the default writes to standard
    // error. Replace and answer the previous sink; an empty function restores the default.
    using PrintFunction = std::function<void(const std::u16string& text)>;
    PrintFunction SetPrintFunction(PrintFunction print);
    void Print(const std::u16string& text) const;

    // For the document: tell the watchers. Watchers unregistered while an event runs hear no
    // more of it.
    void NotifyDeleteObject(CVexaDoc& doc, const CVexaObject& object);
    void NotifyModifyObjectAttributes(CVexaDoc& doc, const CVexaObject& object,
                                      const QX_ObjectAttributes& previous);
    void NotifyObjectChanged(CVexaDoc& doc, const CVexaObject& object, int reason);
    void NotifyDocumentPropertiesChanged(CVexaDoc& doc);

private:
    friend CVexaApp& VexaApp();
    friend class CVexaCommand;
    friend class CVexaPlugIn;
    friend class CVexaEventWatcher;
    friend class CVexaDoc;
    struct LoadedPlugIn;
    struct ModuleLoad;

    CVexaApp();
    ~CVexaApp();

    void RegisterCommand(CVexaCommand& command);
    void UnregisterCommand(CVexaCommand& command);
    void PlugInConstructed(CVexaPlugIn& plugIn);
    void PlugInDestroyed(CVexaPlugIn& plugIn);
    void RegisterWatcher(CVexaEventWatcher& watcher);
    void UnregisterWatcher(CVexaEventWatcher& watcher);
    template <class Event> void Notify(Event&& event);
    bool Accept(CVexaPlugIn& plugIn, LoadedPlugIn& entry, std::string& error);

    std::vector<std::unique_ptr<CVexaDoc>> m_documents;
    CVexaDoc* m_active = nullptr;
    QX_UUID m_defaultRenderApp = VEXA_RENDER_KIT_ID;
    std::vector<CVexaCommand*> m_commands;
    std::vector<CVexaCommand*> m_running;
    std::vector<std::unique_ptr<LoadedPlugIn>> m_plugIns;
    // The module being opened, if any: plug-in objects and commands constructed meanwhile
    // are its.
    ModuleLoad* m_loading = nullptr;
    std::vector<CVexaEventWatcher*> m_watchers;
    // Watchers a module left registered when it was closed: their code is gone, so they can
    // be neither told nor deleted; kept here so that their memory is not lost track of.
    std::vector<CVexaEventWatcher*> m_strandedWatchers;
    uint64_t m_nextWatcherSerial = 1;
    uint64_t m_nextDocumentSerial = 1;
    CVexaUserInput m_userInput;
    PrintFunction m_print;
};

// The application; made on first use.
CVexaApp& VexaApp();
