/*
 * Queues answers for a scripted user, calls VexaGetNumber and checks the result code, the value
 * and the messages. A refused answer costs a message and another prompt, so the queue is read in
 * order until an answer is accepted or ends the question. Result 0 means a number was taken, 1 a
 * cancel and 2 an accepted empty answer; running out of answers counts as a cancel.
 */
#include "VexaTest.h"

#include "host/vexa/GetNumber.h"

#include <cmath>
#include <limits>

namespace
{

using GetNumberTest = VexaTest;

// Each case: limits, the answers given in turn, the result, the value and the refusals.
TEST_F(GetNumberTest, AnswersOutsideTheLimitsAreRefusedAndAskedAgain)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        // QX_UNSET_VALUE leaves that side without a limit.
        double lower, upper;
        std::vector<double> answers;
        int result;
        double value;
        std::vector<std::u16string> messages;
    };
    // In the fourth case infinity is called not finite although it also exceeds the limit 1e300,
    // so finiteness is tested before the limits.
    const Case cases[] = {
        {0.0, QX_UNSET_VALUE, {0.0}, 0, 0.0, {}}, // the lower limit itself is fine
        {0.0, QX_UNSET_VALUE, {-0.5, 1e300}, 0, 1e300, {u"The number must be at least 0."}},
        {-100,
         100,
         {150, -101, 100},
         0,
         100,
         {u"The number must be at most 100.", u"The number must be at least -100."}},
        {0.01,
         1e300,
         {inf, std::nan(""), 0.1},
         0,
         0.1,
         {u"The number must be finite.", u"The number must be finite."}},
        {QX_UNSET_VALUE, QX_UNSET_VALUE, {-1e308}, 0, -1e308, {}},
    };
    for (const Case& c : cases)
    {
        Input().ClearHistory();
        for (double answer : c.answers)
            Input().PushNumber(answer);
        // Differs from the expected values, so a match shows that the call stored its answer.
        double value = 1.0;
        EXPECT_EQ(VexaGetNumber(u"Softening:", 1, 0, value, c.lower, c.upper), c.result);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(Input().Messages(), c.messages);
        EXPECT_EQ(Input().PromptsShown().size(), c.answers.size());
    }
}

TEST_F(GetNumberTest, EmptyAnswersTakeTheDefaultOrEndOrAreRefused)
{
    struct Case
    {
        int acceptDefault, acceptNothing;
        double start, lower;
        int result;
        double value;
        size_t refusals;
    };
    const Case cases[] = {
        {1, 0, 1.0, 0.0, 0, 1.0, 0},   // Enter takes the default
        {1, 0, -1.0, 0.0, 1, -1.0, 1}, // a default outside the limits is refused too
        {0, 1, 1.0, 0.0, 2, 1.0, 0},   // Enter ends with "nothing"
        {0, 0, 1.0, 0.0, 1, 1.0, 1},   // refused, then the next answer (none) cancels
    };
    for (const Case& c : cases)
    {
        Input().ClearHistory();
        Input().PushNothing();
        // Goes in as the default and comes out as the answer. In the second case -1 is below the
        // limit 0, so Enter is refused and value is still -1 after the cancel.
        double value = c.start;
        EXPECT_EQ(VexaGetNumber(u"Amount", c.acceptDefault, c.acceptNothing, value, c.lower),
                  c.result);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(Input().Messages().size(), c.refusals);
    }
}

TEST_F(GetNumberTest, TypedTextIsReadAsANumberOrRefused)
{
    for (const char16_t* line : {u"abc", u"1.5x", u"#2"})
        Input().PushText(line);
    Input().PushText(u"  2.5e-1 ");
    double value = 0;
    EXPECT_EQ(VexaGetNumber(u"Amount", 0, 0, value), 0);
    EXPECT_EQ(value, 0.25);
    EXPECT_EQ(Input().Messages().size(), 3u);
    Input().PushText(u"CANCEL");
    EXPECT_EQ(VexaGetNumber(u"Amount", 0, 0, value), 1);
}

TEST_F(GetNumberTest, PromptShowsTheDefaultWhenItCanBeTaken)
{
    Input().PushNumber(3);
    Input().PushNumber(3);
    double value = 1.0;
    VexaGetNumber(u"Softening:", 1, 0, value, 0.0);
    VexaGetNumber(u"Softening:", 0, 0, value, 0.0);
    // The first prompt shows 1, the value before the call, ahead of the colon. The second call
    // starts from 3 but may not take it, so no default appears.
    EXPECT_EQ(Input().PromptsShown(),
              (std::vector<std::u16string>{u"Softening <1>:", u"Softening:"}));
}

} // namespace

namespace
{

// A caller's mistake: no number could ever be accepted. Debug builds stop at it; others
// answer cancel without asking.
TEST(GetNumberDeathTest, LimitsThatAdmitNoNumber)
{
    double value = 1.0;
    // In debug builds GoogleTest runs the block in a child process and looks for the text in its
    // error output; otherwise it runs in place and the inner checks apply.
    EXPECT_DEBUG_DEATH(
        {
            EXPECT_EQ(VexaGetNumber(u"Amount", 0, 0, value, 2.0, 1.0), 1);
            EXPECT_TRUE(VexaApp().UserInput().PromptsShown().empty());
        },
        "admit no number");
}

} // namespace
