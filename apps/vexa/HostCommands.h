#pragma once
// The program's own commands. Each takes the words after its name and fills a call: text
// lines for a person, the same facts as JSON members, or the reason it failed. A command
// that changes the document does so as one undo step.
#include "apps/vexa/Json.h"
#include "apps/vexa/ScriptLine.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CVexaDoc;
class CVxMoxRenderPass;

// What the commands share across a session.
struct CHostContext
{
    CVxMoxRenderPass* pass = nullptr;
    bool quit = false;
    // Adds a message to the running command's report (warnings of readers and writers).
    std::function<void(const std::string& kind, const std::string& text)> message;
};

struct CHostCall
{
    std::string name; // as typed
    std::vector<CScriptWord> args;
    CJson result = CJson::MakeObject();
    std::vector<std::string> lines;
    std::string error;

    bool Fail(std::string why)
    {
        error = std::move(why);
        return false;
    }
};

struct CHostCommand
{
    const char* name;
    const char* usage;   // "render FILE [WIDTH HEIGHT] [view NAME] [wireframe]"
    const char* summary; // one line
    const char* details; // lines for `help NAME`
    bool (*run)(CHostContext& context, CHostCall& call);
    bool changesDocument; // run as one undo step
};

std::span<const CHostCommand> HostCommands();
// By name, ignoring case; null when the host has no such command.
const CHostCommand* FindHostCommand(std::string_view name);
// The list `help` and `vexa --help` show: the host's commands, then those of loaded
// plug-ins.
std::vector<std::string> CommandListText();
