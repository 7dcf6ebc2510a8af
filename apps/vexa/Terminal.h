#pragma once
// Lines typed by a person: with line editing and history (libedit) when both ends of the
// session are a terminal, plain lines otherwise. Ctrl-C ends the line being typed without
// ending the session, so that it cancels a prompt instead of losing the document.
#include <optional>
#include <string>

class CTerminal
{
public:
    enum class Read
    {
        Line,
        End,       // end of input (Ctrl-D on an empty line)
        Interrupt, // Ctrl-C
    };

    // edit: use line editing (only where standard input and output are terminals).
    explicit CTerminal(bool edit);
    ~CTerminal();
    CTerminal(const CTerminal&) = delete;
    CTerminal& operator=(const CTerminal&) = delete;

    // Shows the prompt and reads one line (without its end).
    Read ReadLine(const std::string& prompt, std::string& line);
    bool Editing() const { return m_edit; }

private:
    bool m_edit;
};
