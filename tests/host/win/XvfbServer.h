#pragma once
// A virtual X server for tests that need a real display: Xvfb started on a display number
// it picks itself (-displayfd), so that tests running side by side never collide, and
// stopped by its own process id when the object goes.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

extern char** environ;

namespace test
{

class XvfbServer
{
public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer() { Stop(); }

    // Starts the server with one screen of the given size at 24 bits; false with the reason
    // in *why when it cannot run.
    bool Start(std::string* why, const char* screen = "1280x1024x24")
    {
        int fds[2];
        if (pipe(fds) != 0)
            return Fail(why, std::string("pipe: ") + std::strerror(errno));
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",      "-displayfd", fd.c_str(), "-screen",   "0",    screen,
                              "-nolisten", "tcp",        "-noreset", "-nocursor", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr,
                                         const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0)
        {
            close(fds[0]);
            m_pid = -1;
            return Fail(why, "Xvfb cannot be started (" + std::string(std::strerror(spawned)) +
                                 "); install the Debian package xvfb");
        }
        // The server writes its display number once it accepts connections.
        std::string number;
        for (;;)
        {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 20000) <= 0)
                break;
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty())
        {
            Stop();
            return Fail(why, "Xvfb started but reported no display number");
        }
        m_name = ":" + number;
        return true;
    }

    void Stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    const std::string& Name() const { return m_name; }

private:
    static bool Fail(std::string* why, const std::string& text)
    {
        if (why)
            *why = text;
        return false;
    }

    pid_t m_pid = -1;
    std::string m_name;
};

} // namespace test
