#pragma once
// Runs the real program: with arguments and standard input through pipes, or inside a
// pseudo-terminal as a person would use it. Each test gets a fresh working folder.
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace vexatest
{

struct CRun
{
    int status = -1; // exit status; -1 when the program did not exit by itself
    std::string out;
    std::string err;
};

// The program and the modules built beside it.
std::string ProgramPath();
std::string ModulePath(const std::string& fileName);

// Runs vexa with the arguments in folder, feeding input on standard input; kills it after
// the timeout.
CRun RunVexa(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
             const std::string& input = std::string(),
             std::chrono::seconds timeout = std::chrono::seconds(60));

// The JSON lines of a --json run, each parsed; a line that is no JSON fails the test.
std::vector<nlohmann::json> JsonLines(const std::string& out);
// Of them, the results of commands (leaving out messages that came between commands, such as
// a plug-in's as it unloads at the end).
std::vector<nlohmann::json> ResultLines(const std::string& out);

// A session of vexa in a pseudo-terminal.
class CTerminalSession
{
public:
    CTerminalSession(const std::vector<std::string>& arguments,
                     const std::filesystem::path& folder);
    ~CTerminalSession();
    CTerminalSession(const CTerminalSession&) = delete;
    CTerminalSession& operator=(const CTerminalSession&) = delete;

    void Send(const std::string& text);
    // Reads until the screen output since the last match holds text; false on timeout or
    // when the program ended first. Everything read is kept in Screen().
    bool WaitFor(const std::string& text, std::chrono::seconds timeout = std::chrono::seconds(30));
    // Waits for the program to end and answers its exit status (-1 on timeout).
    int Wait(std::chrono::seconds timeout = std::chrono::seconds(30));
    const std::string& Screen() const { return m_screen; }

private:
    int m_master = -1;
    int m_pid = -1;
    std::string m_screen;
    size_t m_matched = 0;
};

// A fresh folder for one test, removed when the test ends.
class CTestFolder
{
public:
    CTestFolder();
    ~CTestFolder();
    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

} // namespace vexatest
