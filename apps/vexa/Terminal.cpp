/*
 * Reads a person's lines through libedit or byte by byte, and turns Ctrl-C into a result instead
 * of the end of the process. The constructor installs a SIGINT handler that just sets a flag;
 * ReadLine clears the flag, reads, then uses it to tell an interrupt from a line or the end of
 * input. The destructor puts the previous handler back.
 */
#include "apps/vexa/Terminal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

#if VEXA_HAVE_LIBEDIT
#include <editline/readline.h>
#endif

namespace
{

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int)
{
    g_interrupted = 1;
}

struct sigaction g_previous;

// Reads one line from standard input byte by byte, so that an interrupt (which makes read
// fail with EINTR, the handler being installed without SA_RESTART) ends it.
CTerminal::Read ReadPlain(std::string& line)
{
    line.clear();
    for (;;)
    {
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1)
        {
            if (c == '\n')
                return CTerminal::Read::Line;
            line += c;
            continue;
        }
        if (n < 0 && errno == EINTR)
        {
            if (g_interrupted)
            {
                g_interrupted = 0;
                return CTerminal::Read::Interrupt;
            }
            continue;
        }
        // Text that ends without a newline still counts as a line; the next call then reports End.
        return line.empty() ? CTerminal::Read::End : CTerminal::Read::Line;
    }
}

} // namespace

CTerminal::CTerminal(bool edit) : m_edit(edit)
{
#if !VEXA_HAVE_LIBEDIT
    m_edit = false;
#endif
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a read in progress returns EINTR
    sigaction(SIGINT, &action, &g_previous);
}

CTerminal::~CTerminal()
{
    sigaction(SIGINT, &g_previous, nullptr);
}

CTerminal::Read CTerminal::ReadLine(const std::string& prompt, std::string& line)
{
    // Drops a Ctrl-C that came between reads, so that it cannot cancel this prompt.
    g_interrupted = 0;
#if VEXA_HAVE_LIBEDIT
    if (m_edit)
    {
        char* read = ::readline(prompt.c_str());
        // Tested before the null check, because an interrupted read may also give null and would
        // pass for the end of input.
        if (g_interrupted)
        {
            g_interrupted = 0;
            std::free(read);
            std::fputc('\n', stdout);
            std::fflush(stdout);
            return Read::Interrupt;
        }
        if (read == nullptr)
            return Read::End;
        line = read;
        std::free(read);
        if (!line.empty())
            ::add_history(line.c_str());
        return Read::Line;
    }
#endif
    std::cout << prompt << std::flush;
    const Read result = ReadPlain(line);
    if (result == Read::Interrupt)
        std::cout << '\n' << std::flush;
    // With CRLF input, "a\r\n" arrives here as "a\r" and leaves as "a".
    while (!line.empty() && line.back() == '\r')
        line.pop_back();
    return result;
}
