/*
 * Checks where debug output and message boxes go: to replaceable sinks, or by default to standard
 * error as UTF-8. The sinks are shared by the whole process and those installed here refer to
 * local variables, so each test takes its sinks out again before it ends. The last two tests
 * replace sinks while messages are being written, first from several threads and then from within
 * a sink.
 */
#include "host/win/Debug.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{

TEST(Debug, SinksCaptureAndRestore)
{
    std::u16string captured;
    const win::DebugOutputSink previous =
        win::SetDebugOutputSink([&](const std::u16string& text) { captured += text; });
    win::OutputDebugString(u"one ");
    // A null text adds nothing to the capture, as the expected "one two\n" shows.
    win::OutputDebugString(nullptr);
    win::OutputDebugString(u"two\n");
    EXPECT_EQ(captured, u"one two\n");
    EXPECT_TRUE(static_cast<bool>(win::SetDebugOutputSink(previous)))
        << "replacing answers the sink that was in place";

    struct Shown
    {
        win::HWND owner;
        std::u16string text, caption;
        unsigned type;
    } shown{};
    win::SetMessageBoxSink(
        [&](win::HWND owner, const std::u16string& text, const std::u16string& caption,
            unsigned type)
        {
            shown = {owner, text, caption, type};
            // MB_YESNO alone would default to IDYES, so getting IDNO back proves that the answer
            // came from this sink.
            return win::IDNO;
        });
    const win::HWND owner = reinterpret_cast<win::HWND>(0x1234);
    EXPECT_EQ(win::MessageBox(owner, u"Version error", u"Calvora", win::MB_YESNO), win::IDNO);
    EXPECT_EQ(shown.owner, owner);
    EXPECT_EQ(shown.text, u"Version error");
    EXPECT_EQ(shown.caption, u"Calvora");
    EXPECT_EQ(shown.type, win::MB_YESNO);
    // The sink receives strings, never null pointers: a null text arrives empty and a null caption
    // as "Error".
    win::MessageBox(nullptr, nullptr, nullptr, win::MB_OK);
    EXPECT_EQ(shown.text, u"");
    EXPECT_EQ(shown.caption, u"Error");
    win::SetMessageBoxSink(nullptr);
}

TEST(Debug, DefaultSinksWriteUtf8ToStandardError)
{
    testing::internal::CaptureStderr();
    // The characters take two, three and four bytes in UTF-8, the last one from a surrogate pair.
    // The lone surrogate comes out as U+FFFD, the bytes EF BF BD.
    win::OutputDebugString(u"é€😀\xD800!\n"); // a lone surrogate must not break the output
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD!\n");

    struct Case
    {
        unsigned type;
        int answer;
    };
    // The answer of a box nobody looks at is its default button.
    const Case cases[] = {
        {win::MB_OK | win::MB_ICONERROR, win::IDOK},
        {win::MB_OKCANCEL, win::IDOK},
        {win::MB_OKCANCEL | win::MB_DEFBUTTON2, win::IDCANCEL},
        {win::MB_YESNO | win::MB_ICONQUESTION, win::IDYES},
        {win::MB_YESNO | win::MB_DEFBUTTON2, win::IDNO},
        {win::MB_YESNO | win::MB_DEFBUTTON3, win::IDYES}, // no third button: the first
        {win::MB_YESNOCANCEL | win::MB_DEFBUTTON3, win::IDCANCEL},
        {win::MB_ABORTRETRYIGNORE, win::IDABORT},
        {win::MB_RETRYCANCEL, win::IDRETRY},
        {win::MB_CANCELTRYCONTINUE | win::MB_DEFBUTTON2, win::IDTRYAGAIN},
    };
    for (const Case& c : cases)
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(win::MessageBox(nullptr, u"Größe", u"Titel", c.type), c.answer) << c.type;
        // The literal is split before the e because \x9F would otherwise take it in as another
        // hexadecimal digit.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Titel: Gr\xC3\xB6\xC3\x9F"
                                                          "e\n");
    }
}

TEST(Debug, SinksMayBeReplacedWhileOthersWrite)
{
    // Every message lands in exactly one of the sinks that come and go.
    std::atomic<int> delivered{0};
    // Sinks can run on several threads at once, so the count has to be atomic.
    const auto counting = [&](const std::u16string&) { ++delivered; };
    win::SetDebugOutputSink(counting);
    constexpr int kThreads = 4, kMessages = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kMessages; ++i)
                {
                    // Installing an equal sink before each message makes replacement and output
                    // overlap across threads. Whichever copy is in place adds one, so the total
                    // must be 4 * 500 = 2000.
                    win::SetDebugOutputSink(counting);
                    win::OutputDebugString(u"x");
                }
            });
    for (std::thread& t : threads)
        t.join();
    // The sink refers to local variables, so it is removed once the threads have ended and before
    // those go out of scope.
    win::SetDebugOutputSink(nullptr);
    EXPECT_EQ(delivered.load(), kThreads * kMessages);
}

TEST(Debug, SinkMayReplaceItself)
{
    // A sink that hands over to another while it runs must not deadlock.
    std::u16string second;
    win::SetDebugOutputSink(
        [&](const std::u16string&)
        { win::SetDebugOutputSink([&](const std::u16string& text) { second += text; }); });
    // The first message only triggers the handover and its text is dropped; the second reaches the
    // new sink.
    win::OutputDebugString(u"first");
    win::OutputDebugString(u"second");
    win::SetDebugOutputSink(nullptr);
    EXPECT_EQ(second, u"second");
}

} // namespace
