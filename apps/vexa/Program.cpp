/*
 * Turns a command line into one session and an exit status. A request for the desktop window is
 * handed over whole; otherwise the arguments are parsed, the plug-ins loaded, and the session is
 * fed from one of three sources: the text of -c, a script stream or the terminal. The first two
 * stop at the first failure and report it in the status, while the terminal carries on after a
 * failing line. A quit request ends any of them with success.
 */
#include "apps/vexa/Program.h"

#include "apps/vexa/DesktopWindow.h"
#include "apps/vexa/HostCommands.h"
#include "apps/vexa/Session.h"
#include "apps/vexa/Terminal.h"
#include "host/vexa/App.h"
#include "host/vexa/Doc.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

const char kUsage[] = "usage: vexa [--json] [--plugin FILE]... [SCRIPT | -c \"LINE; LINE\"]\n"
                      "       vexa --window [--display NAME] [--size WxH] [--screenshot FILE] "
                      "[...]\n"
                      "       vexa --help\n";

void PrintHelp()
{
    std::cout << kUsage
              << "\n"
                 "Without SCRIPT or -c, a terminal session: type commands at the prompt.\n"
                 "SCRIPT runs a file of commands, one line each (\"-\" reads standard input),\n"
                 "and stops at the first line that fails; -c runs the statements given.\n"
                 "Statements on one line are separated by ';', '#' starts a comment.\n"
                 "\n"
                 "  --json         every command prints one JSON line with its result\n"
                 "  --plugin FILE  loads a plug-in module before the first command\n"
                 "  -c TEXT        runs the statements of TEXT\n"
                 "  --window       then shows the document in a desktop window (X11)\n"
                 "  --help         shows this\n"
                 "\n"
                 "Exit status: 0 success, 1 a wrong command line, 2 a failing line or a refused\n"
                 "file.\n\n";
    for (const std::string& line : CommandListText())
        std::cout << line << '\n';
}

// An empty script means that none was named. The text of -c may itself be empty, so hasCommands
// records that the option was given; otherwise -c "" would open the terminal.
struct Arguments
{
    bool json = false;
    bool help = false;
    std::vector<std::string> plugIns;
    bool hasCommands = false;
    std::string commands;
    std::string script;
};

// Reads left to right and stops at the first error. Help is only noted here, so a wrong option
// after --help still makes the command line fail.
bool ParseArguments(int argc, char** argv, Arguments& arguments, std::string& error)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        // Advances the loop's own index, so the value is not read again as an argument. It is
        // taken whatever it looks like: in "-c --json" the text of -c is "--json".
        auto value = [&](const char* option, std::string& out)
        {
            if (i + 1 >= argc)
            {
                error = std::string(option) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        if (argument == "--json")
            arguments.json = true;
        else if (argument == "--help" || argument == "-h")
            arguments.help = true;
        else if (argument == "--plugin")
        {
            std::string path;
            if (!value("--plugin", path))
                return false;
            arguments.plugIns.push_back(path);
        }
        else if (argument.rfind("--plugin=", 0) == 0)
            arguments.plugIns.push_back(argument.substr(9));
        else if (argument == "-c")
        {
            if (arguments.hasCommands)
            {
                error = "-c is given twice";
                return false;
            }
            if (!value("-c", arguments.commands))
                return false;
            arguments.hasCommands = true;
        }
        else if (argument.size() > 1 && argument[0] == '-')
        {
            // A lone "-" does not get here: the length test above lets it through as the script
            // name that stands for standard input.
            error = "unknown option " + argument;
            return false;
        }
        else if (!arguments.script.empty())
        {
            error = "one script at a time (" + arguments.script + ", " + argument + ")";
            return false;
        }
        else
            arguments.script = argument;
    }
    if (arguments.hasCommands && !arguments.script.empty())
    {
        error = "give a script or -c, not both";
        return false;
    }
    return true;
}

// Every statement of -c counts as a line of its own in messages.
int RunCommands(CVexaSession& session, const std::string& text)
{
    // Every line is split before any statement runs, so a line that cannot be split, even the
    // last, keeps the ones before it from taking effect.
    std::vector<CScriptStatement> statements;
    size_t begin = 0;
    // The bound is inclusive because begin may equal the size, after a final newline or for empty
    // text; substr then yields one last empty line and the loop breaks.
    while (begin <= text.size())
    {
        const size_t end = text.find('\n', begin);
        std::string error;
        const std::string line = text.substr(begin, end == std::string::npos ? end : end - begin);
        if (!SplitScriptLine(line, statements, error))
        {
            // Reported as the line it would have been, by the session's own reading.
            session.RunLine(line, static_cast<int>(statements.size() + 1));
            return vexa_exit_failed;
        }
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    // Numbered across the whole text, not per line: in "a; b" followed by a line "c", a failure of
    // c is reported as 3.
    for (size_t i = 0; i < statements.size(); ++i)
    {
        if (!session.RunStatement(statements[i], static_cast<int>(i + 1)))
            return vexa_exit_failed;
        if (session.QuitRequested())
            break;
    }
    return vexa_exit_ok;
}

// The result of each line is ignored, so a mistake at the prompt does not end the session; both
// ways out return success.
int RunTerminal(CVexaSession& session, CTerminal& terminal)
{
    const bool person = isatty(STDIN_FILENO) != 0;
    if (person)
        std::cout << "vexa: type help for the commands, quit to leave.\n" << std::flush;
    // Makes the end of input count only when given twice in a row. Any line read in between clears
    // it, so later changes are warned about anew. Piped input never gets the warning, as nobody
    // could answer it.
    bool warnedUnsaved = false;
    std::string line;
    for (int number = 1;; ++number)
    {
        const CTerminal::Read read = terminal.ReadLine(person ? "vexa> " : "", line);
        if (read == CTerminal::Read::Interrupt)
            continue;
        if (read == CTerminal::Read::End)
        {
            const CVexaDoc* doc = VexaApp().ActiveDoc();
            if (person && doc != nullptr && doc->IsModified() && !warnedUnsaved)
            {
                std::cout << "\nThe document has changes that were not saved: save it, or "
                             "press Ctrl-D again to leave without saving.\n"
                          << std::flush;
                warnedUnsaved = true;
                continue;
            }
            if (person)
                std::cout << '\n';
            return vexa_exit_ok;
        }
        warnedUnsaved = false;
        session.RunLine(line, number);
        if (session.QuitRequested())
            return vexa_exit_ok;
    }
}

} // namespace

// Reads and runs one line at a time, so lines before a failing one have already taken effect,
// unlike with -c. The caller opens the stream, which lets files and standard input share this
// loop.
int RunVexaScript(CVexaSession& session, std::istream& in)
{
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        // Scripts saved by editors on other systems may begin with a byte order mark (and
        // end their lines with CR, which reads as white space).
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        if (!session.RunLine(line, number))
            return vexa_exit_failed;
        if (session.QuitRequested())
            break;
    }
    return vexa_exit_ok;
}

int RunVexaProgram(int argc, char** argv)
{
    // Checked on the raw arguments first, because ParseArguments does not know --window and would
    // reject it as an unknown option.
    if (VexaDesktopWindowRequested(argc, argv))
        return RunVexaDesktopWindow(argc, argv);
    Arguments arguments;
    std::string error;
    if (!ParseArguments(argc, argv, arguments, error))
    {
        std::cerr << "vexa: " << error << "\n" << kUsage;
        return vexa_exit_usage;
    }
    if (arguments.help)
    {
        PrintHelp();
        return vexa_exit_ok;
    }

    // Opened before the session exists, so an unreadable script is reported before any plug-in is
    // loaded.
    std::ifstream scriptFile;
    const bool terminalMode = !arguments.hasCommands && arguments.script.empty();
    if (!arguments.script.empty() && arguments.script != "-")
    {
        scriptFile.open(arguments.script);
        if (!scriptFile)
        {
            std::cerr << "vexa: cannot read the script " << arguments.script << ": "
                      << std::strerror(errno) << '\n';
            return vexa_exit_failed;
        }
    }

    // The flag needs both ends to be terminals: with the output piped elsewhere it is false,
    // although person below may still be true. Declared ahead of the session, whose readLine holds
    // a reference to it, so that it is destroyed later.
    CTerminal terminal(terminalMode && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO));
    CSessionOptions options;
    options.json = arguments.json;
    options.interactive = terminalMode;
    options.source = terminalMode              ? "terminal"
                     : arguments.hasCommands   ? "-c"
                     : arguments.script == "-" ? "stdin"
                                               : arguments.script;
    options.out = &std::cout;
    options.err = &std::cerr;
    // Prompts show only where a person reads them: lines piped in answer them unseen.
    const bool person = isatty(STDIN_FILENO) != 0;
    // Set only in terminal mode. An interrupt and the end of input both come back as no value, so
    // the asker cannot tell them apart, while an empty line is still an answer.
    if (terminalMode)
        options.readLine = [&terminal,
                            person](const std::string& prompt) -> std::optional<std::string>
        {
            std::string line;
            if (terminal.ReadLine(person ? prompt : std::string(), line) != CTerminal::Read::Line)
                return std::nullopt;
            return line;
        };

    int status = vexa_exit_ok;
    {
        CVexaSession session(std::move(options));
        // Loaded in the order given; the first that fails ends the program before any command has
        // run.
        for (const std::string& path : arguments.plugIns)
            if (!session.LoadPlugIn(path))
                return vexa_exit_failed;
        if (arguments.hasCommands)
            status = RunCommands(session, arguments.commands);
        else if (arguments.script == "-")
            status = RunVexaScript(session, std::cin);
        else if (!arguments.script.empty())
            status = RunVexaScript(session, scriptFile);
        else
            status = RunTerminal(session, terminal);
    }
    return status;
}
