/*
 * Runs the vexa program as a child process and hands tests what it prints and how it ends. RunVexa
 * feeds and drains three pipes until the program closes its output, and the JSON helpers then
 * split that output into values. CTerminalSession keeps a child on a pseudo-terminal instead: Send
 * types, and WaitFor reads into m_screen and moves m_matched past each match, so expected texts
 * must be awaited in the order they appear. CTestFolder supplies the working folder and must
 * outlive the program that runs in it.
 */
#include "tests/apps/vexa/VexaRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sstream>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace vexatest
{

namespace
{

// The pointers lead into storage, which must stay alive and unchanged until execv. They are taken
// only after the last insert, because growing the vector would move the strings.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& arguments,
                        std::vector<std::string>& storage)
{
    storage = {program};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    return argv;
}

// A program ended by a signal gives -1, which no exit status, 0 to 255, can equal.
int StatusOf(int raw)
{
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// Held at zero because poll takes a negative timeout as waiting forever. Less than a millisecond
// also rounds to zero, which callers treat as time up.
int64_t MillisecondsLeft(std::chrono::steady_clock::time_point end)
{
    return std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    end - std::chrono::steady_clock::now())
                                    .count());
}

} // namespace

std::string ProgramPath()
{
    return VEXA_PROGRAM;
}

std::string ModulePath(const std::string& fileName)
{
    return (std::filesystem::path(VEXA_PROGRAM).parent_path() / fileName).string();
}

CRun RunVexa(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
             const std::string& input, std::chrono::seconds timeout)
{
    CRun run;
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0)
    {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return run;
    }
    std::vector<std::string> storage;
    std::vector<char*> argv = Argv(ProgramPath(), arguments, storage);
    const pid_t pid = fork();
    if (pid == 0)
    {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // A write end of its own input left open in the child would keep it from ever seeing end
        // of file there.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        // _exit leaves out the exit handlers and buffered output copied from the test process; 127
        // is the shell's status for a command that could not be run.
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held these write ends, read would never report the end of output and the
    // loop would run into the timeout.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // A program that exits without reading its input would otherwise kill the test process at the
    // next write. Ignored, the signal becomes a failed write, which closes the pipe below.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    if (input.empty())
        close(in[1]), in[1] = -1;
    // A blocking write of more input than the pipe holds could wait on a child that is itself
    // waiting for its full output to be read.
    fcntl(in[1] >= 0 ? in[1] : out[0], F_SETFL, O_NONBLOCK);
    const auto end = std::chrono::steady_clock::now() + timeout;
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen)
    {
        std::vector<pollfd> fds;
        if (outOpen)
            fds.push_back({out[0], POLLIN, 0});
        if (errOpen)
            fds.push_back({err[0], POLLIN, 0});
        if (in[1] >= 0)
            fds.push_back({in[1], POLLOUT, 0});
        const int64_t left = MillisecondsLeft(end);
        // Covers both a timeout and a failed poll. After the kill, the waitpid below still
        // collects the child, and the status becomes -1.
        if (left == 0 || poll(fds.data(), fds.size(), static_cast<int>(left)) <= 0)
        {
            kill(pid, SIGKILL);
            ADD_FAILURE() << "vexa did not finish in time; output so far:\n" << run.out << run.err;
            break;
        }
        for (const pollfd& fd : fds)
        {
            // poll also reports a hang-up, which was not asked for; the read then returns 0 and
            // marks that output closed.
            if (fd.revents == 0)
                continue;
            if (fd.fd == in[1])
            {
                const ssize_t n = write(in[1], input.data() + written, input.size() - written);
                if (n > 0)
                    written += static_cast<size_t>(n);
                // Closing after the last byte is what tells the program its input has ended.
                if (n < 0 || written == input.size())
                    close(in[1]), in[1] = -1;
                continue;
            }
            char buffer[65536];
            const ssize_t n = read(fd.fd, buffer, sizeof buffer);
            std::string& target = fd.fd == out[0] ? run.out : run.err;
            if (n > 0)
                target.append(buffer, static_cast<size_t>(n));
            else
                (fd.fd == out[0] ? outOpen : errOpen) = false;
        }
    }
    if (in[1] >= 0)
        close(in[1]);
    close(out[0]);
    close(err[0]);
    int raw = 0;
    waitpid(pid, &raw, 0);
    run.status = StatusOf(raw);
    return run;
}

std::vector<nlohmann::json> JsonLines(const std::string& out)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
    {
        // With exceptions off, a bad line yields a discarded value. It is kept in the result, so
        // indexes still match the printed lines.
        nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << "not a JSON line: " << line;
        lines.push_back(std::move(json));
    }
    return lines;
}

std::vector<nlohmann::json> ResultLines(const std::string& out)
{
    std::vector<nlohmann::json> results;
    for (nlohmann::json& line : JsonLines(out))
        if (line.contains("command"))
            results.push_back(std::move(line));
    return results;
}

CTerminalSession::CTerminalSession(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& folder)
{
    std::vector<std::string> storage;
    std::vector<char*> argv = Argv(ProgramPath(), arguments, storage);
    struct winsize size = {};
    size.ws_row = 40;
    size.ws_col = 160;
    // The child's input, output and errors all share this terminal, so m_screen mixes them as a
    // person would see them.
    m_pid = forkpty(&m_master, nullptr, nullptr, &size);
    if (m_pid == 0)
    {
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    EXPECT_GT(m_pid, 0) << "forkpty: " << std::strerror(errno);
}

CTerminalSession::~CTerminalSession()
{
    if (m_pid > 0)
    {
        int raw = 0;
        // Zero means still running. Wait sets m_pid to -1 once it has collected the child, so a
        // reused process number is never killed here.
        if (waitpid(m_pid, &raw, WNOHANG) == 0)
        {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &raw, 0);
        }
    }
    if (m_master >= 0)
        close(m_master);
}

void CTerminalSession::Send(const std::string& text)
{
    // A person reads the prompt before typing. Typing ahead of it races with the line
    // editor switching the terminal to raw mode, where the kernel echoes keys twice and
    // takes Ctrl-D as the end of input for the editor's next read as well.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    size_t written = 0;
    while (written < text.size())
    {
        const ssize_t n = write(m_master, text.data() + written, text.size() - written);
        if (n <= 0)
            return;
        written += static_cast<size_t>(n);
    }
}

bool CTerminalSession::WaitFor(const std::string& text, std::chrono::seconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;)
    {
        // Text that has already arrived is searched before reading more, and only beyond the last
        // match, so an earlier prompt cannot answer for a new one. An empty text matches at once.
        const size_t found = m_screen.find(text, m_matched);
        if (found != std::string::npos)
        {
            m_matched = found + text.size();
            return true;
        }
        pollfd fd{m_master, POLLIN, 0};
        const int64_t left = MillisecondsLeft(end);
        if (left == 0 || poll(&fd, 1, static_cast<int>(left)) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_screen.append(buffer, static_cast<size_t>(n));
    }
}

int CTerminalSession::Wait(std::chrono::seconds timeout)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (MillisecondsLeft(end) > 0)
    {
        int raw = 0;
        // Keep reading, so that the program never blocks on a full terminal.
        pollfd fd{m_master, POLLIN, 0};
        if (poll(&fd, 1, 50) > 0)
        {
            char buffer[4096];
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n > 0)
                m_screen.append(buffer, static_cast<size_t>(n));
        }
        // Returns -1 if time runs out first; m_pid then stays set, and the destructor ends the
        // program.
        if (waitpid(m_pid, &raw, WNOHANG) == m_pid)
        {
            m_pid = -1;
            return StatusOf(raw);
        }
    }
    return -1;
}

CTestFolder::CTestFolder()
{
    // The test must be running, as its name goes into the path. The process number keeps parallel
    // runs apart, but two folders in one test would be the same one.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "vexa-test-" + std::to_string(getpid()) + "-" + test->test_suite_name() +
                       "-" + test->name();
    // Parameterized tests have '/' in their names, which would make nested folders.
    std::replace(name.begin(), name.end(), '/', '_');
    m_path = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(m_path);
    std::filesystem::create_directories(m_path);
}

CTestFolder::~CTestFolder()
{
    std::error_code error;
    // The overload with an error code reports failure without throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(m_path, error);
}

} // namespace vexatest
