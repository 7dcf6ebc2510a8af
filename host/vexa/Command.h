#pragma once
// Commands. A command is a module-level object of its plug-in: constructing it makes it known
// to the host's command table (unless asked not to), destroying it makes the host forget it.
// The host runs a command by its name, compared without regard to case.
#include "host/quxel/Uuid.h"

class CVexaDoc;
class CVexaPlugIn;
class CVexaCommand;

// What a command run is given: the document it works on.
class CVexaCommandContext
{
public:
    CVexaCommandContext(CVexaDoc* document, const CVexaCommand* command)
        : m_document(document), m_command(command)
    {
    }

    // The document the command was started in; null when no document is open.
    CVexaDoc* Document() const { return m_document; }
    const CVexaCommand* Command() const { return m_command; }

private:
    CVexaDoc* m_document;
    const CVexaCommand* m_command;
};

class CVexaCommand
{
public:
    // Results of RunCommand.
    enum Result : int
    {
        success = 0,
        cancel = 1,
        failure = 3,
    };

    // transparent: 1 when the command may run while another command waits for input.
    // doRegister: 1 makes the command known at once; 0 leaves it out of the command table.
    // plugIn: the owning plug-in; null for the plug-in of the module being loaded (or none
    // for a command of the host program itself).
    // hidden: 1 keeps the command out of the host's command list; it still runs by name.
    explicit CVexaCommand(int transparent = 0, int doRegister = 1, CVexaPlugIn* plugIn = nullptr,
                          int hidden = 0);
    CVexaCommand(const CVexaCommand&) = delete;
    CVexaCommand& operator=(const CVexaCommand&) = delete;

    // Virtual operations in slot order.
    virtual ~CVexaCommand();
    virtual QX_UUID CommandUUID() const = 0;
    virtual const char16_t* CommandName() const = 0;
    // One of Result's values.
    virtual int RunCommand(const CVexaCommandContext& context) = 0;

    bool IsTransparent() const { return m_transparent; }
    bool IsHidden() const { return m_hidden; }
    bool IsRegistered() const { return m_registered; }
    // The plug-in given at construction, or the one the command's module loaded; null for
    // commands of the host program.
    CVexaPlugIn* PlugIn() const { return m_plugIn; }

private:
    friend class CVexaApp;

    bool m_transparent;
    bool m_hidden;
    bool m_registered = false;
    CVexaPlugIn* m_plugIn;
    // The module that was loading when the command was constructed (its dlopen handle).
    void* m_module = nullptr;
};
