// Clicks, holding, drags and right clicks on the spin halves, on the virtual clock.
#include "NumberEditFixture.h"

#include "host/win/Cursor.h"
#include "ulx/controls/NumberRules.h"
#include "ulx/controls/ResourcesModule.h"

#include <cmath>
#include <ostream>
#include <string>

namespace test
{
namespace
{

// A real edit that counts its tracking hooks.
class TrackedEdit : public CUlxRealNumberEdit
{
public:
    // Begin and end come once for a whole drag or hold, however many steps it makes.
    void OnTrackingBegin() override { ++begins; }
    void OnTrackingEnd() override { ++ends; }
    void OnChangeApplied() override { ++applied; }
    int begins = 0;
    int ends = 0;
    int applied = 0;
};

// Gives each test an edit that shows 2 and steps by 1, with limits so wide that no step reaches
// them. The log is cleared last, so reports caused by setting up are not counted.
class NumberEditMouse : public NumberEditTest
{
protected:
    void SetUp() override
    {
        NumberEditTest::SetUp();
        m_edit.SetOptions(-1e300, 1e300, 1, -1, u"", false);
        Create(m_edit);
        m_edit.SetNumber(2, true);
        Log().Clear();
    }

    // As a member it outlives TearDown, so its window is destroyed with the parent while the
    // object still exists.
    TrackedEdit m_edit;
};

TEST_F(NumberEditMouse, AClickStepsOnceAndReportsOnce)
{
    Click(UpHalf(m_edit));
    EXPECT_EQ(m_edit.GetNumber(), 3);
    EXPECT_EQ(Log().Changes(), 1);
    EXPECT_EQ(Log().Commits(), 1);
    EXPECT_EQ(m_edit.begins, 0) << "a plain click is no tracking";
    EXPECT_EQ(m_edit.ends, 0);
    EXPECT_EQ(win::GetCapture(), nullptr);

    Click(DownHalf(m_edit));
    EXPECT_EQ(m_edit.GetNumber(), 2);

    // Shift makes one click worth five steps: 2 becomes 7. The key must be down before the press
    // and stay down until the release.
    win::InjectKey(win::VK_SHIFT, true);
    Click(UpHalf(m_edit));
    win::InjectKey(win::VK_SHIFT, false);
    EXPECT_EQ(m_edit.GetNumber(), 7);
}

TEST_F(NumberEditMouse, TheMiddleRowAndTheGapBelongToTheirParts)
{
    win::RECT c;
    win::GetClientRect(m_edit.GetSafeHwnd(), &c);
    ASSERT_EQ(c.right, 96);
    ASSERT_EQ(c.bottom, 16);
    struct Case
    {
        // Client coordinates and the part expected there. The text area ends at x 79, column 80 is
        // a gap, and the halves begin at 81; rows 0 to 7 are up, 8 to 15 down. Right 96 and bottom
        // 16 are already outside, as a client rectangle excludes those edges.
        int x, y, part;
    } cases[] = {{0, 0, CUlxNumberEdit::kTextArea},   {79, 15, CUlxNumberEdit::kTextArea},
                 {80, 5, CUlxNumberEdit::kNowhere},   {81, 0, CUlxNumberEdit::kUpHalf},
                 {95, 7, CUlxNumberEdit::kUpHalf},    {81, 8, CUlxNumberEdit::kDownHalf},
                 {95, 15, CUlxNumberEdit::kDownHalf}, {96, 5, CUlxNumberEdit::kNowhere},
                 {40, 16, CUlxNumberEdit::kNowhere}};
    for (const Case& k : cases)
    {
        win::POINT p{k.x, k.y};
        win::ClientToScreen(m_edit.GetSafeHwnd(), &p);
        win::InjectMouseMove(p.x, p.y);
        // HitTest takes no point: it answers for where the pointer is now, and no messages are
        // pumped in between.
        EXPECT_EQ(m_edit.HitTest(), k.part) << k.x << ", " << k.y;
    }
}

// The clock does not advance between the two clicks, so they fall within the double-click time.
// The second press must still count as a full step, from 3 to 4.
TEST_F(NumberEditMouse, AQuickDoubleClickStepsTwice)
{
    Click(UpHalf(m_edit));
    Click(UpHalf(m_edit));
    EXPECT_EQ(m_edit.GetNumber(), 4);
    EXPECT_EQ(Log().Changes(), 2);
}

// Holding a half: a step after 500 ms, then after 200, 196, 192 ... ms.
TEST_F(NumberEditMouse, HoldingRepeatsFasterAndFaster)
{
    Log().Clear();
    const win::DWORD start = win::GetTickCount();
    Press(DownHalf(m_edit));
    win::RunMessagesFor(2000);
    std::vector<win::DWORD> times;
    for (const Report& r : Log().reports)
        if (r.kind == Report::Changed)
            times.push_back(r.time - start);
    // Each interval is 2 percent shorter than the last, in whole milliseconds: 200, 196, 192, 188
    // and so on down to 172. The next repeat would come 168 ms after 1988, at 2156, beyond the
    // 2000 ms that are run. That makes nine steps, from 2 down to -7.
    const std::vector<win::DWORD> expected = {500, 700, 896, 1088, 1276, 1460, 1640, 1816, 1988};
    EXPECT_EQ(times, expected);
    EXPECT_EQ(m_edit.GetNumber(), 2.0 - 9);
    EXPECT_EQ(m_edit.begins, 1);

    // Cleared so that the counts below belong to the release alone.
    Log().Clear();
    ReleaseButton();
    EXPECT_EQ(m_edit.GetNumber(), 2.0 - 9) << "the release after a repeat adds no step";
    EXPECT_EQ(Log().Changes(), 0) << "every step was already reported";
    EXPECT_EQ(Log().Commits(), 1);
    EXPECT_EQ(m_edit.ends, 1);
    // The timer went with the press.
    win::RunMessagesFor(1000);
    EXPECT_EQ(m_edit.GetNumber(), 2.0 - 9);
}

// Down to the shortest interval the window system allows (10 ms): the intervals keep
// falling by 2 percent and never stop.
TEST_F(NumberEditMouse, RepeatIntervalsFallToTheSystemMinimum)
{
    Press(UpHalf(m_edit));
    win::RunMessagesFor(30000);
    std::vector<win::DWORD> times;
    for (const Report& r : Log().reports)
        if (r.kind == Report::Changed)
            times.push_back(r.time);
    // Stops the test here if the repeat died early; the last check also needs at least two times
    // to index.
    ASSERT_GT(times.size(), 100u);
    int interval = 200;
    // Starts at the second report, because the first follows the 500 ms delay and not an interval
    // of the falling series.
    for (size_t i = 1; i < times.size(); ++i)
    {
        // The computed interval goes on falling below 10 ms, but the timer does not run faster
        // than the system minimum, so the expectation is clamped in the same way.
        EXPECT_EQ(int(times[i] - times[i - 1]), std::max(interval, int(win::USER_TIMER_MINIMUM)))
            << "repeat " << i;
        interval = ulx::NextRepeatInterval(interval);
    }
    EXPECT_EQ(times[times.size() - 1] - times[times.size() - 2], win::USER_TIMER_MINIMUM);
    ReleaseButton();
}

struct Drag
{
    const char* name;
    double start;
    // Taken by a click, and also added first when a drag starts from zero, where a factor alone
    // would change nothing.
    double step;
    // Pointer positions relative to the press, one move each.
    std::vector<int> moves;
    // The number expected after the move at the same index, so both lists need the same length.
    std::vector<double> values;
    // After the release: a press that never became a drag is a click and steps once; a drag
    // ends with the number shown ("%g", six digits) taken as typed.
    double released;
};

// The test framework finds this overload through the argument's namespace and prints the case name
// in place of raw bytes.
void PrintTo(const Drag& c, std::ostream* os)
{
    *os << c.name;
}

const Drag kDrags[] = {
    {"five pixels do nothing", 10, 1, {-1, -2, -3, -4, -5}, {10, 10, 10, 10, 10}, 11},
    {"the sixth starts the drag", 10, 1, {-5, -6, -7, -8}, {10, 11, 12.1, 13.31}, 13.31},
    {"one move of many pixels is one factor", 10, 1, {-30, -60}, {11, 12.1}, 12.1},
    {"down divides", 10, 1, {6, 7}, {10 / 1.1, 10 / 1.1 / 1.1}, 8.26446},
    {"back and forth", 10, 1, {-6, -7, -6}, {11, 12.1, 11}, 11},
    {"from zero a step comes first", 0, 0.1, {-6, -7}, {0.11, 0.121}, 0.121},
    {"a negative value dragged up grows toward zero", -10, 1, {-6}, {-10 / 1.1}, -9.09091},
    {"a negative value dragged down grows away", -10, 1, {6}, {-11}, -11},
    {"horizontal moves are no movement", 10, 1, {0, 0}, {10, 10}, 11},
};

// Builds on the plain fixture, because the step differs from case to case and each test sets up
// its own edit.
class Drags : public NumberEditTest, public ::testing::WithParamInterface<Drag>
{
};

TEST_P(Drags, ChangeTheValueByFactors)
{
    const Drag& d = GetParam();
    TrackedEdit edit;
    edit.SetOptions(-1e300, 1e300, d.step, -1, u"", false);
    Create(edit);
    edit.SetNumber(d.start, true);
    const win::POINT press = UpHalf(edit);
    Press(press);
    for (size_t i = 0; i < d.moves.size(); ++i)
    {
        // Offsets count from the press and not from the last move, so -6, -7, -6 goes up twice and
        // then back down by one pixel.
        win::POINT p = press;
        p.y += d.moves[i];
        // Shifts the pointer sideways by 1 and then 2 pixels, so that a real move arrives although
        // the row stays the same.
        if (d.moves[i] == 0)
            p.x += int(i) + 1;
        MoveTo(p);
        // The tolerance grows with the value, and the small fixed part keeps it usable near zero.
        EXPECT_NEAR(edit.GetNumber(), d.values[i], 1e-9 * std::fabs(d.values[i]) + 1e-12)
            << "move " << i;
    }
    ReleaseButton();
    EXPECT_NEAR(edit.GetNumber(), d.released, 1e-9 * std::fabs(d.released) + 1e-12);
}

INSTANTIATE_TEST_SUITE_P(NumberEdit, Drags, ::testing::ValuesIn(kDrags),
                         [](const ::testing::TestParamInfo<Drag>& info)
                         {
                             // Test names may hold only letters, digits and underscores, so "down
                             // divides" becomes down_divides. The cast matters because isalnum is
                             // undefined for negative characters.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(NumberEditMouse, ADragPastTheTopOfTheScreenWrapsToTheBottom)
{
    m_edit.SetNumber(10, true);
    const win::POINT press = UpHalf(m_edit);
    // The last row of the screen, since rows count from 0.
    const int h = win::GetSystemMetrics(win::SM_CYSCREEN) - 1;
    Press(press);
    // Six pixels start the drag and give 11. The long move to row 0 that follows is again a single
    // factor, 12.1, and puts the pointer on the edge where it wraps.
    MoveTo({press.x, press.y - 6});
    EXPECT_NEAR(m_edit.GetNumber(), 11, 1e-9);
    MoveTo({press.x, 0});
    EXPECT_NEAR(m_edit.GetNumber(), 12.1, 1e-9);
    win::POINT now;
    win::GetCursorPos(&now);
    EXPECT_EQ(now.y, h) << "the pointer did not wrap";
    EXPECT_EQ(now.x, press.x);
    // The jump itself is no movement; moving on up from the bottom keeps increasing.
    EXPECT_NEAR(m_edit.GetNumber(), 12.1, 1e-9);
    MoveTo({press.x, h - 1});
    EXPECT_NEAR(m_edit.GetNumber(), 13.31, 1e-9);
    ReleaseButton();
    EXPECT_NEAR(m_edit.GetNumber(), 13.31, 1e-9);
}

TEST_F(NumberEditMouse, ADragPastTheBottomOfTheScreenWrapsToTheTop)
{
    m_edit.SetNumber(10, true);
    const win::POINT press = DownHalf(m_edit);
    const int h = win::GetSystemMetrics(win::SM_CYSCREEN) - 1;
    Press(press);
    MoveTo({press.x, press.y + 6});
    MoveTo({press.x, h});
    win::POINT now;
    win::GetCursorPos(&now);
    EXPECT_EQ(now.y, 0);
    // Read after the wrap, so the comparison below measures the last move alone.
    const double before = m_edit.GetNumber();
    MoveTo({press.x, 1});
    EXPECT_NEAR(m_edit.GetNumber(), before / 1.1, 1e-9) << "moving down from the top decreases";
    ReleaseButton();
}

// What the owner hears of one drag of three moves and of one hold of three repeats.
struct Tracking
{
    const char* name;
    bool notifyWhileTracking;
    bool drag;
    // Change messages that arrive while the button is still down.
    int changesBeforeRelease;
    int changesAtRelease;
    // Focus-lost notifications over the whole gesture. With reporting at every step there is one
    // for each of the three changes and one more for the release, which makes 4.
    int commitsInAll;
};

void PrintTo(const Tracking& c, std::ostream* os)
{
    *os << c.name;
}

const Tracking kTracking[] = {
    {"drag reported at every step", true, true, 3, 0, 4},
    {"drag reported once", false, true, 0, 1, 1},
    {"hold reported at every step", true, false, 3, 0, 4},
    {"hold reported once", false, false, 0, 1, 1},
};

class Reporting : public NumberEditTest, public ::testing::WithParamInterface<Tracking>
{
};

TEST_P(Reporting, WhileTrackingOrOnceAtTheEnd)
{
    const Tracking& t = GetParam();
    TrackedEdit edit;
    edit.SetOptions(-1e300, 1e300, 1, -1, u"", false);
    edit.SetNotifyWhileTracking(t.notifyWhileTracking);
    Create(edit);
    edit.SetNumber(10, true);
    Log().Clear();
    const win::POINT press = UpHalf(edit);
    Press(press);
    // Both ways make three steps from 10: the drag reaches about 13.31 by factors, the hold
    // reaches 13 by single steps.
    if (t.drag)
        for (int dy : {-6, -7, -8})
            MoveTo({press.x, press.y + dy});
    else
        win::RunMessagesFor(900); // repeats at 500, 700 and 896 ms
    EXPECT_EQ(Log().Changes(), t.changesBeforeRelease);
    EXPECT_EQ(edit.begins, 1);
    const double tracked = edit.GetNumber();
    EXPECT_NE(tracked, 10);
    ReleaseButton();
    EXPECT_EQ(Log().Changes(), t.changesBeforeRelease + t.changesAtRelease);
    EXPECT_EQ(Log().Commits(), t.commitsInAll);
    EXPECT_EQ(edit.ends, 1);
    // The release takes the number as shown.
    const double shown = ulx::ParseRealNumber(ulx::FormatRealNumber(tracked, -1));
    // Three factors of 1.1 can leave a tail of binary digits behind 13.31. Formatting and parsing
    // the number again drops it, as the release does.
    EXPECT_EQ(edit.GetNumber(), shown);
    if (!Log().changedValues.empty())
    {
        // With reporting at every step the last message came before the release, so it saw the
        // unrounded number. Otherwise the single message comes at the release and sees the shown
        // one.
        EXPECT_EQ(Log().changedValues.back(), t.notifyWhileTracking ? tracked : shown);
    }
}

INSTANTIATE_TEST_SUITE_P(NumberEdit, Reporting, ::testing::ValuesIn(kTracking),
                         [](const ::testing::TestParamInfo<Tracking>& info)
                         {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// The second move leaves the control far to the side, and the mouse capture still brings it the
// move and the release. Both moves count as one factor each, 10 to 11 to 12.1, and the parent
// hears of one change.
TEST_F(NumberEditMouse, ReleasingOutsideAfterADragStillCommits)
{
    m_edit.SetNotifyWhileTracking(false);
    m_edit.SetNumber(10, true);
    Log().Clear();
    const win::POINT press = UpHalf(m_edit);
    Press(press);
    MoveTo({press.x, press.y - 6});
    MoveTo({press.x + 300, press.y - 40});
    ReleaseButton();
    EXPECT_NEAR(m_edit.GetNumber(), 12.1, 1e-9);
    EXPECT_EQ(Log().Changes(), 1);
    EXPECT_EQ(win::GetCapture(), nullptr);
}

TEST_F(NumberEditMouse, LosingTheCaptureEndsThePress)
{
    m_edit.SetNotifyWhileTracking(false);
    m_edit.SetNumber(10, true);
    Log().Clear();
    const win::POINT press = UpHalf(m_edit);
    Press(press);
    MoveTo({press.x, press.y - 6});
    // Handing the capture to another window ends the drag without a button release. The value 11
    // has to be committed at this point, and the edit must not release a capture it no longer
    // holds.
    win::SetCapture(m_other);
    win::PumpMessages();
    EXPECT_NEAR(m_edit.GetNumber(), 11, 1e-9);
    EXPECT_EQ(Log().Changes(), 1) << "the dragged value was not committed";
    EXPECT_EQ(win::GetCapture(), m_other) << "the edit took away the new holder's capture";
    EXPECT_EQ(m_edit.ends, 1);
    win::ReleaseCapture();
    // The button comes up after the press has already ended, so this release must not step or
    // commit again.
    ReleaseButton();
    EXPECT_NEAR(m_edit.GetNumber(), 11, 1e-9);
}

// Disabling takes the capture away, which ends the press as a release does: a click that
// was no drag yet steps once, and nothing repeats afterwards.
TEST_F(NumberEditMouse, DisablingDuringAPressEndsIt)
{
    Press(UpHalf(m_edit));
    win::EnableWindow(m_edit.GetSafeHwnd(), win::FALSE);
    win::PumpMessages();
    EXPECT_EQ(win::GetCapture(), nullptr);
    EXPECT_EQ(m_edit.GetNumber(), 3);
    EXPECT_FALSE(win::IsWindowEnabled(m_edit.GetInnerEdit()->GetSafeHwnd()));
    const double now = m_edit.GetNumber();
    // Runs well past the 500 ms after which a held half would begin to repeat.
    win::RunMessagesFor(2000);
    EXPECT_EQ(m_edit.GetNumber(), now) << "the repeat went on after the press ended";
    ReleaseButton();
    EXPECT_EQ(m_edit.GetNumber(), now);
    win::EnableWindow(m_edit.GetSafeHwnd(), win::TRUE);
    EXPECT_TRUE(win::IsWindowEnabled(m_edit.GetInnerEdit()->GetSafeHwnd()));
}

struct LimitClick
{
    const char* name;
    bool up;
    // Whether the edit shows varies before the click; leftVaries below is the state expected after
    // it.
    bool varies;
    double value;
    bool leftVaries;
    int changes;
};

void PrintTo(const LimitClick& c, std::ostream* os)
{
    *os << c.name;
}

// The softening edit's options: minimum 0.01, no maximum.
const LimitClick kRightClicks[] = {
    {"up half with no maximum", true, false, 0.5, false, 0},
    {"down half to the minimum", false, false, 0.01, false, 1},
    {"down half in varies", false, true, 0.01, false, 1},
    {"up half in varies", true, true, 0.5, true, 0},
};

class RightClicks : public NumberEditTest, public ::testing::WithParamInterface<LimitClick>
{
};

TEST_P(RightClicks, JumpToALimit)
{
    const LimitClick& r = GetParam();
    CUlxRealNumberEdit edit;
    edit.SetOptions(0.01, 1e300, 0.01, 3, u"", false);
    Create(edit);
    // The number is set before varies, so 0.5 remains underneath and can be read back when the
    // click does nothing.
    edit.SetDouble(0.5, true);
    edit.SetVaries(r.varies);
    Log().Clear();
    RightClick(r.up ? UpHalf(edit) : DownHalf(edit));
    EXPECT_EQ(edit.GetNumber(), r.value);
    EXPECT_EQ(edit.IsVaries(), r.leftVaries);
    EXPECT_EQ(Log().Changes(), r.changes);
}

INSTANTIATE_TEST_SUITE_P(NumberEdit, RightClicks, ::testing::ValuesIn(kRightClicks),
                         [](const ::testing::TestParamInfo<LimitClick>& info)
                         {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST_F(NumberEditMouse, RightClickOnABoundedUpHalfSetsTheMaximum)
{
    CUlxIntegerNumberEdit edit;
    edit.SetOptions(-100, 100, 1, u"");
    // A second edit below the fixture's own, with its own id, so the two do not overlap. Create
    // also makes it the one the log watches.
    Create(edit, 0, {10, 40, 110, 60}, 1003);
    RightClick(UpHalf(edit));
    EXPECT_EQ(edit.GetInt(), 100);
    RightClick(DownHalf(edit));
    EXPECT_EQ(edit.GetInt(), -100);
    // Checks that the limits belong to the spin halves: over the text the number stays at -100.
    RightClick(TextArea(edit));
    EXPECT_EQ(edit.GetInt(), -100);
}

TEST_F(NumberEditMouse, InVariesTheSpinHalvesDoNothing)
{
    m_edit.SetVaries(true);
    Click(UpHalf(m_edit));
    Press(DownHalf(m_edit));
    // Long enough for repeats at 500, 700 and 896 ms, had the press been accepted. The stored 2
    // must survive both the click and the hold.
    win::RunMessagesFor(1000);
    ReleaseButton();
    EXPECT_TRUE(m_edit.IsVaries());
    EXPECT_EQ(m_edit.GetNumber(), 2);
    EXPECT_EQ(Log().Changes(), 0);
    EXPECT_EQ(win::GetCapture(), nullptr);
}

TEST_F(NumberEditMouse, ThePointerShowsTheIBeamTheArrowAndTheDragCursor)
{
    // Used for the failure message alone, to name the cursor that was found.
    auto cursorName = []
    {
        win::CursorDescription d;
        return win::DescribeCursor(win::GetCursor(), &d) ? d.name : std::u16string(u"none");
    };
    Focus(m_edit);
    MoveTo(TextArea(m_edit));
    const win::HCURSOR ibeam = win::LoadCursor(nullptr, win::IDC_IBEAM);
    EXPECT_EQ(win::GetCursor(), ibeam);
    MoveTo(UpHalf(m_edit));
    EXPECT_EQ(win::GetCursor(), win::LoadCursor(nullptr, win::IDC_ARROW));

    const win::POINT press = UpHalf(m_edit);
    Press(press);
    MoveTo({press.x, press.y - 6});
    const win::HCURSOR drag =
        win::LoadCursor(LoadResourcesModule(), win::MAKEINTRESOURCE(kDragCursorResource));
    // Without this check a missing resource would give null, which could match a pointer that has
    // no cursor set.
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(win::GetCursor(), drag)
        << "cursor " << std::string(cursorName().begin(), cursorName().end());
    // Whatever the window under the pointer asks, the drag cursor stays.
    win::SendMessage(m_edit.GetSafeHwnd(), win::WM_SETCURSOR,
                     reinterpret_cast<win::WPARAM>(m_edit.GetSafeHwnd()),
                     win::MAKELPARAM(win::HTCLIENT, win::WM_MOUSEMOVE));
    EXPECT_EQ(win::GetCursor(), drag);
    ReleaseButton();
    MoveTo(TextArea(m_edit));
    EXPECT_EQ(win::GetCursor(), ibeam);
}

TEST_F(NumberEditMouse, TheHotHalfIsTrackedUntilThePointerLeaves)
{
    win::PaintRecorder recorder(m_edit.GetSafeHwnd());
    MoveTo(UpHalf(m_edit));
    auto upState = [&]
    {
        // Stays 0 if the up half is not drawn at all, which matches neither the hot nor the normal
        // state, so a missing draw fails the test.
        int state = 0;
        for (const win::DrawRecord& r : recorder.Repaint())
            if (r.kind == win::DrawKind::ThemeBackground && r.part == win::SPNP_UP)
                state = int(r.state);
        return state;
    };
    EXPECT_EQ(upState(), win::UPS_HOT);
    MoveTo(DownHalf(m_edit));
    EXPECT_EQ(upState(), win::UPS_NORMAL);
    // Drops the earlier paints, so the records read below come from the pointer leaving.
    recorder.Clear();
    // Still inside the parent, but clear of both the edit and the other button.
    MoveTo({kParentX + 200, kParentY + 100});
    // The leave notification repainted the control, with neither half hot.
    bool repainted = false;
    // Reads what was already painted and does not ask for a repaint, which would hide a leave that
    // painted nothing.
    for (const win::DrawRecord& r : recorder.Records())
        if (r.kind == win::DrawKind::ThemeBackground)
        {
            repainted = true;
            EXPECT_EQ(r.state, win::UINT(win::UPS_NORMAL));
        }
    EXPECT_TRUE(repainted);
}

} // namespace
} // namespace test
