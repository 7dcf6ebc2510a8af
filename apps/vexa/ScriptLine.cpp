/*
 * Turns one line of input into statements of words, and turns words back into text that can be
 * read again. SplitScriptLine walks the line once with a single index, gathers words into the
 * current statement and closes it at each ';', at a comment or at the end of the line.
 * CScriptWord::Written goes the other way, adding quotes and backslashes that the splitter
 * removes. The helpers above them hold no state and judge characters by ASCII ranges alone,
 * whatever the locale.
 */
#include "apps/vexa/ScriptLine.h"

namespace
{

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool IsKeyStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsKeyChar(char c)
{
    return IsKeyStart(c) || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// An empty text needs quotes too, since without them the word would vanish when the line is read
// again.
bool NeedsQuotes(const std::string& text)
{
    if (text.empty())
        return true;
    for (char c : text)
        if (IsSpace(c) || c == '"' || c == ';' || c == '#' || c == '\\')
            return true;
    return false;
}

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Trimmed(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

} // namespace

std::string CScriptWord::Written() const
{
    const std::string value = quoted || NeedsQuotes(text) ? Quoted(text) : text;
    return HasKey() ? key + "=" + value : value;
}

bool SplitScriptLine(std::string_view line, std::vector<CScriptStatement>& statements,
                     std::string& error)
{
    std::vector<CScriptStatement> found;
    CScriptStatement statement;
    size_t statementBegin = 0;
    size_t i = 0;
    auto endStatement = [&](size_t end)
    {
        statement.text = Trimmed(line.substr(statementBegin, end - statementBegin));
        if (!statement.words.empty())
            found.push_back(std::move(statement));
        // A moved-from statement has unspecified contents, so a fresh one is assigned before more
        // words are added.
        statement = CScriptStatement();
    };

    while (i < line.size())
    {
        const char c = line[i];
        if (IsSpace(c))
        {
            ++i;
            continue;
        }
        if (c == ';')
        {
            endStatement(i);
            statementBegin = ++i;
            continue;
        }
        // Tested only where a word begins, so the '#' in a#b stays part of that word.
        if (c == '#' && !(i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9'))
            break; // a comment

        // one word
        CScriptWord word;
        size_t keyEnd = i;
        while (keyEnd < line.size() && IsKeyChar(line[keyEnd]))
            ++keyEnd;
        // For size=2,1,1 keyEnd stops at the '=', giving the key "size" and the text "2,1,1". For
        // 2=x the first character cannot start a key, so the whole of it is a plain word.
        if (IsKeyStart(c) && keyEnd < line.size() && line[keyEnd] == '=')
        {
            word.key = std::string(line.substr(i, keyEnd - i));
            i = keyEnd + 1;
        }
        const size_t wordBegin = i;
        // Quotes may open and close inside a word: a"b c"d becomes the one word ab cd.
        while (i < line.size() && !IsSpace(line[i]) && line[i] != ';')
        {
            if (line[i] == '"')
            {
                word.quoted = true;
                ++i;
                bool closed = false;
                while (i < line.size())
                {
                    // A backslash before any other character is kept as it is, so "C:\dir" needs
                    // no doubling.
                    if (line[i] == '\\' && i + 1 < line.size() &&
                        (line[i + 1] == '"' || line[i + 1] == '\\'))
                    {
                        word.text += line[i + 1];
                        i += 2;
                    }
                    else if (line[i] == '"')
                    {
                        closed = true;
                        ++i;
                        break;
                    }
                    else
                        word.text += line[i++];
                }
                if (!closed)
                {
                    error = "the quote opened at column " + std::to_string(wordBegin + 1) +
                            " is not closed";
                    return false;
                }
            }
            else
                word.text += line[i++];
        }
        statement.words.push_back(std::move(word));
    }
    endStatement(i);
    // The caller's vector is touched only here, after the whole line has been read, and earlier
    // entries in it are kept.
    statements.insert(statements.end(), std::make_move_iterator(found.begin()),
                      std::make_move_iterator(found.end()));
    return true;
}
