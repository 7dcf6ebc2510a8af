// What the number edit paints in each state, with the themed-drawing module beside the
// program. The classic look is recorded by the program in without-modules/.
#include "NumberEditFixture.h"

#include <string>

namespace test
{
namespace
{

// What one repaint comes down to. The defaults mean "not drawn", so a part the control leaves out
// fails its comparison instead of matching by accident.
struct Painted
{
    // Doubles as the mark that no fill has been seen yet; PaintOf tests for it.
    win::COLORREF background = win::CLR_INVALID;
    win::RECT backgroundRect;
    // Theme states count from 1, so 0 can't be mistaken for a normal half.
    int upState = 0;
    int downState = 0;
    win::RECT upRect;
    win::RECT downRect;
    bool text = false;
    std::u16string shown;
    win::UINT textFlags = 0;
    int textPart = 0;
    int textState = 0;
};

// Folds the recorded calls into one Painted. For the background the first fill counts; for a spin
// half and for the text the last record counts, since later ones overwrite the fields.
Painted PaintOf(const std::vector<win::DrawRecord>& records)
{
    Painted p;
    for (const win::DrawRecord& r : records)
    {
        switch (r.kind)
        {
        case win::DrawKind::FillRect:
            // Later fills must not replace the colour and rectangle of the first one, which is the
            // one the tests compare.
            if (p.background == win::CLR_INVALID)
            {
                p.background = r.color;
                p.backgroundRect = r.rect;
            }
            break;
        case win::DrawKind::ThemeBackground:
            // Part numbers mean something within their theme class alone, so class and part are
            // checked together.
            if (r.themeClass == u"spin" && r.part == win::SPNP_UP)
            {
                p.upState = int(r.state);
                p.upRect = r.rect;
            }
            if (r.themeClass == u"spin" && r.part == win::SPNP_DOWN)
            {
                p.downState = int(r.state);
                p.downRect = r.rect;
            }
            break;
        case win::DrawKind::ThemeText:
            p.text = true;
            p.shown = r.text;
            p.textFlags = r.flags;
            p.textPart = r.part;
            p.textState = int(r.state);
            break;
        default:
            break;
        }
    }
    return p;
}

// The two disabled states are window styles given at creation; the others are reached afterwards
// by a setter or the pointer.
enum class State
{
    Normal,
    Hot,
    Varies,
    UpPressed,
    DownPressed,
    Disabled,
    DisabledRightAligned,
};

struct PaintCase
{
    const char* name;
    State state;
    win::COLORREF background;
    int up, down;
    // True for the disabled rows, where no inner edit exists to show the number.
    bool text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PaintCase. Without it a failure would print the raw bytes of the row.
void PrintTo(const PaintCase& c, std::ostream* os)
{
    *os << c.name;
}

// The varies row keeps the window colour although both spin halves look disabled: the control
// itself is still enabled.
const PaintCase kPaintCases[] = {
    {"normal", State::Normal, win::GetSysColor(win::COLOR_WINDOW), win::UPS_NORMAL, win::DNS_NORMAL,
     false},
    {"hot up half", State::Hot, win::GetSysColor(win::COLOR_WINDOW), win::UPS_HOT, win::DNS_NORMAL,
     false},
    {"varies", State::Varies, win::GetSysColor(win::COLOR_WINDOW), win::UPS_DISABLED,
     win::DNS_DISABLED, false},
    {"up pressed", State::UpPressed, win::GetSysColor(win::COLOR_WINDOW), win::UPS_PRESSED,
     win::DNS_NORMAL, false},
    {"down pressed", State::DownPressed, win::GetSysColor(win::COLOR_WINDOW), win::UPS_NORMAL,
     win::DNS_PRESSED, false},
    {"disabled", State::Disabled, win::GetSysColor(win::COLOR_BTNFACE), win::UPS_DISABLED,
     win::DNS_DISABLED, true},
    {"disabled right aligned", State::DisabledRightAligned, win::GetSysColor(win::COLOR_BTNFACE),
     win::UPS_DISABLED, win::DNS_DISABLED, true},
};

class Painting : public NumberEditTest, public ::testing::WithParamInterface<PaintCase>
{
};

TEST_P(Painting, DrawsTheBackgroundTheSpinHalvesAndTheText)
{
    const PaintCase& c = GetParam();
    CUlxRealNumberEdit edit;
    // Disabling has to happen at creation. A control disabled later keeps its inner edit, and then
    // the text would not be painted by the control.
    win::DWORD style = 0;
    if (c.state == State::Disabled)
        style = win::WS_DISABLED;
    if (c.state == State::DisabledRightAligned)
        style = win::WS_DISABLED | win::ES_RIGHT;
    Create(edit, style);
    // Two decimals and the suffix turn 12.5 into the "12.50 mm" expected below.
    edit.SetOptions(0, 100, 1, 2, u" mm", false);
    edit.SetDouble(12.5, true);
    win::PaintRecorder recorder(edit.GetSafeHwnd());
    switch (c.state)
    {
    case State::Hot:
        MoveTo(UpHalf(edit));
        break;
    case State::Varies:
        edit.SetVaries(true);
        break;
    case State::UpPressed:
        Press(UpHalf(edit));
        break;
    case State::DownPressed:
        Press(DownHalf(edit));
        break;
    default:
        break;
    }
    // Repainted while the button is still down, so that a pressed half is recorded as pressed.
    const Painted p = PaintOf(recorder.Repaint());
    // Leaves no held button behind for what runs next.
    if (c.state == State::UpPressed || c.state == State::DownPressed)
        ReleaseButton();

    EXPECT_EQ(p.background, c.background);
    // The client area is 96 by 16. The spin halves take the right 15 pixels, so the background
    // ends at 96 - 15 = 81, where they begin.
    EXPECT_EQ(p.backgroundRect.right, 81);
    EXPECT_EQ(p.backgroundRect.bottom, 16);
    EXPECT_EQ(p.upState, c.up);
    EXPECT_EQ(p.downState, c.down);
    EXPECT_EQ(p.upRect.left, 81);
    EXPECT_EQ(p.upRect.top, 0);
    EXPECT_EQ(p.upRect.right, 96);
    EXPECT_EQ(p.upRect.bottom, 8);
    // The halves meet at 8 without a gap: 0 to 8 above, 8 to 16 below.
    EXPECT_EQ(p.downRect.top, 8);
    EXPECT_EQ(p.downRect.bottom, 16);
    EXPECT_EQ(p.text, c.text) << "the text is drawn only without an inner edit";
    if (c.text)
    {
        EXPECT_EQ(p.shown, u"12.50 mm");
        // The theme's edit text in its normal state, in the theme's own colour.
        EXPECT_EQ(p.textPart, win::EP_EDITTEXT);
        EXPECT_EQ(p.textState, win::ETS_NORMAL);
        // Compared as a whole, so an additional flag fails too.
        EXPECT_EQ(p.textFlags, c.state == State::DisabledRightAligned
                                   ? win::DT_SINGLELINE | win::DT_RIGHT
                                   : win::DT_SINGLELINE);
    }
}

INSTANTIATE_TEST_SUITE_P(NumberEdit, Painting, ::testing::ValuesIn(kPaintCases),
                         [](const ::testing::TestParamInfo<PaintCase>& info)
                         {
                             // Test names may hold letters, digits and underscores, so "hot up
                             // half" becomes hot_up_half. Two rows must not come out the same. The
                             // cast keeps a negative char away from isalnum, where it would be
                             // undefined.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// A rejected character paints the background in the rejection colour for 50 ms, then as
// before, and the inner edit comes back where it was.
TEST_F(NumberEditTest, TheFlashLastsFiftyMilliseconds)
{
    CUlxIntegerNumberEdit edit;
    // This style is what makes the x below a rejected character.
    Create(edit, win::ES_NUMBER);
    edit.SetInt(5, true);
    Focus(edit);
    win::RECT before;
    win::GetWindowRect(edit.GetInnerEdit()->GetSafeHwnd(), &before);
    std::vector<win::COLORREF> fills;
    // Started once the control has the focus, so that the first fill belongs to the rejected
    // character.
    win::PaintRecorder recorder(edit.GetSafeHwnd());
    const win::DWORD start = win::GetTickCount();
    win::InjectChar(u'x');
    win::PumpMessages();
    for (const win::DrawRecord& r : recorder.Records())
        if (r.kind == win::DrawKind::FillRect)
            fills.push_back(r.color);
    // Stops here when fills are missing, as the next lines index the vector.
    ASSERT_GE(fills.size(), 2u);
    EXPECT_EQ(fills[0], win::RGB(255, 160, 0));
    EXPECT_EQ(fills[1], win::GetSysColor(win::COLOR_WINDOW));
    // Compared exactly: 50 + 50 = 100 from the injected character to the end of the pump.
    EXPECT_EQ(win::GetTickCount() - start, 100u) << "two waits of 50 ms";
    win::RECT after;
    win::GetWindowRect(edit.GetInnerEdit()->GetSafeHwnd(), &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(InnerText(edit), u"5");
    EXPECT_FALSE(edit.IsFlashing());
}

} // namespace
} // namespace test
