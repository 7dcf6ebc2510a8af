// How a line of the host's command language splits into statements and words.
#include "apps/vexa/ScriptLine.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

namespace
{

// Statements as "word|word" joined by " ; ", words as key=value or the text.
std::string Shape(const std::vector<CScriptStatement>& statements)
{
    std::string out;
    for (const CScriptStatement& statement : statements)
    {
        if (!out.empty())
            out += " ; ";
        for (size_t i = 0; i < statement.words.size(); ++i)
        {
            const CScriptWord& word = statement.words[i];
            if (i > 0)
                out += '|';
            if (word.HasKey())
                out += word.key + '=';
            out += word.text;
        }
    }
    return out;
}

struct Case
{
    const char* line;
    const char* shape;
};

// Test names carry the line, with what CTest would split or quote on made plain.
void PrintTo(const Case& c, std::ostream* out)
{
    for (const char* p = c.line; *p; ++p)
        *out << (std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
}

class ScriptLineSplit : public testing::TestWithParam<Case>
{
};

TEST_P(ScriptLineSplit, WordsAndStatements)
{
    std::vector<CScriptStatement> statements;
    std::string error;
    ASSERT_TRUE(SplitScriptLine(GetParam().line, statements, error)) << error;
    EXPECT_EQ(Shape(statements), GetParam().shape) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptLineSplit,
    testing::Values(Case{"", ""}, Case{"   \t ", ""}, Case{"# only a comment", ""},
                    Case{"list", "list"}, Case{"  make box  size=2,1,1 ", "make|box|size=2,1,1"},
                    // '#' before a digit is an index, anywhere else it starts a comment
                    Case{"select #0 2 # the first two", "select|#0|2"},
                    Case{"select all#not a comment", "select|all#not|a|comment"},
                    Case{"a; b ;; c", "a ; b ; c"}, Case{"a;", "a"},
                    // quotes keep spaces, ';' and '#', and take \" and \\ escapes
                    Case{"rename 0 \"Front plate; #1\"", "rename|0|Front plate; #1"},
                    Case{"make box name=\"a \\\"b\\\" \\\\c\"", "make|box|name=a \"b\" \\c"},
                    // a key starts with a letter; anything else is a plain word
                    Case{"x 1=2 -a=b k-1=v", "x|1=2|-a=b|k-1=v"},
                    Case{"render out.png view=iso", "render|out.png|view=iso"}));

TEST(ScriptLine, UnterminatedQuoteRefusesTheWholeLine)
{
    // A line runs whole or not at all: the statement before the bad quote is not returned.
    std::vector<CScriptStatement> statements;
    std::string error;
    EXPECT_FALSE(SplitScriptLine("list; rename 0 \"open", statements, error));
    EXPECT_TRUE(statements.empty());
    EXPECT_NE(error.find("not closed"), std::string::npos) << error;
}

TEST(ScriptLine, WrittenWordsReadBackTheSame)
{
    // Plug-in commands get their free words back as text: quoting must survive the trip.
    std::vector<CScriptStatement> statements;
    std::string error;
    ASSERT_TRUE(SplitScriptLine("Cmd a=\"x y\" b=1 \"c;d\" plain", statements, error));
    std::string again;
    for (size_t i = 1; i < statements[0].words.size(); ++i)
        again += statements[0].words[i].Written() + " ";
    std::vector<CScriptStatement> reread;
    ASSERT_TRUE(SplitScriptLine("Cmd " + again, reread, error)) << again;
    EXPECT_EQ(Shape(reread), Shape(statements)) << again;
}

} // namespace
