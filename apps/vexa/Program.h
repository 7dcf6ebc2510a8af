#pragma once
// The program `vexa`: its command line, its start modes and its exit statuses.
//
//   vexa [--json] [--plugin FILE]...              a terminal session
//   vexa [--json] [--plugin FILE]... SCRIPT       runs a script file ("-": standard input)
//   vexa [--json] [--plugin FILE]... -c "LINE; LINE"
//   vexa --help
#include <iosfwd>

// Exit statuses.
enum VexaExit : int
{
    vexa_exit_ok = 0,
    vexa_exit_usage = 1,  // the program's own command line is wrong
    vexa_exit_failed = 2, // a script line failed, or a file (script, plug-in) was refused
};

int RunVexaProgram(int argc, char** argv);

class CVexaSession;
// Runs a script's lines in order (a byte order mark at its start is skipped) until one fails
// (vexa_exit_failed) or a line asks to quit.
int RunVexaScript(CVexaSession& session, std::istream& in);
