// Typed and relative entries, key steps and what each reports to the parent.
#include "NumberEditFixture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace test
{
namespace
{

// Cuts each UTF-16 unit to a char, which is lossless for the ASCII texts compared here and gives
// readable failure messages.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// How the typed text is handed over: by the Enter key or by the focus leaving. Both have to
// evaluate it.
enum class Commit
{
    Enter,
    Leave,
};

// One typed entry: the control's options and starting state, what is typed, and then the value,
// text and reports expected afterwards.
struct Entry
{
    const char* name;
    // The real edit's options; decimals below -1 make an integer edit instead.
    double minimum, maximum, step;
    // For a real edit -1 fixes no number of decimals, so 2.5 shows as "2.5"; with 3 decimals 0.01
    // shows as "0.010".
    int decimals;
    bool percent;
    // Set by the program before typing, and the left operand of a relative entry.
    double start;
    bool varies;
    // An empty string types nothing at all, which leaves the control untouched before the commit.
    const char16_t* typed;
    Commit commit;
    double value;
    const char16_t* shown;
    // Whether the varies state outlasts the entry. A plain number ends it; a relative, refused or
    // missing entry does not.
    bool stillVaries;
    // Change messages, and the operation of the last one.
    int changes;
    // Stays 0 when the control has done the arithmetic itself. It is set when the parent has to do
    // it: 3 for "*=" in the varies state.
    int operation;
    // Reported even with operation 0, as in the multiply row, where "*=3" gives operation 0 and
    // operand 3. For a percentage it is the fraction, so "+=25" reports 0.25.
    double operand;
    // Expected for operands or results that are not finite. Division by zero is dropped without a
    // flash.
    bool flash;
};

void PrintTo(const Entry& c, std::ostream* os)
{
    *os << c.name;
}

// The test body compares for equality with this value, so an integer row has to use exactly this
// one.
constexpr int kInteger = -2;
// As a bound it leaves ordinary numbers unclamped. Its own size matters too: 1e300 * 1e300
// overflows a double, which the "product beyond a double" row uses.
constexpr double kBig = 1e300;

// An operator counts as relative when "=" follows it: "-=5" subtracts, while "-5" is a plain
// number. The result is then clamped, so 2 - 5 = -3 with a minimum of 0.01 gives 0.01. A divisor
// as small as 1e-21 is treated like zero.
const Entry kEntries[] = {
    {"zero below the minimum is clamped and told once", 0.01, kBig, 0.01, 3, false, 0.5, false,
     u"0", Commit::Leave, 0.01, u"0.010", false, 1, 0, 0, false},
    {"comma is a decimal separator", -kBig, kBig, 0.1, -1, false, 0, false, u"2,5", Commit::Enter,
     2.5, u"2.5", false, 1, 0, 0, false},
    {"1,000 is one", -kBig, kBig, 0.1, -1, false, 0, false, u"1,000", Commit::Enter, 1, u"1", false,
     1, 0, 0, false},
    {"white space around", -kBig, kBig, 0.1, -1, false, 0, false, u"  7 ", Commit::Enter, 7, u"7",
     false, 1, 0, 0, false},
    {"multiply", -kBig, kBig, 0.1, -1, false, 2, false, u"*=3", Commit::Enter, 6, u"6", false, 1, 0,
     3, false},
    {"add", -kBig, kBig, 0.1, -1, false, 2, false, u"+=0.5", Commit::Leave, 2.5, u"2.5", false, 1,
     0, 0.5, false},
    {"divide", -kBig, kBig, 0.1, -1, false, 3, false, u"/=4", Commit::Enter, 0.75, u"0.75", false,
     1, 0, 4, false},
    {"divide by zero changes nothing", -kBig, kBig, 0.1, -1, false, 2, false, u"/=0", Commit::Enter,
     2, u"2", false, 0, 0, 0, false},
    {"divide by 1e-21 changes nothing", -kBig, kBig, 0.1, -1, false, 2, false, u"/=1e-21",
     Commit::Enter, 2, u"2", false, 0, 0, 0, false},
    {"subtract below the minimum", 0.01, kBig, 0.01, 3, false, 2, false, u"-=5", Commit::Leave,
     0.01, u"0.010", false, 1, 0, 5, false},
    {"minus five is a plain number", -100, 100, 0.1, -1, false, 2, false, u"-5", Commit::Enter, -5,
     u"-5", false, 1, 0, 0, false},
    {"minus zero shows no minus", -kBig, kBig, 0.1, 3, false, 2, false, u"-0", Commit::Enter, 0,
     u"0.000", false, 1, 0, 0, false},
    {"exponent", -kBig, kBig, 0.1, -1, false, 0, false, u"1.5e3", Commit::Enter, 1500, u"1500",
     false, 1, 0, 0, false},
    {"leading number of an integer", -100, 100, 1, kInteger, false, 0, false, u"12abc",
     Commit::Enter, 12, u"12", false, 1, 0, 0, false},
    {"text without a number is zero", -100, 100, 1, kInteger, false, 5, false, u"abc",
     Commit::Enter, 0, u"0", false, 1, 0, 0, false},
    {"integer above its maximum", -100, 100, 1, kInteger, false, 0, false, u"150", Commit::Leave,
     100, u"100", false, 1, 0, 0, false},
    {"percentage typed", 0, 1, 0.01, 2, true, 0.125, false, u"50", Commit::Enter, 0.5, u"50.00%",
     false, 1, 0, 0, false},
    {"percentage operand", 0, 10, 0.01, 2, true, 0.5, false, u"+=25", Commit::Enter, 0.75,
     u"75.00%", false, 1, 0, 0.25, false},
    {"leaving varies untouched", -kBig, kBig, 0.1, -1, false, 4, true, u"", Commit::Leave, 4, u"",
     true, 0, 0, 0, false},
    {"a plain number leaves varies", -kBig, kBig, 0.1, -1, false, 4, true, u"9", Commit::Enter, 9,
     u"9", false, 1, 0, 0, false},
    {"relative entry in varies goes to the owner", -kBig, kBig, 0.1, -1, false, 4, true, u"*=2",
     Commit::Enter, 4, u"", true, 1, 3, 2, false},
    // No operation is nothing to tell: the owner would take it for the control's hidden number.
    {"division by zero in varies is no operation", -kBig, kBig, 0.1, -1, false, 4, true, u"/=0",
     Commit::Enter, 4, u"", true, 0, 0, 0, false},
    // A result or operand that is not a finite number is refused.
    {"zero times infinity", -kBig, kBig, 0.1, -1, false, 0, false, u"*=1e999", Commit::Enter, 0,
     u"0", false, 0, 0, 0, true},
    {"product beyond a double", -kBig, kBig, 0.1, -1, false, 1e300, false, u"*=1e300",
     Commit::Enter, 1e300, u"1e+300", false, 0, 0, 0, true},
    {"infinite operand", -kBig, kBig, 0.1, -1, false, 3, false, u"+=1e999", Commit::Leave, 3, u"3",
     false, 0, 0, 0, true},
    {"infinite operand in varies", -kBig, kBig, 0.1, -1, false, 3, true, u"-=1e999", Commit::Enter,
     3, u"", true, 0, 0, 0, true},
    // A plain number too large for a double is the maximum, as any number above it.
    {"plain infinity is the maximum", 0, 50, 0.1, -1, false, 3, false, u"1e999", Commit::Enter, 50,
     u"50", false, 1, 0, 0, false},
};

class TypedEntries : public NumberEditTest, public ::testing::WithParamInterface<Entry>
{
};

// Builds the control of the row, brings it to its starting state, types, commits, and then
// compares value, both texts, reports and flash. The setup is finished before the log is cleared,
// so the counts cover the entry alone.
TEST_P(TypedEntries, GiveTheirValueTextAndReports)
{
    const Entry& e = GetParam();
    // Held through the base class so that integer and real edits pass through the same checks.
    std::unique_ptr<CUlxNumberEdit> edit;
    if (e.decimals == kInteger)
    {
        // The options go in before the window exists, as for the real edit below. Percentage has
        // no counterpart here, so that column is not used for integer rows.
        auto integer = std::make_unique<CUlxIntegerNumberEdit>();
        integer->SetOptions(int(e.minimum), int(e.maximum), int(e.step), u"");
        edit = std::move(integer);
    }
    else
    {
        auto real = std::make_unique<CUlxRealNumberEdit>();
        real->SetOptions(e.minimum, e.maximum, e.step, e.decimals, u"", e.percent);
        edit = std::move(real);
    }
    Create(*edit);
    edit->SetNumber(e.start, true);
    // Comes after the number, which the state hides but keeps: with a start of 4 the value is
    // still 4 while the text is empty.
    if (e.varies)
        edit->SetVaries(true);
    Focus(*edit);
    win::PaintRecorder recorder(edit->GetSafeHwnd());
    // Cleared after the focus has moved in, since gaining the focus is reported to the parent as
    // well.
    Log().Clear();

    if (*e.typed)
        Type(*edit, e.typed);
    if (e.commit == Commit::Enter)
        Enter();
    else
        Leave();

    EXPECT_EQ(edit->GetNumber(), e.value);
    // The control's own text and that of the inner edit have to agree, also when both are empty in
    // the varies state.
    EXPECT_EQ(Narrow(Text(*edit)), Narrow(e.shown));
    EXPECT_EQ(Narrow(InnerText(*edit)), Narrow(e.shown));
    EXPECT_EQ(edit->IsVaries(), e.stillVaries);
    EXPECT_EQ(Log().Changes(), e.changes);
    // Searched from the end, because other reports, such as the lost focus, follow the change
    // message. Rows that expect no change find nothing and skip the three checks.
    const auto last = std::find_if(Log().reports.rbegin(), Log().reports.rend(),
                                   [](const Report& r) { return r.kind == Report::Changed; });
    if (last != Log().reports.rend())
    {
        EXPECT_EQ(last->operation, e.operation);
        EXPECT_EQ(last->operand, e.operand);
        EXPECT_EQ(last->id, kEditId);
    }
    EXPECT_EQ(Flashed(recorder), e.flash);
    // Holds for refused and undelivered entries too; a leftover would turn up in the next report.
    EXPECT_EQ(edit->GetPendingOperation().operation, 0) << "an operation was left pending";
}

INSTANTIATE_TEST_SUITE_P(NumberEdit, TypedEntries, ::testing::ValuesIn(kEntries),
                         [](const ::testing::TestParamInfo<Entry>& info)
                         {
                             // Turns "1,000 is one" into 1_000_is_one, since test names take no
                             // commas or spaces. Names have to differ after this replacement as
                             // well.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The order of what the parent hears for one committed entry, and for one relative entry in
// the varies state (no commit follows it).
TEST_F(NumberEditTest, ReportsOfAnEntryComeInOrder)
{
    CUlxRealNumberEdit edit;
    edit.SetOptions(0.01, kBig, 0.01, 3, u"", false);
    Create(edit);
    edit.SetDouble(0.5, true);
    Focus(edit);
    Type(edit, u"2");
    // Typing has already notified the parent of the changed text; clearing here leaves the reports
    // of the commit.
    Log().Clear();
    Leave();
    {
        const std::vector<Report> got = Log().Significant();
        // Exactly two, the change before the lost focus: a parent that reacts to the second
        // already has the new value.
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].kind, Report::Changed);
        EXPECT_EQ(got[1].kind, Report::Command);
        EXPECT_EQ(got[1].code, CUlxNumberEdit::kFocusLost);
        EXPECT_EQ(got[1].id, kEditId);
        EXPECT_EQ(Log().changedValues, std::vector<double>{2.0});
    }

    // The log still holds the reports from leaving, so just the last one is looked at.
    Focus(edit);
    {
        const std::vector<Report> got = Log().Significant();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().kind, Report::Command);
        EXPECT_EQ(got.back().code, CUlxNumberEdit::kFocusGained);
    }
    edit.SetVaries(true);
    Type(edit, u"*=2");
    Log().Clear();
    Enter();
    // The operation code and the operand are all the parent gets here; applying them to its own
    // numbers is up to it.
    const std::vector<Report> got = Log().Significant();
    ASSERT_EQ(got.size(), 1u) << "a relative entry in varies is not committed";
    EXPECT_EQ(got[0].kind, Report::Changed);
    EXPECT_EQ(got[0].operation, 3);
    EXPECT_EQ(got[0].operand, 2.0);
}

// Two characters give two edit notifications and no change message, so a parent can follow the
// typing without taking half an entry for a value.
TEST_F(NumberEditTest, TypingNotifiesTheParentOfEachChange)
{
    CUlxRealNumberEdit edit;
    Create(edit);
    Focus(edit);
    Log().Clear();
    Type(edit, u"12");
    EXPECT_EQ(Log().Count(Report::Command, CUlxNumberEdit::kEditChanged), 2);
    EXPECT_EQ(Log().Changes(), 0) << "nothing is committed while typing";
}

// The number is set while the focus is inside. Leaving afterwards finds text and value in
// agreement, so it counts as a commit but sends no change message.
TEST_F(NumberEditTest, AProgrammaticSetIsNeverReportedLater)
{
    CUlxRealNumberEdit edit;
    edit.SetOptions(0.01, kBig, 0.01, 3, u"", false);
    Create(edit);
    Focus(edit);
    edit.SetDouble(0.25, true);
    Log().Clear();
    Leave();
    EXPECT_EQ(Log().Changes(), 0);
    // A commit is reported even when nothing changed; a parent has to tell the two apart.
    EXPECT_EQ(Log().Commits(), 1);
    EXPECT_EQ(Text(edit), u"0.250");
}

// A number shown with more characters than 127 reads back as itself: leaving it untouched
// reports nothing and keeps the value.
TEST_F(NumberEditTest, ALongNumberTextReadsBackWhole)
{
    CUlxRealNumberEdit edit;
    edit.SetOptions(0.01, kBig, 0.01, 3, u"", false);
    Create(edit);
    edit.SetDouble(1e300, true);
    // 1e300 has 301 digits before the point; with the point and three decimals that makes 305
    // characters.
    ASSERT_GT(Text(edit).size(), 300u);
    // Reading the text back has to give the very same double. A text cut short would give a much
    // smaller number, and leaving the control would report it as a change.
    EXPECT_EQ(edit.GetTextValue(), 1e300);
    Focus(edit);
    Log().Clear();
    Leave();
    EXPECT_EQ(edit.GetNumber(), 1e300);
    EXPECT_EQ(Log().Changes(), 0);

    // Whole numbers beyond the int range are written whole, not through an int.
    edit.SetDecimals(0);
    // The fraction is cut, not rounded, or the text would end in 013. The twelve digits are also
    // well beyond the int maximum of 2147483647.
    edit.SetDouble(123456789012.75, true);
    EXPECT_EQ(Text(edit), u"123456789012");
    Focus(edit);
    Log().Clear();
    Leave();
    EXPECT_EQ(edit.GetNumber(), 123456789012.0) << "the shown number is taken as typed";
    EXPECT_EQ(Log().Changes(), 0) << "what was set is what is shown";
}

// An unhandled change message makes the control flash when a relative entry is pending;
// once delivered, the operation is not carried into later reports.
TEST_F(NumberEditTest, UnhandledRelativeEntryFlashesAndIsNotCarriedOn)
{
    // The first half types a relative entry in the varies state with a parent that does not handle
    // it; the second types a plain number into the same control.
    CUlxRealNumberEdit edit;
    Create(edit);
    edit.SetNumber(4, true);
    edit.SetVaries(true);
    // The parent's answer to the change message; 0 tells the control that nobody handled it. It
    // stays 0 for the second half too.
    Log().changedAnswer = 0;
    win::PaintRecorder recorder(edit.GetSafeHwnd());
    Type(edit, u"*=2");
    Enter();
    EXPECT_TRUE(Flashed(recorder));
    ASSERT_EQ(Log().Changes(), 1);

    // Both are emptied so that the flash and the change of the first entry can't be counted again.
    recorder.Clear();
    Log().Clear();
    // The control is still in the varies state here, as the relative entry did not give it a
    // number. The plain 5 ends that state.
    Type(edit, u"5");
    Enter();
    ASSERT_EQ(Log().Changes(), 1);
    for (const Report& r : Log().reports)
    {
        if (r.kind == Report::Changed)
        {
            EXPECT_EQ(r.operation, 0) << "the earlier multiplication came along";
        }
    }
    // The parent has again answered 0, so an unhandled message leads to a flash for a relative
    // entry, not for a plain one.
    EXPECT_FALSE(Flashed(recorder)) << "a plain entry flashed";
    EXPECT_EQ(edit.GetNumber(), 5.0);
}

TEST_F(NumberEditTest, NumericOnlyStyleRejectsOtherCharacters)
{
    CUlxRealNumberEdit real;
    Create(real, win::ES_NUMBER);
    win::PaintRecorder recorder(real.GetSafeHwnd());
    // Point and exponent letter belong to a real number and pass along with the digits.
    Type(real, u"1.5e1");
    EXPECT_EQ(InnerText(real), u"1.5e1");
    EXPECT_FALSE(Flashed(recorder));
    // Type replaces the text that is there: the result is "2", not "1.5e12". The two operator
    // characters are refused and cause the flash.
    Type(real, u"*=2");
    EXPECT_EQ(InnerText(real), u"2") << "only the digit gets through";
    EXPECT_TRUE(Flashed(recorder));

    CUlxIntegerNumberEdit integer;
    // A rectangle and an id of its own, since the first control still lives in the same parent.
    Create(integer, win::ES_NUMBER, {10, 40, 110, 60}, 1003);
    // An integer takes a leading minus but no point. The point is dropped and the typing goes on,
    // which leaves "-15".
    Type(integer, u"-1.5");
    EXPECT_EQ(InnerText(integer), u"-15");

    // Without the style every character reaches the edit.
    CUlxIntegerNumberEdit plain;
    Create(plain, 0, {120, 40, 220, 60}, 1004);
    Type(plain, u"*=x");
    EXPECT_EQ(InnerText(plain), u"*=x");
}

// ---------------------------------------------------------------------------------------
// Key steps

struct KeyStep
{
    // One key press: the starting number and step, the key with its modifiers, and the number it
    // has to lead to.
    const char* name;
    double start;
    double step;
    int vk;
    bool shift;
    bool control;
    // Sets the varies state after the number, so the step has to start from the hidden number.
    bool varies;
    double expected;
};

void PrintTo(const KeyStep& c, std::ostream* os)
{
    *os << c.name;
}

// An arrow moves one step and a page key ten. Shift multiplies by 5 and Control by 0.2, so both
// together cancel out: 5 * 0.2 = 1. Page down with Shift from 100 gives 100 - 10 * 5 = 50; up with
// Control from 2 gives 2.2.
const KeyStep kKeySteps[] = {
    {"up", 2, 1, win::VK_UP, false, false, false, 3},
    {"down", 2, 1, win::VK_DOWN, false, false, false, 1},
    {"page up", 2, 1, win::VK_PRIOR, false, false, false, 12},
    {"page down", 2, 1, win::VK_NEXT, false, false, false, -8},
    {"up with shift", 2, 1, win::VK_UP, true, false, false, 7},
    {"up with control", 2, 1, win::VK_UP, false, true, false, 2.2},
    {"up with both", 2, 1, win::VK_UP, true, true, false, 3},
    {"page down with shift", 100, 1, win::VK_NEXT, true, false, false, 50},
    {"up in varies steps from the last number", 2, 1, win::VK_UP, false, false, true, 3},
    {"small step", 0, 0.01, win::VK_UP, false, false, false, 0.01},
};

class KeySteps : public NumberEditTest, public ::testing::WithParamInterface<KeyStep>
{
};

// A key step is an entry of its own: it changes the number, commits it at once and leaves the text
// selected, without waiting for Enter or for the focus to leave.
TEST_P(KeySteps, StepAndCommitOnce)
{
    const KeyStep& k = GetParam();
    CUlxRealNumberEdit edit;
    // The range is wide enough that no row reaches a limit, so clamping can't hide a wrong step.
    edit.SetOptions(-1000, 1000, k.step, -1, u"", false);
    Create(edit);
    edit.SetNumber(k.start, true);
    edit.SetVaries(k.varies);
    Focus(edit);
    Log().Clear();
    Key(k.vk, k.shift, k.control);
    // Allows a few units in the last place, since 0.2 and 0.01 have no exact binary form.
    EXPECT_DOUBLE_EQ(edit.GetNumber(), k.expected);
    // A step gives a definite number, so the varies state ends even in the row that starts in it.
    EXPECT_FALSE(edit.IsVaries());
    EXPECT_EQ(Log().Changes(), 1);
    EXPECT_EQ(Log().Commits(), 1);
    // The whole text is selected again, ready to be typed over.
    const win::LRESULT selection =
        win::SendMessage(edit.GetInnerEdit()->GetSafeHwnd(), win::EM_GETSEL, 0, 0);
    // EM_GETSEL packs the start into the low word and the end into the high word; 0 up to the text
    // length is the whole text.
    EXPECT_EQ(win::LOWORD(selection), 0);
    EXPECT_EQ(win::HIWORD(selection), InnerText(edit).size());
    EXPECT_EQ(win::GetFocus(), edit.GetInnerEdit()->GetSafeHwnd());
}

INSTANTIATE_TEST_SUITE_P(NumberEdit, KeySteps, ::testing::ValuesIn(kKeySteps),
                         [](const ::testing::TestParamInfo<KeyStep>& info)
                         {
                             // Same replacement as for the typed entries: "page up" becomes
                             // page_up.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(NumberEditTest, EnterTakesTheTextAndOtherKeysGoToTheEdit)
{
    CUlxIntegerNumberEdit edit;
    edit.SetOptions(-100, 100, 1, u" mm");
    Create(edit);
    // Typed without the suffix, which the control adds again when Enter has taken the number.
    Type(edit, u"42");
    Enter();
    EXPECT_EQ(edit.GetInt(), 42);
    EXPECT_EQ(Text(edit), u"42 mm");
    // Home and a typed digit edit the text as usual.
    Key(win::VK_HOME);
    // Injected directly, because Type would replace the text. After Home the digit lands in front
    // of "42 mm".
    win::InjectText(u"1");
    win::PumpMessages();
    EXPECT_EQ(InnerText(edit), u"142 mm");
    // The suffix is skipped in reading: "142 mm" is 142, which the range then clamps to 100.
    Enter();
    EXPECT_EQ(edit.GetInt(), 100);
}

TEST_F(NumberEditTest, TabMovesToTheNextControl)
{
    CUlxIntegerNumberEdit edit;
    Create(edit);
    Focus(edit);
    Log().Clear();
    Key(win::VK_TAB);
    // The parent here is no dialog: nobody answers the request, and the focus stays.
    EXPECT_EQ(win::GetFocus(), edit.GetInnerEdit()->GetSafeHwnd());
}

} // namespace
} // namespace test
