#include "VexaTest.h"

#include "host/vexa/GetString.h"
#include "host/vexa/UserInput.h"

namespace
{

using GetStringTest = VexaTest;

// A line is taken as it is typed: words that would pick an object at an object prompt, or
// read as a number at a number prompt, stay text here.
TEST_F(GetStringTest, TypedLinesAreTakenAsTheyStand)
{
    struct Case
    {
        std::vector<std::u16string> lines;
        int acceptNothing;
        int result;
        std::u16string text;
        size_t refusals;
    };
    const Case cases[] = {
        {{u"  on=yes softening=0.05 "}, 0, VexaGetString_text, u"on=yes softening=0.05", 0},
        {{u"#3"}, 0, VexaGetString_text, u"#3", 0},
        {{u"0.5"}, 0, VexaGetString_text, u"0.5", 0},
        {{u""}, 1, VexaGetString_nothing, u"", 0},
        {{u"", u"chamfer=no"}, 0, VexaGetString_text, u"chamfer=no", 1},
        {{u"Cancel"}, 0, VexaGetString_cancel, u"", 0},
        {{}, 0, VexaGetString_cancel, u"", 0}, // nobody there to answer
    };
    for (const Case& c : cases)
    {
        CVexaUserInput& input = VexaApp().UserInput();
        input.ClearAnswers();
        input.ClearHistory();
        for (const std::u16string& line : c.lines)
            input.PushText(line.c_str());
        QX_wString text;
        EXPECT_EQ(VexaGetString(u"Options", c.acceptNothing, text), c.result);
        EXPECT_EQ(std::u16string(text.Array()), c.text);
        EXPECT_EQ(input.Messages().size(), c.refusals);
        ASSERT_FALSE(input.PromptsShown().empty());
        EXPECT_EQ(input.PromptsShown().front(), u"Options:");
    }
}

TEST_F(GetStringTest, PicksOfObjectsAreRefusedAndAskedAgain)
{
    CVexaUserInput& input = VexaApp().UserInput();
    input.PushIndex(0);
    input.PushName(u"part");
    QX_wString text;
    EXPECT_EQ(VexaGetString(u"Name", 0, text), VexaGetString_text);
    EXPECT_EQ(text, u"part");
    EXPECT_EQ(input.Messages().size(), 1u);
}

} // namespace
