#pragma once
// How the program reads one line of a script, of `-c` or of the terminal:
//
//   make box size=2,1,1 name="Front plate"   # a comment to the end of the line
//   select #0 2; render out/a.png 800 600 view iso
//
// Statements are separated by ';'. A statement is words separated by white space; double
// quotes keep white space, ';' and '#' inside a word (\" and \\ put a quote or a backslash
// in). A word of the form key=value has a key of letters, digits, '_' and '-' beginning
// with a letter. '#' starts a comment where it begins a word, except "#" followed by a
// digit, which is an object index.
#include <string>
#include <string_view>
#include <vector>

struct CScriptWord
{
    std::string key;  // empty for a plain word
    std::string text; // the value of key=value, or the whole word, quotes removed
    bool quoted = false;

    bool HasKey() const { return !key.empty(); }
    // As the user would type it again ("key=value", quotes where needed).
    std::string Written() const;
};

struct CScriptStatement
{
    std::vector<CScriptWord> words;
    std::string text; // the statement as written, without the comment and outer spaces
};

// The statements of one line; empty statements (blank, comment only) are left out. False
// with the reason in error for an unterminated quote; statements before it are not
// returned then either, since a line runs whole or not at all.
bool SplitScriptLine(std::string_view line, std::vector<CScriptStatement>& statements,
                     std::string& error);
