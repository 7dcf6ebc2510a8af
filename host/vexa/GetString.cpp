/*
 * Repeats one prompt until an answer can serve as text or ends the prompt. The caller's string is
 * written just before VexaGetString_text is returned, so the other results leave it alone.
 */
#include "host/vexa/GetString.h"

#include "host/vexa/App.h"
#include "host/vexa/UserInput.h"

int VexaGetString(const char16_t* prompt, int acceptNothing, QX_wString& text)
{
    CVexaUserInput& input = VexaApp().UserInput();
    CVexaPromptRequest request;
    request.kind = CVexaPromptRequest::Kind::Text;
    request.text = prompt != nullptr ? prompt : u"";
    for (;;)
    {
        const CVexaAnswer answer = input.NextAnswer(request);
        switch (answer.kind)
        {
        case CVexaAnswer::Kind::Cancel:
            return VexaGetString_cancel;
        case CVexaAnswer::Kind::Nothing:
            // Without acceptNothing the loop goes on, so an empty string is not passed off as an
            // answer.
            if (acceptNothing != 0)
                return VexaGetString_nothing;
            input.Refuse(u"Type a line of text.");
            continue;
        case CVexaAnswer::Kind::Text:
        case CVexaAnswer::Kind::Name:
            text = QX_wString(answer.text.c_str(), static_cast<int>(answer.text.size()));
            return VexaGetString_text;
        case CVexaAnswer::Kind::Number:
        {
            // A numeric answer is accepted as text too; the caller receives it in the form
            // NumberText gives it.
            const std::u16string shown = CVexaUserInput::NumberText(answer.number);
            text = QX_wString(shown.c_str(), static_cast<int>(shown.size()));
            return VexaGetString_text;
        }
        case CVexaAnswer::Kind::Object:
        case CVexaAnswer::Kind::Index:
            input.Refuse(u"This prompt takes text, not an object.");
            continue;
        }
    }
}
