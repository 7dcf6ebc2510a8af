#pragma once
// A session of the program: it runs lines of the host's command language (a script, the
// lines of -c, or what a person types in the terminal) against the application's active
// document, and reports each command's result as text or as one JSON line.
//
// A statement is either a command of the host itself (HostCommands.h) or a command of a
// loaded plug-in, run by name. A plug-in command's prompts are answered from the statement
// first: pick=I,J,... gives object picks (indices from 0, or names), number=V,... numbers,
// and every other word the text of the first prompt that takes a line. What the line does
// not answer, a person is asked for in the terminal; in a script an object prompt ends, a
// number prompt takes its default, and anything else cancels the command with a message
// that says what the line should have given. Message boxes answer their default button in
// scripts.
#include "apps/vexa/ScriptLine.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct CSessionOptions
{
    bool json = false;        // one JSON line per command on out
    bool interactive = false; // a person answers prompts (through readLine)
    // Names the lines in error messages: the script file, "-c" or "terminal".
    std::string source = "-c";
    std::ostream* out = nullptr; // results (and, in text form, messages)
    std::ostream* err = nullptr; // errors
    // Reads a person's answer to a prompt shown as the text given; nullopt at the end of
    // input (which cancels the prompt). Only used when interactive.
    std::function<std::optional<std::string>(const std::string& prompt)> readLine;
};

class CVexaSession
{
public:
    // Takes over the application's output, prompts and message boxes for the session's life,
    // and opens a new document.
    explicit CVexaSession(CSessionOptions options);
    // Closes the documents and unloads the plug-ins (documents first, so that records the
    // plug-ins attached are freed while their code is still there), then gives the
    // application's sinks back.
    ~CVexaSession();
    CVexaSession(const CVexaSession&) = delete;
    CVexaSession& operator=(const CVexaSession&) = delete;

    // Runs the statements of one line in order and stops at the first that fails; false
    // then. lineNumber names the line in messages; in a -c text every statement counts as a
    // line of its own, so numbering is the caller's.
    bool RunLine(std::string_view line, int lineNumber);
    bool RunStatement(const CScriptStatement& statement, int lineNumber);

    // Loads a plug-in module as `plugin load` does, reporting like a command; false when it
    // is refused.
    bool LoadPlugIn(const std::string& path);

    // True once `quit` ran.
    bool QuitRequested() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
