/*
 * Checks that VexaMessageBox hands its text, caption and style to the installed message box sink
 * and returns what the sink answers.
 */
#include "host/vexa/MessageBox.h"

#include "host/win/Debug.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

struct Shown
{
    std::u16string text, caption;
    unsigned type;
};

// Captures every box for the life of the test and restores the previous sink.
class CapturedBoxes
{
public:
    explicit CapturedBoxes(int answer)
    {
        // The lambda holds this, so a CapturedBoxes must stay at its address while its sink is
        // installed.
        m_previous = win::SetMessageBoxSink(
            [this, answer](win::HWND owner, const std::u16string& text,
                           const std::u16string& caption, unsigned type)
            {
                EXPECT_EQ(owner, nullptr);
                shown.push_back({text, caption, type});
                return answer;
            });
    }
    ~CapturedBoxes() { win::SetMessageBoxSink(m_previous); }

    std::vector<Shown> shown;

private:
    win::MessageBoxSink m_previous;
};

TEST(VexaMessageBox, PassesTextCaptionAndStyleToTheSinkAndAnswersItsButton)
{
    CapturedBoxes boxes(win::IDNO);
    EXPECT_EQ(VexaMessageBox(u"Version error", u"Calvora", win::MB_ICONERROR), win::IDNO);
    // Null text and caption have to arrive as empty strings. The style flags arrive joined: 4 for
    // the yes and no buttons and 0x20 for the question icon give the 0x24 expected below.
    EXPECT_EQ(VexaMessageBox(nullptr, nullptr, win::MB_YESNO | win::MB_ICONQUESTION), win::IDNO);
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_EQ(boxes.shown[0].text, u"Version error");
    EXPECT_EQ(boxes.shown[0].caption, u"Calvora");
    EXPECT_EQ(boxes.shown[0].type, 16u);
    EXPECT_EQ(boxes.shown[1].text, u"");
    EXPECT_EQ(boxes.shown[1].caption, u"");
    EXPECT_EQ(boxes.shown[1].type, 0x24u);
}

} // namespace
