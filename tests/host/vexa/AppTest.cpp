/*
 * Drives the application object reached through VexaApp() and the prompts behind Input(). The
 * document cases follow which document is active as others open, get chosen and close. The prompt
 * cases feed answers in two ways, queued with PushText and PushNumber or read as lines by a prompt
 * function, and a prompt with neither source cancels. Refused answers make the prompt ask again,
 * and the reason goes to the printed list until a message function is set.
 */
#include "VexaTest.h"

#include "host/vexa/GetNumber.h"
#include "host/vexa/GetObject.h"
#include "host/vexa/Object.h"

#include <sstream>

namespace
{

using AppTest = VexaTest;

TEST_F(AppTest, NewDocumentsBecomeActiveAndClosingFallsBackToTheLatest)
{
    EXPECT_EQ(VexaApp().ActiveDoc(), nullptr) << "no document open: null";
    CVexaDoc& first = NewDoc();
    CVexaDoc& second = NewDoc();
    CVexaDoc& third = NewDoc();
    EXPECT_EQ(VexaApp().ActiveDoc(), &third);
    EXPECT_NE(first.Serial(), second.Serial());
    EXPECT_EQ(VexaApp().DocumentBySerial(second.Serial()), &second);

    EXPECT_TRUE(VexaApp().SetActiveDoc(&first));
    EXPECT_EQ(VexaApp().ActiveDoc(), &first);
    EXPECT_TRUE(VexaApp().CloseDocument(&first));
    // With first closed, second and third remain, and the later of the two takes over.
    EXPECT_EQ(VexaApp().ActiveDoc(), &third);
    // The serial is saved before closing so that the lookup below needs nothing from the closed
    // document.
    const uint64_t gone = third.Serial();
    EXPECT_TRUE(VexaApp().CloseDocument(&third));
    EXPECT_EQ(VexaApp().ActiveDoc(), &second);
    EXPECT_EQ(VexaApp().DocumentBySerial(gone), nullptr);

    // Built directly instead of through NewDoc, this document is unknown to the application, so it
    // can be neither activated nor closed. The one document still counted is second.
    CVexaDoc stranger;
    EXPECT_FALSE(VexaApp().SetActiveDoc(&stranger));
    EXPECT_FALSE(VexaApp().CloseDocument(&stranger));
    EXPECT_EQ(VexaApp().DocumentCount(), 1);
}

TEST_F(AppTest, DefaultRenderAppIsTheRenderKitsUnlessChanged)
{
    EXPECT_EQ(VexaApp().GetDefaultRenderApp(), VEXA_RENDER_KIT_ID);
    const QX_UUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    VexaApp().SetDefaultRenderApp(other);
    EXPECT_EQ(VexaApp().GetDefaultRenderApp(), other);
    // Puts back the value that the first check expects to find.
    VexaApp().SetDefaultRenderApp(VEXA_RENDER_KIT_ID);
}

TEST_F(AppTest, PromptTextShowsTheDefaultAndOneColon)
{
    // The value matters only when hasDefault is set. The expected text has no blank after the
    // colon; the terminal prompt adds that itself.
    struct Case
    {
        const char16_t* text;
        bool hasDefault;
        double value;
        const char16_t* shown;
    };
    // A colon at the end of the text, with or without a blank, gives way to the default and is
    // then written once: "Softening: " with 0.1 becomes "Softening <0.1>:". An empty text still
    // shows a lone colon.
    const Case cases[] = {
        {u"Select meshes", false, 0, u"Select meshes:"},
        {u"Softening:", true, 1.0, u"Softening <1>:"},
        {u"Softening: ", true, 0.1, u"Softening <0.1>:"},
        {u"Amount", true, 1e300, u"Amount <1e+300>:"},
        {u"", false, 0, u":"},
    };
    for (const Case& c : cases)
    {
        CVexaPromptRequest request;
        request.text = c.text;
        request.hasDefault = c.hasDefault;
        request.defaultValue = c.value;
        EXPECT_EQ(request.DisplayText(), c.shown);
    }
}

// This test verifies that a terminal session shows each prompt and reads typed lines as the
// prompt needs them: an object by index or name, a number, an empty line, end of input.
TEST_F(AppTest, TerminalSessionShowsPromptsAndReadsLines)
{
    CVexaDoc& doc = NewDoc();
    QX_ObjectAttributes named;
    named.name = u"lid";
    doc.AddMeshObject(SquareMesh());
    const CVexaObject* lid = doc.AddMeshObject(SquareMesh(), &named);

    // Five lines for five prompts: a name, an index, an empty line that ends the selection, a word
    // refused as a number, and a number whose carriage return must not spoil it. The next read
    // meets the end of input.
    std::istringstream in("lid\n#0\n\nabc\n0.25\r\n");
    std::ostringstream out;
    Input().SetPromptFunction(CVexaUserInput::TerminalPrompt(in, out));

    CVexaGetObject get;
    get.SetCommandPrompt(u"Select meshes");
    ASSERT_EQ(get.GetObjects(1, 0), CVexaGetObject::object);
    ASSERT_EQ(get.ObjectCount(), 2);
    // Picks keep the order in which they were typed, so lid comes first although it was added
    // second.
    EXPECT_EQ(get.Object(0).Object(), lid);
    EXPECT_EQ(get.Object(1).Object(), doc.ObjectAt(0));

    double value = 1.0;
    // The incoming 1.0 is the default shown as <1>, and 0.0 is the lower limit. The call answers 0
    // for a number taken and 1 for a cancel.
    EXPECT_EQ(VexaGetNumber(u"Softening:", 1, 0, value, 0.0, QX_UNSET_VALUE), 0);
    EXPECT_EQ(value, 0.25);
    // "Softening" appears twice because "abc" was refused and the question asked again.
    EXPECT_EQ(out.str(), "Select meshes: Select meshes: Select meshes: Softening <1>: "
                         "Softening <1>: ");
    EXPECT_EQ(Input().Messages(), std::vector<std::u16string>{u"\"abc\" is not a number."});

    // The person closes the input: cancel.
    EXPECT_EQ(VexaGetNumber(u"Softening:", 1, 0, value), 1);
    EXPECT_EQ(value, 0.25);
}

TEST_F(AppTest, WithoutAnswersOrPromptFunctionPromptsCancel)
{
    // There is an object to pick, so the cancel below comes from the lack of an answer and not
    // from an empty document.
    NewDoc().AddMeshObject(SquareMesh());
    CVexaGetObject get;
    EXPECT_EQ(get.GetObjects(1, 1), CVexaGetObject::cancel);
    double value = 2.0;
    EXPECT_EQ(VexaGetNumber(u"Amount", 1, 0, value), 1);
    EXPECT_EQ(value, 2.0);
    // No command prompt was set on the object getter, which leaves just the colon. Prompts are
    // recorded even when nobody answers them.
    EXPECT_EQ(Input().PromptsShown(), (std::vector<std::u16string>{u":", u"Amount <2>:"}));
}

TEST_F(AppTest, RefusalsGoToTheMessageFunctionOrThePrintOutput)
{
    // Both answers serve one call: the word is refused, then the repeated prompt takes 3.
    Input().PushText(u"many");
    Input().PushNumber(3);
    double value = 0;
    EXPECT_EQ(VexaGetNumber(u"Count", 0, 0, value), 0);
    EXPECT_EQ(printed, std::vector<std::u16string>{u"\"many\" is not a number."});

    std::vector<std::u16string> told;
    Input().SetMessageFunction([&](const std::u16string& m) { told.push_back(m); });
    // The lower limit is 0, so -1 is refused and the following 1 is accepted.
    Input().PushNumber(-1);
    Input().PushNumber(1);
    EXPECT_EQ(VexaGetNumber(u"Count", 0, 0, value, 0.0), 0);
    EXPECT_EQ(told, std::vector<std::u16string>{u"The number must be at least 0."});
    // Still only the message about "many": a message function replaces the print output and does
    // not add to it.
    EXPECT_EQ(printed.size(), 1u);
}

} // namespace
